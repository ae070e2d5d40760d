// A page with form inputs in a window made through the host table, driven as a user drives it:
// mouse presses on elements, keys and characters through the window, and script read-backs.
#pragma once
#include <string>
#include "base/utf.h"
#include "host_document.h"
#include "view/event.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"

namespace test_api {

class InputPage : public HostDocument {
 protected:
  static constexpr uint32_t KEY_CHAR = 2, KEY_DOWN = 0;
  void open(const std::string& html) {
    load(html);
    ASSERT_TRUE(draw());
  }
  // The completion value of a script run in the page, as text.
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
    pump();
    return text;
  }
  gool::point centre(html::element* e) {
    gool::rect r = e ? e->border_box(v, 3) : gool::rect();
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void click(html::element* e) {
    gool::point p = centre(e);
    SendMessageW(w, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
    SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    SendMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    pump();
    draw();
  }
  void type(const std::u16string& text) {
    for (char16_t c : text) v->process_key_input(KEY_CHAR, c, 0, -1);
    pump();
  }
  void key(uint32_t k, uint32_t state = 0) {
    v->process_key_input(KEY_DOWN, k, state, -1);
    pump();
  }
  void focus(html::element* e) {
    ASSERT_TRUE(v->set_focus(e, 0, false));
    pump();
  }
  static std::string text_of(html::element* e) {
    return e ? std::string(tool::ustring_to_utf8(e->text_content()()).c_str()) : "missing";
  }
  // What the page's handlers appended to its #log since the last call.
  std::string logged() {
    std::string text = text_of(by_id(u"log"));
    std::string fresh = text.substr(std::min(seen, text.size()));
    seen = text.size();
    return fresh;
  }
  size_t seen = 0;
};

}  // namespace test_api
