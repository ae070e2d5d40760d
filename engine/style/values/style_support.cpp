/*
 * Gathers helpers that read values, elements and state words for the style code. The value
 * accessors test the kind first and answer with an empty or undefined result on a mismatch, so
 * callers need no check of their own. The matrix, path and state helpers write into an argument of
 * the caller.
 */
#include "style/values/style_support.h"
#include "base/utf.h"
#include "base/value.h"
#include "dom/css_property.h"
#include "dom/element.h"

namespace html {

tool::ustring value_get_wstring(const tool::value& v) {
  return v.is_string() ? v.get_string() : tool::ustring();
}

tool::string value_get_string(const tool::value& v) {
  return v.is_string() ? tool::ustring_to_ansi(v.get_chars()) : tool::string();
}

bool value_is_url(const tool::value& v) {
  return v.is_string() && v.units() == uint32_t(tool::string_kind::url);
}

// Compares storage, not length: a string is unset when it shares its block with a
// default-constructed one.
bool string_is_set(const tool::string& s) { return !s.shares_block_with(tool::string()); }

tool::value value_get_item(const tool::value& v, int n) {
  // Entries of maps and functions are both reached through the function value, which may be null;
  // the range is checked here before the access.
  if (v.is_map() || v.is_function()) {
    tool::function_value* f = v.get_function();
    return f && n >= 0 && n < f->args.size() ? f->args.value(n) : tool::value();
  }
  if (v.is_array() || v.is_object()) return v.get_item(n);
  return tool::value();
}

tool::array<tool::value> function_arguments(const tool::value& v) {
  tool::array<tool::value> args;
  tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
  if (!f) return args;
  if (f->args.size() == 1 && f->args.value(0).is_array()) {
    tool::value a = f->args.value(0);
    for (int i = 0; i < a.size(); ++i) args.push(a.get_item(i));
  } else {
    for (int i = 0; i < f->args.size(); ++i) args.push(f->args.value(i));
  }
  return args;
}

int property_id_of(tool::chars name) { return css_property::symbol(name); }

xform& xform_multiply(xform& m, const xform& n) {
  // Built in a separate matrix because each result needs the old fields of m, and n may be m
  // itself. Moving by 10 and then scaling by 2 gives e = 10 * 2 = 20.
  xform r;
  r.a = m.a * n.a + m.b * n.c;
  r.b = m.a * n.b + m.b * n.d;
  r.c = m.c * n.a + m.d * n.c;
  r.d = m.c * n.b + m.d * n.d;
  r.e = m.e * n.a + m.f * n.c + n.e;
  r.f = m.e * n.b + m.f * n.d + n.f;
  m = r;
  return m;
}

void index_path(const element* e, const element* ancestor, tool::array<uint32_t>& out) {
  int depth = 0;
  for (const element* x = e; x && x != ancestor && x->parent_ptr(); x = x->parent_ptr()) ++depth;
  int start = out.length();
  if (!out.size(start + depth)) return;
  // The walk goes upwards, so the slots are filled from the back. For child 3 of child 1 of the
  // ancestor, 6 is written first and 2 before it, giving 2, 6.
  for (const element* x = e; depth-- > 0; x = x->parent_ptr()) out[start + depth] = uint32_t(x->index) * 2;
}

bool text_equals(const node* text, const node* other) {
  if (!text || !other || !other->is_text()) return false;
  return text->chars() == other->chars();
}

element_state& state_bits_set(element_state& word, element_state bits) {
  using namespace state_bits;
  constexpr element_state settable = 0x070000FFFFFFFFFFull;
  constexpr element_state pairs[][2] = {
      {EXPANDED, COLLAPSED}, {bit(33), bit(34)}, {CONTENT_EDITABLE, CONTENT_NON_EDITABLE}, {CHECKED, UNCHECKED}};
  word |= bits & settable;
  // The pairs are tested against the requested bits, not the resulting word, so the newly set
  // state clears its opposite. If both bits of a pair are requested, the first one listed wins.
  for (const auto& p : pairs) {
    if (bits & p[0])
      word &= ~p[1];
    else if (bits & p[1])
      word &= ~p[0];
  }
  return word;
}

}  // namespace html
