// Popups of the view: showing an element in a popup window placed against its anchor, the list of
// open popups and the rules that close them (outside activity, the anchor going away, an explicit
// close), and the bookkeeping when a popup window has closed.
#include <algorithm>

#include "base/symbol_table.h"
#include "dom/css_property.h"
#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "view/element_state_change.h"
#include "view/event.h"
#include "view/host_view.h"
#include "view/iwindow.h"
#include "view/popup_placement.h"

namespace html {
namespace {

using namespace state_bits;

// POPUP_REQUEST is sent before a popup is measured, POPUP_READY is posted once it has its place,
// POPUP_DISMISSING is sent while its entry still stands, and POPUP_DISMISSED after the entry is
// gone.
constexpr uint32_t POPUP_REQUEST = 7, POPUP_READY = 8, POPUP_DISMISSED = 9, POPUP_DISMISSING = 19;
constexpr int32_t POPUP_RTL_DIRECTION = 1;
// Popups marked with these states stay open on outside activity.
constexpr element_state STAYS_OPEN = bit(22) | bit(23);

// Null on either side gives false, so callers pass a missing anchor or an expired hover without
// testing it first.
bool is_same_or_inside(const element* el, const element* ancestor) {
  return el && ancestor && (el == ancestor || el->is_inside(ancestor, false));
}

void set_text_attribute(host_view* v, element* el, const char* name, const char16_t* text) {
  el->set_attribute(tool::intern_symbol(name), tool::ustring(text), v);
}

// Negative style values become 0, so place_popup_rect is never handed one.
int32_t defined_or_zero(int32_t k) { return k > 0 ? k : 0; }

bool send_popup_event(host_view* v, element* source, element* target, uint32_t code) {
  tool::handle<event_behavior> e(new event_behavior(source, target, code, 0));
  return v->send_event(e.ptr());
}

}  // namespace

// Searches from the newest entry back. The result points into popup_entries_ and holds only until
// the list changes, so look it up again after running handlers.
host_view::popup_entry* host_view::popup_entry_of(element* el) {
  for (auto it = popup_entries_.rbegin(); it != popup_entries_.rend(); ++it)
    if (el && it->popup.lock().ptr() == el) return &*it;
  return nullptr;
}

// Neither test is enough alone: show_popup sets POPUP before it adds the entry, and
// on_popup_closed erases the entry before it clears POPUP.
bool host_view::is_shown_popup(element* el) { return el && (el->state & POPUP) && popup_entry_of(el); }

element* host_view::find_popup_owner(element* el) {
  popup_entry* e = popup_entry_of(el);
  return e ? e->anchor.lock().ptr() : nullptr;
}

// An anchor may own several popups; the newest one is given.
element* host_view::find_popup_of_owner(element* anchor) {
  for (auto it = popup_entries_.rbegin(); it != popup_entries_.rend(); ++it)
    if (anchor && it->anchor.lock().ptr() == anchor) return it->popup.lock().ptr();
  return nullptr;
}

// A popup already shown is only measured again and moved. Otherwise the state and the entry are
// set up first, then the window is opened, and a failure there undoes both.
bool host_view::show_popup(element* popup, element* anchor, int show_mode, uint32_t placement,
                           const gool::point* point, int kind) {
  if (!popup || !doc_ || is_same_or_inside(anchor, popup)) return false;
  tool::handle<view> hold(this);
  tool::handle<element> keep(popup), keep_anchor(anchor);
  // Pending updates are carried out first so that measuring sees current styles and boxes; window_
  // is tested after them, not before.
  process_update_queue();
  if (!window_) return false;
  // Popups that contain the anchor survive this, so a submenu opened from an item leaves its
  // parent menu open.
  if (show_mode != 1 && anchor && kind <= 1 && !(popup->state & POPUP)) close_popups_outside(anchor);

  if (is_shown_popup(popup)) {
    popup->drop_layout(this);
    gool::rect r = place_popup(popup, anchor, true, placement, show_mode, kind, point);
    window_->move_popup(popup, r);
    return true;
  }

  popup->drop_layout(this);
  set_element_state(this, popup, POPUP);
  popup_entry entry;
  entry.popup = popup;
  entry.anchor = anchor;
  // Noted before the window opens, while focus is still where the user had it.
  entry.focus_return = focus_element();
  entry.kind = kind;
  // The entry must exist before place_popup runs: that call stores the placed rectangle in it, and
  // handlers of POPUP_REQUEST can already find the popup and its anchor.
  popup_entries_.push_back(entry);
  popups_.push(tool::weak_handle<element>(popup));
  // Handlers of POPUP_REQUEST run inside this call and may close the popup again. The entry is
  // then gone, and the test below opens no window for it.
  gool::rect r = place_popup(popup, anchor, false, placement, show_mode, kind, point);
  if (!popup_entry_of(popup) || !window_ || !window_->open_popup(popup, anchor, kind, r)) {
    // Nothing shows it: the element goes back to the flow.
    for (int i = popups_.length(); i-- > 0;)
      if (popups_[i].lock().ptr() == popup) popups_.remove(i, 1);
    popup_entries_.erase(
        std::remove_if(popup_entries_.begin(), popup_entries_.end(),
                       [popup](const popup_entry& e) { return e.popup.lock().ptr() == popup; }),
        popup_entries_.end());
    clear_element_state(this, popup, POPUP);
    popup->drop_layout(this);
    return false;
  }
  if (anchor) {
    set_element_state(this, anchor, OWNS_POPUP);
    refresh_element(anchor, gool::rect());
  }
  return true;
}

// Works in screen coordinates and converts back at the end. With the client origin at (100, 50),
// an anchor corner at (10, 20) becomes (110, 70), and a popup placed at (110, 90) is stored at
// (10, 40). On success placement is overwritten with the one really used.
gool::rect host_view::place_popup(element* popup, element* anchor, bool shown_before, uint32_t& placement,
                                  int show_mode, int kind, const gool::point* point) {
  gool::point origin = window_ ? window_->client_origin() : gool::point{0, 0};
  auto to_screen = [origin](gool::rect r) {
    return gool::rect{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
  };
  popup_placement_input in;
  // With no point the client origin is used, and with no anchor an empty rectangle at that point
  // takes its place.
  in.point = point ? gool::point{point->x + origin.x, point->y + origin.y} : origin;
  if (anchor)
    in.anchor = to_screen(anchor->border_box(this, 4));
  else
    in.anchor = gool::rect{in.point.x, in.point.y, in.point.x, in.point.y};
  element* source = anchor ? anchor : popup;
  // Sent, not posted, so whatever its handlers put into the popup is there when it is measured
  // below.
  if (!shown_before) send_popup_event(this, source, popup, POPUP_REQUEST);
  if (anchor) refresh_element(anchor, gool::rect());
  in.work_area = window_ ? window_->work_area(in.anchor) : gool::rect{};
  in.placement = placement;
  in.show_mode = show_mode;

  // Measuring: percentages of the popup's sizes are of the anchor's box; the room is the whole
  // work area, or the larger side of the anchor for the modes that put the popup below or above
  // (beside) it.
  if (kind != 3) {
    int32_t aw = in.work_area.width(), ah = in.work_area.height();
    int mode = int(placement & 0xFFFF);
    // The low half of placement is the mode, and it narrows the room only when the high half is 0.
    // With a work area from 0 to 1000 and an anchor from 300 to 340, mode 2 leaves max(660, 300) =
    // 660 for the height.
    if ((placement >> 16) == 0 && (mode == 2 || mode == 8))
      ah = std::max(in.work_area.bottom - in.anchor.bottom, in.anchor.top - in.work_area.top);
    else if ((placement >> 16) == 0 &&
             (mode == 17 || mode == 19 || mode == 20 || mode == 22 || mode == 23 || mode == 25))
      aw = std::max(in.work_area.right - in.anchor.right, in.anchor.left - in.work_area.left);
    // An anchor that overhangs the work area on both sides makes both differences negative; the
    // room is then 0.
    layout_size reference{std::max(aw, 0), std::max(ah, 0)};
    if (anchor) reference = layout_size{in.anchor.width(), in.anchor.height()};
    popup->fit_into(this, reference, layout_size{std::max(aw, 0), std::max(ah, 0)});
  }
  gool::rect border = popup->border_box(this, 0), margin = popup->margin_box(this, 0);
  in.size = border.dimension();
  in.margins = {border.left - margin.left, border.top - margin.top, margin.right - border.right,
                margin.bottom - border.bottom};
  const style& ps = style_of(this, popup);
  in.style_attachment = defined_or_zero(ps.popup_attachment);
  in.style_anchor_point = defined_or_zero(ps.popup_anchor_point);
  in.style_popup_point = defined_or_zero(ps.popup_point);
  if (anchor) in.rtl = style_of(this, anchor).direction == POPUP_RTL_DIRECTION;

  popup_placement_result out = place_popup_rect(in);
  // Without a placement the popup gets no attributes, no position and no POPUP_READY.
  if (!out.placed) return out.rect;
  placement = out.placement;
  if (out.hpos) set_text_attribute(this, popup, "hpos", out.hpos);
  if (out.vpos) set_text_attribute(this, popup, "vpos", out.vpos);
  if (out.attachment)
    set_text_attribute(this, popup, "popup-attachment", popup_attachment_name(out.attachment));
  // The element sits where its window is, in view coordinates (hit tests and input use them).
  gool::point target{out.rect.left - origin.x, out.rect.top - origin.y};
  put_popup_at(popup, target);
  // Kept for refit_popup. The entry is looked up afresh because handlers may have removed it since
  // show_popup added it.
  if (popup_entry* e = popup_entry_of(popup)) e->placed = {target, out.rect.dimension()};
  if (!shown_before) {
    tool::handle<event_behavior> ready(new event_behavior(source, popup, POPUP_READY, 0));
    // Queued rather than sent, so its handlers do not run inside show_popup.
    post_event(ready.ptr(), false);
  }
  return out.rect;
}

// Sets the position, measures where the border box really lands and takes the error off. If 50 is
// asked for and the box shows up at 58, the position becomes 42 and the box lands at 50.
void host_view::put_popup_at(element* el, gool::point at) {
  el->set_box_position(at);
  gool::point now = el->border_box(this, 4).origin();
  el->set_box_position({at.x - (now.x - at.x), at.y - (now.y - at.y)});
}

// Lays the popup out again inside the rectangle it was last given; the window is neither moved nor
// resized.
void host_view::refit_popup(element* el) {
  popup_entry* e = popup_entry_of(el);
  if (!e || e->placed.empty()) return;
  gool::rect placed = e->placed;
  layout_size area{placed.width(), placed.height()};
  el->fit_into(this, area, area);
  put_popup_at(el, placed.origin());
}

// The point is in view coordinates, since place_popup adds the client origin. A given size is
// written into the element's runtime styles before it is measured.
bool host_view::take_off_element(element* el, gool::point at, const gool::size* size, int window_kind,
                                 int alignment) {
  if (!el || !doc_ || !el->get_document()) return false;
  if (size) {
    element::runtime_style_entry entries[] = {
        {css_property::PROP_WIDTH, tool::value::make_length(size->x, tool::ppx)},
        {css_property::PROP_HEIGHT, tool::value::make_length(size->y, tool::ppx)},
    };
    el->set_runtime_styles(this, el->get_document(), tool::slice<element::runtime_style_entry>(entries, 2));
  }
  // Layers and popups stay inside the window's work area; windows of their own go where asked.
  int show_mode = window_kind == 2 || window_kind == 3 ? 3 : 1;
  int kind = window_kind == 2 ? 2 : window_kind == 3 ? 3 : 1;
  // The high half 0xFFFF keeps place_popup from narrowing the room by mode. Only window_kind 4 has
  // an anchor, the parent element.
  return show_popup(el, window_kind == 4 ? el->parent_element() : nullptr, show_mode,
                    0xFFFF0000u | uint32_t(alignment & 0xFFFF), &at, kind);
}

void host_view::restore_element(element* el) {
  if (el && is_shown_popup(el)) close_popup(el, false);
}

// Popups anchored inside this one go first, then focus and hover are moved out while the entry
// still knows the anchor, and only then does the window close. The result is true for any non-null
// element.
bool host_view::close_popup(element* el, bool focus_back) {
  if (!el) return false;
  tool::handle<view> hold(this);
  tool::handle<element> keep(el);
  close_popups_anchored_in(el);
  if (popup_entry* e = popup_entry_of(el)) {
    tool::handle<element> back = e->focus_return.lock();
    if (focus_back && back && back->get_document()) {
      if (element* old = focus_element(); old && old != back.ptr()) unmark_focused(this, old);
      mark_focused(this, back.ptr(), false);
      set_focus(back.ptr());
    } else if (!focus_back) {
      // Forgetting the element here keeps on_popup_closed from giving it the focus later.
      e->focus_return = nullptr;
    }
    tool::handle<element> hover = hover_.lock();
    if (hover && is_same_or_inside(hover.ptr(), el)) hover_ = e->anchor.lock().ptr();
  }
  // Handlers may close the popup themselves, so the entry is looked up again below. If there is no
  // window, or it cannot close the popup, on_popup_closed is called directly and the bookkeeping
  // still happens.
  send_popup_event(this, el, el, POPUP_DISMISSING);
  // The window closes now; its closing tells on_popup_closed, which does the rest.
  if (popup_entry_of(el) && !(window_ && window_->close_popup_window(el))) on_popup_closed(el);
  return true;
}

bool host_view::on_popup_closed(element* el) {
  auto it = std::find_if(popup_entries_.begin(), popup_entries_.end(),
                         [el](const popup_entry& e) { return el && e.popup.lock().ptr() == el; });
  if (it == popup_entries_.end()) return false;
  tool::handle<view> hold(this);
  // Everything needed from the entry is taken now, because erasing it ends the iterator. With the
  // entry gone first, a second call for the same element returns false.
  tool::handle<element> keep(el), anchor = it->anchor.lock(), focus_back = it->focus_return.lock();
  popup_entries_.erase(it);
  for (int i = popups_.length(); i-- > 0;)
    if (popups_[i].lock().ptr() == el) popups_.remove(i, 1);
  if (tool::handle<element> hover = hover_.lock(); hover && is_same_or_inside(hover.ptr(), el)) hover_ = nullptr;
  clear_element_state(this, el, POPUP);
  // The boxes were made for the popup's room, so they are dropped and the element is styled and
  // laid out anew.
  el->drop_layout(this);
  refresh_element(el, gool::rect());
  updates().queue_restyle(this, el);
  // An anchor that has left the document gets no event; the popup itself becomes the target
  // instead. Focus does not return to a detached element either.
  if (anchor && anchor->get_document() != doc_.ptr()) anchor = nullptr;
  if (focus_back && focus_back->get_document() != doc_.ptr()) focus_back = nullptr;
  // "popupdismissed" clears the anchor's owns-popup state as it is handled.
  send_popup_event(this, el, anchor ? anchor.ptr() : el, POPUP_DISMISSED);
  // The anchor keeps the state while another of its popups is open.
  if (anchor && (anchor->state & OWNS_POPUP) && !find_popup_of_owner(anchor.ptr()))
    clear_element_state(this, anchor.ptr(), OWNS_POPUP);
  // Focus moves only if it is still inside the closed popup; when close_popup has already moved
  // it, nothing happens here.
  if (tool::handle<element> f = focus_.lock(); f && is_same_or_inside(f.ptr(), el) && focus_back) {
    unmark_focused(this, f.ptr());
    mark_focused(this, focus_back.ptr(), false);
    set_focus(focus_back.ptr());
  }
  return true;
}

// Closes each popup that does not contain the element, except those with a STAYS_OPEN state. With
// a null element none counts as containing it.
void host_view::close_popups_outside(element* el) {
  tool::handle<view> hold(this);
  for (size_t i = popup_entries_.size(); i-- > 0;) {
    if (i >= popup_entries_.size()) continue;  // closing took several
    tool::handle<element> p = popup_entries_[i].popup.lock();
    if (!p || (p->state & STAYS_OPEN)) continue;
    if (!is_same_or_inside(el, p.ptr())) close_popup(p.ptr(), false);
  }
}

// Called by close_popup, which calls it in turn, so a chain of nested popups closes from the
// innermost outwards. STAYS_OPEN does not protect a popup here.
void host_view::close_popups_anchored_in(element* el) {
  tool::handle<view> hold(this);
  for (size_t i = popup_entries_.size(); i-- > 0;) {
    if (i >= popup_entries_.size()) continue;
    tool::handle<element> p = popup_entries_[i].popup.lock(), a = popup_entries_[i].anchor.lock();
    if (!p || is_same_or_inside(el, p.ptr())) continue;
    if (a && is_same_or_inside(a.ptr(), el)) close_popup(p.ptr(), false);
  }
}

bool host_view::on_element_removed(element* el) {
  if (!el) return true;
  close_popups_anchored_in(el);
  if (is_shown_popup(el)) close_popup(el, false);
  return true;
}

// The second pass also takes popups opened without an anchor, which the first one cannot reach
// through the document. STAYS_OPEN spares none of them.
bool host_view::close_document_popups() {
  if (doc_) on_element_removed(doc_.ptr());
  // Popups whose anchors left the document already.
  for (size_t i = popup_entries_.size(); i-- > 0;)
    if (i < popup_entries_.size())
      if (tool::handle<element> p = popup_entries_[i].popup.lock()) close_popup(p.ptr(), false);
  return true;
}

}  // namespace html
