/*
 * Keeps a number within a range and turns pointer, wheel, key, gesture, attribute and script input
 * into changes of it. Four doubles hold the range, step and value, with infinity meaning not set.
 * Input handlers work out a target number or a step code, and apply_value normalizes it, stores it
 * and passes it on to the knob, the buddy element and a style variable. User input also posts
 * events, while attribute and script writes change the value silently. attach must run first,
 * because it sets the knob tag and the element pointer that the other methods depend on.
 */
#include "controls/slider.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/focus_navigation.h"

namespace html {
namespace behavior {

using namespace state_bits;

namespace {

// The marker is positive infinity, which number_attribute refuses as input, so a parsed attribute
// can't be mistaken for an unset field.
bool is_set(double f) { return f != slider_ctl::unset; }
double or_zero(double f) { return is_set(f) ? f : 0; }

// An attribute value kept only when it is a number.
bool number_attribute(const element* el, uint32_t attribute, double& out, bool& is_float) {
  // On failure out may already hold a non-finite number, so callers must look at the result before
  // using it. is_float is written on success alone.
  tool::ustring text;
  if (!el->attributes.get(attribute, text)) return false;
  tool::value v = tool::parse(text);
  if (!(v.is_int() || v.is_float() || v.is_big_int())) return false;
  out = v.get_double();
  if (!std::isfinite(out)) return false;
  is_float = v.is_float();
  return true;
}

tool::ustring number_text(double x, bool float_mode) {
  char buf[64];
  // Fifteen significant digits hide binary rounding noise: a value computed as 0.1 + 0.2 prints as
  // 0.3, not 0.30000000000000004.
  if (float_mode)
    std::snprintf(buf, sizeof buf, "%.15g", x);
  else
    std::snprintf(buf, sizeof buf, "%lld", (long long)x);
  tool::array<char16_t> out;
  for (const char* p = buf; *p; ++p) out.push(char16_t(*p));
  return tool::ustring(tool::wchars(out.head(), size_t(out.length())));
}

// Wide integer arithmetic that stays defined for any double.
long long truncated(double x) {
  // NaN is the one number unequal to itself and becomes 0. The limits below sit just inside the
  // 64-bit range, because casting a double outside that range is undefined in C++.
  if (!(x == x)) return 0;
  if (x >= 9.0e18) return 9000000000000000000LL;
  if (x <= -9.0e18) return -9000000000000000000LL;
  return (long long)x;
}

// A null from the asset lookup stays null through the cast, so the accessors below test the result
// before using it.
slider_ctl* slider_of(hom_asset_t* a) { return static_cast<slider_ctl*>(ctl::from_asset(a)); }

bool get_min(hom_asset_t* a, tool::value& out) {
  slider_ctl* s = slider_of(a);
  if (!s) return false;
  out = s->as_value(s->min);
  return true;
}
bool get_max(hom_asset_t* a, tool::value& out) {
  slider_ctl* s = slider_of(a);
  if (!s) return false;
  out = s->as_value(s->max);
  return true;
}
bool get_step(hom_asset_t* a, tool::value& out) {
  slider_ctl* s = slider_of(a);
  if (!s) return false;
  out = s->as_value(s->step);
  return true;
}
// Writes a field (the default for undefined) and normalizes the value.
bool set_field(hom_asset_t* a, const tool::value& val, double slider_ctl::*field, double def) {
  // Without an attached element the number is just stored. A later attach keeps it unless the
  // matching attribute supplies another number, and normalizes then.
  slider_ctl* s = slider_of(a);
  if (!s) return false;
  s->*field = val.is_undefined() ? def : val.get_double(def);
  tool::handle<view> v = s->owner.lock();
  if (s->self)
    s->apply_value(v, s->self, s->normalize(or_zero(s->value)), false);
  return true;
}
bool set_min(hom_asset_t* a, const tool::value& v) { return set_field(a, v, &slider_ctl::min, 0); }
bool set_max(hom_asset_t* a, const tool::value& v) { return set_field(a, v, &slider_ctl::max, 100); }
bool set_step(hom_asset_t* a, const tool::value& v) { return set_field(a, v, &slider_ctl::step, 10); }

}  // namespace

const hom_class_record* slider_ctl::script_class() {
  // Both tables are function statics, so the returned pointer stays valid after the call and is
  // the same for every slider.
  static const hom_property_entry properties[] = {
      {nullptr, "min", get_min, set_min}, {nullptr, "max", get_max, set_max}, {nullptr, "step", get_step, set_step}};
  static const hom_class_record record = make_class_record("slider", properties);
  return &record;
}

// Worked out afresh on each call, so changing the type attribute or the class turns a live slider
// without further bookkeeping.
bool slider_ctl::is_vertical(const element* el) const {
  return el->attributes.find(ATTR_TYPE) == u"vslider" || el->has_class(u"vertical");
}

// Looks at direct children only and returns the first match, or null. knob_tag has to be set
// before this is called.
element* slider_ctl::knob(element* el) const {
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling())
    if (int(c->tag) == knob_tag) return c;
  return nullptr;
}

// Integer mode saturates at the 32-bit limits instead of wrapping: a field of 3000000000 is
// reported as 2147483647.
tool::value slider_ctl::as_value(double field) const {
  double f = or_zero(field);
  return float_mode ? tool::value(f) : tool::value(int32_t(std::clamp<long long>(truncated(f), INT32_MIN, INT32_MAX)));
}

// A missing or non-numeric attribute makes the field unset instead of keeping the old number. The
// float flag is dropped here, so float_mode stays as attach chose it.
void slider_ctl::read_field(element* el, uint32_t attribute, double& field) {
  bool is_float = false;
  double x;
  field = number_attribute(el, attribute, x, is_float) ? x : unset;
}

bool slider_ctl::attach(view* v, element* el) {
  self = el;
  owner = v;
  // Must come before the first knob() call below, which compares children with this tag.
  knob_tag = (el->tag == TAG_INPUT || el->tag == TAG_WIDGET) ? int(TAG_BUTTON) : tag::symbol(tool::string("knob"), true);
  // The two arrays run in parallel: attrs[i] fills fields[i], so their order must match. A field
  // without a numeric attribute keeps what it held.
  const uint32_t attrs[] = {ATTR_MIN, ATTR_MAX, ATTR_STEP, ATTR_VALUE};
  double* fields[] = {&min, &max, &step, &value};
  for (int i = 0; i < 4; ++i) {
    bool is_float = false;
    double x;
    if (number_attribute(el, attrs[i], x, is_float)) {
      *fields[i] = x;
      // One fractional attribute switches the whole slider to float mode. With min 0, max 1 and
      // step 0.1, integer mode would cut the step to 0 and leave just the two ends reachable.
      float_mode = float_mode || is_float;
    }
  }
  // An explicit attribute wins. Without one, a horizontal slider in right-to-left text is
  // inverted, so that its values grow towards the left.
  uint32_t inverted_attr = tool::intern_symbol("inverted");
  if (el->attributes.exist(inverted_attr))
    inverted = el->attributes.get_bool(inverted_attr, true);
  else if (!is_vertical(el) && (el->get_state(true) & RTL)) {
    inverted = true;
    el->attributes.set(inverted_attr, tool::ustring());
  }
  // Markup may bring its own knob; one is created just when no direct child has the tag, so
  // attaching again doesn't add a second.
  if (!knob(el)) {
    tool::handle<element> k(new element(uint32_t(knob_tag)));
    k->attributes.set(ATTR_CLASS, tool::ustring(u"slider"));
    el->insert_child(0, k, v);
    k->state |= CURRENT;
  }
  buddy = el->attributes.find(tool::intern_symbol("buddy"));
  // Forced, because a value read as 50 normalizes to 50 and would otherwise count as unchanged,
  // leaving the knob and buddy without their text.
  apply_value(v, el, normalize(or_zero(value)), true);
  // The knob is placed from the laid-out size, which the element gets after it is attached.
  if (host_view* hv = live_view(v)) {
    tool::handle<ctl> self_hold(this);
    tool::weak_handle<element> weak(el);
    tool::weak_handle<view> weak_view(v);
    // The functor keeps the control alive but holds the element and view weakly, so it doesn't
    // prolong their lives. The self test drops the call if the slider was detached or moved to
    // another element meanwhile. update_now comes before on_size, which does nothing without a
    // layout.
    hv->post_functor(
        [self_hold, weak, weak_view]() {
          tool::handle<element> e = weak.lock();
          tool::handle<view> vw = weak_view.lock();
          if (e && vw && static_cast<slider_ctl*>(self_hold.ptr())->self == e) {
            vw->update_now(false);
            self_hold->on_size(vw, e);
          }
          return true;
        },
        false);
  }
  return true;
}

void slider_ctl::detach(view* v, element* el) {
  // A drag cut short by removal must give the capture back, but not when another element has taken
  // it since.
  if (dragging) {
    dragging = false;
    if (host_view* hv = live_view(v); hv && hv->capture() == el) hv->set_capture(nullptr);
  }
  // Clearing self stops set_field from applying values and makes the functor posted by attach do
  // nothing.
  self = nullptr;
  ctl::detach(v, el);
}

// Writes an ordered range back into the fields. A range of 100 to 0 becomes 0 to 100 with inverted
// set, 5 to 5 becomes 5 to 105, and two unset bounds become 0 to 100.
void slider_ctl::fix_range() {
  double lo = or_zero(min), hi = or_zero(max);
  if (lo > hi) {
    std::swap(lo, hi);
    inverted = true;
  } else if (lo == hi) {
    hi = lo + 100;
  }
  min = lo;
  max = hi;
}

// Also repairs min and max, so callers may pass a value before the range has been put in order.
// Snapping comes before clamping, which keeps a bound reachable even off the step grid: with max
// 95 and step 10, 97 snaps to 100 and is then clamped to 95.
double slider_ctl::normalize(double v) {
  fix_range();
  if (!std::isfinite(v)) v = 0;
  if (float_mode) {
    // Steps count from zero, not from min. With step 0.25, 0.6 gives floor(2.4 + 0.5) = 2 and so
    // 0.5.
    if (is_set(step) && step > 0) v = std::floor(v / step + 0.5) * step;
  } else {
    // The integer step is at least 1 and at most the range: a range of 0 to 5 with step 10 uses 5.
    double r = max - min, s;
    if (r <= 1)
      s = 1;
    else if (r >= or_zero(step))
      s = std::max(1.0, or_zero(step));
    else
      s = r;
    long long iv = truncated(v), is = truncated(s);
    if (is >= 2) {
      long long c = iv % is;
      // Rounds to a multiple of the step by comparing the remainder with half of it. With step 10,
      // 66 leaves 6 and goes up to 70, while 65 leaves 5 and goes down to 60.
      if (c != 0) iv = c > is / 2 ? is * (iv / is + 1) : is * (iv / is);
    }
    v = double(iv);
  }
  // Bounds can still be equal here for huge numbers: at 1e19 the 100 added by fix_range is lost to
  // rounding.
  if (min >= max) return min;
  return std::clamp(v, min, max);
}

bool slider_ctl::apply_value(view* v, element* el, double x, bool force) {
  tool::handle<element> hold(el);
  double nv = normalize(x);
  if (nv == value && !force) return false;
  // Stored before anything is told about it, since on_size reads the field to place the knob.
  value = nv;
  tool::ustring text = number_text(value, float_mode);
  if (element* k = knob(el)) k->set_attribute(ATTR_VALUE, text, v);
  if (buddy.length())
    if (element* doc = el->get_document())
      if (element* b = doc->find_by_id(buddy(), true, false)) b->set_text_content(text(), v);
  on_size(v, el);
  repaint(v, el);
  return true;
}

void slider_ctl::on_size(view* v, element* el) {
  element* k = knob(el);
  if (!k || !el->layout) return;
  gool::rect box = el->content_box(v, 0);
  int32_t w = box.width(), h = box.height();
  // Rules out a division by zero below and skips elements that have no area yet.
  if (w <= 0 || h <= 0 || max <= min) return;
  double share = (or_zero(value) - min) / (max - min);
  int32_t pos;
  if (is_vertical(el)) {
    int32_t hh = int32_t(truncated(share * h));
    // Pixels count from the top, so a vertical slider normally puts its maximum there. A value of
    // 25 in 0 to 100 at height 200 gives hh 50 and position 150, or 50 when inverted.
    pos = inverted ? hh : h - hh;
  } else {
    pos = int32_t(truncated(share * w));
  }
  publish_variable(v, el, u"slider-position", tool::value::make_thousandths(pos * 1000, tool::length_unit(tool::ppx)));
}

// Recomputes the position at drawing time, which catches range changes that left the value alone
// and so published nothing.
bool slider_ctl::draw_background(view* v, element* el, gool::graphics*, gool::point) {
  on_size(v, el);
  return false;
}

void slider_ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  if (attribute == ATTR_VALUE || attribute == ATTR_MAX || attribute == ATTR_MIN || attribute == ATTR_STEP) {
    double* field = attribute == ATTR_VALUE ? &value : attribute == ATTR_MAX ? &max : attribute == ATTR_MIN ? &min : &step;
    read_field(el, attribute, *field);
    // The field already holds the new number, so an unforced apply would find no difference and
    // skip the knob and buddy.
    if (attribute == ATTR_VALUE)
      apply_value(v, el, or_zero(value), true);
    else
      apply_value(v, el, or_zero(value), false);
    // A new bound moves the knob even when the value stays: 50 sits halfway in 0 to 100 but a
    // quarter of the way in 0 to 200.
    on_size(v, el);
  }
}

// Posts no event, and returns true even if the normalized value is the one already held.
bool slider_ctl::set_value(view* v, element* el, const tool::value& val) {
  apply_value(v, el, val.get_double(0), false);
  return true;
}

bool slider_ctl::get_value(view*, element*, tool::value& out) {
  out = is_set(value) ? as_value(value) : tool::value();
  return true;
}

bool slider_ctl::set_text(view* v, element* el, tool::wchars text) {
  return set_value(v, el, tool::parse(tool::ustring(text)));
}

bool slider_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc,
                                const tool::value* argv, tool::value& result) {
  if (name == "sliderRange" && (argc == 2 || argc == 3)) {
    // Checks the arguments before writing a field, so a refused call leaves the old range whole.
    for (unsigned i = 0; i < argc; ++i)
      if (!(argv[i].is_int() || argv[i].is_float())) return false;
    min = argv[0].get_double();
    max = argv[1].get_double();
    // Without a step, integer mode moves by 1 and float mode doesn't snap at all.
    step = argc == 3 ? argv[2].get_double() : unset;
    apply_value(v, el, or_zero(value), false);
    return true;
  }
  if (argc) return false;
  if (name == "min" || name == "sliderMin") result = as_value(min);
  else if (name == "max" || name == "sliderMax") result = as_value(max);
  else if (name == "step" || name == "sliderStep") result = as_value(step);
  else return false;
  return true;
}

void slider_ctl::notify_changing(view* v, element* el, bool by_mouse) {
  post_behavior_event(v, el, el, BUTTON_STATE_CHANGE, by_mouse ? 0 : 1);
}

void slider_ctl::notify_changed(view* v, element* el, bool by_mouse) {
  post_behavior_event(v, el, el, BUTTON_CLICK, by_mouse ? 0 : 1);
}

void slider_ctl::value_from_point(view* v, element* el, gool::point p) {
  bool vertical = is_vertical(el);
  gool::rect box = el->border_box(v, 0);
  int32_t length = vertical ? box.height() : box.width();
  if (length < 2) length = 1;
  double at = vertical ? p.y : p.x;
  // Vertical coordinates grow downwards while values grow upwards, so a vertical slider is
  // reversed unless inverted. At length 200 and range 0 to 100, position 50 gives 25 horizontally
  // and 75 vertically.
  bool reversed = vertical ? !inverted : inverted;
  double x = (reversed ? length - at : at) * (max - min) / length + min;
  // Rounds first, because normalize truncates: 24.7 becomes 25 rather than 24. Points beyond the
  // ends are clamped there.
  if (!float_mode) x = double(truncated(x + 0.5));
  if (apply_value(v, el, x, false)) notify_changing(v, el, true);
}

void slider_ctl::step_value(view* v, element* el, int code, bool by_mouse) {
  if (!knob(el)) return;
  // Inversion flips the end codes too, so 3 then leads to the minimum.
  int d = inverted ? -code : code;
  double x = or_zero(value);
  double s = is_set(step) ? step : 1;
  // A page is a sixth of the range but not less than a step. From 50 in 0 to 100 with step 10, it
  // reaches 66.67, which normalizes to 70.
  double page = std::max((max - min) / 6, or_zero(step));
  switch (d) {
    case 1: x += s; break;
    case -1: x -= s; break;
    case 2: x += page; break;
    case -2: x -= page; break;
    case 3: x = max; break;
    case -3: x = min; break;
    default: return;
  }
  if (apply_value(v, el, normalize(x), false)) notify_changing(v, el, by_mouse);
}

bool slider_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  element* k = knob(el);
  if (!k) return false;
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  bool vertical = is_vertical(el);
  uint32_t code = e->code;
  // The handled flag is masked off to pick the case, and cases that must ignore handled events
  // compare the full code again. M_UP doesn't, so a release handled elsewhere still ends the drag.
  switch (code & ~uint32_t(HANDLED)) {
    case M_ENTER:
    case M_LEAVE:
      if (code == M_ENTER || code == M_LEAVE) repaint(v, el);
      return false;
    case M_MOVE:
      if (code != M_MOVE || !dragging) return false;
      value_from_point(v, el, e->pos);
      return true;
    case M_DOWN:
    case M_DCLICK: {
      if (code & HANDLED || e->button_state != 1) return false;
      if (hv) hv->set_focus(el, FOCUS_CAUSE_POINTER, false);
      element* hit = hv ? hv->hit_test(e->pos_view) : nullptr;
      bool on_knob = hit && (hit == k || hit->is_inside(k, true));
      // A press on the track jumps to the pointer at once; a press on the knob leaves the value
      // until the pointer moves.
      if (!on_knob) value_from_point(v, el, e->pos);
      dragging = true;
      if (hv) hv->set_capture(el);
      return true;
    }
    case M_UP:
    case SINKING | M_UP: {
      // A release is acted on in one phase, sinking for vertical and the other for horizontal
      // sliders, so a drag ends once.
      bool release = vertical ? (code & SINKING) != 0 : (code & SINKING) == 0;
      if (!release || !dragging) return false;
      dragging = false;
      repaint(v, el);
      if (hv && hv->capture() == el) hv->set_capture(nullptr);
      if (el->state & PRESSED) {
        notify_changed(v, el, true);
        return true;
      }
      return false;
    }
    case M_WHEEL: {
      if (code != M_WHEEL) return false;
      element* focus = hv ? hv->focus_element() : nullptr;
      // Without focus inside the slider the wheel event is refused, so the pointer merely passing
      // over doesn't change the value.
      if (!focus || !(focus == el || focus->is_inside(el, true))) return false;
      // One event moves at most one step: a delta of 3 counts as 1, and 0.4 truncates to 0 and
      // moves nothing.
      int notches = int(std::clamp(e->wheel_delta(), -1.0f, 1.0f));
      if (notches) step_value(v, el, notches, true);
      return true;
    }
    default:
      return false;
  }
}

bool slider_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->key_state & ~uint32_t(EXTENDED_KEY)) return false;
  if (!knob(el)) return false;
  // Codes describe an uninverted slider, and step_value flips them. Home means the left or top
  // end, which is the minimum horizontally but the maximum vertically.
  bool vertical = is_vertical(el);
  int code = 0;
  switch (e->key) {
    case KEY_RIGHT: code = vertical ? 0 : 1; break;
    case KEY_LEFT: code = vertical ? 0 : -1; break;
    case KEY_UP: code = vertical ? 1 : 0; break;
    case KEY_DOWN: code = vertical ? -1 : 0; break;
    case KEY_PAGE_UP: code = vertical ? 2 : -2; break;
    case KEY_PAGE_DOWN: code = vertical ? -2 : 2; break;
    case KEY_HOME: code = vertical ? 3 : -3; break;
    case KEY_END: code = vertical ? -3 : 3; break;
    default: return false;
  }
  bool arrow = e->key == KEY_RIGHT || e->key == KEY_LEFT || e->key == KEY_UP || e->key == KEY_DOWN;
  if (e->code == 0) {
    // An arrow across the slider's axis is refused, leaving it to other handlers.
    if (!code && arrow) return false;
    tool::handle<element> hold(el);
    step_value(v, el, code, false);
    // Posted even when the value was already at its limit, unlike the changing event, which needs
    // a real change.
    notify_changed(v, el, false);
    return true;
  }
  if (e->code == 1) {
    notify_changed(v, el, false);
    return true;
  }
  return false;
}

bool slider_ctl::on_gesture(view* v, element* el, event_gesture* e) {
  host_view* hv = live_view(v);
  bool vertical = is_vertical(el);
  switch (e->type()) {
    case 0:
      e->flags = vertical ? 4 : 8;
      return true;
    case 1:
      if (hv) {
        hv->set_focus(el, FOCUS_CAUSE_POINTER, false);
        hv->set_capture(el);
      }
      return true;
    case 4:
      // The value follows the gesture position through the same mapping as the mouse, without
      // touching the dragging flag.
      value_from_point(v, el, e->pos);
      if ((e->flags & 4) && hv && hv->capture() == el) hv->set_capture(nullptr);
      return true;
    default:
      return false;
  }
}

void register_slider_behavior() {
  behavior_registry::register_factory(new control_factory<slider_ctl>("slider"));
}

}  // namespace behavior
}  // namespace html
