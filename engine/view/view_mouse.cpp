// Hit testing over popups, overlays, the capture and the document; the capture and the events
// root; mouse input: targeting, hover transitions with enter/leave pairs, clicks at the common
// ancestor of press and release, triple clicks, drag requests, the mouse timers and the cursor.
#include <cmath>

#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "paint/hit_tester.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"
#include "view/view_images.h"

namespace html {
namespace {

constexpr int32_t UNSET_MOUSE_POS = int32_t(0x80000000u);
// Marks an event for which no cursor was chosen; the window's cursor is then left alone.
constexpr int32_t NO_CURSOR = -1;
constexpr uint32_t LEAVE_POLL_MS = 40;
// A held button gives its first tick after 408 ms; the ticks after that use the 51 ms interval.
constexpr uint32_t FIRST_TICK_MS = 408;
constexpr uint32_t TICK_MS = 51;
constexpr uint32_t MOUSE_TIMER_KIND = 1;
constexpr uint32_t POPUP_DISMISS_REQUEST = 185;

// All four edges count as inside: a box from 0 to 10 accepts x = 10, unlike is_own_window_at,
// which excludes the right and bottom edges.
bool inside_inclusive(const gool::rect& r, gool::point p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

// The element's own hit test when the point lies in its box placed at `origin` (view coordinates).
bool hit_in_box(host_view* v, element* el, gool::point origin, gool::point at, element*& hit) {
  if (!el->layout) return false;
  gool::rect box = el->border_box(v, 0);
  box = {box.left + origin.x, box.top + origin.y, box.right + origin.x, box.bottom + origin.y};
  if (!inside_inclusive(box, at)) return false;
  // The point goes back to the element's own coordinates: with origin (100, 50), a point at (110,
  // 60) is tested as (10, 10). The true result means only that the point is in the box; hit may
  // still be null.
  hit = element_at_point(el, v, gool::pointf(float(at.x - origin.x), float(at.y - origin.y)));
  return true;
}

bool disabled_up(const element* el) {
  for (const element* e = el; e; e = e->parent_element())
    if (e->state & state_bits::DISABLED) return true;
  return false;
}

// Integer distance, as the drag and triple-click thresholds measure it.
int64_t distance(gool::point a, gool::point b) {
  // Widened before subtracting, so far-apart points cannot overflow. The root is cut to a whole
  // number: offsets 3 and 2 give 3.6, returned as 3.
  int64_t dx = int64_t(a.x) - b.x, dy = int64_t(a.y) - b.y;
  return int64_t(std::sqrt(double(dx * dx + dy * dy)));
}

// The element still hangs in the view's document: every link up to the root is intact (an
// element cut out of the tree keeps its parent pointer).
bool live_in(host_view* v, element* el) {
  if (!el || !belongs_to(el, v)) return false;
  for (element* e = el; e != v->document(); e = e->parent_ptr()) {
    element* p = e->parent_ptr();
    if (!p) return false;
    // Synthetic elements are exempt from the check of their place among the children, but still
    // need a parent.
    if (e->flags & element_flags::SYNTHETIC) continue;
    // The parent's slot must hold this very element; a stale index, or a slot since taken by
    // another, means it was cut out.
    if (e->index < 0 || e->index >= p->children.length() || p->children[e->index].ptr() != e) return false;
  }
  return true;
}

bool within(const element* el, const element* ancestor) {
  return el && ancestor && (el == ancestor || el->is_inside(ancestor, false));
}

}  // namespace

// ---- hit testing, capture, events root ------------------------------------------------------------

element* host_view::hit_test(gool::point at) {
  if (!doc_) return nullptr;
  tool::handle<view> hold(this);
  // Runs from the last popup to the first, so later ones win, and removing an entry does not shift
  // those still to be visited.
  for (int i = popups_.length(); i-- > 0;) {
    tool::handle<element> p = popups_[i].lock();
    if (!p || !live_in(this, p)) {
      popups_.remove(i);
      continue;
    }
    if (!p->is_rendered(this)) continue;
    element* hit = nullptr;
    // A box that contains the point but yields no element lets the search go on to the popups
    // below.
    if (hit_in_box(this, p, p->position_in_document(this), at, hit) && hit) return hit;
  }
  for (int i = overlays_.length(); i-- > 0;) {
    tool::handle<element> o = overlays_[i];
    // A disabled overlay, or one inside a disabled element, lets the point through to what lies
    // under it.
    if (!o || !belongs_to(o, this) || disabled_up(o)) continue;
    element* hit = nullptr;
    // Unlike a popup, an overlay whose box contains the point ends the search even when it has no
    // element there, so the result may be null.
    if (hit_in_box(this, o, overlay_position(o, UNSET_MOUSE_POS), at, hit)) return hit;
  }
  // Below popups and overlays a live capture takes every point: one that misses its content gives
  // the captured element itself, never the document.
  if (tool::handle<element> c = capture_.lock(); c && live_in(this, c)) {
    gool::point origin = c->layout ? c->position_in_document(this) : gool::point(0, 0);
    element* hit = element_at_point(c, this, gool::pointf(float(at.x - origin.x), float(at.y - origin.y)));
    return hit ? hit : c.ptr();
  }
  gool::point origin = doc_->layout ? doc_->position_in_document(this) : gool::point(0, 0);
  return element_at_point(doc_, this, gool::pointf(float(at.x - origin.x), float(at.y - origin.y)));
}

void host_view::set_capture(element* el) {
  capture_ = el;
  strict_capture_ = false;
  // Without the capture another element may lie under the pointer, so the hover is worked out
  // again.
  if (!el) recheck_mouse(false);
}

bool host_view::process_pending_messages() {
  if (!window_ || destroyed_ == 1) return false;
  tool::handle<view> hold(this);
  bool not_cancelled = true;
  // Handling messages can destroy the view, so destroyed_ is read again afterwards.
  return window_->process_pending_messages(0, not_cancelled) && destroyed_ != 1;
}

void host_view::capture_strict(element* el) {
  // set_capture clears the strict flag, so the flag has to be set after it.
  set_capture(el);
  strict_capture_ = el != nullptr;
}

bool host_view::set_events_root(element* el) {
  set_capture(nullptr);
  // Confining events to the document is no confinement at all, and is stored as null.
  if (el && el == doc_.ptr()) el = nullptr;
  if (el) update_window_of(el);
  events_root_ = el;
  // The focus may not stay outside the confined subtree.
  if (tool::handle<element> f = focus_.lock(); el && f && !within(f, el)) set_focus(nullptr);
  return true;
}

// ---- mouse input --------------------------------------------------------------------------------

bool host_view::cursor_of(element* el, gool::point, int32_t& cursor) {
  // The cursor is inherited: the nearest element whose style names a stock cursor decides.
  for (element* e = el; e; e = e->parent_ptr()) {
    const style& s = style_of(this, e);
    if (!s.cursor) continue;
    int id = stock_cursor_number(s.cursor);
    if (id < 0) {
      // An image cursor that is not ready yet (or makes none) leaves the choice to the ancestors.
      HCURSOR h = image_cursor_handle(s.cursor, this, e);
      if (!h) continue;
      // The handle is kept in the view, since the number returned says only that an image cursor
      // is in use.
      image_cursor_ = h;
      id = IMAGE_CURSOR;
    }
    cursor = id;
    return true;
  }
  return false;
}

bool host_view::is_own_window_at(gool::point at) {
  // Without a window the stored client size is used. At width 800, x = 799 is inside and 800 is
  // not.
  gool::size sz = window_ ? window_->client_size() : gool::size(client_width_, client_height_);
  return at.x >= 0 && at.y >= 0 && at.x < sz.x && at.y < sz.y;
}

element* host_view::adjust_mouse_target(element* el) {
  // A view that accepts no input has no mouse target, whatever lies under the pointer.
  if (!accepts_input() || !el) return nullptr;
  return find_enabled(el);
}

bool host_view::process_mouse_message(int type, uint32_t buttons, uint32_t key_state, gool::point at) {
  tool::handle<view> hold(this);
  if (type == window_view::MOUSE_MOVE) {
    // Each move sets the idle timer again, so the idle event comes only after the pointer has
    // rested.
    set_timer(nullptr, double_click_time() + 2, IDLE_TIMER, MOUSE_TIMER_KIND);
    // The first move after the pointer was away produces an enter event ahead of the move itself,
    // and starts the poll that later detects leaving.
    if (pointer_inside_ != 1) {
      pointer_inside_ = 1;
      set_timer(nullptr, LEAVE_POLL_MS, LEAVE_POLL_TIMER, MOUSE_TIMER_KIND);
      process_mouse_input(MOUSE_ENTER, buttons, key_state, at);
    }
  }
  bool handled = process_mouse_input(type, buttons, key_state, at);
  if (type == window_view::MOUSE_UP) {
    kill_timer(nullptr, FIRST_TICK_TIMER, MOUSE_TIMER_KIND);
    kill_timer(nullptr, TICK_TIMER, MOUSE_TIMER_KIND);
  } else if (type == window_view::MOUSE_DOWN) {
    // Drops ticks left from an earlier press before the first-tick delay starts for this one.
    kill_timer(nullptr, TICK_TIMER, MOUSE_TIMER_KIND);
    set_timer(nullptr, FIRST_TICK_MS, FIRST_TICK_TIMER, MOUSE_TIMER_KIND);
  }
  return handled;
}

int host_view::recheck_mouse(bool force) {
  if (pointer_inside_ != 1 || size_move_) return pointer_inside_;
  // After a move or a check the hover is already current, so an unforced recheck does nothing.
  if (!force && (last_input_ == window_view::MOUSE_MOVE || last_input_ == MOUSE_CHECK)) return last_input_;
  return process_mouse_input(MOUSE_CHECK, last_buttons_, current_key_state, last_mouse_) ? 1 : 0;
}

void host_view::post_mouse_recheck(bool force) {
  if (pointer_inside_ != 1 || size_move_) return;
  if (!force && (last_input_ == window_view::MOUSE_MOVE || last_input_ == MOUSE_CHECK)) return;
  tool::weak_handle<view> self(this);
  post_functor(
      [this, self]() {
        // The raw this is used only once the weak handle shows the view alive. Position and
        // buttons are read when the functor runs, not when it was posted.
        if (!self.lock()) return true;
        process_mouse_input(MOUSE_CHECK, last_buttons_, current_key_state, last_mouse_);
        return true;
      },
      true);
}

bool host_view::process_mouse_input(int type, uint32_t buttons, uint32_t key_state, gool::point at) {
  // A check brings no key state of its own and reuses the last one; every other type replaces it.
  if (type == MOUSE_CHECK)
    key_state = current_key_state;
  else
    current_key_state = key_state;
  tool::handle<element> root = doc_;
  if (!root || root->get_view() != this) return false;
  tool::handle<view> hold(this);
  // Only types 0 to 5 update the stored position and buttons, so ticks, checks and leaves cannot
  // overwrite what the last such input reported.
  if (type >= 0 && type <= 5) {
    last_mouse_ = at;
    last_buttons_ = buttons;
    if (type == window_view::MOUSE_DCLICK) {
      last_dblclick_time_ = clock_ms();
      dblclick_seen_ = true;
    }
  }
  last_input_ = type;

  tool::handle<event_mouse> e(new event_mouse(nullptr, at, buttons, key_state));
  e->cursor_kind = 0;

  // Targeting.
  tool::handle<element> target;
  tool::handle<element> capturing = capture_.lock();
  if (capturing && !live_in(this, capturing)) {
    capture_ = nullptr;  // a capture of a removed element is simply gone
    strict_capture_ = false;
    capturing = nullptr;
  }
  // Without a capture the events root confines input in the same way. A root no longer in the tree
  // is ignored.
  if (!capturing) {
    capturing = events_root_.lock();
    if (capturing && !live_in(this, capturing)) capturing = nullptr;
  }
  bool replaces_hover = false;
  if (capturing) {
    // Strict capture and inline elements take the input without a hit test, and also stand in for
    // the hovered element below.
    if (strict_capture_ || capturing->is_inline(this)) {
      target = capturing;
      replaces_hover = true;
    } else {
      element* hit = hit_test(at);
      // Hits inside the captured subtree keep their own target; anything outside goes to the
      // capturing element.
      target = within(hit, capturing) ? hit : capturing.ptr();
    }
    int32_t c = NO_CURSOR;
    if (target && cursor_of(target, at, c)) e->cursor_kind = c;
  } else {
    if (type == MOUSE_CHECK || type == MOUSE_TICK || type == MOUSE_IDLE)
      target = hit_test(last_mouse_);
    else if (type != MOUSE_LEAVE)
      target = hit_test(at);
    // The document sees each unconfined input first, with no buttons. If it handles the preview
    // and leaves a value other than 1, the cursor is not touched.
    tool::handle<event_mouse> preview(new event_mouse(root, at, 0, key_state));
    preview->code = MOUSE_PREVIEW;
    if (send_mouse_event(this, root, preview) && preview->data.get_int(0) != 1) e->cursor_kind = NO_CURSOR;
  }
  // Released only after targeting, so the release still reaches the capturing element. Ending the
  // capture may run a nested check that moves the hover, which is why hover_ is read further down.
  if (type == window_view::MOUSE_UP) set_capture(nullptr);
  if (!belongs_to(root, this)) return false;  // a handler replaced the document
  // Handlers run since the hit test may have removed the target.
  if (target && !live_in(this, target)) target = nullptr;
  target = adjust_mouse_target(target);
  e->target = target;

  tool::handle<element> hover = replaces_hover ? capturing : hover_.lock();
  // A hovered element that left the tree: its ancestors still hovered are left from the nearest
  // one that is still there.
  while (hover && !live_in(this, hover)) hover = hover == root ? nullptr : hover->parent_ptr();
  bool full_scope = type >= 0 && type <= 5;
  event_scope scope(this, target ? target.ptr() : hover.ptr(), !full_scope, full_scope);

  // Hover transition.
  if (target != hover || (target && !(target->state & state_bits::HOVER))) {
    // Stored before the events go out, so handlers that ask for the hover see the new element.
    hover_ = target.ptr();
    tool::handle<element> old = hover;
    // Limits both paths, so moving between two children of one parent is a change for the
    // children, not for that parent.
    tool::handle<element> common = common_ancestor(this, old, target);
    // Transition events need a target even when the pointer is over nothing; the real one is put
    // back afterwards.
    if (!e->target) e->target = root;
    if (old) {
      e->code = SINKING | uint32_t(MOUSE_LEAVE);
      sink_mouse_path(this, old, common, e);
      e->code = MOUSE_LEAVE;
      bubble_mouse_path(this, old, common, e);
    }
    if (type != MOUSE_LEAVE && target) {
      e->code = SINKING | uint32_t(MOUSE_ENTER);
      sink_mouse_path(this, target, common, e);
      e->code = MOUSE_ENTER;
      bubble_mouse_path(this, target, common, e);
    }
    if (type == MOUSE_LEAVE) hover_ = nullptr;
    // Read again because enter and leave handlers may have changed the hover.
    hover = replaces_hover ? capturing : hover_.lock();
    e->target = target;
  }

  e->code = uint32_t(type) & 0xFFFFF;
  bool handled = false;
  auto send_to = [&](element* el) { return el && send_mouse_event(this, el, e); };
  switch (type) {
    case MOUSE_LEAVE: {
      handled = send_to(hover);
      for (tool::handle<ctl> c(attached_controls()); c;) {
        // The view's own attached controls hear of the leave as well, whether or not an element
        // handled it.
        if ((c->subscription_mask & HANDLE_MOUSE) && c->on_mouse(this, target, e)) handled = true;
        tool::handle<ctl> next = c->next;
        c = next;
      }
      return handled;
    }
    case window_view::MOUSE_MOVE: {
      bool sent = false;
      if (buttons == 1 && !drag_request_sent_) {
        // Three pixels at 96 dpi, scaled in whole numbers: at 144 the limit is 4, so the pointer
        // must be 5 pixels away to start a drag.
        int64_t limit = int64_t(resolution().x) * 3 / 96;
        if (distance(mouse_down_, at) > limit) {
          tool::handle<event_mouse> drag(new event_mouse(*e));
          drag->code = MOUSE_DRAG_REQUEST;
          drag->cursor_kind = e->cursor_kind;
          // Set before sending, so one press makes at most one drag request, even if it is
          // declined or the handler causes more moves.
          drag_request_sent_ = true;
          if (hover && send_mouse_event(this, hover, drag)) {
            handled = true;
            sent = true;
          }
        }
      }
      // A handled drag request takes the place of the move event.
      if (!sent) handled = send_to(hover);
      if (buttons == 1) call_in_view_scope();
      break;
    }
    case window_view::MOUSE_UP: {
      handled = send_to(hover);
      tool::handle<element> pressed = pressed_.lock();
      // Cleared before any click is sent, so a press cannot produce two clicks.
      pressed_ = nullptr;
      // A release that a handler took produces no click.
      if (handled) break;
      if (pressed && live_in(this, pressed) && buttons == 1) {
        // Pressing one button and releasing on its sibling clicks the parent they share; with no
        // common ancestor the document gets it.
        tool::handle<element> click(pressed == hover ? pressed.ptr() : common_ancestor(this, pressed, hover));
        if (!click) click = root;
        e->code = MOUSE_CLICK;
        e->target = click;
        send_to(click);
        e->code = window_view::MOUSE_UP;
      }
      break;
    }
    case window_view::MOUSE_DOWN: {
      pressed_ = buttons == 1 ? hover.ptr() : nullptr;
      // Kept for the triple-click test, which measures from the press before this one.
      gool::point previous_down = mouse_down_;
      mouse_down_ = at;
      drag_request_sent_ = false;
      focus_redirected_ = 0;
      if (!popups_.is_empty()) {
        tool::handle<element> under = hit_test(at);
        if (!under) under = root;
        // Climbs to the nearest popup holding the pressed element, or to the outermost element if
        // there is none, and sends the dismiss request there.
        element* top = under;
        for (element* p = under; p; p = p->parent_element()) {
          top = p;
          if (p->state & state_bits::POPUP) break;
        }
        tool::handle<event_behavior> dismiss(new event_behavior(top, top, POPUP_DISMISS_REQUEST, 0));
        send_event(dismiss);
      }
      // A third press counts only soon after a double click and near the previous press. Clearing
      // the flag makes the next press an ordinary one.
      bool triple = dblclick_seen_ && clock_ms() - last_dblclick_time_ < delay_400() &&
                    distance(previous_down, at) <= int64_t(resolution().x) * 3 / 96;
      if (triple) {
        dblclick_seen_ = false;
        e->code = MOUSE_TCLICK;
        handled = send_to(hover);
        e->code = window_view::MOUSE_DOWN;
      }
      // A triple click nobody handled is still delivered as a plain press.
      if (!handled) handled = send_to(hover);
      break;
    }
    case window_view::MOUSE_DCLICK: {
      tool::handle<element> focus_before = focus_.lock();
      handled = send_to(hover);
      // Focus moves by default only if no handler took the double click or changed the focus
      // itself.
      if (!handled && focus_.lock() == focus_before && hover) set_focus(hover, 1, false);
      break;
    }
    case window_view::MOUSE_WHEEL:
      // Later rechecks and ticks then report no pressed button.
      last_buttons_ = 0;
      return send_to(hover);
    case MOUSE_TICK:
    case MOUSE_IDLE:
    case MOUSE_TCLICK:
      handled = send_to(hover);
      break;
    case MOUSE_CHECK:
      if (hover) {
        // The cursor found during targeting is discarded, so a check changes the cursor only when
        // a handler picks one.
        e->cursor_kind = NO_CURSOR;
        e->button_state = 0;
        send_to(hover);
        if (e->cursor_kind != NO_CURSOR) set_window_cursor(e->cursor_kind);
      }
      return true;
    case MOUSE_CURSOR_ONLY:
      if (e->cursor_kind != NO_CURSOR) set_window_cursor(e->cursor_kind);
      return true;
    default:
      return false;
  }
  // While drag and drop runs, the cursor is left alone here.
  if (e->cursor_kind != NO_CURSOR && !drag_drop_running_) set_window_cursor(e->cursor_kind);
  return handled;
}

bool host_view::mouse_left(gool::point at) {
  if (pointer_inside_ != 1) return false;
  tool::handle<view> hold(this);
  process_mouse_input(MOUSE_LEAVE, last_buttons_, 0, at);
  // Cleared after the leave event, so its handlers still run with the pointer counted as inside.
  pointer_inside_ = 0;
  kill_timer(nullptr, LEAVE_POLL_TIMER, MOUSE_TIMER_KIND);
  kill_timer(nullptr, IDLE_TIMER, MOUSE_TIMER_KIND);
  return true;
}

bool host_view::on_mouse_timer(uint64_t key, int32_t kind) {
  // Relies on the mouse timer keys lying between LEAVE_POLL_TIMER and TICK_TIMER; other timers are
  // left to the caller.
  if (kind != int32_t(MOUSE_TIMER_KIND) || key < LEAVE_POLL_TIMER || key > TICK_TIMER) return false;
  tool::handle<view> hold(this);
  switch (key) {
    case LEAVE_POLL_TIMER:
      if (pointer_inside_ == 1) {
        gool::point at = window_ ? window_->cursor_position() : last_mouse_;
        // Still over the window, so the pointer has not left and polling goes on.
        if (is_own_window_at(at)) break;
        mouse_left(at);
      }
      break;
    case IDLE_TIMER:
      if (pointer_inside_ == 1) {
        // Fires once per rest; the next move sets it again.
        kill_timer(nullptr, IDLE_TIMER, MOUSE_TIMER_KIND);
        process_mouse_input(MOUSE_IDLE, 0, 0, last_mouse_);
      }
      break;
    case FIRST_TICK_TIMER:
      kill_timer(nullptr, FIRST_TICK_TIMER, MOUSE_TIMER_KIND);
      [[fallthrough]];
    case TICK_TIMER:
      // The repeat timer is set only after a tick that some handler took.
      if (process_mouse_input(MOUSE_TICK, last_buttons_, 0, last_mouse_))
        set_timer(nullptr, TICK_MS, TICK_TIMER, MOUSE_TIMER_KIND);
      break;
  }
  return true;
}

}  // namespace html
