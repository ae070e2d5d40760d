// Runtime styles: the element's own map of style properties set while it is shown. Changing the map
// restyles the element through the update queue; the cascade puts the map after every other source.
#include "dom/css_property.h"
#include "dom/element.h"

namespace html {

namespace {

int zoom_property() {
  static const int id = css_property::lookup(tool::chars("zoom", 4));
  return id;
}

// "zoom" changes the scale everything below is measured at: the old layout cannot be kept.
void relayout_for_zoom(element* e, view* v, int property) {
  if (property >= 0 && property == zoom_property()) e->drop_layout(v);
}

}  // namespace

style_port* element::apply_runtime_styles(view* v, element* doc, bool apply_changes) {
  style_services* ss = installed_style_services();
  return ss ? ss->apply_runtime_styles(this, v, doc, apply_changes) : computed_style.ptr();
}

void element::apply_style_change(view* v, element* doc) {
  if (style_services* ss = installed_style_services()) ss->apply_style_change(this, v, doc);
}

bool element::update_runtime_styles(view* v, element* doc, const runtime_style_change& change,
                                    bool only_if_present) {
  (void)doc;
  if (!runtime_styles) {
    if (only_if_present) return false;
    style_services* ss = installed_style_services();
    if (!ss) return false;
    runtime_styles = ss->make_runtime_styles();
    if (!runtime_styles) return false;
  }
  tool::handle<element> hold(this);
  tool::handle<style_prop_bag> map = runtime_styles;
  if (!change(*map)) return false;
  int32_t kind = map->change_class();
  invalidate_style(v);
  if (v) v->queue_element_update(this, kind);
  return true;
}

int element::set_runtime_style_text(int property, tool::wchars text) {
  element* doc = get_document();
  view* v = doc ? doc->get_view() : nullptr;
  if (!v) return 0;
  style_services* ss = installed_style_services();
  if (!ss) return 0;
  bool changed = update_runtime_styles(
      v, doc,
      [&](style_prop_bag& map) {
        relayout_for_zoom(this, v, property);
        return ss->parse_runtime_style(map, doc, property, text);
      },
      false);
  return changed ? 1 : 0;
}

bool element::set_runtime_style(int property, const tool::value& value) {
  element* doc = get_document();
  view* v = doc ? doc->get_view() : nullptr;
  if (!v) return false;
  return update_runtime_styles(
      v, doc,
      [&](style_prop_bag& map) {
        relayout_for_zoom(this, v, property);
        return map.set_property(uint32_t(property), value);
      },
      false);
}

bool element::set_runtime_styles(view* v, element* doc, tool::slice<runtime_style_entry> entries) {
  if (!v || !doc) return false;
  return update_runtime_styles(
      v, doc,
      [&](style_prop_bag& map) {
        bool changed = false, zoom = false;
        for (size_t i = entries.length; i-- > 0;) {
          const runtime_style_entry& e = entries[i];
          if (e.property == zoom_property()) zoom = true;
          changed |= map.set_property(uint32_t(e.property), e.value);
        }
        if (zoom) drop_layout(v);
        // A change past repositioning moves what the containing box holds as well.
        if (map.change_class() > 2)
          if (element* c = ui_layout_parent(v)) c->drop_layout(v);
        return changed;
      },
      false);
}

}  // namespace html
