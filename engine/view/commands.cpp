/*
 * Turns key codes and modifier bits into shared command names, and carries commands to elements as
 * events. A command travels as one event_command: code 0 asks whether it is answered, and code 1,
 * sent only after that answer, runs it. A query stops after the first round and hands back the
 * result. The menu refresh does that same round per item and turns the integer answer into state
 * bits.
 */
#include "view/commands.h"

#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "style/selectors/selector_query.h"
#include "view/element_state_change.h"
#include "view/event_dispatch.h"
#include "view/host_view.h"

namespace html {

// Each function owns one string, built on its first call and kept until the program ends, so
// references and pointers to it stay valid for callers.
#define HALVIR_COMMAND_NAME(fn, text)   \
  const tool::ustring& fn() {           \
    static const tool::ustring s(text); \
    return s;                           \
  }
HALVIR_COMMAND_NAME(cmd_edit_undo, u"edit:undo")
HALVIR_COMMAND_NAME(cmd_edit_redo, u"edit:redo")
HALVIR_COMMAND_NAME(cmd_edit_paste_text, u"edit:paste-text")
HALVIR_COMMAND_NAME(cmd_edit_copy, u"edit:copy")
HALVIR_COMMAND_NAME(cmd_edit_paste, u"edit:paste")
HALVIR_COMMAND_NAME(cmd_edit_delete_next, u"edit:delete-next")
HALVIR_COMMAND_NAME(cmd_edit_delete_line_end, u"edit:delete-line-end")
HALVIR_COMMAND_NAME(cmd_edit_delete_word_next, u"edit:delete-word-next")
HALVIR_COMMAND_NAME(cmd_edit_cut, u"edit:cut")
HALVIR_COMMAND_NAME(cmd_edit_selectall, u"edit:selectall")
HALVIR_COMMAND_NAME(cmd_edit_delete_prev, u"edit:delete-prev")
HALVIR_COMMAND_NAME(cmd_edit_delete_line_start, u"edit:delete-line-start")
HALVIR_COMMAND_NAME(cmd_edit_delete_word_prev, u"edit:delete-word-prev")
#undef HALVIR_COMMAND_NAME

const tool::ustring* edit_command_for_key(uint32_t key, uint32_t state) {
  const bool ctrl = state & 0x1, shift = state & 0x2, meta = state & 0x10;
  // Compares the whole state, not a bit: 0x6 with Backspace is not a word delete but falls through
  // to edit:delete-prev.
  const bool alt_alone = state == 0x4 || state == 0x24;
  switch (key) {
    case 'A':
      // Needs the exact state 0x1, so 0x3 gives null, while C, X and Y test only the Ctrl bit.
      return state == 0x1 ? &cmd_edit_selectall() : nullptr;
    case 'C':
      return ctrl ? &cmd_edit_copy() : nullptr;
    case 'V':
      return ctrl ? (shift ? &cmd_edit_paste_text() : &cmd_edit_paste()) : nullptr;
    case 'X':
      return ctrl ? &cmd_edit_cut() : nullptr;
    case 'Y':
      return ctrl ? &cmd_edit_redo() : nullptr;
    case 'Z':
      return ctrl ? (shift ? &cmd_edit_redo() : &cmd_edit_undo()) : nullptr;
    case 259:  // Backspace
      if (ctrl || alt_alone) return &cmd_edit_delete_word_prev();
      return meta ? &cmd_edit_delete_line_start() : &cmd_edit_delete_prev();
    case 260:  // Insert
      if (shift) return &cmd_edit_paste();
      return ctrl ? &cmd_edit_copy() : nullptr;
    case 261:  // Delete
      // Shift is tested before Ctrl, so state 0x3 with Delete cuts instead of deleting a word.
      if (shift) return &cmd_edit_cut();
      if (ctrl || alt_alone) return &cmd_edit_delete_word_next();
      return meta ? &cmd_edit_delete_line_end() : &cmd_edit_delete_next();
    default:
      return nullptr;
  }
}

namespace {

tool::handle<event_command> make_command(element* source, element* target, const tool::ustring& name,
                                         const tool::value& data) {
  tool::handle<event_command> e(new event_command(target, 0, name));
  e->source_ = source;
  e->data = data;
  return e;
}

}  // namespace

bool exec_command(host_view* v, element* source, element* target, const tool::ustring& name,
                  const tool::value& data) {
  if (!v) return false;
  tool::handle<event_command> e = make_command(source, target, name, data);
  if (!send_command_event(v, target, e.ptr())) return false;
  // The same event goes out again. Assigning replaces the whole code, so bits set during the check
  // do not reach the run, while the data stays.
  e->code = 1;
  return send_command_event(v, target, e.ptr());
}

bool query_command(host_view* v, element* source, element* target, const tool::ustring& name,
                   const tool::value& data, tool::value& result) {
  // Cleared first, so a null view or an unanswered command does not leave the caller's old value
  // behind.
  result = tool::value();
  if (!v) return false;
  tool::handle<event_command> e = make_command(source, target, name, data);
  if (!send_command_event(v, target, e.ptr())) return false;
  result = e->result();
  return true;
}

void refresh_command_items(host_view* v, element* menu, element* context) {
  if (!v || !menu) return;
  // The items are gathered in counted handles before any event goes out, so a handler that changes
  // the menu cannot free one still to be visited.
  tool::array<tool::handle<element>> items;
  select_all_elements(items, v, menu, tool::wchars(u"[command]"));
  for (tool::handle<element>& item : items) {
    tool::handle<event_command> e(new event_command(context, 0, item->attributes.find(ATTR_COMMAND)));
    e->source_ = item;
    if (!send_command_event(v, context, e.ptr())) continue;
    tool::value r = e->result();
    // An answer of 0 is a state too: neither checked nor disabled.
    if (r.is_undefined() || r.is_null()) continue;
    int32_t bits = r.get_int();
    element_state& s = item->state;
    // The two bits are independent: 3 means disabled and checked, 2 disabled and unchecked. Each
    // branch also clears, so nothing survives from an earlier refresh, and CHECKED and UNCHECKED
    // are never both set here.
    if (bits & 2)
      s |= state_bits::DISABLED;
    else
      s &= ~state_bits::DISABLED;
    if (bits & 1)
      s = (s | state_bits::CHECKED) & ~state_bits::UNCHECKED;
    else
      s = (s & ~state_bits::CHECKED) | state_bits::UNCHECKED;
    v->updates().queue_restyle(v, item.ptr());
  }
}

}  // namespace html
