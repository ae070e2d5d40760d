// The undo model of the editors: an action is one step as the user sees it (typing a run of text,
// one deletion, applying a format, one script transaction), kept as a chain of atomic changes,
// newest first. Each atomic change applies itself when it is made and keeps what it needs to
// revert and re-apply itself; the action also keeps the selection before and after the step, as
// paths of child indices from the edited root, so that undo and redo put the selection back even
// when the nodes around it were replaced.
//
// structure_changes.h and text_changes.h hold the atomic changes; undo_history.h the stack.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/error.h"
#include "base/resource.h"
#include "base/string.h"
#include "dom/node.h"

namespace html {

class view;
class element;
class text;

namespace behavior {

class editing_ctx;

// A position stored as child indices from the root down, then 2 * offset + after-flag.
using position_path = tool::array<int32_t>;

// The path of a position under the context's root; empty for an invalid position.
position_path path_of(editing_ctx& ctx, const bookmark& pos);
// The position a path names under the context's root: an index that no longer exists gives the
// position of the deepest node reached, in its parent; the empty path the empty position.
bookmark position_of(editing_ctx& ctx, const position_path& path);

// A precondition of an editing step: throws tool::exception with the condition's text.
inline void require(bool condition, const char* text) {
  if (!condition) throw tool::exception(text);
}

// Enters the element in the view's deferred update queue as changed content.
void queue_changed(view* v, element* el);

class atomic_action : public tool::resource {
 public:
  virtual void undo(view* v, editing_ctx& ctx) = 0;
  virtual void redo(view* v, editing_ctx& ctx) = 0;
  virtual bool is_insert_text() const { return false; }
  virtual bool is_remove_char_forward() const { return false; }
  virtual bool is_remove_char_backward() const { return false; }

  // The change made just before this one in the same action.
  tool::handle<atomic_action> next;
};

class action : public tool::resource {
 public:
  // Records the context's caret as the caret before the step.
  action(editing_ctx& ctx, const tool::ustring& name);

  // Reverts the changes newest first and collapses the selection at the caret before.
  virtual void undo(view* v, editing_ctx& ctx);
  // Applies the changes oldest first and collapses the selection at the caret after.
  virtual void redo(view* v, editing_ctx& ctx);
  // The caret after the step, recorded when the action is pushed.
  virtual void record_selection_after(editing_ctx& ctx);

  // Adds a change that has just been applied as the newest of the chain.
  void add(atomic_action* change);
  // Takes the other action's changes over as the newest of this one; the other is left empty.
  void take_changes(action& other);
  bool is_empty() const { return !head; }

  tool::handle<atomic_action> head;
  tool::ustring name;
  position_path caret_before;
  position_path caret_after;
  // The reason of the "input" event posted when the action is pushed; -1: from the name.
  int32_t event_reason = -1;
  // A number no other action of the process has: what an identity comparison may keep after the
  // action itself has gone.
  const uint64_t serial;

 protected:
  // The changes, reverted newest first or applied again oldest first.
  void undo_changes(view* v, editing_ctx& ctx);
  void redo_changes(view* v, editing_ctx& ctx);
};

// The action of steps that work on a selected range: the anchor is kept as well, and undo and
// redo select the same range again.
class range_action : public action {
 public:
  range_action(editing_ctx& ctx, const tool::ustring& name);

  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  void record_selection_after(editing_ctx& ctx) override;

  position_path anchor_before;
  position_path anchor_after;
};

}  // namespace behavior
}  // namespace html
