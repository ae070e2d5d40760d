/*
 * Keeps the editing history as one array split by undo_position: actions below it are done, those
 * at or after it can be redone. An edit enters through push_undo_action, which cuts off the
 * redoable part; undo and redo then move the position and run the action they cross. The modified
 * state is not stored but derived from the serial of the newest done action and clean_marker_, so
 * it is read before and after a move to detect a change.
 */
#include "editing/richtext_ctl.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "editing/command_executor.h"
#include "editing/editing_events.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {
constexpr element_state CONTENT_EDITABLE = element_state(1) << 58;
constexpr element_state READ_ONLY = element_state(1) << 8;
}  // namespace

richtext_ctl::richtext_ctl() = default;

richtext_ctl::~richtext_ctl() {
  // With the position at 0 the whole stack counts as redo tail, so the call below releases the
  // actions newest first.
  undo_position = 0;
  drop_redo_tail();
}

bool richtext_ctl::is_read_only(const element* el) const {
  // An ancestor's bit counts too, and the walk does not stop at the content root. A null element
  // reads as writable.
  for (const element* e = el; e; e = e->parent_ptr())
    if (e->state & READ_ONLY) return true;
  return false;
}

void richtext_ctl::detach(view* v, element* el) {
  el->state &= ~CONTENT_EDITABLE;
  if (v) v->queue_element_update(el, UPDATE_CHILDREN_CHANGED);
  htmlarea_ctl::detach(v, el);
}

bool richtext_ctl::on_command(view* v, element* el, event_command* e) {
  return execute_editing_command(v, *this, el, e);
}

element* richtext_ctl::block_of_node(view* v, node* n) {
  if (!n) return nullptr;
  element* r = root();
  for (element* e = n->element_or_parent(); e && e != r; e = e->parent_ptr()) {
    bool cell = e->used_style ? e->is_table_cell_display(v) : tag::type(int(e->tag)) == 7;
    if (cell) return e;
  }
  return r;
}

bool richtext_ctl::set_selection(view* v, const bookmark& caret, const bookmark& anchor) {
  pending_apply.clear();
  pending_removal.clear();
  element* r = root();
  auto inside = [r](const bookmark& b) { return r && b.valid() && b.node->is_descendant_of(r, false) ? b : bookmark(); };
  return htmlarea_ctl::set_selection(v, inside(caret), inside(anchor));
}

// ---- the undo stack ------------------------------------------------------------------------------

action* richtext_ctl::current_action() const {
  // undo_position is one past the newest done action: 3 means undo_stack[2], and 0 gives -1 and so
  // null.
  int i = undo_position - 1;
  return i >= 0 && i < undo_stack.length() ? undo_stack[i].ptr() : nullptr;
}

void richtext_ctl::drop_redo_tail() {
  while (undo_position >= 0 && undo_position < undo_stack.length()) undo_stack.pop();
}

int32_t input_reason_of(const action& a) {
  if (a.event_reason != -1) return a.event_reason;
  tool::wchars n = a.name();
  if (n == tool::wchars(u"delete range")) return INPUT_RANGE_DELETED;
  if (n == tool::wchars(u"delete character")) return INPUT_CHAR_DELETED;
  if (n == tool::wchars(u"insert text") || n == tool::wchars(u"insert plaintext")) return INPUT_TEXT_INSERTED;
  return INPUT_OTHER;
}

void richtext_ctl::push_undo_action(view* v, action* a) {
  if (!a || a->is_empty()) return;
  // While a script's transaction is open every step joins its action: the transaction is pushed
  // or undone as one when the script is done.
  if (open_transaction && a != open_transaction.ptr()) {
    // Nothing is posted here, and the stack, position and modified state stay as they are until
    // the transaction itself is pushed, which the test above lets through.
    open_transaction->take_changes(*a);
    return;
  }
  // Read before the push, since the new action's serial can't match the marker afterwards.
  bool was_clean = identity_of(current_action()) == clean_marker_;
  drop_redo_tail();
  undo_stack.push(tool::handle<action>(a));
  undo_position = undo_stack.length();
  a->record_selection_after(*this);
  if (was_clean) set_modified(v, true);
  post_editing_event(v, self_, self_, INPUT_EVENT, input_reason_of(*a));
}

bool richtext_ctl::undo(view* v) {
  tool::handle<action> p(current_action());
  if (!p) return false;
  end_composition(v);
  bool was_modified = is_modified();
  --undo_position;
  bool undone = true;
  try {
    p->undo(v, *this);
  } catch (const tool::error&) {
    // The position has moved past the step, but what it changed is not all back: the caller
    // hears of the failure.
    undone = false;
  }
  // Undo can cross the clean state either way: with the second of three actions marked, the first
  // undo makes the content clean and the next makes it modified again.
  if (is_modified() != was_modified) set_modified(v, is_modified());
  post_editing_event(v, self_, self_, INPUT_EVENT, INPUT_UNDO_REDO);
  return undone;
}

bool richtext_ctl::redo(view* v) {
  end_composition(v);
  if (undo_position < 0 || undo_position >= undo_stack.length()) return false;
  bool was_modified = is_modified();
  tool::handle<action> next(undo_stack[undo_position]);
  ++undo_position;
  next->redo(v, *this);
  if (is_modified() != was_modified) set_modified(v, is_modified());
  post_editing_event(v, self_, self_, INPUT_EVENT, INPUT_UNDO_REDO);
  return true;
}

// ---- modification state --------------------------------------------------------------------------

bool richtext_ctl::is_modified() const { return identity_of(current_action()) != clean_marker_; }

void richtext_ctl::mark_clean(view* v) {
  bool was_modified = is_modified();
  // With no done action the marker becomes 0, so undoing everything later reads as clean.
  clean_marker_ = identity_of(current_action());
  if (was_modified) set_modified(v, false);
}

void richtext_ctl::set_modified(view* v, bool modified) {
  if (v && self_) v->refresh(self_);
  post_editing_event(v, self_, self_, CONTENT_MODIFICATION_EVENT, modified ? 1 : 0);
}

// ---- pending caret formats -----------------------------------------------------------------------

bool richtext_ctl::note_pending_apply(view* v, uint32_t tag) {
  if (pending_apply.index_of(tag) >= 0) return false;
  int found = -1;
  for (int i = pending_removal.length(); i-- > 0;)
    if (pending_removal[i].index_of(tag) >= 0) {
      // A pending removal that names the tag is cancelled whole: with {b, strong} waiting,
      // applying b drops that list and adds nothing to pending_apply.
      found = i;
      break;
    }
  if (found >= 0)
    pending_removal.remove(found);
  else
    pending_apply.push(tag);
  post_editing_event(v, self_, self_, STATE_CHANGE_EVENT, 0);
  return true;
}

bool richtext_ctl::note_pending_remove(view* v, tool::slice<uint32_t> tags) {
  for (const tool::array<uint32_t>& list : pending_removal)
    for (uint32_t t : tags)
      if (list.index_of(t) >= 0) return false;
  bool cancelled = false;
  for (uint32_t t : tags) {
    // Meeting a pending apply cancels it in place of recording a removal: with b waiting, removing
    // {b, strong} takes b out and pushes no list.
    int at = pending_apply.index_of(t);
    if (at >= 0) {
      pending_apply.remove(at);
      cancelled = true;
      break;
    }
  }
  if (!cancelled) pending_removal.push(tool::array<uint32_t>(tags));
  post_editing_event(v, self_, self_, STATE_CHANGE_EVENT, 0);
  return true;
}

}  // namespace html::behavior
