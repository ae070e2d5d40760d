#include "controls/list_support.h"
#include <cmath>
#include "controls/control_support.h"
#include "dom/tag_table.h"
#include "dom/attribute_names.h"
#include "style/cascade/style.h"
#include "style/sheets/element_cascade.h"
#include "style/values/length_to_pixels.h"
#include "view/element_walker.h"

namespace html {

void restyle_later(view* v, element* el) {
  host_view* hv = live_view(v);
  if (!hv || !el || !belongs_to(el, hv)) return;
  hv->updates().queue_restyle(hv, el);
  hv->refresh_element(el, gool::rect());
}

element* last_descendant(element* root) {
  element* e = root;
  while (element* last = e->last_element_child()) e = last;
  return e;
}

int control_kind_of(const element* el) {
  for (const ctl* c = el ? el->behaviors.ptr() : nullptr; c; c = c->next.ptr())
    if (c->type_code() != CTL_GENERIC) return c->type_code();
  return 0;
}

bool is_list_in_dropdown(element* el) {
  element* parent = el->parent_element();
  if (!parent) return false;
  if (el->tag == TAG_POPUP && el->attributes.find(ATTR_TYPE) == u"select") return true;
  return control_kind_of(parent) == CTL_DD_SELECT;
}

bool ensure_list_layout(view* v, element* el) {
  if (host_view* hv = live_view(v); hv && belongs_to(el, hv)) el->ensure_layout(v);
  return true;
}

tool::value element_value(element* el) {
  return el ? tool::value::make_resource(el) : tool::value::make_null();
}

int32_t dips_to_pixels(view* v, int32_t dips) {
  int32_t dpi = v ? v->resolution().y : 96;
  return int32_t(std::lround(double(dips) * dpi / 96.0));
}

int32_t element_font_pixels(view* v, element* el) {
  style* s = as_style_record(el->used_style_for(v));
  return s ? font_size_pixels(s->font_size) : 16;
}

}  // namespace html
