// A test application whose child windows host fake views, and a fixture that installs it, makes a
// top-level window and a "PORVANE-CHILD" window inside it, and pumps the queue.
#pragma once

#include <gtest/gtest.h>

#include "platform/windows/application.h"
#include "platform/windows/frame.h"
#include "platform/windows/message_handler.h"
#include "platform/windows/window.h"
#include "graphics/graphics.h"
#include "graphics/path.h"
#include "support/fake_window_view.h"
#include "sys/kernel/command_line.h"
#include "sys/kernel/clock.h"
#include "sys/user/headless.h"
#include "sys/user/message.h"
#include "sys/user/window.h"

namespace test {

class test_application : public mswin::application {
 public:
  tool::handle<gool::path> create_path() override { return {}; }
  tool::handle<gool::graphics> surface_for(gool::bitmap*, gool::argb, bool) override { return {}; }
  tool::handle<mswin::window> create_child_window(const mswin::window_params& params) override {
    if (refuse) return {};
    last_view = new fake_window_view();
    return tool::handle<mswin::window>(new mswin::window(last_view.ptr(), params));
  }
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& params) override {
    if (refuse) return {};
    last_view = new fake_window_view();
    tool::handle<mswin::frame<mswin::window>> w(new mswin::frame<mswin::window>(last_view.ptr(), params));
    if (!w->create_native_window(params)) return {};
    return w;
  }
  bool refuse = false;
  tool::handle<fake_window_view> last_view;
};

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes a child window (a view host) of the given size inside the top-level window.
  HWND make_child(int width = 200, int height = 100);
  void pump();

  test_application* app = nullptr;

 public:
  static test_application* made_app;

 protected:
  HWND top = nullptr;
  std::vector<HWND> made;
};

}  // namespace test
