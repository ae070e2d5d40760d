/*
 * Connects an element's scroll bars to the view. Mouse, wheel, hover and timer input is converted
 * and handed to the bars, and what they ask for comes back through view_host: capture, repainting,
 * timers and scroll events. A scroll event is first offered to the element's handlers, and
 * apply_scroll_event moves the content only if they leave it. Since handlers can run in the middle
 * of a call, the functions hold handles to the bars they work with.
 */
#include "view/scrollbar_input.h"
#include <cstdlib>
#include "dom/scrollbar.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {

namespace {

constexpr int32_t TIMER_KIND = 1;

// The element's box origin relative to its border box, where events and refreshes measure from.
gool::point box_origin(host_view* v, element* el) {
  gool::rect b = el->border_box(v, 0);
  return {-b.left, -b.top};
}

class view_host : public scrollbar_host {
 public:
  explicit view_host(host_view* v) : v_(v) {}
  void capture(element* el) override { v_->capture_strict(el); }
  void release_capture() override { v_->set_capture(nullptr); }
  void refresh(element* el, const gool::rect& r) override {
    // The reverse of the shift in mouse_of: a border box that starts at 4 has the origin -4, so 10
    // in the bar's coordinates is 6 in the element's.
    v_->refresh_element(el, r.empty() ? gool::rect() : r.offset(box_origin(v_, el)));
  }
  void notify(element* el, int32_t type, int32_t position, bool vertical, int32_t extra) override {
    tool::handle<event_scroll> e(new event_scroll(el, uint32_t(type)));
    e->position = position;
    e->vertical = vertical ? 1 : 0;
    e->source_kind = 2;
    e->extra = uint32_t(extra);
    // An event that a handler took leaves the content where it is, so handlers can replace the
    // default scrolling.
    if (!v_->offer_scroll(el, e)) apply_scroll_event(v_, el, e);
  }
  void set_timer(element* el, uint32_t key, uint32_t ms) override { v_->set_timer(el, ms, key, TIMER_KIND); }

 private:
  host_view* v_;
};

bool has_bars(element* el) {
  return el->layout && (el->layout->vertical_scrollbar || el->layout->horizontal_scrollbar);
}

scrollbar_mouse mouse_of(host_view* v, element* el, event_mouse* e) {
  scrollbar_mouse m;
  // With the handled bit masked off, a bar recognizes the code of an event that someone has
  // already handled.
  m.code = e->code_without_prevented() & ~uint32_t(HANDLED);
  gool::point o = box_origin(v, el);
  m.pos = {e->pos.x - o.x, e->pos.y - o.y};
  m.buttons = e->button_state;
  m.shift = (e->key_state & SHIFT_KEY_PRESSED) != 0;
  element* target = e->target.ptr();
  m.target_is_element = target == el;
  m.target_inside = target && (target == el || target->is_inside(el, false));
  return m;
}

}  // namespace

bool scrollbars_on_mouse(host_view* v, element* el, event_mouse* e) {
  if (!has_bars(el)) return false;
  // Handlers called from a bar may drop other references to the element; this one keeps it alive
  // until the return.
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  if (!d.scrollbars_laid_out) scrollbars_layout(v, el);
  view_host host(v);
  scrollbar_mouse m = mouse_of(v, el, e);
  bool handled = false;
  for (tool::handle<scrollbar> sb : {d.vertical_scrollbar, d.horizontal_scrollbar}) {
    // The loop holds its own handles to both bars, taken before either sees the event. The layout
    // is checked again for each, since the first bar's handlers may have removed it.
    if (!sb || sb->is_control_backed() || !el->layout) continue;
    if (sb->on_mouse(v, el, host, m)) {
      handled = true;
      break;
    }
  }
  // A cursor of 0 or above is copied even when no bar handled the event; a negative one leaves the
  // event's cursor alone.
  if (m.cursor >= 0) e->cursor_kind = m.cursor;
  return handled;
}

bool scrollbars_on_wheel(host_view* v, element* el, event_mouse* e) {
  if (!has_bars(el)) return false;
  bool shift = (e->key_state & SHIFT_KEY_PRESSED) != 0;
  tool::handle<scrollbar> sb = shift ? el->layout->horizontal_scrollbar : el->layout->vertical_scrollbar;
  if (!sb || !sb->enabled()) return false;
  float notches = e->wheel_delta();
  if (notches == 0) return false;
  // Three lines a notch, truncated: 1.5 notches give 4 lines. A small turn such as 0.2 would give
  // 0, so it is raised to one line in the same direction. Positive notches lower the position:
  // from 100 with a step of 10, one notch asks for 70.
  int64_t lines = int64_t(notches * 3);
  if (lines == 0) lines = notches > 0 ? 1 : -1;
  int64_t to = int64_t(sb->effective_position()) - lines * sb->step;
  int32_t before = sb->effective_position();
  view_host host(v);
  sb->notify(el, host, lines > 0 ? SCROLL_STEP_MINUS : SCROLL_STEP_PLUS,
             int32_t(std::clamp<int64_t>(to, INT32_MIN + 1, INT32_MAX)), 0);
  // At the end of the range the position stays the same and the answer is false, although the
  // event was sent.
  return sb->effective_position() != before;
}

bool control_bar_on_mouse(host_view* v, element* el, scrollbar* sb, event_mouse* e) {
  if (!v || !el || !sb) return false;
  tool::handle<element> hold(el);
  // The bar is held as well as the element, because a handler may make the control let go of it
  // during the call.
  tool::handle<scrollbar> keep(sb);
  view_host host(v);
  scrollbar_mouse m = mouse_of(v, el, e);
  bool handled = sb->on_mouse(v, el, host, m);
  if (m.cursor >= 0) e->cursor_kind = m.cursor;
  return handled;
}

bool control_bar_on_timer(host_view* v, element* el, scrollbar* sb, uint64_t key) {
  if (!v || !el || !sb) return false;
  tool::handle<element> hold(el);
  tool::handle<scrollbar> keep(sb);
  view_host host(v);
  return sb->on_timer(v, el, host, uint32_t(key));
}

void scrollbars_on_hover(host_view* v, element* el, bool entered) {
  if (!has_bars(el)) return;
  view_host host(v);
  for (tool::handle<scrollbar> sb : {el->layout->vertical_scrollbar, el->layout->horizontal_scrollbar}) {
    if (!sb) continue;
    if (entered)
      sb->on_hover_start(v, el, host);
    else
      sb->on_hover_end(v, el, host);
  }
}

bool scrollbars_on_timer(host_view* v, element* el, uint64_t key, bool& taken) {
  taken = false;
  if (!has_bars(el)) return false;
  view_host host(v);
  bool keep = false;
  for (tool::handle<scrollbar> sb : {el->layout->vertical_scrollbar, el->layout->horizontal_scrollbar}) {
    if (!sb || !sb->is_overlay()) continue;
    // Taken says that an overlay bar was there to receive the tick, while the return value says
    // whether one wants more. Both bars get the tick, even if the first already asked to go on.
    taken = true;
    if (sb->on_timer(v, el, host, uint32_t(key))) keep = true;
  }
  return keep;
}

bool apply_scroll_event(host_view* v, element* el, const event_scroll* e) {
  if (!el || !el->layout) return false;
  // The low byte alone decides, so flags in the higher bits do not hide the code.
  switch (e->code & 0xFF) {
    case SCROLL_STEP_PLUS:
    case SCROLL_STEP_MINUS:
    case SCROLL_PAGE_PLUS:
    case SCROLL_PAGE_MINUS:
    case SCROLL_POS:
      break;
    default:
      return false;
  }
  const layout_data& d = *el->layout;
  // The other axis keeps its current offset: from 30, 100 a vertical event with position 250
  // scrolls to 30, 250.
  gool::point to(d.content_offset_x, d.content_offset_y);
  if (e->vertical) {
    to.y = e->position;
  } else {
    to.x = e->position;
  }
  return v->scroll_to(to, el, 2, false, false);
}

}  // namespace html
