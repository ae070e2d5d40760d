// A window made through the host table with a document loaded into it, as a host program has one:
// element lookups, computed widths, media variables, and the page laid out and drawn by the
// engine onto a memory target of the window's client size.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include "api/halvir.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "style/cascade/style_values.h"
#include "style/sheets/element_cascade.h"
#include "sys/d2d/d2d1.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace test_api {

class HostDocument : public ::testing::Test {
 protected:
  static const halvir_host_api* api() { return HalvirAPI(); }
  void SetUp() override {
    w = api()->create_window(HALVIR_WINDOW_TITLEBAR, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    v = html::host_view::from_window_handle(uint64_t(reinterpret_cast<uintptr_t>(w)));
    ASSERT_TRUE(v);
  }
  void TearDown() override {
    v = nullptr;
    if (w) DestroyWindow(w);
  }
  void load(const std::string& html) {
    ASSERT_EQ(api()->load_html(w, reinterpret_cast<const uint8_t*>(html.data()), uint32_t(html.size()),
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
  std::string width_of(const char16_t* id) {
    html::element* e = by_id(id);
    if (!e) return "missing";
    html::style* s = html::as_style_record(e->used_style_for(v));
    if (!s) return "unstyled";
    return std::string(tool::to_string(html::get_style_property(*s, html::css_property::PROP_WIDTH)).c_str());
  }
  std::string media_var(const char16_t* name) {
    tool::value out;
    if (!v->media_vars().find(tool::ustring(name), out)) return "absent";
    return std::string(tool::to_string(out).c_str());
  }
  // The completion value of a script run in the page's context, as text; "exception" when it threw.
  std::string run(const std::string& code) {
    html::element* d = v->document();
    auto* cx = d ? static_cast<qjs::context*>(static_cast<html::document*>(d)->script.ptr()) : nullptr;
    if (!cx) return "no context";
    JSValue r = JS_UNDEFINED;
    if (!cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("check.js"), &r)) {
      JS_FreeValue(cx->ctx(), r);
      return "exception";
    }
    std::string text = qjs::value_to_string(cx->ctx(), r).c_str();
    JS_FreeValue(cx->ctx(), r);
    return text;
  }
  // What the page's element "log" gained since the last call.
  std::string logged() {
    html::element* l = by_id(u"log");
    std::string text = l ? tool::ustring_to_utf8(l->text_content()()).c_str() : "no log";
    std::string fresh = text.substr(std::min(logged_length, text.size()));
    logged_length = text.size();
    return fresh;
  }
  // Delivers what the window's thread has waiting (posted messages, the view's queued calls).
  void pump() {
    for (int round = 0; round < 8; ++round) {
      MSG m;
      while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
      v->call_in_view_scope();
    }
  }
  // The page laid out for the window's client area and drawn onto a memory target of that size:
  // `pixels` as 0xRRGGBB, rows from the top; false when drawing failed.
  bool draw() {
    pump();
    RECT client;
    GetClientRect(w, &client);
    width = client.right, height = client.bottom;
    v->window()->on_size(width, height);
    sys::com_ptr<ID2D1RenderTarget> target;
    if (FAILED(sys::d2d::create_memory_render_target(UINT(width), UINT(height), target.put()))) return false;
    target->BeginDraw();
    if (api()->render_on_d2d_target(w, target.get()) != 1) return false;
    if (FAILED(target->EndDraw(nullptr, nullptr))) return false;
    UINT stride = 0;
    const uint8_t* px = sys::d2d::memory_target_pixels(target.get(), &stride);
    if (!px) return false;
    pixels.resize(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t* p = px + size_t(y) * stride + size_t(x) * 4;
        pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
      }
    return true;
  }
  uint32_t pixel(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // The element's border box in the document, as laid out by the last drawing.
  gool::rect box_of(const char16_t* id) {
    html::element* e = by_id(id);
    return e ? e->border_box(v, 3) : gool::rect();
  }

  HWINDOW w = nullptr;
  tool::handle<html::host_view> v;
  size_t logged_length = 0;  // how much of the log logged() has returned
  std::vector<uint32_t> pixels;  // of the last drawing
  int32_t width = 0, height = 0;
};

}  // namespace test_api
