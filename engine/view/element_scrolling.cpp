/*
 * Turns scroll events, wheel turns and pan gestures into a new scroll position for one element.
 * Each default offers the event to the handlers first, gives up unless the element has a layout
 * and belongs to the view, then reads its style and metrics, computes a target and hands it to the
 * view's scroll_to. Mode 3 is passed when the scroll manner asks for animation, 2 otherwise.
 * Steps, pages and animated wheel turns start from the target of a running animator, so quick
 * repeats add up. A false result means the event was not used.
 */
#include "view/element_scrolling.h"
#include "view/scroll_animator.h"

#include <algorithm>
#include <cmath>

#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html {
namespace {

// An overflow above 1 makes the axis scroll. Whether it is set must be tested first, and level
// likewise turns an unset value into 0 before it is compared.
bool scrolls(int32_t overflow) { return is_set(overflow) && overflow > 1; }
int32_t level(int32_t overflow) { return is_set(overflow) ? overflow : 0; }

const tool::value& manner_of(const style& s, bool vertical) { return vertical ? s.scroll_manner_y : s.scroll_manner_x; }

// A manner that is not a function yields an undefined value, so callers end up with their own
// defaults.
tool::value param(const tool::value& manner, const char* name) {
  if (!manner.is_function() || !manner.get_function()) return tool::value();
  return manner.get_item(name);
}

// One row (or column) of the element's layout: a vertical flow's child boxes.
struct row_extent {
  int32_t start, end;
};

// Fails for the horizontal axis, for flows of another kind and when no child has a box; the caller
// then moves by a share of the viewport. Extents are half open: a child at y = 20 that is 30 high
// gives 20 to 50.
bool layout_rows(element* el, bool vertical, tool::array<row_extent>& out) {
  if (!vertical || !el->layout || el->flow_kind() != 1) return false;
  auto* d = type_cast<block_layout_data>(el->layout.ptr());
  if (!d) return false;
  for (const tool::handle<element>& c : d->layout_children)
    if (c->layout) out.push(row_extent{c->layout->y, c->layout->y + c->layout->height});
  return !out.is_empty();
}

// Of two touching rows 0 to 20 and 20 to 40, position 20 belongs to the second. A position in a
// gap between rows gives -1.
int row_at(const tool::array<row_extent>& rows, int32_t at) {
  for (int i = 0; i < rows.length(); ++i)
    if (at >= rows[i].start && at < rows[i].end) return i;
  return -1;
}

// std::clamp requires lo not to exceed hi, which fails when the content is smaller than the
// viewport; such an axis is pinned to its start.
int32_t clamp_axis(int32_t at, int32_t lo, int32_t hi) {
  if (lo >= hi) return lo;
  return std::clamp(at, lo, hi);
}

void set_axis(gool::point& p, bool vertical, int32_t at) { (vertical ? p.y : p.x) = at; }

}  // namespace

bool get_scroll_metrics(host_view* v, element* el, scroll_metrics& m) {
  if (!el || !el->layout) return false;
  // The element's own record: its client box (without the room its bars take) and its content
  // extent, as its controls adjust them.
  element::scroll_metrics_rec r;
  el->scroll_metrics(v, r);
  m.x = r.pos.x;
  m.y = r.pos.y;
  m.viewport_width = r.client.x;
  m.viewport_height = r.client.y;
  m.content_left = r.content.left;
  m.content_top = r.content.top;
  // The extent is never less than the viewport, and the edge is inclusive. Content 80 wide in a
  // client box of 100 gives 99, so the greatest position, right - width + 1, is 0; content 300
  // wide gives 299 and a greatest position of 200.
  m.content_right = std::max(r.content.right, r.content.left + r.client.x) - 1;
  m.content_bottom = std::max(r.content.bottom, r.content.top + r.client.y) - 1;
  return true;
}

tool::value scroll_manner_param(const style& s, bool vertical, const char* name) {
  return param(manner_of(s, vertical), name);
}

bool scroll_manner_animation(const style& s, bool vertical, const char* kind) {
  const tool::value& manner = manner_of(s, vertical);
  // The general switch is the default for the specific ones: with animation false, steps jump
  // unless step-animation is itself true.
  bool all = param(manner, "animation").get_bool(true);
  if (std::string_view(kind) == "animation") return all;
  return param(manner, kind).get_bool(all);
}

// Asks the vertical manner only, so that one setting decides for both axes of a wheel turn.
bool scroll_manner_wheel_animation(const style& s) { return scroll_manner_animation(s, true, "wheel-animation"); }

// While a glide runs, steps add up from where it is heading.
int32_t scroll_target_x(host_view*, element* el) {
  if (scroll_animator* a = find_scroll_animator(el)) return a->target.x;
  return el && el->layout ? el->layout->content_offset_x : 0;
}
int32_t scroll_target_y(host_view*, element* el) {
  if (scroll_animator* a = find_scroll_animator(el)) return a->target.y;
  return el && el->layout ? el->layout->content_offset_y : 0;
}

// Writes one axis of pos and leaves the other as it was. The result may lie outside the content,
// so the caller has to clamp it. Without a usable amount, a viewport of 300 gives a step of 30 and
// a page of 300.
void scroll_step_target(host_view* v, element* el, bool vertical, bool forward, bool page, gool::point& pos,
                        gool::size viewport, const tool::value& amount) {
  int32_t a = vertical ? scroll_target_y(v, el) : scroll_target_x(v, el);
  int32_t extent = vertical ? viewport.y : viewport.x;
  int32_t fallback = page ? extent : extent / 10;
  int32_t sign = forward ? 1 : -1;
  if (value_is_auto(amount)) {
    tool::array<row_extent> rows;
    // Picks the line whose row decides the move. With a = 100 and an extent of 50, a page forward
    // looks at 149, the last visible line, a page back at 51, and a step at 100 itself.
    int32_t probe = page ? (forward ? a + extent - 1 : a - extent + 1) : a;
    int i = layout_rows(el, vertical, rows) ? row_at(rows, probe) : -1;
    if (i >= 0) {
      int n = rows.length();
      // The second try is for a row that gives no progress or is not smaller than the viewport.
      // After it the default distance applies, so a tall row can still be scrolled through.
      for (int tries = 0; tries < 2; ++tries) {
        if (forward) {
          if (i >= n) break;
          if (i + 1 < n) {
            const row_extent& r = rows[page ? i : i + 1];
            int32_t size = std::max(0, r.end - r.start);
            if (r.start > a && size < extent) return set_axis(pos, vertical, r.start);
          } else {
            const row_extent& r = rows[i];
            // No row follows the last one, so its end is the target; the caller's clamp pulls that
            // back to the last full viewport.
            if (std::max(0, r.end - r.start) < extent) return set_axis(pos, vertical, r.end);
          }
          ++i;
        } else {
          if (i < 0) break;
          const row_extent& r = rows[i];
          // From the middle of a row this goes to its start. When a is already at the start, as
          // with a = 40 and rows 40 high, the next try takes the row before and gives 0.
          if (r.start < a && std::max(0, r.end - r.start) < extent) return set_axis(pos, vertical, r.start);
          --i;
        }
      }
    }
    return set_axis(pos, vertical, a + sign * fallback);
  }
  length_triple l;
  if (!amount.is_undefined() && length_from_value(l, amount, as_pixels)) {
    element_context ctx(v, el);
    // Relative lengths are measured against the viewport passed in, not the content.
    pixels px(ctx, l, base_size{viewport.x, viewport.y});
    float d = vertical ? px.height_px() : px.width_px();
    // Rounding comes before the sign, so a step forward and a step back cover the same distance.
    return set_axis(pos, vertical, a + sign * int32_t(std::lround(d)));
  }
  set_axis(pos, vertical, a + sign * fallback);
}

bool element_scroll_event(host_view* v, element* el, event_scroll* e) {
  tool::handle<element> hold(el);
  if (v->offer_scroll(el, e)) return true;
  // Handlers see the event in both phases, but the default acts only when it is not sinking.
  if (e->code & SINKING) return false;
  if (!el->layout || !belongs_to(el, v)) return false;
  const style& s = style_of(v, el);
  if (!is_set(s.overflow_x) && !is_set(s.overflow_y)) return false;
  if (std::max(level(s.overflow_x), level(s.overflow_y)) <= 1) return false;
  scroll_metrics m;
  if (!get_scroll_metrics(v, el, m)) return false;
  gool::point old(m.x, m.y), pos = old;
  gool::size viewport(m.viewport_width, m.viewport_height);
  int mode = 2;
  uint32_t code = e->code & EVENT_TYPE_MASK;
  bool vertical = e->vertical != 0;
  // If the event's axis does not scroll, pos keeps its old value, and unless the clamp moves it
  // the call returns false.
  if (vertical ? scrolls(s.overflow_y) : scrolls(s.overflow_x)) {
    const char* flag = nullptr;
    switch (code) {
      case SCROLL_HOME:
      case SCROLL_END:
        // End aims at the last content pixel, and the clamp below turns it into a position:
        // content 0 to 299 with a viewport of 100 goes from 299 to 200.
        set_axis(pos, vertical,
                 code == SCROLL_HOME ? (vertical ? m.content_top : m.content_left)
                                     : (vertical ? m.content_bottom : m.content_right));
        flag = "home-animation";
        break;
      case SCROLL_STEP_FORWARD:
      case SCROLL_STEP_BACK:
        scroll_step_target(v, el, vertical, code == SCROLL_STEP_FORWARD, false, pos, viewport,
                           scroll_manner_param(s, vertical, "step"));
        flag = "step-animation";
        break;
      case SCROLL_PAGE_FORWARD:
      case SCROLL_PAGE_BACK:
        scroll_step_target(v, el, vertical, code == SCROLL_PAGE_FORWARD, true, pos, viewport,
                           scroll_manner_param(s, vertical, "page"));
        flag = "page-animation";
        break;
      case SCROLL_SET_POSITION:
        set_axis(pos, vertical, e->position);
        break;
      default:
        break;
    }
    if (flag && scroll_manner_animation(s, vertical, flag)) mode = 3;
  }
  // A set position is passed on as given, even outside the content, which the wheel path relies on
  // when it sends positions it has clamped itself.
  if (code != SCROLL_SET_POSITION) {
    pos.x = clamp_axis(pos.x, m.content_left, m.content_right - m.viewport_width + 1);
    pos.y = clamp_axis(pos.y, m.content_top, m.content_bottom - m.viewport_height + 1);
  }
  if (pos == old) return false;
  return v->scroll_to(pos, el, mode, true, false);
}

bool element_wheel(host_view* v, element* el, event_mouse* e) {
  tool::handle<element> hold(el);
  if (v->offer_mouse(el, e)) return true;
  // Turns with the control key are only offered to handlers and never scroll here.
  if (e->key_state & CONTROL_KEY_PRESSED) return false;
  if (!el->layout || !belongs_to(el, v)) return false;
  const style& s = style_of(v, el);
  scroll_metrics m;
  if (!get_scroll_metrics(v, el, m)) return false;
  // The low half holds the vertical turn and the high half the horizontal one. The cast to 16 bits
  // restores the sign: 0xFF88 becomes -120.
  int32_t dy = int16_t(e->button_state & 0xFFFF), dx = int16_t(e->button_state >> 16);
  if (e->key_state & SHIFT_KEY_PRESSED) std::swap(dx, dy);
  // Scales the turn by the box: a delta of 120 on an element 800 wide moves 120 * 800 / 960 = 100
  // pixels. The 64-bit product cannot overflow.
  int32_t ax = int32_t(int64_t(dx) * el->layout->width / 960);
  int32_t ay = int32_t(int64_t(dy) * el->layout->height / 960);
  // A vertical turn over an element that does not scroll vertically moves it sideways instead, if
  // its horizontal axis scrolls.
  if (level(s.overflow_y) <= 1 && ay != 0) {
    ax = ay;
    ay = 0;
  } else if (level(s.overflow_y) <= 1) {
    ay = 0;
  }
  if (level(s.overflow_x) <= 1) ax = 0;
  if (!ax && !ay) return false;
  if (!el->layout->is_laid_out()) v->update_now(false);
  // The update just above can drop the layout, so it must be checked again before the scroll bars
  // are read.
  if (!el->layout) return false;
  if (!el->layout->vertical_scrollbar) ay = 0;
  if (!el->layout->horizontal_scrollbar) ax = 0;
  if (!ax && !ay) return false;
  if (m.content_right - m.content_left < m.viewport_width) {
    m.content_left = 0;
    m.content_right = m.viewport_width;
  }
  if (m.content_bottom - m.content_top < m.viewport_height) {
    m.content_top = 0;
    m.content_bottom = m.viewport_height;
  }
  int32_t w = m.viewport_width, h = m.viewport_height;
  bool animated = scroll_manner_wheel_animation(s);
  int mode = animated ? 3 : 2;
  gool::point to;
  if (animated) {
    // An animated turn may overshoot by half a viewport on each side. With content 0 to 999 and a
    // height of 200, to.y stays between -100 and 899.
    to.x = clamp_axis(scroll_target_x(v, el) - ax, m.content_left - w / 2, m.content_right - w + w / 2);
    to.y = clamp_axis(scroll_target_y(v, el) - ay, m.content_top - h / 2, m.content_bottom - h + h / 2);
  } else {
    to.x = clamp_axis(m.x - ax, m.content_left, m.content_right - w + 1);
    to.y = clamp_axis(m.y - ay, m.content_top, m.content_bottom - h + 1);
  }
  // A popup with a parent reports the turn as handled even when it cannot move any further.
  bool popup_rule = (el->state & state_bits::POPUP) && el->parent_element();
  if (to == gool::point(m.x, m.y)) return popup_rule;
  if (!animated) {
    // An unanimated move also goes through the scroll event path, one event for each axis that
    // turned, so scroll handlers learn of it with the wheel as its source.
    for (bool vertical : {true, false}) {
      if (!(vertical ? ay : ax)) continue;
      tool::handle<event_scroll> pe(new event_scroll(el, SCROLL_SET_POSITION));
      pe->vertical = vertical ? 1 : 0;
      pe->position = vertical ? to.y : to.x;
      pe->source_kind = SCROLL_BY_WHEEL;
      element_scroll_event(v, el, pe.ptr());
    }
  }
  if (!v->scroll_to(to, el, mode, true, false)) return popup_rule;
  return true;
}

bool element_gesture(host_view* v, element* el, event_gesture* e) {
  tool::handle<element> hold(el);
  if (v->offer_gesture(el, e)) return true;
  if (e->code & SINKING) return false;
  if (!el->layout || !belongs_to(el, v)) return false;
  const style& s = style_of(v, el);
  if (!is_set(s.overflow_x) && !is_set(s.overflow_y)) return false;
  if (std::max(level(s.overflow_x), level(s.overflow_y)) <= 1) return false;
  scroll_metrics m;
  get_scroll_metrics(v, el, m);
  switch (e->code & EVENT_TYPE_MASK) {
    // Answers which axes can be panned, judged by the scroll bars present: 4 for vertical, 8 for
    // horizontal. With neither, the gesture is refused.
    case 0:
      e->flags = 0;
      if (el->layout->vertical_scrollbar) e->flags |= 4;
      if (el->layout->horizontal_scrollbar) e->flags |= 8;
      if (!e->flags) return false;
      e->flags |= 0xc000;
      return true;
    case 1:
      // Focus and capture are taken together; a later code 4 event with flag 4 gives the capture
      // back.
      v->set_focus(el, FOCUS_CAUSE_POINTER, false);
      v->set_capture(el);
      return true;
    case 4:
      // Flag 4 means something else here than under code 0: it ends the capture. Flag 1 is tested
      // first and consumes the event without moving anything.
      if (e->flags & 1) return true;
      if (e->flags & 4) {
        v->set_capture(nullptr);
        return true;
      }
      v->scroll_to({m.x + e->delta_x, m.y + e->delta_y}, el, 2, true, false);
      return true;
    default:
      return false;
  }
}

// Without focus in the control, any ancestor with a vertical scroll bar makes this false, so a
// turn over the control scrolls the surroundings and leaves the value alone.
bool wheel_may_change_value(host_view* v, element* el) {
  element* f = v->focus_element();
  if (f && (f == el || f->is_inside(el, false))) return true;
  for (element* p = el ? el->ui_parent(v) : nullptr; p; p = p->ui_parent(v))
    if (p->layout && p->layout->vertical_scrollbar) return false;
  return true;
}

}  // namespace html
