/*
 * Drives a scroll bar that is an element of its own, in one of two modes chosen on attaching by
 * the "for" selector. Standing alone, it keeps the range and position itself, and scripts, values
 * and scroll events change them, followed by a new layout and a repaint. Bound to a target, it
 * places its bar in the target's layout data and passes scroll events on to it; if that target
 * scrolls without bars, range and offset are read back before sizing and drawing. The `routing`
 * flag stops scroll events from re-entering while one is being passed on.
 */
#include "controls/scroll_bar.h"
#include <algorithm>
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/layout_data.h"
#include "dom/ports/style.h"
#include "paint/scrollbar_painter.h"
#include "style/selectors/selector_query.h"
#include "view/element_scrolling.h"
#include "view/scrollbar_input.h"

namespace html {
namespace behavior {

namespace {

// The cast is right only for assets of this script class. The result can be null, so each caller
// tests it before use.
scrollbar_ctl* bar_of(hom_asset_t* a) { return static_cast<scrollbar_ctl*>(ctl::from_asset(a)); }

bool call_values(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  scrollbar_ctl* c = bar_of(a);
  // Missing arguments count as 0, so a script call with the single argument 10 asks for position
  // 10 in a range from 0 to 0.
  auto arg = [&](unsigned i) { return i < argc ? argv[i].get_int() : 0; };
  // The call itself succeeds even if the control is gone or has no element; the script learns of
  // that from the false result.
  result = tool::value(c && c->values(arg(0), arg(1), arg(2), arg(3), arg(4)));
  return true;
}
bool get_position(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c || !c->bar) return false;
  out = tool::value(c->bar->effective_position());
  return true;
}
bool put_position(hom_asset_t* a, const tool::value& v) {
  scrollbar_ctl* c = bar_of(a);
  return c && c->set_position(v.get_int());
}
bool get_overscroll(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c) return false;
  out = tool::value(c->overscroll);
  return true;
}
bool put_overscroll(hom_asset_t* a, const tool::value& v) {
  scrollbar_ctl* c = bar_of(a);
  if (!c) return false;
  // Only the flag changes here. It takes effect the next time a position is set, and the current
  // position is not clamped again.
  c->overscroll = v.get_bool();
  return true;
}
// The property table needs plain function pointers, so the field is a template argument and one
// body serves the four read-only numbers.
template <int32_t scrollbar::*field>
bool get_field(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c || !c->bar) return false;
  out = tool::value(int32_t((*c->bar).*field));
  return true;
}

// The bar covers the element's border box (in the element's own box coordinates).
void lay_out(view* v, element* el, scrollbar* sb) {
  sb->set_rect(el->border_box(v, 0));
  sb->layout_parts(v, el);
}

bool hidden_scroll_on_axis(view* v, element* target, bool vertical) {
  style_port* s = target->used_style_for(v);
  // A target without a used style counts as not scrolling in this way, so its metrics are not
  // read.
  if (!s) return false;
  return (vertical ? s->get_overflow_y() : s->get_overflow_x()) == OVERFLOW_HIDDEN_SCROLL;
}

}  // namespace

const hom_class_record* scrollbar_ctl::script_class() {
  // These tables are static because the returned record is used beyond this call; they are built
  // once and shared by the controls of this class. A null setter makes a property read-only.
  static const hom_property_entry properties[] = {
      {nullptr, "position", get_position, put_position},
      {nullptr, "overscroll", get_overscroll, put_overscroll},
      {nullptr, "min", get_field<&scrollbar::minimum>, nullptr},
      {nullptr, "max", get_field<&scrollbar::maximum>, nullptr},
      {nullptr, "page", get_field<&scrollbar::page>, nullptr},
      {nullptr, "step", get_field<&scrollbar::step>, nullptr},
  };
  static const hom_method_entry methods[] = {{nullptr, "values", 5, call_values}};
  static const hom_class_record record = make_class_record("scrollbar", properties, methods);
  return &record;
}

bool scrollbar_ctl::attach(view* v, element* el) {
  // A control that already has its element ignores a second attach, which keeps its bar and its
  // binding. detach() clears the field again.
  if (bar_element) return true;
  bar_element = el;
  owner = v;
  // Any type other than "vscrollbar", including none, gives a horizontal bar.
  bool vertical = el->attributes.find(ATTR_TYPE) == u"vscrollbar";
  bar = new control_bar(vertical, false);
  tool::ustring selector = el->attributes.find(ATTR_FOR);
  if (selector.length() && v) {
    // Without "at" the search starts from the element's document.
    tool::ustring at = el->attributes.find(tool::intern_symbol("at"));
    element* doc = el->get_document();
    target = at.length() || !doc ? select_first_relative(v, el, selector(), at())
                                 : select_first_element(v, doc, selector(), false, false);
  }
  // A selector that finds the bar's own element counts as no binding, so the bar then stands
  // alone.
  if (target && target != el) {
    // Without layout data there is no slot to fill, but the target is kept and still receives
    // scroll events.
    if (!target->layout) return true;
    tool::handle<scrollbar>& slot = vertical ? target->layout->vertical_scrollbar : target->layout->horizontal_scrollbar;
    // The slot is a handle, so the target's layout shares ownership of the bar with this control.
    if (slot.ptr() != bar.ptr()) slot = bar.ptr();
    return true;
  }
  target = nullptr;
  // A bar standing alone starts with the range 0 to 100, a page of 25 and a step of 10 until a
  // script sets others.
  bar->set_range(0, 100, 25, 10);
  bar->set_position(0, false);
  lay_out(v, el, bar);
  return true;
}

void scrollbar_ctl::detach(view* v, element* el) {
  if (target && target->layout) {
    tool::handle<scrollbar>& slot = bar->vertical ? target->layout->vertical_scrollbar : target->layout->horizontal_scrollbar;
    // The slot is emptied only if it still holds this bar, because another one may have taken its
    // place since. This has to happen before `target` is cleared below.
    if (slot.ptr() == bar.ptr()) slot = nullptr;
  }
  target = nullptr;
  if (el == bar_element) bar_element = nullptr;
  ctl::detach(v, el);
}

void scrollbar_ctl::on_size(view* v, element* el) {
  if (!bar || el != bar_element) return;
  // The range must be current before the layout, since the parts are placed from it.
  read_target(v);
  lay_out(v, el, bar);
  if (target) repaint(v, target);
  repaint(v, el);
}

void scrollbar_ctl::read_target(view* v) {
  host_view* hv = live_view(v);
  // Other targets are left alone here: only on an axis with hidden scrolling does this bar have to
  // fetch the numbers itself.
  if (target && hv && hidden_scroll_on_axis(v, target, bar->vertical)) {
    // The target scrolls without bars of its own: this bar shows its extent and offset.
    scroll_metrics m;
    if (html::get_scroll_metrics(hv, target.ptr(), m)) {
      int32_t lo = bar->vertical ? m.content_top : m.content_left;
      int32_t hi = bar->vertical ? m.content_bottom : m.content_right;
      int32_t page = bar->vertical ? m.viewport_height : m.viewport_width;
      // A step is a tenth of the page but at least 1: a page of 300 gives 30, and a page of 5
      // would give 0 and is raised to 1.
      bar->set_range(lo, hi, page, std::max(page / 10, 1));
      bar->set_position(bar->vertical ? m.y : m.x, false);
    }
  }
}

bool scrollbar_ctl::draw_content(view* v, element* el, gool::graphics* g, gool::point at) {
  if (!bar || el != bar_element) return false;
  // The target may have scrolled since the last layout, so its offset is read again for each
  // drawing.
  read_target(v);
  lay_out(v, el, bar);
  // The bar's rectangle is in the element's own coordinates, so it is moved by `at` to where the
  // element is being drawn.
  draw_scrollbar(bar, v, g, el, bar->get_rect().offset(at), gool::rect());
  return true;
}

bool scrollbar_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  host_view* hv = live_view(v);
  if (!bar || el != bar_element || !hv) return false;
  // The mouse can arrive before the bar has been sized or drawn. An empty rectangle has no parts
  // to hit, so it is laid out first.
  if (!bar->get_rect().width()) lay_out(v, el, bar);
  return control_bar_on_mouse(hv, el, bar, e);
}

bool scrollbar_ctl::on_timer(view* v, element* el, uint64_t key, int kind) {
  host_view* hv = live_view(v);
  if (kind != 1 || !bar || el != bar_element || !hv) return false;
  return control_bar_on_timer(hv, el, bar, key);
}

bool scrollbar_ctl::on_scroll(view* v, element* el, event_scroll* e) {
  host_view* hv = live_view(v);
  // While an event is being routed to the target, scroll events that come back here are refused,
  // which ends the loop.
  if (!bar || el != bar_element || !hv || routing) return false;
  tool::handle<element> hold(el);
  if (target) {
    // The bar's own scroll events move the target, whose scrolling moves the bar.
    tool::handle<element> t = target;
    // The guard covers the rest of this block, so the flag is still set while on_size() runs and
    // is released on return.
    busy_guard guard(routing);
    // The target's own controls are offered the event first, and the standard scrolling applies
    // only if they decline.
    bool moved = hv->offer_scroll(t, e) || apply_scroll_event(hv, t, e);
    // Reads the target's new offset back, so the thumb shows where the target really ended up, not
    // where the event asked it to go.
    on_size(v, el);
    return moved;
  }
  // Standing alone, the bar keeps the position itself; scripts hear of it as well.
  switch (e->code & 0xFF) {
    // The low byte of the code selects the action. Codes not listed leave the bar as it is.
    case SCROLL_STEP_PLUS:
    case SCROLL_STEP_MINUS:
    case SCROLL_PAGE_PLUS:
    case SCROLL_PAGE_MINUS:
    case SCROLL_POS:
      bar->set_position(e->position, overscroll);
      lay_out(v, el, bar);
      repaint(v, el);
      break;
    default:
      break;
  }
  // Returning false even after a move lets the event travel on.
  return false;
}

bool scrollbar_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  // Only the thickness across the bar is given here. The length of a horizontal bar is left to the
  // ordinary layout, and intrinsic_height() mirrors this.
  if (!bar || !bar->vertical) return false;
  out = bar->thickness_v(v, el);
  return true;
}

bool scrollbar_ctl::intrinsic_height(view* v, element* el, int32_t& out) {
  if (!bar || bar->vertical) return false;
  out = bar->thickness_h(v, el);
  return true;
}

void scrollbar_ctl::on_style_reset(element*) {
  if (bar) bar->release_styles();
}

bool scrollbar_ctl::values(int32_t position, int32_t min, int32_t max, int32_t page, int32_t step) {
  // The view is held weakly, because scripts may keep the control longer than the view lives; the
  // lock holds it for the length of this call.
  tool::handle<view> v = owner.lock();
  if (!bar_element || !bar) return false;
  // The range has to come first, since without overscroll the position is clamped to it. Moving
  // from 0..100 to 0..200 with position 150, the other order would clamp 150 to the old range.
  bar->set_range(min, max, page, step);
  bar->set_position(position, overscroll);
  lay_out(v, bar_element, bar);
  repaint(v, bar_element);
  return true;
}

bool scrollbar_ctl::set_position(int32_t position) {
  tool::handle<view> v = owner.lock();
  if (!bar_element || !bar) return false;
  bar->set_position(position, overscroll);
  lay_out(v, bar_element, bar);
  repaint(v, bar_element);
  return true;
}

bool scrollbar_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (!bar) return false;
  // Unlike a position set by script, a value set this way is clamped even when `overscroll` is on.
  bar->set_position(val.get_int(), false);
  lay_out(v, el, bar);
  repaint(v, el);
  return true;
}

bool scrollbar_ctl::get_value(view*, element*, tool::value& out) {
  if (!bar) return false;
  // This is the same number that scripts read as "position".
  out = tool::value(bar->effective_position());
  return true;
}

void register_scroll_bar_behavior() {
  behavior_registry::register_factory(new control_factory<scrollbar_ctl>("scroll-bar"));
}

}  // namespace behavior
}  // namespace html
