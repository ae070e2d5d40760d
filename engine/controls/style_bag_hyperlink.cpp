/*
 * Turns an element's text into rules of its document, and turns several kinds of input on a link
 * into one activation event. The style bag registers its rules under the element itself, so
 * replacing them means removing the old declaration, adding the current text and restyling the
 * document. The hyperlink does no navigation here: it tracks a press across events and posts
 * HYPERLINK_ACTIVATED with a number telling mouse or call, key, and access key apart. The closing
 * functions register these controls, along with the frame group's others.
 */
#include "controls/style_bag_hyperlink.h"
#include "base/url.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/form.h"
#include "controls/file_input.h"
#include "controls/frame.h"
#include "controls/frame_set.h"
#include "controls/history.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/text.h"
#include "style/sheets/document_sheets.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

constexpr uint32_t ENABLED_STATE_CHANGED = 18;

// The element's document while the element is in it.
document* bag_document(element* el) { return el ? as_document(el->get_document()) : nullptr; }

// The text the element's rules come from: its one text child.
tool::ustring bag_text(element* el) {
  // A single text child is read directly; an empty element or one with several children goes
  // through text_content.
  if (el->children.length() == 1 && el->children[0]->is_text()) return tool::ustring(static_cast<text*>(el->children[0].ptr())->chars());
  return el->text_content();
}

// New rules can change sizes as well as looks, so the whole document is restyled, measured again
// and refreshed. Does nothing without a view or document.
void restyle_document(view* v, document* d) {
  if (!v || !d) return;
  d->request_restyle(v);
  v->queue_element_update(d, UPDATE_REMEASURE);
  v->refresh(d);
}

// Doesn't remove an earlier declaration, so callers first remove it or check that there is none.
void take_rules(view* v, document* d, element* el) {
  tool::ustring text = bag_text(el);
  add_style_declaration(d, el, text());
  restyle_document(v, d);
}

}  // namespace

// ---- style bag ------------------------------------------------------------------------------------

bool style_bag_ctl::attach(view* v, element* el) {
  document* d = bag_document(el);
  // The declaration check keeps a repeated attach from adding the same rules twice.
  if (!d || el->get_view() != v || has_style_declaration(d, el)) return true;
  take_rules(v, d, el);
  return true;
}

// Finds the declaration through the element's document, so it has work to do only while the
// element is still in one.
void style_bag_ctl::detach(view* v, element* el) {
  document* d = bag_document(el);
  if (!d || !v || !has_style_declaration(d, el)) return;
  remove_style_declaration(d, el);
  restyle_document(v, d);
}

bool style_bag_ctl::on_event(view* v, element* el, event_behavior* e) {
  // Events from other elements are ignored, as is the sinking phase, so one change of state is
  // handled once.
  if (e->is_sinking() || e->type() != ENABLED_STATE_CHANGED || e->target.ptr() != el) return false;
  document* d = bag_document(el);
  if (!d) return false;
  // Removed in both cases: disabling ends there with a restyle, and enabling adds the current text
  // again without doubling it.
  remove_style_declaration(d, el);
  if (el->state & state_bits::DISABLED)
    restyle_document(v, d);
  else
    take_rules(v, d, el);
  return true;
}

bool style_bag_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value*,
                                   tool::value&) {
  if (argc != 0) return false;
  document* d = bag_document(el);
  if (tool::chars(name) == tool::chars("activate")) {
    if (d) {
      // Removing first makes a repeated activate a reload that picks up edited text.
      remove_style_declaration(d, el);
      take_rules(v, d, el);
    }
    return true;
  }
  if (tool::chars(name) == tool::chars("deactivate")) {
    if (d) {
      remove_style_declaration(d, el);
      restyle_document(v, d);
    }
    return true;
  }
  return false;
}

bool style_bag_ctl::set_text(view* v, element* el, tool::wchars text_value) {
  document* d = bag_document(el);
  if (!d) return true;
  // The old rules go before the children do. The new content is one text node, the form that
  // bag_text and get_text read directly.
  remove_style_declaration(d, el);
  el->remove_all_children(v);
  el->append_child(new text(text_value), v);
  take_rules(v, d, el);
  return true;
}

// Leaves out as the caller set it unless the element has exactly one child and that child is text.
bool style_bag_ctl::get_text(view*, element* el, tool::ustring& out) {
  if (el->children.length() == 1 && el->children[0]->is_text()) out = tool::ustring(static_cast<text*>(el->children[0].ptr())->chars());
  return true;
}

// ---- hyperlink ------------------------------------------------------------------------------------

bool hyperlink_ctl::wants_focus(const element* el) const { return !el->attributes.exist(ATTR_DISABLED); }

// An undefined value takes the attribute away altogether; others are stored as their text.
bool hyperlink_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (val.is_undefined())
    el->remove_attribute(ATTR_HREF, v);
  else
    el->set_attribute(ATTR_HREF, tool::value_to_text(val), v);
  return true;
}

bool hyperlink_ctl::get_value(view*, element* el, tool::value& out) {
  tool::string href = tool::ustring_to_utf8(el->attributes.find(ATTR_HREF)());
  document* d = bag_document(el);
  // Addresses within the page, such as "#top", are returned as written, and others are resolved
  // against the document. The length test comes first because the next one reads the first
  // character.
  if (href.length() && href()[0] != '#' && d) href = d->resolve_url(href());
  out = tool::value::make_string(href, tool::string_kind::plain_narrow);
  return true;
}

bool hyperlink_ctl::on_method_call(view* v, element* el, call_record& rec) {
  // Other call codes are refused. An accepted one posts the same number as a mouse activation.
  if (rec.code != 0) return false;
  post_behavior_event(v, el, el, HYPERLINK_ACTIVATED, 0);
  return true;
}

bool hyperlink_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking() || e->type() != ACCESS_KEY_ACTIVATION || e->target.ptr() != el) return false;
  post_behavior_event(v, el, el, HYPERLINK_ACTIVATED, 2);
  return true;
}

bool hyperlink_ctl::on_focus(view* v, element* el, event_focus*) {
  repaint(v, el);
  return false;
}

bool hyperlink_ctl::on_key(view* v, element* el, event_key* e) {
  // Keys aimed at a descendant, such as a field inside the link, must not activate it.
  if (e->target.ptr() != el) return false;
  host_view* hv = live_view(v);
  uint32_t mods = e->key_state & ~uint32_t(EXTENDED_KEY);
  bool activator = e->key == KEY_SPACE || e->key == KEY_ENTER || e->key == KEY_NUMPAD_ENTER;
  if (e->code == KEY_DOWN_EVENT && mods == 0 && activator) {
    // The key is remembered because activation waits for its release. Modifiers matter for the
    // press alone.
    pressed_key = int32_t(e->key);
    el->state |= PRESSED;
    set_states(v, el, state_bits::ACTIVE);
    if (hv) hv->update_now(true);
    return true;
  }
  if (e->code == KEY_UP_EVENT) {
    if ((el->state & PRESSED) && pressed_key == int32_t(e->key)) {
      el->state &= ~PRESSED;
      clear_states(v, el, state_bits::ACTIVE);
      pressed_key = 0;
      // Brings the view up to date with the released look before the activation is posted.
      if (hv) hv->update_now(true);
      post_behavior_event(v, el, el, HYPERLINK_ACTIVATED, 1);
      return true;
    }
    // Releasing a different key cancels the press: after Space down and Enter up, the release of
    // Space no longer matches.
    pressed_key = 0;
  }
  return false;
}

bool hyperlink_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (e->code & SINKING) return false;
  uint32_t code = e->code & ~uint32_t(HANDLED);
  host_view* hv = live_view(v);
  switch (code) {
    case M_LEAVE:
      // Taking the capture makes the view check again what is under the pointer, which leaves and
      // enters the link: the press lasts until the release, which activates over the link only.
      el->state &= ~PRESSED;
      return false;
    case M_MOVE: {
      if (e->button_state != 1 || !hv) return false;
      gool::rect box = el->border_box(v, 4);
      gool::point p = e->pos_view;
      // The right and bottom edges are outside: in a box from 10 to 20, x = 20 doesn't count. The
      // box is compared with pos_view, so both must be in view coordinates.
      bool inside = p.x >= box.left && p.x < box.right && p.y >= box.top && p.y < box.bottom;
      bool hovered = (el->state & state_bits::HOVER) != 0;
      // States change just when the pointer crosses the border. M_UP relies on this, as it reads
      // HOVER to decide whether the release was over the link.
      if (inside == hovered) return false;
      if (inside) {
        set_states(v, el, state_bits::HOVER | state_bits::ACTIVE);
      } else {
        clear_states(v, el, state_bits::HOVER | state_bits::HOVER_TOP | state_bits::HOVER_BOTTOM |
                                state_bits::HOVER_LEFT | state_bits::HOVER_RIGHT | state_bits::ACTIVE);
      }
      return false;
    }
    case M_UP: {
      if (e->button_state != 1 && e->button() != 1) return false;
      // Read before the flag is cleared. mouse_press outlives M_LEAVE, which PRESSED doesn't, so
      // dragging off the link and back still activates, while releasing outside doesn't.
      bool was_pressed = mouse_press && (el->state & state_bits::HOVER);
      mouse_press = false;
      repaint(v, el);
      // The capture is given back on both outcomes, and before the activation is posted.
      if (hv && hv->capture() == el) hv->set_capture(nullptr);
      el->state &= ~PRESSED;
      if (!was_pressed) return false;
      if (hv) hv->update_now(true);
      post_behavior_event(v, el, el, HYPERLINK_ACTIVATED, 0);
      return true;
    }
    case M_DOWN:
    case M_DCLICK:
      if (e->button_state != 1) return false;
      // Set before set_capture, which can itself cause a leave and an enter on the link.
      mouse_press = true;
      repaint(v, el);
      if (hv) {
        hv->set_focus(el);
        hv->set_capture(el);
        hv->update_now(true);
      }
      return true;
    default:
      return false;
  }
}

// Leaves out the hyperlink, which has its own function below and must be registered separately.
void register_frame_behaviors() {
  behavior_registry::register_factory(new control_factory<frame_ctl>("frame"));
  behavior_registry::register_factory(new control_factory<history_ctl>("history"));
  behavior_registry::register_factory(new control_factory<frame_set_ctl>("frame-set"));
  behavior_registry::register_factory(new control_factory<form_ctl>("form"));
  behavior_registry::register_factory(new control_factory<style_bag_ctl>("style-bag"));
  register_file_input_behavior();
}

void register_hyperlink_behavior() { behavior_registry::register_factory(new control_factory<hyperlink_ctl>("hyperlink")); }

}  // namespace behavior
}  // namespace html
