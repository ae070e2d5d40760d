// mswin::window_controls: what a window keeps while the engine draws its frame: the frame type
// and the styles the window had before, which come back when the system frame returns. It is also
// what the view's frame control asks of the window (html::frame_host).
#pragma once

#include <cstdint>

#include "base/resource.h"
#include "view/window_view.h"

namespace mswin {

class window;

class window_controls : public tool::resource, public html::frame_host {
 public:
  window_controls(window* w, int frame_type) : frame_type(frame_type), window_(w) {}

  int window_state() override;
  bool set_window_state(int state) override;
  bool is_resizable() override;
  bool is_maximizable() override;
  bool request_close(bool forced) override;
  gool::size client_size() override;
  gool::size resize_band() override;
  // The window goes.
  void forget_window() { window_ = nullptr; }

  uint32_t saved_style = 0;
  uint32_t saved_ex_style = 0;
  bool saved_layered = false;
  int frame_type;  // 1 to 4

 private:
  window* window_;
};

}  // namespace mswin
