// The atomic changes of the characters of text nodes: inserting typed or pasted text, replacing a
// node's whole text, removing a range, and the removals of the Delete and Backspace keys. Typing
// and deleting at the same place grow the newest change instead of making new ones, so a run of
// keystrokes is one undo step. Beside them: the space normalisation that keeps runs of spaces
// visible where white space collapses (space, no-break space, space, ...), the removal of a node
// that became empty together with its emptied inline ancestors, and the "has no content" test.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/element.h"
#include "dom/node.h"
#include "dom/text.h"
#include "editing/undo_action.h"

namespace html {

class view;

namespace behavior {

class insert_text : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  bool is_insert_text() const override { return true; }
  // Takes more text typed exactly at the end of what was inserted so far into the same node; moves
  // the position behind it. False (nothing changed) anywhere else. A space normalisation it causes
  // is recorded into the action.
  bool append(view* v, editing_ctx& ctx, action& a, bookmark& pos, tool::wchars more);

  int32_t start = 0;
  tool::handle<html::text> node;
  tool::ustring text;
};

class replace_text : public atomic_action {
 public:
  void undo(view* v, editing_ctx&) override { exchange(v); }
  void redo(view* v, editing_ctx&) override { exchange(v); }
  void exchange(view* v);

  tool::handle<html::text> node;
  tool::ustring other;
};

class delete_text_range : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;

  tool::handle<html::text> node;
  tool::ustring removed;
  int32_t start = 0, end = 0;
};

// What the Delete and Backspace removals share: the removed characters, where they were, and
// whether a no-break space was put in their place to keep a run of white space visible.
class remove_chars : public atomic_action {
 public:
  void undo(view* v, editing_ctx& ctx) override;
  void redo(view* v, editing_ctx& ctx) override;
  // The one-character range [start, end) of the node continues this removal.
  virtual bool can_merge(const html::text* n, int start, int end) const = 0;
  // Removes [start, end) too when it continues this removal; the position goes where the caret
  // goes. False (nothing changed) otherwise.
  virtual bool continue_removal(view* v, editing_ctx& ctx, html::text* n, int start, int end, bookmark& pos) = 0;

  int32_t start = 0;
  tool::handle<html::text> node;
  tool::ustring removed;
  bool nbsp_injected = false;
};

class remove_char_forward : public remove_chars {
 public:
  bool is_remove_char_forward() const override { return true; }
  bool can_merge(const html::text* n, int start, int end) const override;
  bool continue_removal(view* v, editing_ctx& ctx, html::text* n, int start, int end, bookmark& pos) override;
};

class remove_char_backward : public remove_chars {
 public:
  bool is_remove_char_backward() const override { return true; }
  bool can_merge(const html::text* n, int start, int end) const override;
  bool continue_removal(view* v, editing_ctx& ctx, html::text* n, int start, int end, bookmark& pos) override;
};

// ---- creation routines ---------------------------------------------------------------------------

// Inserts the text at the position (making a text node where the position is beside an element)
// and moves the position behind it.
void do_insert_text(view* v, editing_ctx& ctx, action& a, bookmark& pos, tool::wchars chars);
bool do_replace_text(view* v, action& a, text* t, tool::wchars chars);
// Removes [start, end) (end negative: to the end); the position after the removal.
bookmark do_delete_text_range(view* v, editing_ctx& ctx, action& a, text* t, int start, int end);
// The Delete and Backspace removals of [start, end); the empty position for an invalid range.
bookmark do_remove_chars(view* v, editing_ctx& ctx, action& a, text* t, int start, int end, bool forward);
// Alternates spaces and no-break spaces in runs of collapsible white space; true.
bool normalize_spaces(view* v, action& a, text* t);
// Removes a node emptied by Delete or Backspace and the inline ancestors it leaves empty; the
// position for the caret.
bookmark remove_node_and_collapse(view* v, editing_ctx& ctx, action& a, node* n, bool backward);
// Every child is a comment, blank text, a BR or another kind of node; true without children.
bool has_no_content(const element* el);
// The lines of a text: CR LF, a lone CR and a lone LF each end a line; a text that ends with a
// break gets a final empty line, and the empty text is one empty line.
tool::array<tool::ustring> split_text_lines(tool::wchars text);
// The text's white space collapses (normal, nowrap, or not styled).
bool collapses_white_space(view* v, const node* n);

}  // namespace behavior
}  // namespace html
