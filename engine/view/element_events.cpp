// The elements' default handling of events, run for each element on an event's path: the hover,
// active, pressed, drag-over and pointer-edge states and the cursor for mouse events, the focus
// states for focus events, popup bookkeeping for behavior events; every operation offers the
// event to the element's own handler chain.
#include "base/utf.h"
#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/selectors/selector_query.h"
#include "view/commands.h"
#include "view/document_events.h"
#include "view/element_scrolling.h"
#include "view/element_state_change.h"
#include "view/event_dispatch.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"
#include "view/scrollbar_input.h"

namespace html {
namespace {

using namespace state_bits;

// The mask narrows the state word to the edge bits when a move compares old and new, and clears
// all four at once when the pointer leaves.
constexpr element_state EDGE_BITS = HOVER_TOP | HOVER_BOTTOM | HOVER_LEFT | HOVER_RIGHT;
constexpr uint32_t ENTERED = 0, LEFT = 1, MOVE = 2, UP = 3, DOWN = 4, DCLICK = 5;
constexpr uint32_t WHEEL = 6, DRAG_ENTER = 10, DRAG_LEAVE = 11;
constexpr uint32_t POPUP_DISMISSED = 9, CLOSE_POPUP = 158;
constexpr uint32_t CONTEXT_MENU_REQUEST = 16;

// Types 1, 6 and 11 (leaving, wheel, drag leaving) are not in the list, so they keep whatever
// cursor the event already carries. The caller must mask the code down to its type first, since a
// phase or handled flag would match no case.
bool takes_cursor(uint32_t type) {
  switch (type) {
    case 0:
    case 2:
    case 3:
    case 4:
    case 5:
    case 7:
    case 8:
    case 10:
    case 0xFFF:
      return true;
    default:
      return false;
  }
}

// Edge bits only for block-like boxes: block (3), inline-block (5), list-item (6) and (10).
bool has_edges(host_view* v, element* el) {
  if (!el->layout) return false;
  style_port* s = el->used_style_for(v);
  if (!s) return false;
  int32_t d = s->get_display();
  return d == 3 || d == 5 || d == 6 || d == 10;
}

}  // namespace

// Takes p relative to the border box's corner. With a border box starting at 100 and a content box
// at 110 that is 50 wide, left is 10 and right is 59, so p.x = 5 is on the left edge and p.x = 60
// on the right one. Points inside the content box give 0.
element_state pointer_edge_bits(host_view* v, element* el, gool::point p) {
  if (!has_edges(v, el)) return 0;
  gool::rect border = el->border_box(v, 4), content = el->content_box(v, 4);
  int32_t left = content.left - border.left, top = content.top - border.top;
  int32_t right = left + content.width() - 1, bottom = top + content.height() - 1;
  element_state a = 0;
  if (p.x < left)
    a = 4;
  else if (p.x > right)
    a = 8;
  // The vertical test adds to the horizontal one, so a corner carries two bits: top left is 4 | 1
  // = 5, which the shift moves into bits 36 to 39 of the state word.
  if (p.y < top)
    a |= 1;
  else if (p.y > bottom)
    a |= 2;
  return a << 36;
}

// The order is cursor, scroll bars, tooltip, state bits, handlers, then focus. The switch compares
// the code with its flags, so a sinking event matches no case and changes no state here; it is
// only offered to the handlers.
bool handle_mouse_event(host_view* v, element* el, event_mouse* e) {
  // Handlers called below may take the element out of the tree; the handle keeps it valid until
  // the return.
  tool::handle<element> hold(el);
  // Remembered before any handler runs, so that the end of the function can tell whether one of
  // them moved the focus.
  tool::handle<element> focus_before(v->focus_element());
  uint32_t code = e->code_without_prevented();
  bool is_target = e->target.ptr() == el;
  // On the way down each element may overwrite the cursor kind, so a deeper element's choice
  // replaces that of its ancestors.
  if (((code & SINKING) || is_target) && takes_cursor(code & EVENT_TYPE_MASK)) {
    int32_t cursor = 0;
    if (v->cursor_of(el, e->pos, cursor)) e->cursor_kind = cursor;
  }
  // The element's own scroll bars see the event on its way down, before its content does.
  if (scrollbars_on_mouse(v, el, e)) return true;
  if (el->is_document() && !el->parent_element() && v->tooltip_on_mouse(el, e)) return true;
  bool left_button = e->button_state == 1;
  switch (code) {
    // The handled variants are listed too, because hover must follow the pointer even when a
    // handler has consumed the event.
    case ENTERED:
    case ENTERED | HANDLED:
      set_element_state(v, el, HOVER | pointer_edge_bits(v, el, e->pos));
      el->used_style_for(v);
      scrollbars_on_hover(v, el, true);
      break;
    case LEFT:
    case LEFT | HANDLED:
      clear_element_state(v, el, HOVER | ACTIVE | EDGE_BITS);
      el->state &= ~PRESSED_STATE;
      el->used_style_for(v);
      scrollbars_on_hover(v, el, false);
      break;
    case MOVE: {
      // Going from the top left corner down along the left edge, had is top and left while now is
      // left, so only the top bit is cleared. A move that stays in one zone touches nothing and
      // costs no restyle.
      element_state now = pointer_edge_bits(v, el, e->pos), had = el->state & EDGE_BITS;
      // Bits that are already on must be left out, because set_element_state does nothing at all
      // when one requested bit is set.
      if (now & ~had) set_element_state(v, el, now & ~had);
      if (had & ~now) clear_element_state(v, el, had & ~now);
      break;
    }
    case UP:
      if (!left_button) break;
      {
        // ACTIVE goes before the handlers run and PRESSED_STATE after them, so a release handler
        // still finds the element pressed.
        clear_element_state(v, el, ACTIVE);
        bool handled = v->offer_mouse(el, e);
        // A handler may have removed the element from its document, in which case its style and
        // state are left alone.
        if (el->get_document()) {
          el->used_style_for(v);
          el->state &= ~PRESSED_STATE;
        }
        // Returning here keeps the event from being offered a second time below.
        return handled;
      }
    case DOWN:
    case DCLICK:
      if (!left_button) break;
      set_element_state(v, el, ACTIVE);
      el->state |= PRESSED_STATE;
      break;
    case DRAG_ENTER:
      // Ancestors on the event's path see the same event but are not its target, so they do not
      // get the drag-over state.
      if (is_target) set_element_state(v, el, DRAG_OVER);
      break;
    case DRAG_LEAVE:
      if (is_target) clear_element_state(v, el, DRAG_OVER);
      break;
    case UP | HANDLED:
      // The pressed bit follows the button even for a handled event, while ACTIVE is not touched.
      if (left_button) el->state &= ~PRESSED_STATE;
      break;
    case DOWN | HANDLED:
      if (left_button) el->state |= PRESSED_STATE;
      break;
    default:
      break;
  }
  // element_wheel makes the handler offer itself, so the offer below must not run as well.
  if (code == WHEEL) return element_wheel(v, el, e);
  bool handled = v->offer_mouse(el, e);
  // Focus follows a press only when no handler took it or moved the focus. Membership in the view
  // is tested again because a handler may have detached the element.
  if (!handled && code == DOWN && is_target && v->focus_element() == focus_before.ptr() &&
      belongs_to(el, v) && can_take_focus(v, el))
    v->set_focus(el, FOCUS_CAUSE_POINTER, false);
  return handled;
}

bool handle_focus_event(host_view* v, element* el, event_focus* e) {
  tool::handle<element> hold(el);
  // SINKING is not masked out, so the states change only for events without that flag.
  switch (e->code & ~uint32_t(HANDLED | PREVENTED)) {
    case 0:
      if (el->state & OWNS_FOCUS) clear_element_state(v, el, OWNS_FOCUS);
      break;
    case 1:
      if (!(el->state & OWNS_FOCUS)) set_element_state(v, el, OWNS_FOCUS);
      break;
    case 2:
      // Every element on the path gets here, but only the one the view names as its focus is
      // marked.
      if (v->focus_element() == el) mark_focused(v, el, e->cause == 2 || e->cause == 3);
      break;
    case 3:
      if (v->focus_element() == el) unmark_focused(v, el);
      break;
    default:
      break;
  }
  return v->offer_focus(el, e);
}

namespace {

// A context menu request reaches the handlers with the menu the element's `context-menu` style
// names: "none" ends it handled without a menu, a selector picks the document's element.
bool context_menu_from_style(host_view* v, element* el, event_behavior* e) {
  if (!el->layout && !el->used_style) return false;
  const style& s = style_of(v, el);
  if (s.context_menu.is_empty()) return false;
  if (s.context_menu == tool::chars("none")) {
    e->code = CONTEXT_MENU_REQUEST | HANDLED;
    return true;
  }
  // A popup is already open for this element, so the request counts as answered and no menu is
  // looked up again.
  if (el->state & OWNS_POPUP) return true;
  tool::ustring selector = tool::utf8_to_ustring(s.context_menu());
  element* menu = select_first_element(v, el->get_document(), selector(), false, false);
  // A source that is already set wins over the one named by the style.
  if (!menu || e->source()) return false;
  e->set_source(menu);
  e->code = CONTEXT_MENU_REQUEST | HANDLED;
  return true;
}

}  // namespace

bool handle_behavior_event(host_view* v, element* el, event_behavior* e) {
  tool::handle<element> hold(el);
  bool is_target = e->target.ptr() == el;
  // Runs before the offer so that handlers already see the chosen menu; the result counts at the
  // end if nobody else handles the request.
  bool from_style = e->code == CONTEXT_MENU_REQUEST && context_menu_from_style(v, el, e);
  if (e->code == CLOSE_POPUP && is_target && (el->state & POPUP)) {
    tool::array<tool::weak_handle<element>>& popups = v->popups();
    // Counting down keeps the remaining indexes valid after a removal. The closing popup's own
    // handlers are not asked, since the function returns right after the loop.
    for (int i = popups.length(); i-- > 0;)
      if (popups[i].lock().ptr() == el) popups.remove(i, 1);
    return true;
  }
  bool handled = v->offer_behavior_event(el, e);
  // Cleared after the offer but before the handled return, so handlers still see the bit and a
  // handled dismissal resets it too.
  if ((e->code & ~uint32_t(HANDLED)) == POPUP_DISMISSED && is_target) clear_element_state(v, el, OWNS_POPUP);
  if (handled) return true;
  if (el->is_document() && document_behavior_event(v, el, e)) return true;
  return from_style;
}

bool handle_key_event(host_view* v, element* el, event_key* e) {
  tool::handle<element> hold(el);
  bool handled = v->offer_key(el, e);
  // Limited to the target, so one key press runs its editing command once and not again for each
  // ancestor on the path. The document gets the key last.
  if (!handled && e->code == 0 && e->target.ptr() == el)
    if (const tool::ustring* command = edit_command_for_key(e->key, e->key_state))
      handled = exec_command(v, el, e->target.ptr(), *command, tool::value());
  if (!handled && el->is_document()) handled = document_key_event(v, el, e);
  return handled;
}

// Scroll and gesture defaults make the handler offer themselves; exchange and command events have
// no default beyond that offer.
bool handle_scroll_event(host_view* v, element* el, event_scroll* e) { return element_scroll_event(v, el, e); }
bool handle_exchange_event(host_view* v, element* el, event_exchange* e) { return v->offer_exchange(el, e); }
bool handle_gesture_event(host_view* v, element* el, event_gesture* e) { return element_gesture(v, el, e); }
bool handle_command_event(host_view* v, element* el, event_command* e) { return v->offer_command(el, e); }

}  // namespace html
