/*
 * Gives nodes a comparable identity and turns a text position into the pixel box of its caret. The
 * comparison walks two trees in step and stops at the first difference, with the element key
 * deciding whether two elements of the same tag match. The caret box needs no tree walk, since
 * edge and scale both come from the position.
 */
#include "dom/element_keys.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/tag_table.h"

namespace html {

tool::ustring element_key(const node* n) {
  const element* e = as_element(n);
  if (!e) return tool::ustring();
  const attribute_list& a = e->attributes;
  tool::ustring key = a.find(ATTR_ID);
  if (key.is_empty()) key = a.find(ATTR_KEY);
  if (key.is_empty() && (e->tag == TAG_OPTION || e->tag == TAG_BUTTON)) key = a.find(ATTR_VALUE);
  if (key.is_empty()) key = a.find(ATTR_NAME);
  return key;
}

tool::wchars node_text(const node* n) { return n && n->is_text() ? n->chars() : tool::wchars(); }

node* child_at(const node* n, int index) {
  const element* e = as_element(n);
  if (!e || index < 0 || index >= e->children.length()) return nullptr;
  return e->children[index].ptr();
}

bool same_structure(const node* a, const node* b) {
  if (!a || !b || a->node_type() != b->node_type()) return false;
  if (a->is_text()) return node_text(a) == node_text(b);
  const element* x = as_element(a);
  const element* y = as_element(b);
  if (!x || !y) return false;
  if (x->tag != y->tag) return false;
  if (!(element_key(x) == element_key(y))) return false;
  int n = x->children.length();
  if (n != y->children.length()) return false;
  // The child counts are equal by now, so neither index runs past its list.
  for (int i = 0; i < n; ++i)
    if (!same_structure(child_at(x, i), child_at(y, i))) return false;
  return true;
}

bool node::same_structure(const node* other) const { return html::same_structure(this, other); }

namespace {
// Truncation toward zero, clamped into the integer range (NaN gives 0).
int32_t truncate(float f) {
  // NaN differs from itself. Converting it, or a value outside the range, to an integer is
  // undefined, so these cases return first.
  if (!(f == f)) return 0;
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return int32_t(f);
}
}  // namespace

caret_box caret_rect(const caret_position& pos) {
  float x = pos.at_trailing_edge ? pos.trailing_x : pos.leading_x;
  float w = 1;
  if (pos.provider)
    if (view* v = pos.provider->get_view()) w = float(v->resolution().x) / 96.0f;
  caret_box box;
  box.left = truncate(x + 0.5f);
  // Both edges are truncated separately, so the width can vary. At 144 dpi w is 1.5: x = 10 gives
  // 10 to 12, and x = 10.5 gives 11 to 12.
  box.right = truncate(x + 0.5f + w);
  box.top = pos.top;
  box.bottom = pos.bottom;
  return box;
}

}  // namespace html
