/*
 * Runs number fields whose text lives in a caption child. The caption's text is the authority: it
 * is parsed again after keys and edits, and `value` only keeps the last number read from it or
 * written to it. Attaching builds the caption and, when a step is given, two buttons. Buttons,
 * arrow keys and the wheel lead to step(), which writes with show() and then calls
 * update_validity(). That order matters, because update_validity() reads the caption back,
 * replaces `value` and sets the states from what it finds.
 */
#include "controls/number_inputs.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/input_parts.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "layout/layout_style.h"
#include "layout/text/text_fonts.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

constexpr int32_t REASON_WHEEL = 0, REASON_KEYS = 1, REASON_BUTTON = 2;
constexpr uint32_t CAPTION_GOT = 2, CAPTION_LOST = 3;

// Empty text becomes undefined without reaching the parser, which is what lets update_validity()
// tell an empty field from a wrong one.
tool::value parse_text(const tool::ustring& t) { return t.length() ? tool::parse(t) : tool::value(); }

int32_t text_length(const tool::ustring& t) { return int32_t(t.length()); }

}  // namespace

bool is_numeric(const tool::value& v) { return v.is_int() || v.is_float() || v.is_big_int(); }

bool numeric_ctl::normalise(tool::value& val) const {
  if (!is_numeric(val)) return false;
  int32_t kind = value_kind();
  if (kind == 0 || kind == -1) {
    val = tool::value(val.get_double());
  } else if (kind == KIND_ANY) {
    double d = val.get_double();
    // The magnitude is tested so that negative numbers follow the same rule: 2.000004 has a
    // fraction of 0.000004 and becomes the integer 2, while 2.5 stays a float. The upper bound
    // keeps the conversion to int within range.
    double a = std::fabs(d);
    if (std::isfinite(d) && a - std::floor(a) <= 0.00001 && a < 2147483648.0)
      val = tool::value(int(std::trunc(d)));
    else
      val = tool::value(d);
  } else {
    val = tool::value(val.get_int());
  }
  return true;
}

// True means only that some defined value was parsed. The result of normalise() is ignored, so
// callers must still test is_numeric() before they calculate with `out`. On false, `out` is
// undefined.
bool numeric_ctl::parameter(element* el, const char* name, tool::value& out) const {
  tool::ustring text;
  out = tool::value();
  if (!attribute_or_constant(nullptr, el, name, text)) return false;
  out = parse_text(text);
  if (out.is_undefined()) return false;
  normalise(out);
  return true;
}

// The value held by the caption's own control is preferred, with the plain text content as the
// fallback. Either one is turned into text and parsed, so both sources give the same kind of
// result.
tool::value numeric_ctl::text_value(view* v, element* el) const {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) return tool::value();
  tool::value val = part_value(v, caption);
  if (val.is_undefined()) val = tool::value(caption->text_content());
  return parse_text(tool::value_to_text(val));
}

void numeric_ctl::update_validity(view* v, element* el) {
  tool::value min, max;
  parameter(el, "min", min);
  parameter(el, "max", max);
  tool::value t = text_value(v, el);
  // A limit that is missing or not a number does not restrict anything. With min 0 and max 10, the
  // text 12 is invalid but is neither clamped nor rewritten. Undefined text also makes this true,
  // yet it takes the branch below that marks the field empty instead.
  bool invalid = !is_numeric(t) || (is_numeric(min) && t.get_double() < min.get_double()) ||
                 (is_numeric(max) && t.get_double() > max.get_double());
  value = t;
  if (!t.is_undefined()) {
    if (invalid)
      set_states(v, el, state_bits::INVALID);
    else
      clear_states(v, el, state_bits::INVALID);
    clear_states(v, el, state_bits::EMPTY);
  } else {
    clear_states(v, el, state_bits::INVALID);
    set_states(v, el, state_bits::EMPTY);
  }
}

// Writes the number to `value` and to the caption but leaves the states alone, so callers follow
// it with update_validity(). An undefined value is written as empty text.
void numeric_ctl::show(view* v, element* el, tool::value val) {
  if (!val.is_undefined()) normalise(val);
  value = val;
  if (element* caption = first_child_tagged(el, TAG_CAPTION)) {
    tool::value text = val.is_undefined() ? tool::value(tool::ustring()) : tool::value(tool::value_to_text(val));
    // When the caption does not accept a value, its content is replaced with a plain text node,
    // which text_value() can read back through its fallback.
    if (!set_part_value(v, caption, text)) {
      clear_content(v, caption);
      caption->append_child(new html::text(tool::value_to_text(text)), v);
    }
    remeasure(v, caption);
  }
  remeasure(v, el);
}

bool numeric_ctl::attach(view* v, element* el) {
  tool::ustring initial_text = el->attributes.find(ATTR_VALUE);
  tool::value initial = parse_text(initial_text);
  normalise(initial);
  tool::ustring text = is_numeric(initial) ? tool::value_to_text(initial) : tool::ustring();
  tool::value step;
  // The mere presence of a step decides whether buttons are built. Whether it is a number is
  // checked later, in step().
  bool stepping = parameter(el, "step", step);
  tool::ustring min_text = el->attributes.find(tool::intern_symbol("min"));
  tool::ustring max_text = el->attributes.find(tool::intern_symbol("max"));

  auto build_caption = [&]() {
    clear_content(v, el);
    tool::handle<element> caption(new element(TAG_CAPTION));
    caption->append_child(new html::text(text), nullptr);
    // The caption's editor takes what may be typed from the outer element, else from here.
    if (!el->attributes.exist(tool::intern_symbol("filter")))
      caption->attributes.set(tool::intern_symbol("filter"), tool::ustring(integer_kind() ? u"-+0~9" : u"-+.,0~9"));
    // The longer of the two limits sets how much can be typed: min "-100" and max "50" allow 4
    // characters. Without limits no maximum length is set.
    if (integer_kind()) {
      int32_t n = std::max(text_length(min_text), text_length(max_text));
      if (n > 0) caption->attributes.set(tool::intern_symbol("maxlength"), tool::value_to_text(tool::value(n)));
    }
    // The outer element is the one that takes the focus, so the caption is kept out of the tab
    // order and hears of focus changes through notify_caption_focus().
    caption->state = (caption->state | state_bits::SYNTHETIC | OUT_OF_TAB_ORDER | ENGINE_PART) & ~TAB_STOP;
    el->append_child(caption, v);
    if (v) caption->used_style_for(v);
  };
  if (stepping) {
    // Children that already have this shape are kept, so attaching again does not rebuild them.
    if (!children_are(el, {TAG_CAPTION, TAG_BUTTON, TAG_BUTTON})) {
      build_caption();
      // The order is fixed: on_event() takes child 1 as the button that steps up and child 2 as
      // the one that steps down.
      append_part(v, el, TAG_BUTTON, "plus");
      append_part(v, el, TAG_BUTTON, "minus");
      remeasure(v, el);
    }
  } else if (!children_are(el, {TAG_CAPTION})) {
    build_caption();
    remeasure(v, el);
  }
  // Children that were kept may hold other text than the normalised value, so it is written here
  // as well. A value that is not a number leaves the caption as it stands.
  if (is_numeric(initial) && first_child_tagged(el, TAG_CAPTION)) show(v, el, initial);
  update_validity(v, el);
  return true;
}

// A number outside the limits is shown as given and marked invalid; only step() clamps.
bool numeric_ctl::set_value(view* v, element* el, const tool::value& val) {
  show(v, el, val);
  update_validity(v, el);
  return true;
}

bool numeric_ctl::get_value(view* v, element* el, tool::value& out) {
  out = text_value(v, el);
  return true;
}

// No view is passed in, so the answer comes from the stored `value` and not from a fresh reading
// of the caption.
bool numeric_ctl::is_empty(const element*, bool& empty) const {
  empty = value.is_undefined();
  return true;
}

// Returns false, leaving the field untouched, when there is no numeric step. Otherwise it returns
// true even if a limit stopped the move, so the input counts as handled.
bool numeric_ctl::step(view* v, element* el, bool up, int32_t reason) {
  tool::value s;
  if (!parameter(el, "step", s) || !is_numeric(s)) return false;
  tool::value current = text_value(v, el);
  // Stepping an empty or unreadable field starts from zero: with a step of 5, up gives 5 unless a
  // limit intervenes.
  if (!is_numeric(current)) current = tool::value(0);
  tool::value old = current;
  tool::value min, max;
  parameter(el, "min", min);
  parameter(el, "max", max);
  tool::value result;
  if (integer_kind()) {
    // Computed wide and kept within 32 bits, so a step past the integer range cannot wrap around.
    int64_t c = current.get_int(), d = s.get_int();
    int64_t wide = up ? c + d : c - d;
    // For example, 2147483640 plus 10 is held at 2147483647. The field's own limits are applied to
    // that result afterwards, so 95 plus 10 with a max of 100 ends at 100.
    int32_t computed = int32_t(std::clamp<int64_t>(wide, std::numeric_limits<int32_t>::min(),
                                                   std::numeric_limits<int32_t>::max()));
    result = tool::value(computed);
    if (is_numeric(max) && max.get_int() < computed) result = max;
    if (is_numeric(min) && min.get_int() > computed) result = min;
  } else {
    double computed = up ? current.get_double() + s.get_double() : current.get_double() - s.get_double();
    result = tool::value(computed);
    if (is_numeric(max) && computed > max.get_double()) result = max;
    if (is_numeric(min) && computed < min.get_double()) result = min;
  }
  repaint(v, el);
  show(v, el, result);
  update_validity(v, el);
  // By now `value` is what the caption reads back, so the comparison is between the text's number
  // before and after. Stepping up at the maximum changes nothing and posts no event.
  if (!tool::value::equal(old, value)) post_behavior_event(v, el, el, 4, reason);
  return true;
}

bool numeric_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  element* target = e->target;
  if (e->type() == 1) {
    if (target && target == child_if(el, 2, TAG_BUTTON)) return step(v, el, false, REASON_BUTTON);
    if (target && target == child_if(el, 1, TAG_BUTTON)) return step(v, el, true, REASON_BUTTON);
    return false;
  }
  // The caption's change is passed on as one coming from this element. Excluding `el` as the
  // target keeps the control from answering the event it posts itself.
  if (e->type() == 4 && target && target != el && target == first_child_tagged(el, TAG_CAPTION)) {
    update_validity(v, el);
    post_behavior_event(v, el, el, 4, e->reason());
    return true;
  }
  return false;
}

bool numeric_ctl::on_command(view* v, element* el, event_command* e) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  // A command already aimed at the caption must not be offered to it a second time.
  if (!caption || e->target == caption) return false;
  return offer_command_to(v, caption, e);
}

bool numeric_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (e->is_sinking() || e->target != el) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  // The element itself hears "focus" as it takes the focus and "blur" as it loses it.
  if (e->type() == CAPTION_GOT) notify_caption_focus(v, caption, true, e->cause, CAPTION_GOT);
  if (e->type() == CAPTION_LOST) notify_caption_focus(v, caption, false, e->cause, CAPTION_LOST);
  return false;
}

bool numeric_ctl::on_key(view* v, element* el, event_key* e) {
  if (e->is_sinking()) return false;
  element* caption = first_child_tagged(el, TAG_CAPTION);
  // Up and down are taken before the caption sees them. If step() declines, the key is reported as
  // unhandled and is not offered to the caption from here.
  if (e->type() == KEY_DOWN_EVENT && (e->key == KEY_DOWN || e->key == KEY_UP))
    return step(v, el, e->key == KEY_UP, REASON_KEYS);
  if (!caption) return false;
  // Keys aimed at the caption came to its editor already.
  if (!(e->target && (e->target == caption || e->target->is_inside(caption, false)))) offer_key_to(v, caption, e);
  // Read only after the caption has had the key, so that is_empty() answers for the new text. The
  // states are not updated here; that happens when the caption reports its change.
  tool::value t = text_value(v, el);
  repaint(v, el);
  value = t;
  return false;
}

bool numeric_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (e->is_sinking()) return false;
  element* target = e->target;
  uint32_t type = e->type();
  if (type == 4 || type == 5) {
    if (!target || !(target == el || target->is_inside(el, false))) return false;
    // The focus goes to the outer element even when the caption was hit, which is why the caption
    // is notified separately below.
    if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
    element* caption = first_child_tagged(el, TAG_CAPTION);
    if (caption && target == caption) {
      notify_caption_focus(v, caption, true, 1, CAPTION_GOT);
      return false;  // the caption's editor places the caret
    }
    return false;
  }
  // The wheel steps only a focused field, so turning it over an unfocused one leaves the number
  // alone.
  if (type == 6 && (el->state & state_bits::FOCUS)) return step(v, el, e->wheel_delta() > 0, REASON_WHEEL);
  return false;
}

// Room is made for the longer of "max" and "value" plus one more digit. With max "1000" and a
// digit width of 8, that is 5 * 8 = 40 pixels, to which the caption's insets and a styled button
// width are added. Without either text the width is 100.
bool numeric_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  int32_t n = std::max(text_length(el->attributes.find(tool::intern_symbol("max"))),
                       text_length(el->attributes.find(ATTR_VALUE)));
  if (n == 0) {
    out = 100;
    return true;
  }
  out = 0;
  if (element* caption = first_child_tagged(el, TAG_CAPTION)) {
    const style& s = style_of(v, caption);
    gool::font* f = v ? tflow::font_of(v, caption, s) : nullptr;
    float w = f ? tflow::zero_digit_width(f) : 0;
    out = int32_t(float(n + 1) * w + 0.5f) + (v ? caption->horizontal_insets(v) : 0);
  }
  if (element* b = child_if(el, 2, TAG_BUTTON)) {
    const style& s = style_of(v, b);
    if (!s.width.is_undefined() && v) out += to_px(v, b, s.width, {}, true) + b->horizontal_insets(v);
  }
  return true;
}

void register_numeric_behaviors() {
  behavior_registry::register_factory(new control_factory<numeric_ctl>("number"));
  behavior_registry::register_factory(new control_factory<integer_ctl>("integer"));
  behavior_registry::register_factory(new control_factory<decimal_ctl>("decimal"));
}

}  // namespace behavior
}  // namespace html
