// A view that records the behavior events controls post (code, reason, source and target ids)
// instead of queueing them, and answers hit tests from a settable element; elements made in a
// small document it holds.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "controls/behavior_registry.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/host_view.h"

namespace controls_test {

// The fixed attribute names take their constant symbols before any test interns a name.
inline const bool attribute_names_interned = (html::intern_attribute_names(), true);

class recording_view : public html::host_view {
 public:
  void post_event(html::event_behavior* e, bool) override {
    std::string line = std::to_string(e->type()) + "/" + std::to_string(e->reason()) + " " + id(e->target);
    if (e->source() != e->target.ptr()) line += " from " + id(e->source());
    posted.push_back(line);
  }
  html::element* hit_test(gool::point) override { return under_pointer; }
  // A test that sets `now` runs the view on that clock.
  uint32_t clock_ms() override { return now ? *now : host_view::clock_ms(); }
  static std::string id(html::element* el) {
    if (!el) return "-";
    tool::ustring text = el->attributes.find(html::ATTR_ID);
    return std::string(tool::ustring_to_utf8(text()).c_str());
  }
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(posted);
    return out;
  }
  std::vector<std::string> posted;
  html::element* under_pointer = nullptr;
  const uint32_t* now = nullptr;
};

class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    html::behavior_registry::clear();
    html::register_builtin_behaviors();
    html::install_behavior_registry_service();
    v = new recording_view();
    doc = new html::document(tool::chars("file:///app/page.html"), html::TAG_HTML);
    body = new html::element(html::TAG_BODY);
    doc->append_child(body, nullptr);
  }
  void TearDown() override {
    detach_all(doc);
    v->on_destroy();
    html::behavior_registry::clear();
    html::install_behavior_registry(nullptr);
  }
  static void detach_all(html::element* el) {
    for (html::element* c = el->first_element_child(); c; c = c->next_element_sibling()) detach_all(c);
    el->detach_all_behaviors(nullptr);
  }
  // A new element under the parent (the body by default) with the attributes given as
  // {name, value} pairs and the named behavior attached.
  html::element* make(uint32_t tag, const char* behavior,
                      std::initializer_list<std::pair<const char*, const char16_t*>> attrs = {},
                      html::element* parent = nullptr) {
    html::element* el = new html::element(tag);
    for (auto& a : attrs) el->attributes.set(tool::intern_symbol(a.first), tool::ustring(a.second));
    (parent ? parent : body.ptr())->append_child(el, nullptr);
    if (behavior) EXPECT_TRUE(el->attach_behavior_by_name(v, tool::chars(behavior))) << behavior;
    return el;
  }
  bool mouse(html::element* el, uint32_t code, uint32_t buttons = 1) {
    tool::handle<html::event_mouse> m(new html::event_mouse(el, {1, 1}, buttons, 0));
    m->code = code;
    bool handled = false;
    for (tool::handle<html::ctl> c(el->behaviors); c; c = c->next) handled |= c->on_mouse(v, el, m);
    return handled;
  }
  bool key(html::element* el, uint32_t code, uint32_t key_code, uint32_t modifiers = 0) {
    tool::handle<html::event_key> k(new html::event_key(el, code));
    k->key = key_code;
    k->key_state = modifiers;
    bool handled = false;
    for (tool::handle<html::ctl> c(el->behaviors); c; c = c->next) handled |= c->on_key(v, el, k);
    return handled;
  }
  static bool has(html::element* el, html::element_state bits) { return (el->state & bits) == bits; }

  tool::handle<recording_view> v;
  tool::handle<html::document> doc;
  tool::handle<html::element> body;
};

}  // namespace controls_test
