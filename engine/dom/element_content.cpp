// Element helpers of the editing and paging controls: wrapping loose inline content between blocks
// into DIV elements, setting attributes from a script-style value, and laying an element out at
// an exact size.
#include "dom/element.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"

namespace html {

namespace {

// Text, comments and inline-level elements by their tag (a tag outside the table counts as inline).
bool is_loose(const node* n) {
  if (n->is_text() || n->is_comment()) return true;
  const element* e = as_element(n);
  if (!e) return false;
  int32_t d = tag::type(int(e->tag));
  return d == tag::DISPLAY_INLINE_BLOCK || d == tag::DISPLAY_INLINE;
}

// Comments count as blank, and so does text that is_blank accepts; an inline element makes the run
// not blank, even when it has no content.
bool is_blank_run(const tool::array<tool::handle<node>>& run) {
  for (const tool::handle<node>& n : run)
    if (!n->is_comment() && !(n->is_text() && n->is_blank())) return false;
  return true;
}

}  // namespace

// Children text, B, P, text become DIV(text, B), P, DIV(text). An only child is never wrapped: if
// it is an element the work passes to it. With several children the result tells of wraps made at
// this level, not of those made inside nested blocks.
bool element::normalize_blocks() {
  if (tag::model(int(tag)) != 0) return false;
  int n = children.length();
  if (n == 0) return false;
  if (n == 1) {
    element* only = as_element(children[0]);
    return only ? only->normalize_blocks() : false;
  }
  tool::handle<element> hold(this);
  int wraps = 0;
  for (int i = 0; i < children.length();) {
    tool::array<tool::handle<node>> run;
    for (int j = i; j < children.length() && is_loose(children[j]); ++j) run.push(children[j]);
    if (run.is_empty()) {
      if (element* e = as_element(children[i])) e->normalize_blocks();
      ++i;
      continue;
    }
    // Blank runs between blocks stay where they are, so spacing in the source makes no empty DIV.
    if (is_blank_run(run)) {
      i += run.length();
      continue;
    }
    tool::handle<element> div(new element(TAG_DIV));
    // The run must leave this element's list here: the insert at i then puts the DIV in its place,
    // and stepping i by one reaches the block after it.
    div->append_children(run(), nullptr);
    insert_child(i, div, nullptr);
    ++wraps;
    ++i;
  }
  if (!wraps) return false;
  reset_style(nullptr, false);
  drop_layout(nullptr);
  return true;
}

// A string sets an attribute with an empty value, a two-item array sets name and value, and a map
// sets one attribute per entry. Other shapes return false and leave the list alone.
bool apply_as_attributes(const tool::value& v, attribute_list& list) {
  auto name_of = [](const tool::value& key) {
    tool::string s = tool::u8::from_utf16(tool::value_to_text(key)());
    return intern_symbol_locked(s.c_str());
  };
  if (v.is_string()) {
    list.set(name_of(v), tool::ustring());
    return true;
  }
  bool array_like = v.is_array() || (v.is_object() && v.units() == 0);
  if (array_like && v.size() == 2) {
    list.set(name_of(v.get_item(0)), tool::value_to_text(v.get_item(1)));
    return true;
  }
  bool map_like = v.is_map() || v.is_native() || (v.is_object() && v.units() == 1);
  if (map_like) {
    v.each([&](const tool::value& key, const tool::value& item) {
      list.set(name_of(key), tool::value_to_text(item));
      return true;
    });
    return true;
  }
  return false;
}

// Style and layout are prepared even when the size is below 1 and nothing more is done. An element
// with a parent is fitted through fit_into; one without is sized directly and placed at 0,0.
void element::layout_with_size(view* v, gool::size size) {
  tool::handle<element> hold(this);
  used_style_for(v);
  ensure_layout(v);
  if (size.x < 1 || size.y < 1) return;
  if (parent_ptr()) {
    fit_into(v, {size.x, size.y}, {size.x, size.y});
    return;
  }
  set_width(v, size.x);
  set_height(v, size.y);
  set_box_position({0, 0});
  set_box_size(size);
}

}  // namespace html
