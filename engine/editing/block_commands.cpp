#include "editing/block_commands.h"
#include "editing/block_tag_ops.h"
#include "editing/indent_ops.h"
#include "editing/list_ops.h"
#include "editing/pre_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "editing/table_ops.h"
#include "layout/selection_ctx.h"
#include "view/event.h"

namespace html::behavior {

// In effect when part of the selection lies in an item of the list kind: the run then takes the
// items out of their lists, else it makes the selected blocks items.
command_reply list_command(const command_call& c, uint32_t list_tag, tool::wchars item_selector,
                           const attribute_list& attributes) {
  richtext_ctl& r = c.editor;
  bool in_list = selector_lookup(c.v, r, item_selector) != nullptr;
  if (c.check) {
    c.set_state(in_list ? 1 : 0);
    return command_reply::done;
  }
  if (!c.editable()) return command_reply::not_handled;
  bool done = in_list ? remove_list(c.v, r, list_tag) : apply_list(c.v, r, list_tag, attributes);
  if (!done) return command_reply::refused;
  r.set_selection(c.v, r.caret(), r.anchor());
  return command_reply::done;
}

// In effect when part of the selection lies in a PRE (the run then turns the PREs into
// paragraphs); not available when the selected text blocks do not share a parent.
command_reply pre_command(const command_call& c) {
  richtext_ctl& r = c.editor;
  bool in_pre = selector_lookup(c.v, r, tool::wchars(u"pre")) != nullptr;
  if (c.check) {
    bool read_only = !r.self() || r.is_read_only(r.self());
    c.set_state((in_pre ? 1 : 0) | (read_only || !can_apply_pre(c.v, r) ? 2 : 0));
    return command_reply::done;
  }
  if (!c.editable()) return command_reply::not_handled;
  if (!(in_pre ? remove_pre(c.v, r) : apply_pre(c.v, r))) return command_reply::refused;
  r.set_selection(c.v, r.caret(), r.anchor());
  return command_reply::done;
}

// "format:indent" and "format:unindent": available when the blocks can move a level.
command_reply indent_command(const command_call& c, bool out) {
  richtext_ctl& r = c.editor;
  if (c.check) {
    bool possible = out ? can_unindent(c.v, r) : can_indent(c.v, r);
    c.set_state(possible ? 0 : 2);
    return c.editable() ? command_reply::done : command_reply::refused;
  }
  if (!c.editable()) return command_reply::refused;
  return (out ? unindent(c.v, r) : indent(c.v, r)) ? command_reply::done : command_reply::refused;
}

// "format:morph-block:<tag>" retags the text blocks; "format:toggle-block:<tag>" puts the blocks
// into an element of the tag, or takes them out again when they are in one.
command_reply block_tag_command(const command_call& c, bool toggle, uint32_t tag) {
  if (tag == 0) return command_reply::not_handled;
  richtext_ctl& r = c.editor;
  view* v = c.v;
  if (!toggle) {
    if (c.check) {
      c.set_state(morph_block(v, r, r.anchor(), r.caret(), tag, false) ? 0 : 2);
      return c.editable() ? command_reply::done : command_reply::refused;
    }
    return morph_block(v, r, r.anchor(), r.caret(), tag, true) ? command_reply::done : command_reply::refused;
  }
  uint32_t tags[] = {tag};
  int32_t state = selection_spans_cells(v, r) ? BLOCK_STATE_MIXED
                                           : block_state(v, r, tool::slice<uint32_t>(tags, 1), attribute_list());
  if (c.check) {
    c.set_state(state == BLOCK_STATE_MIXED ? 2 : state == BLOCK_STATE_IN_EFFECT ? 1 : 0);
    return c.editable() ? command_reply::done : command_reply::refused;
  }
  if (!c.editable() || state == BLOCK_STATE_MIXED) return command_reply::not_handled;
  bool done = state == BLOCK_STATE_IN_EFFECT ? reset_block(v, r, r.anchor(), r.caret(), tag)
                                             : apply_block(v, r, r.anchor(), r.caret(), tag);
  return done ? command_reply::done : command_reply::refused;
}

// The table rows: a cell selection of several cells, or the one cell of the caret.
command_reply table_command(const command_call& c) {
  richtext_ctl& r = c.editor;
  view* v = c.v;
  tool::wchars name = c.name();
  bool several = selection_spans_cells(v, r);
  element* single = several ? nullptr : current_table_cell(v, r);
  bool editable = c.editable();
  if (name == tool::wchars(u"edit:merge-table-cells")) {
    if (c.check) {
      c.set_state(several && editable ? 0 : 2);
      return command_reply::done;
    }
    if (!several || !editable) return command_reply::not_handled;
    return merge_table_cells(v, r) ? command_reply::done : command_reply::refused;
  }
  if (name == tool::wchars(u"edit:split-table-cells")) {
    if (c.check) {
      bool spans = false;
      if (several) {
        const tool::array<tool::handle<element>>& cells = r.selection_context()->selected_cells;
        for (int i = cells.length(); i-- > 0 && !spans;) spans = table_cell_spans(cells[i]);
      } else {
        spans = table_cell_spans(single);
      }
      c.set_state(editable && spans ? 0 : 2);
      return command_reply::done;
    }
    if (!editable || !(several || single)) return command_reply::not_handled;
    return split_table_cells(v, r) ? command_reply::done : command_reply::refused;
  }
  if (c.check) {
    c.set_state(editable && (several || single) ? 0 : 2);
    return command_reply::done;
  }
  if (!editable || !(several || single)) return command_reply::not_handled;
  bool after = name.ends_with(tool::wchars(u":after"));
  bool done = false;
  if (name == tool::wchars(u"edit:delete-table-rows"))
    done = delete_table_rows(v, r);
  else if (name == tool::wchars(u"edit:delete-table-columns"))
    done = delete_table_columns(v, r);
  else if (name.starts_with(tool::wchars(u"edit:insert-table-column:")))
    done = insert_table_column(v, r, after);
  else
    done = insert_table_row(v, r, after);
  return done ? command_reply::done : command_reply::refused;
}

}  // namespace html::behavior
