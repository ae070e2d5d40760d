/*
 * Serves what elements ask of their view: updates, repaints and scrolls. Updates and scroll
 * requests are queued in updates_ and wake the pump, while update_now runs the queue at once. A
 * repaint takes the element's box, cuts it down on a walk up the ancestors and hands the rest to
 * invalidate. Scrolling into view works out new offsets container by container; it and explicit
 * positions both end in scroll_to, which starts a glide or sets the position and repaints. Changes
 * to children are gathered in a stack of scopes, so each successful push needs its pop.
 */
#include <algorithm>

#include "dom/document.h"
#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "paint/element_painter.h"
#include "paint/script_text_layout.h"
#include "style/cascade/style.h"
#include "view/host_view.h"
#include "view/element_scrolling.h"
#include "view/scroll_animator.h"
#include "view/element_state_change.h"
#include "view/scrollbar_input.h"

namespace html {

// ---- the deferred update queue as documents reach it --------------------------------------------

void host_view::queue_element_update(element* el, int kind) {
  if (!el || kind == UPDATE_NOTHING) return;
  if (!el->get_document() || !el->is_attached()) {
    // Out of the tree: it drops its layout and is restyled when it comes back.
    el->drop_layout(this);
    el->flags |= element_flags::STYLE_RESET_PENDING;
    return;
  }
  if (!belongs_to(el, this)) return;
  // A kind outside the range from UPDATE_RESTYLE_REPAINT to UPDATE_STYLE is queued as
  // UPDATE_RESTYLE_REPAINT.
  if (kind < UPDATE_RESTYLE_REPAINT || kind > UPDATE_STYLE) kind = UPDATE_RESTYLE_REPAINT;
  if (updates_.add(el, kind)) wake_pump();
}

void host_view::add_to_update_queue(element* el) {
  if (!el || !belongs_to(el, this)) return;
  updates_.queue_restyle(this, el);
}

// Opens a scope that collects change bits for the element. False means it already has the
// innermost scope and nothing was pushed; a pop after that would close the scope too early.
bool host_view::push_update_scope(element* el) {
  if (!update_scopes_.is_empty() && update_scopes_.last().el.ptr() == el) return false;
  update_scope_entry e;
  e.el = el;
  update_scopes_.push(e);
  return true;
}

// False means the bits were stored in the element's innermost scope and are reported when it is
// popped. True means nothing was stored, because the innermost scope is another element's or there
// is none.
bool host_view::mark_update_scope(element* el, uint32_t bits) {
  if (update_scopes_.is_empty() || update_scopes_.last().el.ptr() != el) return true;
  update_scopes_.last().flags |= bits;
  return false;
}

void host_view::pop_update_scope() {
  if (update_scopes_.is_empty()) return;
  update_scope_entry top = update_scopes_.pop();
  if (!top.flags || !top.el) return;
  // Only scopes that have collected bits count as outer changes. With an unmarked scope for A
  // below a marked one for B, popping B still reports it as outermost.
  bool outermost = true;
  for (auto& e : update_scopes_)
    if (e.flags) outermost = false;
  // The outermost change re-lays the element out and posts one "contentchange".
  top.el->children_changed(this, top.flags, outermost);
}

// ---- refresh --------------------------------------------------------------------------------------

void host_view::refresh_element(element* el, gool::rect area) {
  if (destroyed_ == 1 || !el || !belongs_to(el, this) || !el->layout) return;
  gool::rect box = el->border_box(this, 4);
  // An empty area stands for the whole border box. Any other is relative to that box and is
  // shifted to its place: {5, 5, 10, 10} in a box at 100, 40 becomes {105, 45, 110, 50}.
  if (area.empty())
    area = box;
  else
    area = {area.left + box.left, area.top + box.top, area.right + box.left, area.bottom + box.top};
  // What the ancestors clip away is not repainted; under a transform the place on screen is not
  // known from the boxes, so the whole window is.
  bool whole = false;
  for (element* p = el; p; p = p->parent_element()) {
    // One ancestor that is not rendered hides the element, so there is nothing to repaint.
    if (!p->is_rendered(this)) return;
    if (!p->layout) continue;
    // An element whose control paints it from a cache hears that part of it changed.
    if ((p->flags2 & FLAG2_CONTROL_DRAWS) && p->behaviors) p->behaviors->on_invalidate(p, area);
    const style& s = style_of(this, p);
    // The element's own clipping is left out: it cuts the content, while the area may cover the
    // element's borders too.
    if (p != el && clips_overflow(s)) area = area & p->content_box(this, 4);
    if (s.transforms && s.transforms->items.length()) whole = true;
  }
  if (area.empty() && !whole) return;
  if (window_ && !window_->is_shown()) return;
  invalidate(whole ? gool::rect() : area);
}

void host_view::refresh_view() {
  // The flag lets one functor be pending at a time; further calls return here until it has run.
  // The handle keeps the view alive until then, and window_ is looked at only when the functor
  // runs.
  if (update_posted_.exchange(true)) return;
  tool::handle<view> hold(this);
  post_functor(
      [this, hold] {
        if (window_) {
          invalidate(gool::rect());
          window_->update_window();
        }
        update_posted_.store(false);
        return true;
      },
      false);
}

void host_view::update_now(bool paint) {
  // The queue goes first so that painting shows its results.
  process_update_queue();
  after_update();
  if (paint && window_) window_->update_window();
}

tool::handle<gool::text_layout> host_view::create_text_layout(tool::wchars text) {
  return make_view_text_layout(this, text);
}

void host_view::change_element_state(element* el, uint64_t bits, bool set) {
  if (!el) return;
  if (set)
    set_element_state(this, el, bits);
  else
    clear_element_state(this, el, bits);
}

void host_view::request_scroll(element* el, int alignment, int mode) {
  if (!el) return;
  // A request already queued for the element is rewritten in place, so the latest alignment and
  // mode win and no second entry is added.
  for (auto& r : updates_.scrolls)
    if (r.el.lock().ptr() == el) {
      r.kind = alignment & 0xFF;
      r.option = mode > 2;
      wake_pump();
      return;
    }
  updates_.queue_scroll(el, alignment & 0xFF, {0, 0}, mode > 2, 0);
  wake_pump();
}

bool host_view::scroll_element(element* el, gool::point pos, int mode, bool flag) {
  return scroll_to(pos, el, mode, false, flag);
}

bool host_view::has_pending_scroll(element* el) {
  // Only explicit positions, kind 255, count here; requests to bring an element into view do not.
  for (const auto& r : updates_.scrolls)
    if (r.kind == 255 && r.el.lock().ptr() == el) return true;
  return false;
}

bool host_view::queue_pending_scroll(element* el, gool::point pos, int mode, bool flag) {
  if (!el) return false;
  updates_.queue_scroll(el, 255, pos, mode > 2, flag ? 1 : 0);
  wake_pump();
  return true;
}

bool host_view::scroll_area_into_view(element* container, element*, gool::rect area, bool to_top, int mode) {
  return scroll_rect_into_view(container, area, to_top, mode);
}

void host_view::scroll_request_due(element* el, int32_t kind, gool::point to, uint8_t option, uint8_t) {
  // The queue keeps just whether the mode was above 2: mode 4 comes back as 3, and modes 0 to 2
  // come back as 2.
  if (kind == 255) {
    scroll_to(to, el, option ? 3 : 2, false, false);
    return;
  }
  element* container = scrolling_ancestor(el);
  if (!container || !el->layout) return;
  scroll_rect_into_view(container, el->border_box(this, 4), kind != 0, option ? 3 : 2);
}

namespace {

// Overflow values above 1 scroll.
bool scrolls_x(const style& s) { return is_set(s.overflow_x) && s.overflow_x > 1; }
bool scrolls_y(const style& s) { return is_set(s.overflow_y) && s.overflow_y > 1; }

// Keeps a position within [lo, last - viewport + 1], `last` being the last pixel of the content
// (one less than its extent).
int32_t clamp_scroll(int64_t at, int32_t lo, int32_t extent, int32_t viewport) {
  // With lo 0, an extent of 1000 and a viewport of 300, hi is 700. Content smaller than the
  // viewport gives hi = lo, so it cannot move. The sum is 64-bit so that large offsets do not
  // overflow.
  int64_t hi = std::max<int64_t>(lo, int64_t(extent) - 1 - viewport + 1);
  if (at > hi) at = hi;
  if (at < lo) at = lo;
  return int32_t(at);
}

}  // namespace

element* host_view::scrolling_ancestor(element* el) {
  // The search starts at the parent, so an element that scrolls is not its own container.
  for (element* p = el ? el->parent_element() : nullptr; p; p = p->parent_element()) {
    if (!p->layout) continue;
    const style& s = style_of(this, p);
    if (scrolls_x(s) || scrolls_y(s)) return p;
  }
  return nullptr;
}

bool host_view::scroll_rect_into_view(element* el, gool::rect r, bool to_top, int mode) {
  if (!el || !el->layout || !belongs_to(el, this)) return false;
  tool::handle<element> hold(el);
  layout_data& d = *el->layout;
  // What shows of the content: the client box, without the room the element's bars take.
  gool::point origin = el->position_in_document(this);
  gool::rect client = el->client_box(this);
  gool::rect vis(origin.x + client.left, origin.y + client.top, origin.x + client.right, origin.y + client.bottom);
  int32_t x = d.content_offset_x, y = d.content_offset_y;
  const style& s = style_of(this, el);
  bool has_range = d.scroll_width != UNDEFINED_SIZE && d.scroll_height != UNDEFINED_SIZE;
  if (has_range && scrolls_y(s)) {
    int64_t ny = y;
    // A rectangle that fits moves by the least distance unless to_top is set: with 0 to 200
    // visible, one from 180 to 220 scrolls by 20, or by 180 with to_top.
    if (r.height() <= vis.height()) {
      if (to_top)
        ny += r.top - vis.top;
      else if (r.top < vis.top)
        ny += r.top - vis.top;
      else if (r.bottom > vis.bottom)
        ny += r.bottom - vis.bottom;
    } else if (r.bottom <= vis.top || r.top >= vis.bottom) {
      // A rectangle taller than the view moves only when it is wholly out of sight; while part of
      // it shows, the position stays.
      ny += r.top - vis.top;
    }
    y = clamp_scroll(ny, 0, d.scroll_height, vis.height());
  }
  if (has_range && scrolls_x(s)) {
    int64_t nx = x;
    bool overlap = r.right > vis.left && r.left < vis.right;
    if (!(r.width() > vis.width() && overlap)) {
      // The starting edge is tested first: the left one, or the right one when direction is 1.
      bool rtl = is_set(s.direction) && s.direction == 1;
      if (rtl ? r.right > vis.right : r.left < vis.left)
        nx += rtl ? r.right - vis.right : r.left - vis.left;
      else if (rtl ? r.left < vis.left : r.right > vis.right)
        nx += rtl ? r.left - vis.left : r.right - vis.right;
    }
    x = clamp_scroll(nx, 0, d.scroll_width, vis.width());
  }
  int32_t dx = x - d.content_offset_x, dy = y - d.content_offset_y;
  if (dx || dy) scroll_to({x, y}, el, mode, false, false);
  // The true result says that the walk ended at a fixed element or a popup, whose ancestors are
  // not scrolled. It does not tell whether anything moved.
  if (el->is_fixed(this) || (el->state & state_bits::POPUP)) return true;
  element* next = scrolling_ancestor(el);
  if (!next) return false;
  // scroll_to may only have started a glide, so the rectangle's new place is worked out from the
  // offsets: 20 further down in the content means 20 higher on screen. The next container is asked
  // only for the part inside this one's view.
  gool::rect moved(r.left - dx, r.top - dy, r.right - dx, r.bottom - dy);
  return scroll_rect_into_view(next, moved & vis, false, mode);
}

bool host_view::scroll_to(gool::point pos, element* el, int mode, bool close_popups, bool unclamped) {
  if (!el || !el->layout) return false;
  layout_data& d = *el->layout;
  if (d.content_offset_x == pos.x && d.content_offset_y == pos.y) return true;
  tool::handle<element> hold(el);
  // Mode 0 leaves the choice to the element's style: 3 glides, 2 jumps.
  if (mode == 0) {
    mode = scroll_manner_animation(style_of(this, el), pos.y != d.content_offset_y, "animation") ? 3 : 2;
  }
  if (close_popups)
    for (int i = popups_.length(); i-- > 0;) {
      tool::handle<element> p = popups_[i].lock();
      if (!p || p->is_inside(el, false)) popups_.remove(i);
    }
  // Animated modes glide where the window ticks; a running glide takes the new target.
  if ((mode == 3 || mode == 4) && smooth_scrolling_ && window_ && window_->can_start_animation()) {
    // True here means that the glide is under way, not that the position is reached. If no glide
    // can be started, the code below jumps instead.
    if (scroll_animator* running = find_scroll_animator(el)) {
      running->set_target(pos);
      return true;
    }
    tool::handle<scroll_animator> glide(new scroll_animator(pos, scroll_animator::GLIDE));
    if (start_animation_default_styles(el, glide.ptr())) return true;
  }
  // A glide still running would go on moving the content after the jump; other animations are left
  // alone.
  if (el->animations) stop_animations_if(el, [](animation* a) { return tool::type_cast<scroll_animator>(a) != nullptr; });
  refresh_element(el, gool::rect());  // where the old content was
  el->set_scroll_position(this, pos, unclamped);
  refresh_element(el, gool::rect());
  post_mouse_recheck(false);
  update_window_of(el);
  return true;
}

void host_view::update_window_of(element*) {
  process_update_queue();
  if (window_ && destroyed_ != 1) window_->update_window();
}

void host_view::reset_device_resources(element* el) {
  if (!el) return;
  tool::handle<element> hold(el);
  // Generated boxes and children, each once, before the element itself.
  tool::array<element*> seen;
  el->for_each_child_node([&](node* n) {
    element* child = as_element(n);
    if (child && seen.index_of(child) < 0) {
      seen.push(child);
      reset_device_resources(child);
    }
    return false;
  });
  // Only documents have caches to drop here; for other elements the call just passes down, which
  // is how nested documents are reached.
  if (html::document* d = type_cast<html::document>(el)) d->drop_device_caches();
}

void host_view::report_graphics_failure() {
  debug_output(0, 2, tool::wchars(u"the window could not be drawn: no drawing surface\n"));
}

}  // namespace html
