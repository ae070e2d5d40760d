// The rich-text editor's keyboard, input method, focus and caret: format shortcuts that send
// commands, typed characters, the composition shown inline until the input method commits it,
// and a caret that blinks while the editor has the focus.
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/richtext_ctl.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/focus_navigation.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

constexpr uint32_t BLINK_MS = 500;
constexpr int32_t CARET_NONE = int32_t(0x80000000);
// A focused editor alternates between hidden and shown; steady is for one that has only the
// EDITOR_OWNS_FOCUS bit, and its caret does not blink.
constexpr int32_t CARET_HIDDEN = 1, CARET_SHOWN = 2, CARET_STEADY = 3;
constexpr element_state EDITOR_FOCUS = element_state(1) << 3;
constexpr element_state EDITOR_OWNS_FOCUS = element_state(1) << 56;

// The command a shortcut sends: by key code, with Control.
const char16_t* shortcut_command(uint32_t key) {
  // Looked up only with Control down. Codes without a case, such as 328, give null, and
  // on_key_down passes the key on to the base class.
  switch (key) {
    case 66: return u"format:toggle-span:b|strong";
    case 68: return u"format:toggle-span:code";
    case 69: return u"format:toggle-span:del|s|strike";
    case 73: return u"format:toggle-span:i|em";
    case 85: return u"format:toggle-span:u";
    case 320: return u"format:morph-block:p";
    case 321: return u"format:morph-block:h1";
    case 322: return u"format:morph-block:h2";
    case 323: return u"format:morph-block:h3";
    case 324: return u"format:morph-block:h4";
    case 325: return u"format:morph-block:h5";
    case 326: return u"format:morph-block:h6";
    case 327: return u"format:morph-block:div";
    case 329: return u"format:toggle-pre";
    case 330: return u"format:toggle-list:ol";
    case 331: return u"format:toggle-list:dl";
    case 332: return u"format:toggle-list:ul";
    case 333: return u"format:unindent";
    case 334: return u"format:indent";
    default: return nullptr;
  }
}

}  // namespace

bool richtext_ctl::run_command(view* v, const char16_t* name) {
  host_view* hv = dynamic_cast<host_view*>(v);
  return hv && self_ && exec_command(hv, self_, self_, tool::ustring(name), tool::value());
}

bool richtext_ctl::on_key_down(view* v, element* el, event_key* e) {
  if (!self_) return false;
  if (!(el->state & EDITOR_FOCUS)) return htmlarea_ctl::on_key_down(v, el, e);
  uint32_t ks = e->key_state;
  bool ctrl = ks & CONTROL_KEY_PRESSED, shift = ks & SHIFT_KEY_PRESSED;
  // Shift is tested before Control, so both together give the soft break. A disabled editor
  // returns false without asking the base class.
  if (e->key == 257 || e->key == 335) {
    if (!is_enabled(self_)) return false;
    return run_command(v, shift ? u"edit:insert-soft-break" : ctrl ? u"edit:insert-block-break" : u"edit:insert-break");
  }
  if (e->key == 258) {
    if (!is_enabled(self_)) return false;
    // Provisional text goes first, because taking it out can move the caret that the next line
    // reads.
    remove_composition(v);
    return replace_range_with_text(v, sel_->caret, sel_->anchor, tool::wchars(u"\t", 1));
  }
  if (ctrl && (e->key == 340 || e->key == 344)) {
    if (!el->used_style) return false;
    el->set_attribute(ATTR_DIR, tool::ustring(e->key == 340 ? u"ltr" : u"rtl"), v);
    return true;
  }
  if (ctrl)
    if (const char16_t* name = shortcut_command(e->key)) return run_command(v, name);
  return htmlarea_ctl::on_key_down(v, el, e);
}

bool richtext_ctl::on_char(view* v, element*, event_key* e) {
  if (!self_ || !is_enabled(self_)) return false;
  // Runs before the range check, so a refused control character also ends the composition shown.
  remove_composition(v);
  uint32_t c = e->key;
  if (c < 32 || c == 127) return false;
  char16_t units[2];
  size_t n = 1;
  if (c > 0xFFFF) {
    // Splits the code point into a UTF-16 surrogate pair: 0x1F600 leaves 0xF600, whose top bits
    // 0x3D give 0xD83D and whose low ten bits 0x200 give 0xDE00.
    c -= 0x10000;
    units[0] = char16_t(0xD800 + (c >> 10));
    units[1] = char16_t(0xDC00 + (c & 0x3FF));
    n = 2;
  } else {
    units[0] = char16_t(c);
  }
  return replace_range_with_text(v, sel_->caret, sel_->anchor, tool::wchars(units, n));
}

bool richtext_ctl::ime_allowed(const element* el) const {
  return el && is_enabled(el) && !el->attributes.exist(tool::intern_symbol("noime"));
}

bool richtext_ctl::on_composition_start(view* v, element* el, event_key* e) {
  if (!self_) return false;
  if (!ime_allowed(el)) return true;
  tool::wchars s(e->composition_text, size_t(e->composition_text ? e->composition_length : 0));
  // Each update replaces the previous provisional text. An empty one just takes that text out and
  // does not delete the selection.
  if (s.length) delete_selection(v);
  remove_composition(v);
  if (s.length) set_composition(v, s);
  if (v) v->refresh(el);
  return true;
}

bool richtext_ctl::on_composition_end(view* v, element* el, event_key* e) {
  if (!self_) return false;
  if (!ime_allowed(el)) return true;
  tool::wchars s(e->composition_text, size_t(e->composition_text ? e->composition_length : 0));
  delete_selection(v);
  remove_composition(v);
  // The provisional text was written straight into the node, so it has to be out before this edit
  // inserts the final text. An empty result inserts nothing.
  if (s.length) replace_range_with_text(v, sel_->caret, sel_->anchor, s);
  if (v) v->refresh(el);
  return true;
}

void richtext_ctl::remove_composition(view* v) {
  bookmark& s = composition_start_;
  bookmark& e = composition_end_;
  // Without two valid ends, or in a read-only editor, the marks are forgotten and the text stays
  // untouched.
  if (!self_ || is_read_only(self_) || !s.valid() || !e.valid()) {
    s = e = bookmark();
    return;
  }
  // Text a script changed under the composition is not touched: only a composition still lying in
  // one text node, inside its characters, is taken out.
  if (s.node == e.node && s.node->is_text() && lies_in(s.node, self_)) {
    auto* t = static_cast<text*>(s.node.ptr());
    // A bookmark set after a character lies one further than its index. With ends 2 and 5 in
    // "abxyzcd" the pieces "ab" and "cd" are joined.
    int a = s.index() + int(s.after), b = e.index() + int(e.after);
    int len = int(t->characters.length());
    if (a >= 0 && a <= b && b <= len) {
      tool::ustring rest(t->characters(0, size_t(a)));
      rest += tool::ustring(t->characters(size_t(b)));
      t->characters = rest;
      if (v) v->queue_element_update(t->parent_ptr(), UPDATE_CHILDREN_CHANGED);
    }
  }
  // Copied first, because s refers to the member that the next line clears.
  bookmark at = s;
  s = e = bookmark();
  sel_->composition = bookmark();
  // The base class is called directly, since this class's set_selection would clear the pending
  // formats, which must outlast the composition to reach the typed text. The index is tested
  // because the text may have become shorter.
  if (at.valid() && lies_in(at.node, self_) && (!at.node->is_text() || at.index() <= int(at.node->chars().length)))
    htmlarea_ctl::set_selection(v, at, bookmark());
  if (v) {
    v->refresh(self_);
    v->update_now(false);
  }
}

void richtext_ctl::set_composition(view* v, tool::wchars s) {
  bookmark c = sel_->caret;
  // Needs a caret in a text node of this editor; elsewhere nothing is shown and no marks are set.
  if (!c.valid() || !c.node->is_text() || !lies_in(c.node, self_)) return;
  auto* t = static_cast<text*>(c.node.ptr());
  int at = c.index() + int(c.after);
  if (at < 0 || at > int(t->characters.length())) return;
  // Spaces of the provisional text must not collapse while it is shown.
  tool::array<char16_t> units(s);
  // One unit replaces one unit, so s.length still measures the shown text below.
  for (char16_t& u : units)
    if (u == u' ') u = char16_t(0xA0);
  tool::ustring shown(units());
  tool::ustring joined(t->characters(0, size_t(at)));
  joined += shown;
  joined += tool::ustring(t->characters(size_t(at)));
  t->characters = joined;
  // The marks let remove_composition find exactly these units: three units put in at 2 are marked
  // 2 and 5. The caret itself is not moved here.
  composition_start_ = bookmark(t, at, false);
  composition_end_ = bookmark(t, at + int(s.length), false);
  if (v) {
    v->queue_element_update(t->parent_ptr(), UPDATE_CHILDREN_CHANGED);
    v->update_now(false);
  }
}

void richtext_ctl::end_composition(view* v) { remove_composition(v); }

bool richtext_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (!self_) return false;
  uint32_t type = e->type();
  if ((type == FOCUS_IN || type == FOCUS_GOT) && e->target == el) e->wants_caret = ime_allowed(el) ? 1 : 0;
  if (type == FOCUS_REQUEST && e->target && e->target != el && e->target->is_inside(el, false)) {
    ctl* c = e->target->behaviors.ptr();
    int code = c ? c->type_code() : 0;
    // Focus requested for a nested element whose behavior has one of these type codes goes to the
    // editor instead; an element without a behavior has code 0 and takes the base class's path.
    if (code >= 2 && code <= 25 && code != 4) {
      if (host_view* hv = dynamic_cast<host_view*>(v)) hv->set_focus(el);
      return true;
    }
  }
  return htmlarea_ctl::on_focus(v, el, e);
}

void richtext_ctl::show_caret(view* v, bool on) {
  if (!self_) return;
  host_view* hv = dynamic_cast<host_view*>(v);
  if (!on) {
    caret_state_ = CARET_NONE;
    caret_alpha_ = 0;
    if (hv) hv->kill_timer(self_, CARET_FADE_TIMER, 1);
  } else if (!(self_->state & (EDITOR_FOCUS | EDITOR_OWNS_FOCUS)) || !is_enabled(self_)) {
    caret_state_ = CARET_HIDDEN;
    caret_alpha_ = 0;
  } else {
    // Starting shown with full alpha makes the caret visible at once, not after the first tick.
    caret_state_ = CARET_SHOWN;
    caret_alpha_ = 255;
    if (hv) hv->set_timer(self_, BLINK_MS, CARET_FADE_TIMER, 1);
  }
  invalidate_caret(v);
}

bool richtext_ctl::on_timer(view* v, element*, uint64_t key, int kind) {
  if (self_ && kind == 1 && key == SPELLCHECK_TIMER) return spellcheck_now(v);
  if (!self_ || kind != 1 || key != CARET_FADE_TIMER) return false;
  bool focused = self_->state & EDITOR_FOCUS, owns = self_->state & EDITOR_OWNS_FOCUS;
  // An empty anchor counts as collapsed as well; with a real range the caret is turned off below.
  bool collapsed = !differs(sel_->caret, sel_->anchor) || !sel_->anchor.valid();
  invalidate_caret(v);
  if ((focused || owns) && collapsed && is_enabled(self_)) {
    // With the focus each tick flips the state, so a full blink takes two ticks, 1000 ms. A state
    // other than shown, CARET_NONE included, turns to shown.
    caret_state_ = focused ? (caret_state_ == CARET_SHOWN ? CARET_HIDDEN : CARET_SHOWN) : CARET_STEADY;
    caret_alpha_ = caret_state_ == CARET_HIDDEN ? 0 : 255;
    return true;
  }
  caret_state_ = CARET_NONE;
  caret_alpha_ = 0;
  return false;
}

}  // namespace html::behavior
