// Keyboard input of the view: key events go to the focus element (through the "current" item the
// focus leads to), and key-downs nobody handled fall back to the cancel and default buttons, Tab
// navigation and access keys. Input-method compositions become key events 3 and 4. Also the
// context-menu request, which keyboard and mouse both make.
#include "base/format.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/selectors/selector_query.h"
#include "view/access_keys.h"
#include "view/commands.h"
#include "view/element_walker.h"
#include "view/event_dispatch.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html {
namespace {

using namespace state_bits;

enum key_code : uint32_t {
  KEY_ESCAPE = 256,
  KEY_ENTER = 257,
  KEY_TAB = 258,
  KEY_NUMPAD_ENTER = 335,
};
enum key_event_code : uint32_t { KEY_DOWN = 0, KEY_UP = 1, KEY_CHAR = 2, COMPOSITION_START = 3 };
enum context_menu_code : uint32_t { CONTEXT_MENU_SETUP = 15, CONTEXT_MENU = 16 };
constexpr uint32_t ACTIVATION_REQUEST = 146;

element* first_match(host_view* v, element* root, tool::wchars selector) {
  return select_first_element(v, root, selector, false, false);
}

// A behavior event along the usual path, telling which element handled it first.
bool send_recording(host_view* v, element* el, event_behavior* e, element*& first, bool retarget = true) {
  delivery_context ctx{v, nullptr};
  element* root = v->events_root();
  bool handled = false;
  if (root && e->bubbles() && !(el == root || (el && el->is_inside(root, false))))
    handled = dispatch_behavior_event(ctx, root, e, retarget);
  if (!handled) handled = dispatch_behavior_event(ctx, el, e, retarget);
  first = ctx.first_handler;
  return handled;
}

// The first element in the "current" state below the element, in document order, entering only
// focusable elements.
element* first_current_below(host_view* v, element* el) {
  for (element* c = el->first_element_child(); c; c = c->next_element_sibling()) {
    if (c->state & CURRENT) return c;
    if (!c->is_focusable(v)) continue;
    if (element* found = first_current_below(v, c)) return found;
  }
  return nullptr;
}

}  // namespace

bool host_view::process_key_input(int code, uint32_t key, uint32_t key_state, int32_t platform_key) {
  current_key_state = key_state;
  bool alt = (key_state & ALT_KEY_PRESSED) != 0;
  if (code == KEY_DOWN && alt) alt_down_handled_ = false;
  if (!doc_) return false;
  if (!accepts_input() || (code == KEY_CHAR && key < 32)) return false;
  tool::handle<view> hold(this);
  event_scope scope(this, nullptr, false, true);
  tool::handle<element> target = focus_.lock();
  if (!target) {
    target = doc_;
  } else if (!belongs_to(target, this)) {
    focus_ = nullptr;
    target = nullptr;
  }
  bool handled = false;
  if (target) {
    tool::handle<element> key_target(find_enabled(context_element(target.ptr())));
    if (!key_target) key_target = target;
    tool::handle<event_key> e(new event_key(key_target.ptr(), uint32_t(code)));
    e->key = key;
    e->platform_key = platform_key;
    e->key_state = key_state;
    handled = send_key_event(this, key_target.ptr(), e.ptr()) ||
              handle_unhandled_key(code, key, key_state);
  } else {
    handled = handle_unhandled_key(code, key, key_state);
  }
  if (alt) {
    if (code == KEY_DOWN)
      alt_down_handled_ = handled;
    else if (code == KEY_CHAR)
      handled = handled || alt_down_handled_;
  }
  return handled;
}

bool host_view::handle_unhandled_key(int code, uint32_t key, uint32_t key_state) {
  tool::handle<element> root = doc_;
  if (code != KEY_DOWN || !root) return false;
  if (key == KEY_ESCAPE || key == KEY_ENTER || key == KEY_NUMPAD_ENTER) {
    const char16_t* role = key == KEY_ESCAPE ? u"[role='cancel-button']" : u"[role='default-button']";
    if (tool::handle<element> button = first_match(this, root.ptr(), tool::wchars(role)))
      return invoke_default_action(button.ptr());
  } else if (key == KEY_TAB) {
    if (key_state & (CONTROL_KEY_PRESSED | ALT_KEY_PRESSED)) return false;
    return advance_focus(this, (key_state & SHIFT_KEY_PRESSED) ? NAVIGATE_PRIOR : NAVIGATE_NEXT);
  }
  tool::ustring text = access_key_text(key, key_state);
  if (text.is_empty()) return false;
  tool::ustring selector = tool::ustring(u"[accesskey~='") + text() + tool::wchars(u"']:not(:disabled)");
  tool::handle<element> el(first_match(this, root.ptr(), selector()));
  if (!el) return false;
  // The element's handlers may take the key over (a tab shows its panel).
  if (el->parent_element() && send_activation(el.ptr())) return true;
  if (!el->is_visible_up_to(this, nullptr)) return false;
  if (!invoke_default_action(el.ptr())) {
    set_focus(el.ptr(), FOCUS_CAUSE_ACCESS_KEY, false);
    if (focus_element() != el.ptr()) request_scroll(el.ptr(), 0, 0);
  }
  return true;
}

bool host_view::send_activation(element* el) {
  if (!el) return false;
  tool::handle<element> hold(el);
  tool::handle<event_behavior> e(new event_behavior(el, el, ACTIVATION_REQUEST, 0));
  element* first = nullptr;
  return send_recording(this, el, e.ptr(), first, false) && first != doc_.ptr();
}

bool host_view::send_element_event(element* el, uint32_t code, int64_t reason) {
  if (!el) return false;
  tool::handle<element> hold(el);
  tool::handle<event_behavior> e(new event_behavior(el, el, code, reason));
  element* first = nullptr;
  return send_recording(this, el, e.ptr(), first, false);
}

bool host_view::process_composition(int kind, tool::wchars text, int32_t clause_start, int32_t clause_end,
                                    int32_t caret) {
  if (!doc_) return false;
  tool::handle<view> hold(this);
  event_scope scope(this, nullptr, false, true);
  tool::handle<element> target = focus_.lock();
  if (!target || !belongs_to(target, this)) target = doc_;
  tool::handle<event_key> e(new event_key(target.ptr(), COMPOSITION_START + uint32_t(kind ? 1 : 0)));
  e->key = 0;
  e->platform_key = -1;
  e->key_state = 0;
  e->clause_start = clause_start;
  e->clause_end = clause_end;
  e->composition_caret = caret;
  e->composition_text = text.start;
  e->composition_length = text.length;
  bool handled = send_key_event(this, target.ptr(), e.ptr());
  e->composition_text = nullptr;  // the text is the caller's
  e->composition_length = 0;
  return handled;
}

bool host_view::is_tooltip(element* el) {
  tool::ustring role = el->attributes.find(ATTR_ROLE);
  return role == tool::wchars(u"tooltip") || role == tool::wchars(u"overflow-tooltip") ||
         role == tool::wchars(u"overflow-multiline-tooltip");
}

void host_view::close_tooltips() {
  tooltip_owner_ = nullptr;
  for (int i = popups_.length(); i-- > 0;) {
    tool::handle<element> p = popups_[i].lock();
    if (p && is_tooltip(p.ptr())) close_popup(p.ptr(), false);
  }
}

element* host_view::context_element(element* el) {
  if (!el) el = focus_element();
  element* taken = nullptr;
  for (element* p = el; p; p = p->parent_element())
    if (p->is_focusable(this)) {
      taken = p;
      break;
    }
  if (!taken) return nullptr;
  for (int i = 0; i < 32; ++i) {
    element* found = first_current_below(this, taken);
    if (!found) return taken;
    taken = found;
  }
  return nullptr;
}

bool host_view::context_menu_request(gool::point at) {
  tool::handle<element> doc = doc_;
  if (!doc) return false;
  tool::handle<view> hold(this);
  close_tooltips();
  tool::value data = tool::value::make_map();
  tool::handle<element> target;
  bool keyboard = at.x < 0 && at.y < 0;
  if (keyboard) {
    if (tool::handle<element> focus = focus_.lock()) {
      if (tool::handle<element> ctx = context_element(focus.ptr())) {
        gool::rect box = ctx->padding_box(this, 4);
        at = {box.left, box.bottom};
        target = ctx;
      } else {
        gool::rect box = focus->padding_box(this, 4);
        at = {box.left, box.top};
        target = focus;
      }
    } else {
      target = doc;
    }
  } else {
    target = hit_test(at);
    if (!target) target = doc;
    data.set_prop("x", tool::value(at.x));
    data.set_prop("y", tool::value(at.y));
  }
  if (target->state & OWNS_POPUP) return false;
  tool::handle<event_behavior> e(new event_behavior(nullptr, target.ptr(), CONTEXT_MENU, keyboard ? 0 : 1));
  e->data = data;
  element* handler = nullptr;
  bool sent = send_recording(this, target.ptr(), e.ptr(), handler);
  tool::handle<element> menu(e->source());
  if (!sent || e->code != (uint32_t(CONTEXT_MENU) | HANDLED) || !menu) return false;
  tool::handle<element> handler_hold(handler);
  e->code = CONTEXT_MENU_SETUP;
  element* ignored = nullptr;
  if (!send_recording(this, target.ptr(), e.ptr(), ignored)) refresh_command_items(this, menu.ptr(), target.ptr());
  if (!handler || !(target == handler || target->is_inside(handler, false))) return false;
  tool::value x = e->data.get_item("x"), y = e->data.get_item("y");
  if (!menu->parent_element()) menu->set_logical_owner(handler);
  auto is_number = [](const tool::value& v) { return v.is_int() || v.is_float() || v.is_big_int(); };
  if (is_number(x) && is_number(y)) {
    gool::point p(int32_t(x.get_double()), int32_t(y.get_double()));
    show_popup(menu.ptr(), target.ptr(), 2, 32, &p, 1);
  } else {
    show_popup(menu.ptr(), target.ptr(), 2, 2, nullptr, 1);
  }
  set_focus(menu.ptr(), keyboard ? 0 : 1, false);
  return true;
}

}  // namespace html
