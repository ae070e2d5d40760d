// The document's layout entry points that differ from an element's: where it sits in its view and
// which window shows it.
#include "dom/document.h"
#include "dom/tag_table.h"

namespace html {

gool::point document::view_position(view* v) const {
  if (is_copy) return {0, 0};
  if (containing_element()) {
    gool::point own = position_in_document(v);
    if (document* outer = containing_document()) {
      gool::point up = outer->view_position(v);
      return {own.x + up.x, own.y + up.y};
    }
    return own;
  }
  return {layout->x, layout->y};
}

gool::pointf document::to_view_point(view* v, gool::pointf p) const {
  gool::point o = view_position(v);
  return {p.x + float(o.x), p.y + float(o.y)};
}

iwindow* document::hosting_window(view* v) {
  if (containing_element() || !v) return owner_window(v, true);
  if (view* own = get_view()) return own->window_of(nullptr);
  return owner_window(v, true);
}

bool document::has_large_body() const {
  for (const tool::handle<node>& n : children)
    if (const element* e = as_element(n); e && e->tag == TAG_BODY) return e->children.length() > 64;
  return false;
}

}  // namespace html
