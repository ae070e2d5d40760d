// How the editor answers the user: keys, typed characters and input-method text, mouse selection
// and dragging out, focus, the "edit:" commands, the clipboard, dropped text, and spell checking
// with its suggestions in the context menu.
#include <algorithm>
#include "base/char_table.h"
#include "base/symbol_table.h"
#include "controls/control_support.h"
#include "controls/textarea.h"
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/ports/application.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "view/clipboard.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/host_view.h"
#include "layout/layout_style.h"

namespace html {
namespace behavior {

namespace {

// Turns events into calls on the caret and editing operations, with one handler for each kind of
// event. The handlers ignore the sinking phase and return true when they have used up the event.
// Input-method text lives in the buffer between composition_start_ and composition_end_ without an
// undo record, and has to be removed before a normal edit. Mouse handling keeps its mode in
// drag_state_ from press to release, and a drag over the editor shows its target through
// drop_marker_. Spell checking is mostly put off to a timer, and its marks later drive the
// suggestions in the context menu.
enum : uint32_t { KEY_DOWN_CODE = 0, KEY_CHAR_CODE = 2, COMPOSITION_UPDATE = 3, COMPOSITION_RESULT = 4 };
enum : uint32_t { FOCUS_OUT = 0, FOCUS_GOT = 2, FOCUS_LOST = 3 };
enum : uint32_t { EX_ENTER = 0, EX_LEAVE = 1, EX_OVER = 2, EX_DROP = 3 };
constexpr uint32_t KEY_SHIFT_LEFT = 340, KEY_SHIFT_RIGHT = 344;
// Used by set_composition: this value leaves the caret after the composed text.
constexpr int32_t NO_CURSOR = int32_t(0x80000000u);
// The length is passed by hand and must match the literal.
const tool::chars misspell_mark("misspell", 8);

bool main_button_down(event_mouse* e) { return e->button() == 1; }

// The text item of a data set, when it has one.
bool text_item_of(tool::resource* data_set, tool::ustring& out) {
  // A cast of a null pointer gives null, so a missing data set or item ends in false, with out
  // untouched.
  auto* d = dynamic_cast<clipboard::data*>(data_set);
  if (!d) return false;
  auto* t = dynamic_cast<clipboard::text_item*>(d->get_item(clipboard::CF_KIND_TEXT));
  if (!t) return false;
  out = t->text;
  return true;
}

}  // namespace

// Accepts events aimed at the element or its descendants, and also others while the element
// carries the CURRENT state.
bool textarea_ctl::key_targets_us(element* el, event* e) const {
  element* t = e->target;
  return (t && (t == el || t->is_inside(el, false))) || (el->state & state_bits::CURRENT);
}

bool textarea_ctl::on_key(view* v, element* el, event_key* e) {
  if (!self_ || e->is_sinking() || !key_targets_us(el, e)) return false;
  tool::handle<element> hold(el);
  switch (e->type()) {
    case KEY_CHAR_CODE: {
      char16_t c = char16_t(e->key);
      // The DEL character is consumed here without being typed.
      if (c == 0x7F) return true;
      // The key state is compared as a whole and not by mask, so Ctrl with Alt, which many
      // keyboards send for AltGr, can still type.
      if (!editable() || e->key_state == ALT_KEY_PRESSED || e->key_state == (ALT_KEY_PRESSED | EXTENDED_KEY))
        return false;
      // A letter or digit asks for a new check only when the caret touches a word already marked,
      // on either side. Other characters may end a word, so they do so regardless.
      if (tool::char_table::is_alnum(c)) {
        node* tn = text_node();
        int32_t at = index_of(sel_->caret);
        bool in_mark = tn && ((at < int32_t(tn->chars().length) && tn->has_char_mark(at, misspell_mark)) ||
                              (at > 0 && tn->has_char_mark(at - 1, misspell_mark)));
        if (in_mark) schedule_spellcheck(v);
      } else {
        schedule_spellcheck(v);
      }
      if (c >= 0x20 && accepts_char(c, true)) return type_char(v, c);
      return false;
    }
    case COMPOSITION_UPDATE:
    case COMPOSITION_RESULT: {
      // Composition events are consumed even when they can't be applied.
      if (!editable() || !ime_allowed(el)) return true;
      tool::wchars t(e->composition_text, size_t(e->composition_text ? e->composition_length : 0));
      // An update replaces the provisional text, and an empty one just removes it. The result goes
      // in through insert_text and so gets an undo record, which the provisional text did not
      // have.
      if (e->type() == COMPOSITION_UPDATE) {
        if (t.length) delete_char_or_selection(v, 0);
        remove_composition(v);
        if (t.length) set_composition(v, t, e->composition_caret);
      } else {
        delete_char_or_selection(v, 0);
        remove_composition(v);
        notify_changing(v, REASON_IME_RESULT);
        if (t.length) insert_text(v, tool::ustring(t), -1, true);
        notify_changed(v, REASON_IME_RESULT);
      }
      if (v) v->refresh(el);
      return true;
    }
    case KEY_DOWN_CODE:
      return handle_key_down(v, el, e);
    default:
      return false;
  }
}

bool textarea_ctl::handle_key_down(view* v, element* el, event_key* e) {
  uint32_t ks = e->key_state;
  if (ks & ALT_KEY_PRESSED) return false;
  bool ctrl = ks & CONTROL_KEY_PRESSED, shift = ks & SHIFT_KEY_PRESSED;
  switch (e->key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
      // The permission test uses a carriage return, while the character stored is a line feed.
      if (editable() && accepts_char(u'\r', true)) return insert_text(v, tool::ustring(u"\n"), -1, true);
      return false;
    case KEY_LEFT:
      // Without shift, an arrow key collapses a selection to its edge on that side and does not
      // step further.
      if (!shift && !collapsed()) return set_caret_index(v, selection_start(), false);
      return move_caret(v, ctrl ? MOVE_WORD_START : MOVE_PREV_CHAR, shift);
    case KEY_RIGHT:
      if (!shift && !collapsed()) return set_caret_index(v, selection_end(), false);
      return move_caret(v, ctrl ? MOVE_WORD_END : MOVE_NEXT_CHAR, shift);
    case KEY_UP:
      return move_caret(v, MOVE_LINE_UP, shift);
    case KEY_DOWN:
      return move_caret(v, MOVE_LINE_DOWN, shift);
    case KEY_HOME:
      return move_caret(v, ctrl ? MOVE_TEXT_START : MOVE_LINE_START, shift);
    case KEY_END:
      return move_caret(v, ctrl ? MOVE_TEXT_END : MOVE_LINE_END, shift);
    case KEY_SHIFT_LEFT:
    case KEY_SHIFT_RIGHT: {
      // Ctrl with the left shift key sets the dir attribute to ltr, with the right one to rtl.
      // Nothing is written when the style has no direction set.
      if (!ctrl) return false;
      if (!is_set(style_of(v, el).direction)) return true;
      el->set_attribute(ATTR_DIR, tool::ustring(e->key == KEY_SHIFT_LEFT ? u"ltr" : u"rtl"), v);
      return true;
    }
    default:
      return false;
  }
}

void textarea_ctl::caret_to_point(view* v, gool::point p, bool extend) {
  if (!self_) return;
  bookmark pos = self_->position_at_point(v, p);
  // An invalid position is dropped here, since set_caret would take it as a request to clear the
  // selection.
  if (pos.valid()) set_caret(v, pos, extend);
}

bool textarea_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (!self_ || e->is_sinking()) return false;
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  uint32_t type = e->type();
  bool shift = e->key_state & SHIFT_KEY_PRESSED;
  switch (type) {
    case M_LEAVE:
      clear_states(v, el, PRESSED);
      return false;
    case M_MOVE:
      // drag_state_ is 0 while the mouse is selecting, 1 after a press inside the selection, and
      // 255 when no press is being followed. In state 1 a move leaves the selection alone so that
      // it can be dragged.
      if (!(e->buttons() & 1)) return false;
      if (drag_state_ == 1) return true;
      if (drag_state_ == 0) caret_to_point(v, e->pos, true);
      return drag_state_ == 0;
    case M_DOWN: {
      if (!main_button_down(e)) {
        int32_t at = index_of(el->position_at_point(v, e->pos));
        // A press with another button inside the selection or on its edge keeps it; elsewhere the
        // caret moves to the point.
        if (collapsed() || at < selection_start() || at > selection_end()) caret_to_point(v, e->pos, false);
        return false;
      }
      if (v) v->refresh(el);
      if (hv) {
        hv->set_focus(el, 1, false);
        hv->set_capture(el);
      }
      bookmark pos = el->position_at_point(v, e->pos);
      int32_t at = index_of(pos);
      // The edges don't count as inside: with 2 to 6 selected, a press at 3 may start a drag,
      // while one at 2 begins a new selection.
      drag_state_ = pos.valid() && !collapsed() && at > selection_start() && at < selection_end() ? 1 : 0;
      if (drag_state_ == 0) caret_to_point(v, e->pos, shift);
      return true;
    }
    case M_UP: {
      if (!main_button_down(e)) return false;
      element* cap = hv ? hv->capture() : nullptr;
      if (cap && (cap == el || cap->is_inside(el, false))) {
        if (v) v->refresh(el);
        hv->set_capture(nullptr);
        // The press was inside the selection and the button came up here, so it was a plain click
        // after all, and the collapse put off at the press happens now.
        if (drag_state_ == 1) caret_to_point(v, e->pos, false);
        clear_states(v, el, PRESSED);
        drag_state_ = 255;
        return true;
      }
      drag_state_ = 255;
      return false;
    }
    case M_DCLICK:
    case M_TCLICK: {
      if (!main_button_down(e)) return false;
      if (v) v->refresh(el);
      if (hv) hv->set_focus(el, 1, false);
      // A triple click, or a double click with Ctrl, selects the line instead of the word.
      bool line = type == M_TCLICK || (e->key_state & CONTROL_KEY_PRESSED);
      move_caret(v, line ? MOVE_LINE_START : MOVE_WORD_START, false);
      move_caret(v, line ? MOVE_LINE_END : MOVE_WORD_END, true);
      return true;
    }
    default:
      return false;
  }
}

// Returns false throughout, so the focus event stays available to other handlers.
bool textarea_ctl::on_focus(view* v, element* el, event_focus* e) {
  if (!self_ || e->is_sinking() || e->target != el) return false;
  if (e->type() == FOCUS_LOST) {
    show_caret(v, false);
  } else if (e->type() == FOCUS_GOT) {
    // Placing the caret needs a layout: after_caret_move returns early without one, leaving the
    // caret unscrolled and unshown.
    el->ensure_layout(v);
    // For these two causes a single-line editor selects its whole text, with the caret at the end.
    // Otherwise an earlier caret and selection are kept, and an editor without a caret starts at
    // 0.
    if ((e->cause == 2 || e->cause == 3) && !is_multiline()) {
      move_caret(v, MOVE_TEXT_START, false);
      move_caret(v, MOVE_TEXT_END, true);
    } else if (sel_->caret.valid()) {
      show_caret(v, true);
    } else {
      set_caret_index(v, 0, false);
    }
    e->wants_caret = ime_allowed(el) ? 1 : 0;
  }
  if (v) v->refresh(el);
  return false;
}

bool textarea_ctl::clipboard_has_text() {
  bool has = false;
  clipboard::clipboard_enum_formats([&](uint32_t kind) {
    // The answer turns false at the first text format, as nothing more needs to be looked at.
    if (kind & clipboard::CF_KIND_TEXT) has = true;
    return !has;
  });
  return has;
}

// Type 0 asks for the state of a command and type 1 carries it out; other types are ignored. A
// command that was carried out counts as handled even if it changed nothing.
bool textarea_ctl::on_command(view* v, element* el, event_command* e) {
  if (!self_ || e->is_sinking()) return false;
  uint32_t mode = e->type();
  if (mode > 1) return false;
  const tool::ustring& name = e->command;
  bool query = mode == 0;
  auto state = [&](bool available) {
    // The state is 0 when the command is available and 2 when it is not.
    e->set_result(tool::value(int32_t(available ? 0 : 2)));
    return true;
  };
  if (name == cmd_edit_cut()) return query ? state(can_cut()) : (cut(v), true);
  if (name == cmd_edit_copy()) return query ? state(can_copy()) : (copy(v), true);
  if (name == cmd_edit_paste()) {
    if (query) return state(editable() && clipboard_has_text());
    // A string sent with the command is inserted in place of the clipboard's content.
    if (e->data.is_string())
      insert_at_caret(v, e->data.get_string());
    else
      paste(v);
    return true;
  }
  if (name == cmd_edit_selectall()) return query ? state(text().length != 0) : (select_all(v), true);
  if (name == cmd_edit_undo()) return query ? state(editable() && can_undo()) : (undo(v), true);
  if (name == cmd_edit_redo()) return query ? state(editable() && can_redo()) : (redo(v), true);
  bool word_prev = name == cmd_edit_delete_word_prev(), word_next = name == cmd_edit_delete_word_next();
  if (word_prev || word_next) {
    // Extends the selection by a word and then deletes it, so text that was already selected goes
    // as well.
    if (!query && move_caret(v, word_prev ? MOVE_WORD_START : MOVE_WORD_END, true) && editable())
      delete_char_or_selection(v, 0);
    return true;
  }
  bool prev = name == cmd_edit_delete_prev(), next = name == cmd_edit_delete_next();
  if (prev || next) {
    if (!query && editable()) delete_char_or_selection(v, prev ? -1 : 1);
    return true;
  }
  (void)el;
  return false;
}

bool textarea_ctl::copy(view*) {
  // With nothing selected it returns early, and the clipboard keeps what it had.
  if (!sel_->caret.valid() || collapsed()) return false;
  tool::ustring t = selection_text();
  // Opened, emptied and closed first, so the selection alone is on the clipboard afterwards.
  tool::handle<clipboard::data> d(new clipboard::data());
  d->set_item(new clipboard::text_item(t));
  return d->put();
}

bool textarea_ctl::cut(view* v) {
  if (read_only()) return false;
  // Text is deleted only after the copy succeeded, so a failing clipboard does not lose it.
  if (copy(v) && can_cut()) delete_char_or_selection(v, 0);
  return true;
}

bool textarea_ctl::paste(view* v) {
  tool::ustring t;
  // Checked before the insertion, so an empty clipboard leaves the selection in place.
  if (!clipboard::clipboard_get_text(t) || !t.length() || !can_paste()) return false;
  return insert_at_caret(v, t);
}

// Shows provisional text at the caret and remembers its range in storage indices for
// remove_composition. Replaces an earlier composition and the selection.
bool textarea_ctl::set_composition(view* v, tool::wchars t, int32_t cursor) {
  if (!t.length || !sel_->caret.valid()) return false;
  remove_composition(v);
  undo_group group(*this);
  delete_char_or_selection(v, 0);
  int32_t start = display_to_storage(index_of(sel_->caret));
  int32_t end = start;
  if (!insert_text_at(v, end, t, false)) {
    warning_beep();
    return false;
  }
  composition_start_ = start;
  composition_end_ = end;
  int32_t place = storage_to_display(end);
  if (cursor != NO_CURSOR) {
    // The cursor counts from the start of the composed text. With start 4, three units and cursor
    // 2, the caret stands at 6; a cursor past the end stops at 7, and a negative one other than
    // NO_CURSOR gives 4.
    int32_t steps = cursor == int32_t(0x80000001u) ? 0 : std::clamp(cursor, 0, int32_t(t.length));
    place = storage_to_display(std::min(start + steps, end));
  }
  set_caret_index(v, place, false);
  return true;
}

// Takes the provisional text out again, unrecorded, just as it went in, so the indices in the undo
// records fit the text once more. Succeeds when there is no composition, which is marked by -1.
bool textarea_ctl::remove_composition(view* v) {
  if (read_only()) return false;
  if (composition_start_ < 0 || composition_end_ < 0) return true;
  int32_t start = composition_start_, end = composition_end_;
  // Reset before the deletion, so a nested call made while the text changes finds no composition
  // and does not delete twice.
  composition_start_ = composition_end_ = -1;
  int32_t at = delete_range(v, start, end, false);
  set_caret_index(v, storage_to_display(at), false);
  if (v && self_) v->refresh(self_);
  after_caret_move(v);
  return true;
}

// Checking is on unless the attribute holds one of these three values; a missing attribute leaves
// it on.
bool textarea_ctl::spellcheck_enabled(element* el) const {
  if (!el) return false;
  tool::ustring t;
  if (!el->attributes.get(tool::intern_symbol("spellcheck"), t)) return true;
  return !(t == u"disable" || t == u"no" || t == u"false");
}

// Arms a timer instead of checking at once, so an edit returns without waiting for the checker.
void textarea_ctl::schedule_spellcheck(view* v) {
  if (!self_ || !spellcheck_enabled(self_)) return;
  if (host_view* hv = live_view(v)) hv->set_timer(self_, SPELLCHECK_DELAY_MS, TIMER_SPELLCHECK, 1);
}

namespace {

tool::handle<tool::spell_checker> checker_for(view* v) {
  host_view* hv = live_view(v);
  // Prefers the application of the view and falls back to the current one. The language comes from
  // the host view, so without one there is no checker.
  application_port* app = v && v->application() ? v->application() : application_port::current();
  if (!hv || !app) return nullptr;
  return app->spell_checker(hv->language());
}

}  // namespace

void textarea_ctl::spellcheck_now(view* v) {
  if (!self_ || !spellcheck_enabled(self_)) return;
  // The checker is kept after the first success; while there is none, the next call tries again. A
  // change of input language replaces it in on_event.
  if (!spell_checker_) spell_checker_ = checker_for(v);
  if (!spell_checker_) return;
  self_->check_spelling(v, spell_checker_, 0);
  if (v) v->refresh(self_);
}

void textarea_ctl::set_drop_marker(view* v, const bookmark& pos) {
  if (v && self_) v->refresh(self_);
  // Converted through the index so that the marker refers to the text node, where draw_content can
  // measure it. An invalid position removes the marker.
  drop_marker_ = pos.valid() ? position_at(index_of(pos)) : bookmark();
  if (v && self_) v->refresh(self_);
}

void textarea_ctl::setup_context_menu(view* v, event_behavior* e) {
  element* el = self_;
  element* menu = e->source();
  if (!e->data.is_map()) e->data = tool::value::make_map();
  // A position already supplied is respected; otherwise the menu opens at the lower right corner
  // of the caret.
  if (e->data.get_item("x").is_undefined()) {
    gool::rect r = caret_rect_in_view(sel_->caret, v);
    if (!r.empty()) {
      e->data.set_prop("x", tool::value(r.right));
      e->data.set_prop("y", tool::value(r.bottom));
    }
  }
  node* tn = text_node();
  if (!spell_checker_ || !tn || !menu) return;
  tool::wchars t = tn->chars();
  int32_t at = index_of(sel_->caret), n = int32_t(t.length);
  // Looks at the character after the caret, then at the one before it. With characters 4 to 8
  // marked and the caret at 9, the probe is 8, and the loops below widen it to the range 4 to 9.
  int32_t probe = at < n && tn->has_char_mark(at, misspell_mark) ? at : at - 1;
  if (probe < 0 || probe >= n || !tn->has_char_mark(probe, misspell_mark)) return;
  int32_t s = probe, f = probe + 1;
  while (s > 0 && tn->has_char_mark(s - 1, misspell_mark)) --s;
  while (f < n && tn->has_char_mark(f, misspell_mark)) ++f;
  // Selects the whole word, so that a click on a suggestion, which inserts at the caret, replaces
  // it.
  set_caret_index(v, s, false);
  set_caret_index(v, f, true);
  tool::array<tool::ustring> words = spell_checker_->suggest(tool::ustring(t.sub(size_t(s), size_t(f))));
  if (words.is_empty()) return;
  // The divider goes in first and the words follow in reverse, each at position 0. The first
  // suggestion thus ends on top and the divider below the last.
  menu->insert_child(0, new element(TAG_HR), v);
  for (int i = words.length() - 1; i >= 0; --i) {
    tool::handle<element> li(new element(TAG_LI));
    li->attributes.set(ATTR_CLASS, tool::ustring(u"replacement"));
    li->append_child(new html::text(words[i]), nullptr);
    menu->insert_child(0, li, v);
  }
  (void)el;
}

bool textarea_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (!self_ || e->is_sinking()) return false;
  switch (e->type()) {
    case INPUT_LANG_CHANGE:
      // The old checker stays in use when the new language has none.
      if (auto c = checker_for(v)) {
        spell_checker_ = c;
        spellcheck_now(v);
      }
      return false;
    case CONTEXT_MENU_SETUP:
      if (e->target == el) setup_context_menu(v, e);
      return false;
    case MENU_ITEM_CLICK: {
      element* item = e->source();
      // The class name must match the one setup_context_menu gives its suggestions; clicks on
      // other items are left to other handlers.
      if (!item || item->attributes.find(ATTR_CLASS) != u"replacement" || !can_paste()) return false;
      node* first = item->first_child();
      insert_at_caret(v, first ? tool::ustring(first->chars()) : tool::ustring());
      return true;
    }
    default:
      return false;
  }
}

bool textarea_ctl::on_exchange(view* v, element* el, event_exchange* e) {
  if (!self_ || e->is_sinking() || !editable()) return false;
  bool from_here = e->source() == el;
  // Concerns only drags that began in this editor. The edges of the selection do not count as
  // inside.
  auto inside_selection = [&](const bookmark& p) {
    int32_t at = index_of(p);
    return from_here && !collapsed() && at > selection_start() && at < selection_end();
  };
  switch (e->type()) {
    case EX_ENTER:
      return true;
    case EX_LEAVE:
      set_drop_marker(v, bookmark());
      return true;
    case EX_OVER: {
      bookmark p = el->position_at_point(v, e->pos);
      // No marker is shown over the text being dragged, since dropping it on itself has no
      // separate target.
      set_drop_marker(v, inside_selection(p) ? bookmark() : p);
      return true;
    }
    case EX_DROP: {
      tool::ustring t;
      if (!text_item_of(e->data_set, t)) {
        set_drop_marker(v, bookmark());
        return true;
      }
      bookmark p = el->position_at_point(v, e->pos);
      // A drop without a usable target passes -1, which insert_text takes as the caret.
      int32_t at = p.valid() && !inside_selection(p) ? index_of(p) : -1;
      int32_t effect = 0;
      e->get_cursor(effect);
      // With effect 2 a drag from this editor removes its selection, which makes it a move; text
      // from elsewhere leaves the selection in place. Moving bc in abcdef to index 5 gives adebcf,
      // as insert_text corrects the index for the removed text.
      insert_text(v, t, at, from_here && effect == 2);
      if (host_view* hv = live_view(v)) hv->set_focus(el, 1, false);
      set_drop_marker(v, bookmark());
      return true;
    }
    default:
      return false;
  }
}

}  // namespace behavior
}  // namespace html
