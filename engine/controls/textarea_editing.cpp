// The editor's changes: the two primitives (insert at an index, delete a range) with their undo
// records, the user-level operations built on them, the "changing" and "input" notifications, and
// undo. Records are text indices in the edited text; a record whose end is where the next change
// begins takes that change in, so typing a word undoes in one step.
#include <algorithm>
#include "controls/control_support.h"
#include "controls/textarea.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

// Changes the text buffer and keeps the undo chain that can take the changes back. User-level
// calls drop any input-method text, delete the selection, tell listeners, run a primitive, place
// the caret and then call notify_changed; that order matters, because notify_changed stores the
// caret as the end of the top record, and merging depends on it. Callers speak in display indices,
// while the primitives and the records use storage indices, so positions are converted on the way
// in and out. An undo_group joins the deletion and the insertion of one replacement, and undo
// reverts both together.
textarea_ctl::undo_group::~undo_group() {
  e_state* top = c_.undo_top_.ptr();
  // Goes on only when exactly two records stand above held_. If the deletion was merged into the
  // record already on top, there is one new record and nothing to join.
  if (!top || !top->previous || top->previous->previous != held_) return;
  tool::handle<e_state> older = top->previous;
  // Typing x over a selected abc pushes a deletion and then an insertion. The deletion becomes the
  // companion of the insertion and leaves the chain, so the next undo after this one starts at
  // held_.
  top->companion = older;
  older->previous = nullptr;
  top->previous = held_;
}

// Relies on end holding the caret index after the last change. A deletion merges in two ways:
// forward, when the new range begins at that caret, or backward, when the new range ends where the
// record starts.
bool textarea_ctl::can_merge_record(int32_t kind, int32_t position, int32_t other) const {
  if (!undo_top_ || undo_top_->kind != kind) return false;
  if (kind == e_state::INSERTION) return position == undo_top_->end;
  return position == undo_top_->end || other == undo_top_->start;
}

// index is a storage index, clamped on entry and moved past the new text on success. A caller that
// records must call notify_changed afterwards, since the end of the record is not set here. Empty
// text succeeds without any change or notification.
bool textarea_ctl::insert_text_at(view* v, int32_t& index, tool::wchars t, bool record) {
  element* el = self_;
  if (!el) return false;
  if (!t.length) return true;
  tool::ustring& buf = text_buffer(v, el);
  int32_t n = int32_t(buf.length());
  index = std::clamp(index, 0, n);
  // The new content is built in a separate array because old is a view into the buffer that is
  // about to be replaced.
  tool::array<char16_t> next;
  next.reserve(n + int(t.length));
  tool::wchars old = buf();
  next.push(old.sub(0, size_t(index)));
  next.push(t);
  next.push(old.sub(size_t(index), old.length));
  buf = tool::ustring(tool::wchars(next.head(), size_t(next.length())));
  if (record) {
    if (can_merge_record(e_state::INSERTION, index, -1)) {
      undo_top_->text = undo_top_->text + tool::ustring(t);
    } else {
      tool::handle<e_state> r(new e_state());
      r->text = tool::ustring(t);
      r->start = index;
      r->kind = e_state::INSERTION;
      r->previous = undo_top_;
      undo_top_ = r;
      // A new record starts a new line of history, so whatever could be redone is dropped.
      redo_top_ = nullptr;
    }
  }
  on_text_changed(v, el);
  index += int32_t(t.length);
  return true;
}

// Accepts its bounds in either order, so anchor and caret can be passed as they are. Returns the
// index where the gap closed, which is where callers put the caret.
int32_t textarea_ctl::delete_range(view* v, int32_t start, int32_t end, bool record) {
  element* el = self_;
  if (!el) return 0;
  tool::ustring& buf = text_buffer(v, el);
  int32_t n = int32_t(buf.length());
  start = std::clamp(start, 0, n);
  end = std::clamp(end, 0, n);
  if (start > end) std::swap(start, end);
  if (start == end) return end;
  tool::wchars old = buf();
  tool::ustring gone(old.sub(size_t(start), size_t(end)));
  if (record) {
    if (can_merge_record(e_state::DELETION, start, end)) {
      // Pressing delete twice at 3 removes 3 to 4 both times, and the second character is
      // appended. Backspace from 3 removes 2 to 3 and then 1 to 2, so the second character goes in
      // front and start drops to 1.
      if (start == undo_top_->end) {
        undo_top_->text = undo_top_->text + gone;
        undo_top_->end = end;
      } else {
        undo_top_->text = gone + undo_top_->text;
        undo_top_->start = start;
      }
    } else {
      tool::handle<e_state> r(new e_state());
      r->text = gone;
      r->start = start;
      r->kind = e_state::DELETION;
      r->previous = undo_top_;
      undo_top_ = r;
      redo_top_ = nullptr;
    }
  }
  tool::array<char16_t> next;
  next.reserve(n - (end - start));
  next.push(old.sub(0, size_t(start)));
  next.push(old.sub(size_t(end), old.length));
  buf = tool::ustring(tool::wchars(next.head(), size_t(next.length())));
  on_text_changed(v, el);
  schedule_spellcheck(v);
  return start;
}

void textarea_ctl::notify_changed(view* v, int32_t reason) {
  // Call this after the caret is in its final place. An undo leaves end alone, because the record
  // on top is the one being reverted.
  if (undo_top_ && reason != REASON_UNDO) undo_top_->end = display_to_storage(index_of(sel_->caret));
  update_empty_state(v, self_);
  post_behavior_event(v, self_, self_, EDIT_INPUT, reason);
}

bool textarea_ctl::notify_changing(view* v, int32_t reason) {
  return send_behavior_event(v, self_, self_, EDIT_CHANGING, reason);
}

// t is both input and output: type_char and insert_text go on with the text the listener left, not
// with the returned flag. Without a host view t stays as it was.
bool textarea_ctl::notify_changing_text(view* v, int32_t reason, tool::ustring& t) {
  host_view* hv = live_view(v);
  if (!hv || !self_) return false;
  tool::handle<event_behavior> e(new event_behavior(self_, self_, EDIT_CHANGING, reason));
  e->data = tool::value(t);
  bool handled = hv->send_event(e);
  // A script listener that sets a string rewrites the text whether or not it reports handling.
  if (e->data.is_string()) t = e->data.get_string();
  return handled;
}

// A selection is deleted whatever the direction is. With a collapsed caret, a negative direction
// takes the previous character, a positive one the next, and 0 does nothing and returns false.
bool textarea_ctl::delete_char_or_selection(view* v, int direction) {
  element* el = self_;
  if (!el || read_only()) return false;
  // Listeners run during the edit and may drop the element, so a reference is held until the end.
  tool::handle<element> hold(el);
  int32_t reason;
  if (!collapsed()) {
    notify_changing(v, REASON_DELETE_SELECTION);
    int32_t at = delete_range(v, display_to_storage(index_of(sel_->anchor)),
                              display_to_storage(index_of(sel_->caret)), true);
    set_caret_index(v, storage_to_display(at), false);
    reason = REASON_DELETE_SELECTION;
  } else {
    if (direction == 0) return false;
    bookmark before = sel_->caret.valid() ? sel_->caret : position_at(0);
    int32_t from = index_of(before);
    // The caret movement decides how much one character is; the range between the old and the new
    // caret is then deleted.
    if (!move_caret(v, direction < 0 ? MOVE_PREV_CHAR : MOVE_NEXT_CHAR, false)) {
      set_caret(v, before, false);
      return false;
    }
    notify_changing(v, REASON_DELETE_CHAR);
    int32_t at = delete_range(v, display_to_storage(from), display_to_storage(index_of(sel_->caret)), true);
    set_caret_index(v, storage_to_display(at), false);
    reason = REASON_DELETE_CHAR;
  }
  notify_changed(v, reason);
  schedule_spellcheck(v);
  after_caret_move(v);
  return true;
}

bool textarea_ctl::type_char(view* v, char16_t c) {
  element* el = self_;
  if (!el || read_only()) return false;
  tool::handle<element> hold(el);
  remove_composition(v);
  undo_group group(*this);
  // The selection goes before the length test, so a full field still accepts a replacement: with a
  // limit of 5 and three of five characters selected, two remain and the key is taken.
  delete_char_or_selection(v, 0);
  int32_t limit = max_length(el);
  if ((limit && int32_t(text().length) >= limit) || !sel_->caret.valid()) {
    warning_beep();
    return true;
  }
  tool::ustring t(tool::wchars(&c, 1));
  notify_changing_text(v, REASON_TYPING, t);
  int32_t at = sel_->caret.node.ptr() == text_node() ? index_of(sel_->caret) : int32_t(text().length);
  at = display_to_storage(at);
  if (!can_insert_char(c, at) || !insert_text_at(v, at, t(), true)) {
    warning_beep();
    return false;
  }
  set_caret_index(v, storage_to_display(at), false);
  notify_changed(v, REASON_TYPING);
  after_caret_move(v);
  return true;
}

// position is a display index, and a negative one means the caret. Returns true also when the
// filter or the length limit leaves nothing to insert.
bool textarea_ctl::insert_text(view* v, tool::ustring t, int32_t position, bool replace_selection) {
  element* el = self_;
  if (!el || !t.length()) return false;
  if (position < 0 && !sel_->caret.valid()) return false;
  tool::handle<element> hold(el);
  remove_composition(v);
  undo_group group(*this);
  if (replace_selection) {
    // Moves the target back by what the deletion is about to remove. In abcdef with 1 to 3
    // selected, position 5 becomes 3, still in front of f; a position inside the selection becomes
    // its start.
    if (position >= 0 && !collapsed() && position > selection_start())
      position = std::max(selection_start(), position - (selection_end() - selection_start()));
    delete_char_or_selection(v, 0);
  }
  if (!filter_text(t)) return true;
  int32_t limit = max_length(el);
  int32_t have = int32_t(text().length);
  if (limit && have + int32_t(t.length()) > limit) {
    // With a limit of 10 and 8 units present, a longer text is cut to fit the 2 that remain.
    t = tool::ustring(units_within(t(), std::max(0, limit - have)));
    warning_beep();
    if (!t.length()) return true;
  }
  notify_changing_text(v, REASON_TYPING, t);
  int32_t at = display_to_storage(position >= 0 ? position : index_of(sel_->caret));
  if (!insert_text_at(v, at, t(), true)) {
    warning_beep();
    return false;
  }
  set_caret_index(v, storage_to_display(at), false);
  notify_changed(v, REASON_TYPING);
  return true;
}

bool textarea_ctl::insert_at_caret(view* v, const tool::ustring& t) {
  bool done = insert_text(v, t, -1, true);
  if (done) schedule_spellcheck(v);
  return done;
}

// The newer record is reverted first and its companion second, the reverse of the order in which
// they were made, so the stored indices fit the text at each step. The local handle keeps the
// record alive throughout.
bool textarea_ctl::undo(view* v) {
  if (!undo_top_) return false;
  tool::handle<e_state> top = undo_top_;
  revert_record(v, top);
  if (top->companion) revert_record(v, top->companion);
  undo_top_ = top->previous;
  after_caret_move(v);
  return true;
}

// Works without recording, so reverting adds nothing to the chain. Restored text is left selected:
// abc put back at 2 gives a selection from 2 to 5.
bool textarea_ctl::revert_record(view* v, e_state* r) {
  if (!r) return false;
  if (r->kind == e_state::DELETION) {
    int32_t at = r->start;
    insert_text_at(v, at, r->text(), false);
    notify_changed(v, REASON_UNDO);
    set_caret_index(v, storage_to_display(r->start), false);
    set_caret_index(v, storage_to_display(at), true);
    return true;
  }
  if (r->kind == e_state::INSERTION) {
    // The length comes from the recorded text, so a merged insertion is removed as a whole.
    int32_t at = delete_range(v, r->start, r->start + int32_t(r->text.length()), false);
    notify_changed(v, REASON_UNDO);
    set_caret_index(v, storage_to_display(at), false);
    return true;
  }
  return false;
}

}  // namespace behavior
}  // namespace html
