/*
 * Moves an element's content one pixel per step by writing its scroll offset, including offsets
 * outside the scrollable range, so content can leave the box and come back in. Attaching reads the
 * attributes; a later paint queues the start of a marquee_animation, which calls back into
 * start_run and step. Mouse events set hover_speed and hover_direction, and step prefers these to
 * the configured speed and direction until the pointer leaves.
 */
#include "controls/marquee.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/css_property.h"
#include "dom/element_state.h"
#include "dom/layout_data.h"
#include "dom/ports/style.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

bool is(const tool::ustring& text, const char16_t* word) { return text == tool::ustring(word); }

// The scroll position on one axis, outside the scrollable range as well; where the element keeps it
// (in its layout data for content scrolled without bars, else as the content offset).
void set_unclamped_position(element* el, bool horizontal, int32_t c) {
  // The default layout instance is not this element's own data, so no offset may be written into
  // it; without layout data of its own the element is left alone.
  if (!el->layout || el->layout == layout_data::default_instance()) return;
  layout_data& d = *el->layout;
  if (horizontal)
    ((el->flags2 & element_flags::KEEPS_X_POSITION) ? d.kept_scroll_x : d.content_offset_x) = c;
  else
    ((el->flags2 & element_flags::KEEPS_Y_POSITION) ? d.kept_scroll_y : d.content_offset_y) = c;
}

}  // namespace

void marquee_ctl::configure(view* v, element* el) {
  tool::ustring axis = element_attribute_string(el, tool::chars("marquee"));
  if (is(axis, u"horizontal")) {
    horizontal = true;
  } else if (is(axis, u"vertical")) {
    horizontal = false;
  } else {
    // Without the attribute the axis follows the style: a horizontal flow scrolls horizontally,
    // and so does a vertical overflow that is visible or unset. With no style at all, oy stays
    // UNDEFINED, which is negative, so that case is horizontal too.
    style_port* s = el->used_style_for(v);
    int32_t flow = s ? s->get_flow() : UNDEFINED;
    int32_t oy = s ? s->get_overflow_y() : UNDEFINED;
    horizontal = flow == FLOW_HORIZONTAL || flow == FLOW_HORIZONTAL_WRAP || oy == OVERFLOW_VISIBLE || oy < 0;
  }
  forward = !is(element_attribute_string(el, tool::chars("marquee-direction")), u"reverse");
  // The content scrolls without bars.
  el->set_runtime_style_text(horizontal ? css_property::PROP_OVERFLOW_X : css_property::PROP_OVERFLOW_Y,
                             tool::wchars(u"hidden-scroll"));
  tool::ustring sp = element_attribute_string(el, tool::chars("marquee-speed"));
  speed = is(sp, u"slow") ? 1 : is(sp, u"fast") ? 3 : 2;
  tool::ustring count = element_attribute_string(el, tool::chars("marquee-play-count"));
  if (!count.length() || is(count, u"infinite")) {
    play_count = UNDEFINED;
  } else if (!element_int_param(el, tool::chars("marquee-play-count"), play_count)) {
    // A count that does not parse becomes 0, and step then ends the run at its first move unless
    // the pointer is steering.
    play_count = 0;
  }
  // An unknown word leaves style as it was; step reads UNDEFINED as SCROLL.
  tool::ustring st = element_attribute_string(el, tool::chars("marquee-style"));
  if (is(st, u"scroll")) style = SCROLL;
  else if (is(st, u"slide")) style = SLIDE;
  else if (is(st, u"alternate")) style = ALTERNATE;
}

bool marquee_ctl::attach(view* v, element* el) {
  element_ = el;
  configure(v, el);
  return true;
}

// Both axes go back to 0 because the offset may lie outside the normal scroll range. Clearing
// element_ afterwards makes a start that is still queued give up.
void marquee_ctl::detach(view* v, element* el) {
  set_unclamped_position(el, true, 0);
  set_unclamped_position(el, false, 0);
  repaint(v, el);
  if (host_view* hv = live_view(v)) {
    hv->stop_animations_if(el, [this](animation* a) {
      auto* m = tool::type_cast<marquee_animation>(a);
      return m && m->owner.ptr() == this;
    });
  }
  element_ = nullptr;
  ctl::detach(v, el);
}

bool marquee_ctl::running(element* el) const {
  for (animation* a = el ? el->animations.ptr() : nullptr; a; a = a->next.ptr())
    if (auto* m = tool::type_cast<marquee_animation>(a); m && m->owner.ptr() == this) return true;
  return false;
}

bool marquee_ctl::draw_content(view* v, element* el, gool::graphics*, gool::point) {
  host_view* hv = live_view(v);
  // A hover_speed of 0 means the pointer holds the marquee paused, so no run starts then.
  // start_queued keeps repeated paints from queuing a second start before the first has run.
  if (!hv || !element_ || start_queued || hover_speed == 0 || running(el)) return false;
  start_queued = true;
  // The functor keeps the control alive but holds the element and view weakly, since either may be
  // gone when it runs. It therefore repeats the checks before starting the animation.
  tool::handle<marquee_ctl> self(this);
  tool::weak_handle<element> target(el);
  tool::weak_handle<view> owner(v);
  hv->post_functor(
      [self, target, owner] {
        self->start_queued = false;
        tool::handle<element> el = target.lock();
        tool::handle<view> v = owner.lock();
        host_view* hv = live_view(v.ptr());
        if (!el || !hv || self->element_ != el.ptr() || self->running(el.ptr())) return true;
        tool::handle<marquee_animation> a(new marquee_animation(self.ptr()));
        hv->start_animation_default_styles(el.ptr(), a.ptr());
        return true;
      },
      false);
  return false;
}

// Layout is brought up to date first because step measures the box and the content.
uint32_t marquee_ctl::start_run(view* v, element* el) {
  el->ensure_layout(v);
  return 16;
}

// With a box of 100 and content of 300, going forward, SCROLL runs to 300 and restarts at -100,
// SLIDE runs to 200 and restarts at -100, and ALTERNATE turns round past 200. Going backward,
// SCROLL runs to -100 and the other two to 0, and a restart begins at 300.
uint32_t marquee_ctl::step(view* v, element* el) {
  if (!element_ || el != element_) return 0;
  int32_t sp = hover_speed != UNDEFINED ? hover_speed : speed;
  // A paused marquee keeps ticking so that it moves on once the pointer leaves; returning 0 here
  // would end the animation.
  if (sp == 0) return 48;
  bool fwd = hover_direction != NO_DIRECTION ? hover_direction == 1 : forward;
  gool::point p = el->scroll_position();
  gool::size box = el->box_size();
  int32_t& c = horizontal ? p.x : p.y;
  int32_t size = horizontal ? box.x : box.y;
  int32_t content = horizontal ? el->max_content_width(v) : el->max_content_height(v);
  int32_t before = c;
  c += fwd ? 1 : -1;
  int32_t kind = style == UNDEFINED ? SCROLL : style;
  bool pass = false;
  if (fwd) {
    int32_t end = kind == SCROLL ? content : content - size;
    if (c > end) {
      pass = true;
      if (kind == ALTERNATE) forward = !forward, hover_direction = hover_direction == NO_DIRECTION ? NO_DIRECTION : 0;
      else c = -size;
    }
  } else {
    int32_t end = kind == SCROLL ? -size : 0;
    if (c < end) {
      pass = true;
      if (kind == ALTERNATE) forward = !forward, hover_direction = hover_direction == NO_DIRECTION ? NO_DIRECTION : 1;
      else c = content;
    }
  }
  if (pass) ++passes;
  // The pass limit is not applied while the pointer steers.
  bool goes_on = hover_direction != NO_DIRECTION || passes < (play_count == UNDEFINED ? 100 : play_count);
  if (!goes_on) {
    c = before;
    return 0;
  }
  set_unclamped_position(el, horizontal, c);
  repaint(v, el);
  // A move is one pixel at every speed, so the delay alone sets the pace: speed 3 moves three
  // times as often as speed 1.
  switch (sp) {
    case 1: return 48;
    case 2: return 32;
    case 3: return 16;
    default: return 0;
  }
}

// A leave counts even when it was handled already, so the steering is released; a move with the
// HANDLED bit set is ignored.
bool marquee_ctl::on_mouse(view*, element* el, event_mouse* e) {
  uint32_t code = e->code & ~uint32_t(HANDLED);
  if (code == M_LEAVE) {
    hover_direction = NO_DIRECTION;
    hover_speed = UNDEFINED;
  } else if (e->code == M_MOVE) {
    gool::size box = el->box_size();
    int32_t s = horizontal ? e->pos.x : e->pos.y;
    int32_t length = horizontal ? box.x : box.y;
    // An element without size along its axis has no zones: it stays paused.
    int32_t zone = length > 0 && s >= 0 ? int32_t(int64_t(s) * 8 / length) : -1;
    // With a length of 200, position 30 falls in zone 1 (speed 2, backward) and position 190 in
    // zone 7 (speed 3, forward). Zones 3 and 4 pause.
    static const int32_t speeds[8] = {3, 2, 1, 0, 0, 1, 2, 3};
    if (zone >= 0 && zone < 8) {
      hover_speed = speeds[zone];
      hover_direction = zone < 5 ? 0 : 1;
    } else {
      hover_speed = 0;
      hover_direction = 1;
    }
  }
  return false;
}

void register_marquee_behavior() {
  behavior_registry::register_factory(new control_factory<marquee_ctl>("marquee"));
}

}  // namespace behavior
}  // namespace html
