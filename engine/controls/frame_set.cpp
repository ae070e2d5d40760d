#include "controls/frame_set.h"
#include <algorithm>
#include "controls/column_resizer.h"
#include "controls/control_support.h"
#include "controls/frame.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/layout_data.h"
#include "dom/ports/style.h"
#include "dom/tag_table.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/values/length_text.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

constexpr int32_t RESIZE_NS_CURSOR = 8;
constexpr int32_t FRAME_SET_REFLOW = 17;
constexpr uint32_t mouse_phase_bits = SINKING | HANDLED;

frame_set_ctl* frame_set_of(hom_asset_t* a) { return static_cast<frame_set_ctl*>(ctl::from_asset(a)); }

bool is_splitter(const element* el) { return el->tag == TAG_HR || el->tag == TAG_SPLITTER; }

tool::value ppx_value(int32_t px) { return tool::value::make_thousandths(px * 1000, tool::length_unit(tool::ppx)); }
tool::value one_share() { return tool::value::make_thousandths(1000, tool::length_unit(tool::flex)); }

int size_property(bool cols) { return cols ? css_property::PROP_WIDTH : css_property::PROP_HEIGHT; }
const length_triple& declared(view* v, element* p, bool cols) {
  const style& s = style_of(v, p);
  return cols ? s.width : s.height;
}
// The pane's laid-out size along the axis, without its padding and borders.
int32_t pane_size(view* v, element* p, bool cols) {
  p->ensure_layout(v);
  gool::size box = p->box_size();
  int32_t extras = cols ? p->horizontal_box_extras(v) : p->vertical_box_extras(v);
  return std::max((cols ? box.x : box.y) - extras, 0);
}
// The pane's offset from the frame set's border box along the axis.
int32_t pane_offset(view* v, element* set, element* p, bool cols) {
  gool::rect a = p->border_box(v, 4), b = set->border_box(v, 4);
  return cols ? a.left - b.left : a.top - b.top;
}
void write_size(element* p, bool cols, const tool::value& size) { p->set_runtime_style(size_property(cols), size); }

// A length of a "cols" or "rows" item: a percentage becomes that share of the free space.
tool::value item_size(tool::wchars text) {
  while (text.length && (text[0] == ' ' || text[0] == '\t')) text.prune(1);
  while (text.length && (text[text.length - 1] == ' ' || text[text.length - 1] == '\t')) text.length--;
  length_triple l;
  parse_length(l, text, as_pixels);
  if (l.is_undefined()) return tool::value();
  if (l.unit() == tool::percent) return tool::value::make_thousandths(std::max(l.number(), 0) / 100, tool::length_unit(tool::flex));
  return length_to_value(l);
}

bool get_frame_set_state(hom_asset_t* a, tool::value& out) {
  frame_set_ctl* c = frame_set_of(a);
  if (!c || !c->element_) return false;
  out = c->state(c->element_->get_view());
  return true;
}
bool put_frame_set_state(hom_asset_t* a, const tool::value& val) {
  frame_set_ctl* c = frame_set_of(a);
  return c && c->element_ && c->set_state(c->element_->get_view(), val, true);
}

}  // namespace

const hom_class_record* frame_set_ctl::script_class() {
  static const hom_property_entry properties[] = {{nullptr, "state", get_frame_set_state, put_frame_set_state}};
  static const hom_class_record record = make_class_record("frameset", properties);
  return &record;
}

tool::array<tool::handle<element>> frame_set_ctl::panes(view* v, element* el) {
  tool::array<tool::handle<element>> out;
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling()) {
    if (is_splitter(c)) continue;
    if (v && style_of(v, c).display == DISPLAY_NONE) continue;
    out.push(tool::handle<element>(c));
  }
  return out;
}

bool frame_set_ctl::columns(view* v, element* el) { return kw_or(style_of(v, el).flow, 0) == FLOW_HORIZONTAL; }

bool frame_set_ctl::attach(view* v, element* el) {
  element_ = el;
  tool::ustring cols = el->attributes.find(ATTR_COLS), rows = el->attributes.find(ATTR_ROWS);
  bool by_cols = cols.length() != 0;
  tool::ustring list = by_cols ? cols : rows;
  if (!list.length()) return true;
  tool::array<tool::handle<element>> ps = panes(v, el);
  tool::wchars rest = list();
  for (int i = 0; i < ps.length() && rest.length; ++i) {
    size_t comma = 0;
    while (comma < rest.length && rest[comma] != u',') ++comma;
    tool::value size = item_size(rest.sub(0, comma));
    if (!size.is_undefined()) write_size(ps[i], by_cols, size);
    rest = comma < rest.length ? rest.sub(comma + 1) : tool::wchars();
  }
  el->drop_layout(v);
  // Widths a column drag recorded outlive a fresh application of the list.
  for (int i = 0; i < recorded_sizes.length() && i < ps.length(); ++i)
    if (!recorded_sizes[i].is_undefined()) write_size(ps[i], true, recorded_sizes[i]);
  return true;
}

tool::value frame_set_ctl::state(view* v) const {
  if (!v || !element_) return tool::value();
  bool cols = columns(v, element_);
  tool::array<tool::handle<element>> ps = panes(v, element_);
  tool::value out = tool::value::make_array(0);
  for (const tool::handle<element>& p : ps) {
    const length_triple& d = declared(v, p, cols);
    uint32_t unit = d.unit();
    if (d.is_undefined() || (unit >= tool::expression && unit <= tool::vmax))
      out.push(ppx_value(pane_size(v, p, cols)));
    else
      out.push(length_to_value(d));
  }
  return out;
}

bool frame_set_ctl::set_state(view* v, const tool::value& items, bool parse_text) {
  if (!v || !element_) return false;
  if (!items.is_array() && !items.is_object()) return false;
  tool::array<tool::handle<element>> ps = panes(v, element_);
  if (items.size() != ps.length()) return false;
  bool cols = columns(v, element_);
  for (int i = 0; i < ps.length(); ++i) {
    tool::value item = items.get_item(i);
    if (item.is_string() && parse_text) {
      length_triple l;
      parse_length(l, item.get_chars(), as_pixels);
      if (l.is_undefined()) continue;
      item = length_to_value(l);
    }
    if (!item.is_length()) continue;
    write_size(ps[i], cols, item);
  }
  element_->drop_layout(v);
  if (host_view* hv = live_view(v)) hv->refresh(element_);
  return true;
}

bool frame_set_ctl::on_script_call(view* v, element*, const tool::string& name, unsigned argc, const tool::value* argv,
                                   tool::value& result) {
  if (tool::chars(name) != tool::chars("framesetState")) return false;
  if (argc == 0) {
    result = state(v);
    return true;
  }
  if (argc == 1) {
    result = tool::value(set_state(v, argv[0], false));
    return true;
  }
  return false;
}

void frame_set_ctl::apply_sizes(view* v, element* el) {
  el->drop_layout(v);
  el->queue_update(v);
  if (host_view* hv = live_view(v)) {
    hv->refresh(el);
    hv->update_now(true);
  }
  post_behavior_event(v, el, el, FRAME_SET_RESIZED, 0);
}

bool frame_set_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  host_view* hv = live_view(v);
  if (!hv) return false;
  element* target = e->target.ptr();
  bool on_splitter = false;
  if (target != el) {
    for (element* s = target; s && s != el; s = s->parent_element())
      if (s->parent_element() == el && is_splitter(s)) on_splitter = true;
    if (!on_splitter) return false;
  }
  uint32_t code = e->code & ~mouse_phase_bits;
  if (e->code & SINKING) return false;
  bool cols = columns(v, el);
  gool::rect box = el->border_box(v, 4);
  gool::point at{e->pos_view.x - box.left, e->pos_view.y - box.top};
  bool inside = at.x >= 0 && at.y >= 0 && at.x <= box.width() && at.y <= box.height();
  int32_t cursor = cols ? RESIZE_WE_CURSOR : RESIZE_NS_CURSOR;
  if (code == M_UP) {
    if (target == el && inside) e->cursor_kind = cursor;
    if (hv->capture()) hv->set_capture(nullptr);
    return false;
  }
  if (code == M_CHECK && target == el) {
    if (inside) e->cursor_kind = cursor;
    return true;
  }
  if (code != M_MOVE && code != M_DOWN) return false;
  if (!inside && (code == M_DOWN || e->button_state != 1)) return false;
  tool::array<tool::handle<element>> ps = panes(v, el);
  if (ps.is_empty()) return false;
  if (ps.length() == 1) {
    write_size(ps[0], true, one_share());
    write_size(ps[0], false, one_share());
    return false;
  }
  bool accepted = cols ? drag_columns(v, el, e, style_of(v, el).direction == 1) : drag_rows(v, el, e);
  if (accepted) apply_sizes(v, el);
  return true;
}

bool frame_set_ctl::drag_columns(view* v, element* el, event_mouse* e, bool rtl) {
  host_view* hv = live_view(v);
  uint32_t code = e->code & ~mouse_phase_bits;
  gool::rect box = el->border_box(v, 4);
  int32_t x = e->pos_view.x - box.left;
  if (e->target.ptr() == el && x >= 0 && x <= box.width()) e->cursor_kind = RESIZE_WE_CURSOR;
  if (e->button_state != 1) return false;
  tool::array<tool::handle<element>> ps = panes(v, el);
  int n = ps.length();
  if (code == M_DOWN) {
    splitter_index = -1;
    for (int i = 0; i + 1 < n; ++i) {
      int32_t next = pane_offset(v, el, ps[i + 1], true);
      if (rtl ? x > next + pane_size(v, ps[i + 1], true) : x < next) {
        splitter_index = i;
        break;
      }
    }
    drag_origin = x;
    element* grab = e->target.ptr() != el ? e->target.ptr() : el;
    hv->capture_strict(grab);
    return false;
  }
  if (splitter_index < 0 || splitter_index >= n) return false;
  e->cursor_kind = RESIZE_WE_CURSOR;
  int absorbing = n - 1;
  int resized;
  if (!rtl) {
    bool flexible = is_flex(declared(v, ps[splitter_index], true));
    if (flexible && splitter_index < n - 1) {
      resized = splitter_index + 1;
      resize_before = false;
    } else if (flexible) {
      resized = splitter_index - 1;
      resize_before = true;
    } else {
      resized = splitter_index;
      resize_before = true;
    }
  } else {
    // The pane that takes up the difference: the widest one wider than it asks to be.
    int widest = -1;
    int32_t widest_size = -1;
    for (int i = 0; i < n; ++i) {
      int32_t now = pane_size(v, ps[i], true);
      const length_triple& d = declared(v, ps[i], true);
      int32_t asked = d.is_undefined() ? ps[i]->min_content_width(v) : to_px(v, ps[i], d, {box.width(), box.height()}, true);
      if (asked < now && now > widest_size) widest = i, widest_size = now;
    }
    if (widest >= 0) absorbing = widest;
    if (n > 2 && splitter_index >= n - 2) {
      if (absorbing == n - 1) {
        splitter_index = n - 2;
        resized = splitter_index;
        resize_before = true;
      } else {
        resized = n - 1;
        resize_before = false;
      }
    } else if (splitter_index == absorbing) {
      resized = splitter_index + 1;
      resize_before = false;
    } else {
      resized = splitter_index;
      resize_before = true;
    }
  }
  if (resized < 0 || resized >= n) return false;
  int32_t delta = (resize_before != rtl) ? x - drag_origin : drag_origin - x;
  int32_t current = pane_size(v, ps[resized], true);
  int32_t room = box.width() - el->min_content_width(v);
  if (delta > 0) delta = std::min(delta, std::max(room, 0));
  if (delta < 0) delta = std::max(delta, ps[resized]->min_width(v, box.width()) - current);
  int32_t size = current + delta;
  if (size < 0) return false;
  drag_origin += (resize_before != rtl) ? delta : -delta;
  recorded_sizes = tool::array<tool::value>();
  for (int i = 0; i < n; ++i) {
    const length_triple& d = declared(v, ps[i], true);
    tool::value w;
    if (i == resized)
      w = ppx_value(size);
    else if (rtl && i == absorbing)
      w = one_share();
    else if (!is_flex(d))
      w = ppx_value(pane_size(v, ps[i], true));
    else
      w = length_to_value(d);
    write_size(ps[i], true, w);
    recorded_sizes.push(w);
    hv->refresh(ps[i]);
  }
  return true;
}

bool frame_set_ctl::drag_rows(view* v, element* el, event_mouse* e) {
  host_view* hv = live_view(v);
  uint32_t code = e->code & ~mouse_phase_bits;
  if (e->button_state != 1) return false;
  gool::rect box = el->border_box(v, 4);
  int32_t y = e->pos_view.y - box.top;
  tool::array<tool::handle<element>> ps = panes(v, el);
  int n = ps.length();
  if (code == M_DOWN) {
    splitter_index = -1;
    element* grab = nullptr;
    for (element* s = e->target.ptr(); s && s != el; s = s->parent_element())
      if (s->parent_element() == el && is_splitter(s)) grab = s;
    if (grab) {
      for (element* before = grab->previous_element_sibling(); before && splitter_index < 0;
           before = before->previous_element_sibling())
        for (int i = 0; i < n; ++i)
          if (ps[i].ptr() == before) splitter_index = i;
    } else {
      for (int i = 0; i + 1 < n; ++i)
        if (y < pane_offset(v, el, ps[i + 1], false)) {
          splitter_index = i;
          break;
        }
    }
    if (splitter_index < 0 || splitter_index >= n) return false;
    drag_origin = y;
    hv->capture_strict(grab ? grab : el);
    return false;
  }
  if (code != M_MOVE || splitter_index < 0 || splitter_index >= n) return false;
  e->cursor_kind = RESIZE_NS_CURSOR;
  bool flexible = is_flex(declared(v, ps[splitter_index], false));
  int resized = splitter_index;
  resize_before = true;
  if (flexible && splitter_index < n - 1) {
    resized = splitter_index + 1;
    resize_before = false;
  } else if (flexible) {
    resized = splitter_index - 1;
  }
  if (resized < 0) return false;
  int32_t delta = resize_before ? y - drag_origin : drag_origin - y;
  int32_t current = pane_size(v, ps[resized], false);
  int32_t room = box.height() - el->min_content_height(v);
  if (delta > 0) delta = std::min(delta, std::max(room, 0));
  if (delta < 0) delta = std::max(delta, ps[resized]->min_height(v, box.height()) - current);
  int32_t size = current + delta;
  if (size < 0) return false;
  drag_origin += resize_before ? delta : -delta;
  for (int i = 0; i < n; ++i) {
    if (i == resized)
      write_size(ps[i], false, ppx_value(size));
    else if (!is_flex(declared(v, ps[i], false)))
      write_size(ps[i], false, ppx_value(pane_size(v, ps[i], false)));
    hv->refresh(ps[i]);
  }
  return true;
}

bool frame_set_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  uint32_t code = e->type();
  if (code == FRAME_SET_REFLOW && e->target && e->target->parent_element() == el) {
    tool::array<tool::handle<element>> ps = panes(v, el);
    if (ps.length() == 1) {
      write_size(ps[0], true, one_share());
      write_size(ps[0], false, one_share());
      ps[0]->request_restyle(v);
      last_size = 100000;
      on_size(v, el);
    } else if (v) {
      v->queue_element_update(el, UPDATE_REMEASURE);
    }
    return false;
  }
  if (code == 21 && e->target.ptr() == el && (e->reason() & 2)) attach(v, el);
  return false;
}

void frame_set_ctl::on_size(view* v, element* el) {
  if (!v) return;
  bool cols = columns(v, el);
  gool::size box = el->box_size();
  int32_t now = cols ? box.x : box.y;
  int32_t minimum = cols ? el->min_content_width(v) : el->min_content_height(v);
  bool shrinking = cols ? now < last_size : now <= last_size;
  if (shrinking && minimum > 0 && now < minimum) {
    for (const tool::handle<element>& p : panes(v, el)) {
      if (is_flex(declared(v, p, cols))) continue;
      int64_t scaled = int64_t(pane_size(v, p, cols)) * now / minimum;
      write_size(p, cols, ppx_value(int32_t(scaled)));
      v->refresh(p);
    }
  }
  last_size = now;
}

}  // namespace behavior
}  // namespace html
