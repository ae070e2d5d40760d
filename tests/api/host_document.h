// A window made through the host table, and a document loaded into it: the fixture of the tests
// that drive a window's document through the API.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include "api/halvir.h"
#include "sys/user/window.h"
#include "view/host_view.h"

namespace api_test {

class host_document : public ::testing::Test {
 protected:
  void SetUp() override {
    w = HalvirAPI()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    ASSERT_TRUE(v);
  }
  void TearDown() override {
    v = nullptr;
    if (w) DestroyWindow(w);
  }
  void load(const std::string& html) {
    ASSERT_EQ(HalvirAPI()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()),
                                     u"file:///app/"),
              1);
  }
  // Lays the document out at the window's client size.
  void fit_to_window() {
    RECT client;
    GetClientRect(w, &client);
    v->window()->on_size(client.right, client.bottom);
  }
  html::element* by_id(const char16_t* id) {
    return v->document() ? v->document()->find_by_id(tool::wchars(id), false, true) : nullptr;
  }

  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
};

}  // namespace api_test
