/*
 * Answers named editing commands for one editor by trying name tests in a fixed order.
 * execute_editing_command filters the event, packs it into a command_call and offers it to
 * text_rows, then, unless the editor is plain, to format_rows. An empty reply from both passes the
 * event on to the selectable area. A row serves two passes: the check reports whether the command
 * is accepted and may write a state value, the run calls the editing operation. A filled reply
 * ends the search even when it is refused or not_handled.
 */
#include "editing/command_executor.h"
#include <optional>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "editing/block_commands.h"
#include "editing/richtext_ctl.h"
#include "editing/selection_walks.h"
#include "view/commands.h"
#include "view/event.h"

namespace html::behavior {

// self() is tested first, so a detached editor counts as not editable and is_enabled is not asked
// about a null element.
bool command_call::editable() const { return editor.self() && editor.is_enabled(editor.self()); }

void command_call::set_state(int32_t bits) const { event.result_ = tool::value(bits); }

tool::ustring command_call::argument() const {
  tool::wchars n = name();
  // The scan runs backwards and stops just behind a colon: "format:apply-span:b" gives "b".
  // Without a colon it runs down to 0 and the whole name is the argument.
  size_t colon = n.length;
  while (colon > 0 && n[colon - 1] != u':') --colon;
  return tool::ustring(n.sub(colon));
}

attribute_list attributes_from_value(const tool::value& value) {
  attribute_list out;
  auto add = [&out](const tool::value& key, const tool::value& text) {
    tool::ustring k = key.get_string();
    // An empty key adds nothing, so an empty text value yields no attributes.
    if (!k.length()) return;
    uint32_t symbol = tool::intern_symbol(tool::ustring_to_utf8(k()).c_str());
    out.set(symbol, text.is_undefined() ? tool::ustring() : text.get_string());
  };
  if (value.is_string()) {
    add(value, tool::value());
  } else if (value.is_array()) {
    // Exactly two items are wanted: item 1 must exist and item 2 must not. A one-item or
    // three-item array adds nothing.
    if (value.get_item(2).is_undefined() && !value.get_item(1).is_undefined()) add(value.get_item(0), value.get_item(1));
  } else if (value.is_map()) {
    value.each([&](const tool::value& key, const tool::value& item) {
      add(key, item);
      return true;
    });
  }
  return out;
}

uint32_t tag_from_name(tool::wchars name) {
  if (!name.length) return 0;
  return uint32_t(tag::symbol(tool::ustring_to_utf8(name), true));
}

tool::array<uint32_t> tags_from_list(tool::wchars names) {
  tool::array<uint32_t> out;
  size_t from = 0;
  // The loop runs one step past the last character to close the final name: "b|strong" pushes at i
  // = 1 and at i = 8. The length is tested before names[i] is read. Empty pieces, as in "b||i",
  // give id 0 and are dropped.
  for (size_t i = 0; i <= names.length; ++i)
    if (i == names.length || names[i] == u'|') {
      if (uint32_t t = tag_from_name(names.sub(from, i))) out.push(t);
      from = i + 1;
    }
  return out;
}

namespace {

// A row's reply; empty when the name is none of the table's rows.
using row_reply = std::optional<command_reply>;

// A false becomes refused, which is a filled reply, so a failed operation is not offered to the
// later rows or the area.
command_reply reply_of(bool b) { return b ? command_reply::done : command_reply::refused; }

// The check of a row whose state is "0 when possible, else 2", accepted as given.
command_reply check_possible(const command_call& c, bool possible, bool accepted) {
  // State and answer are separate: undo with nothing to undo in an enabled editor writes 2 and
  // still answers done.
  c.set_state(possible ? 0 : 2);
  return reply_of(accepted);
}

bool name_is(const command_call& c, const char16_t* whole) { return c.name() == tool::wchars(whole); }

bool name_starts(const command_call& c, const char16_t* head) { return c.name().starts_with(tool::wchars(head)); }

// "navigate:backward" and "navigate:forward": one caret stop, or collapsing a selection to its
// start or end. Not handled (left to the area) when the step fails.
row_reply step_command(const command_call& c, bool forward) {
  // The empty reply sends the check on to the area, which accepts it when there is a valid caret.
  if (c.check) return std::nullopt;
  richtext_ctl& r = c.editor;
  bool extend = c.value.get_bool(false);
  bookmark caret = r.caret(), anchor = r.anchor();
  bool collapsed = !differs(caret, anchor);
  if (collapsed || extend) {
    bookmark p = caret;
    // The step works on a copy, so a failed one leaves the selection as it was.
    if (!r.step(c.v, p, forward)) return std::nullopt;
    r.set_selection(c.v, p, extend ? anchor : bookmark());
    return command_reply::done;
  }
  // A selection from 3 to 8 collapses to 8 going forward and to 3 going backward, whichever of the
  // two is the caret.
  bool caret_first = is_before(caret, anchor);
  const bookmark& end = forward ? (caret_first ? anchor : caret) : (caret_first ? caret : anchor);
  r.set_selection(c.v, end, bookmark());
  return command_reply::done;
}

// Rows 9, 10, 12, 13: extend the selection to a word or line edge, then delete it.
command_reply delete_to_command(const command_call& c, uint32_t move_code, bool forward) {
  if (c.check) return reply_of(c.editable());
  // Extending keeps the anchor, so the deletion that follows finds the stretch between it and the
  // moved caret selected. When the caret cannot move, nothing is deleted.
  if (!c.editor.move_caret(c.v, move_code, true) || !c.editable()) return command_reply::refused;
  return reply_of(forward ? c.editor.delete_forward(c.v) : c.editor.delete_backward(c.v));
}

// The rows the plain-text editor keeps: clipboard, undo, deletion and text.
row_reply text_rows(const command_call& c) {
  richtext_ctl& r = c.editor;
  view* v = c.v;
  if (name_is(c, u"navigate:backward")) return step_command(c, false);
  if (name_is(c, u"navigate:forward")) return step_command(c, true);
  if (c.name == cmd_edit_copy())
    return c.check ? check_possible(c, r.has_selection(), true) : reply_of(r.copy_selection(v, r.self()));
  // The run asks can_cut again, as nothing here ensures that a check came before it; the paste
  // rows do the same.
  if (c.name == cmd_edit_cut())
    return c.check ? check_possible(c, r.can_cut(), true) : reply_of(r.can_cut() && r.cut(v));
  if (c.name == cmd_edit_paste_text())
    return c.check ? check_possible(c, r.can_paste(v), true) : reply_of(r.can_paste(v) && r.paste_text(v));
  if (c.name == cmd_edit_paste())
    return c.check ? check_possible(c, r.can_paste(v), true) : reply_of(r.can_paste(v) && r.paste(v));
  // undo_position splits the stack into records to undo and records to redo. With 3 records,
  // position 3 allows undo alone, 0 redo alone, and 1 both.
  if (c.name == cmd_edit_undo())
    return c.check ? check_possible(c, r.undo_position > 0, c.editable()) : reply_of(r.undo(v));
  if (c.name == cmd_edit_redo())
    return c.check ? check_possible(c, r.undo_position < r.undo_stack.length(), c.editable()) : reply_of(r.redo(v));
  // Move codes 6 and 8 go back to the word and line start; 7 and 9, used further down, go on to
  // the word and line end.
  if (c.name == cmd_edit_delete_word_prev()) return delete_to_command(c, 6, false);
  if (c.name == cmd_edit_delete_line_start()) return delete_to_command(c, 8, false);
  if (c.name == cmd_edit_delete_prev())
    return reply_of(c.check ? c.editable() : c.editable() && r.delete_backward(v));
  if (c.name == cmd_edit_delete_word_next()) return delete_to_command(c, 7, true);
  if (c.name == cmd_edit_delete_line_end()) return delete_to_command(c, 9, true);
  if (c.name == cmd_edit_delete_next())
    return reply_of(c.check ? c.editable() : c.editable() && r.delete_forward(v));
  if (name_is(c, u"edit:insert-break"))
    return reply_of(c.check ? c.editable() : r.insert_break(v, r.anchor(), r.caret()));
  if (name_is(c, u"edit:insert-text")) {
    if (c.check) return reply_of(c.editable());
    tool::ustring text = c.value.get_string();
    // With a collapsed selection the range is empty and this is a plain insertion.
    return reply_of(r.replace_range_with_text(v, r.caret(), r.anchor(), text()));
  }
  return std::nullopt;
}

// The list kinds of "format:toggle-list:": the list tag and the selector of its items.
struct list_kind {
  const char16_t* name;
  uint32_t tag;
  const char16_t* items;
};
// A definition list has two kinds of item, so its selector is a pair. The name is compared with
// the whole argument of the command.
const list_kind list_kinds[] = {{u"dl", TAG_DL, u"dl>dd,dl>dt"},
                                {u"ol", TAG_OL, u"ol>li"},
                                {u"ul", TAG_UL, u"ul>li"},
                                {u"dir", TAG_DIR, u"dir>li"},
                                {u"menu", TAG_MENU, u"menu>li"}};

// The tag list of "format:remove-span:*": every inline tag but A.
tool::array<uint32_t> all_span_tags() {
  tool::array<int32_t> ids;
  tag::inline_tags(ids);
  tool::array<uint32_t> out;
  for (int32_t id : ids) out.push(uint32_t(id));
  return out;
}

// The rows of the rich-text editor only: HTML, spans, breaks, and the rows of the block commands.
row_reply format_rows(const command_call& c) {
  richtext_ctl& r = c.editor;
  view* v = c.v;
  if (name_is(c, u"edit:insert-html")) {
    if (c.check) return reply_of(c.editable());
    // The byte slice below points into utf8, which has to live until insert_html returns.
    tool::string utf8 = tool::ustring_to_utf8(c.value.get_string()());
    return reply_of(r.insert_html(v, tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()),
                                  bookmark(), false));
  }
  if (name_starts(c, u"format:apply-span:")) {
    uint32_t tag = tag_from_name(c.argument()());
    attribute_list attrs = attributes_from_value(c.value);
    if (c.check) {
      // The single tag goes in as a slice of length 1 over the local variable, so this row and the
      // tag lists of toggle-span share span_state.
      c.set_state(span_state(r, v, tool::slice<uint32_t>(&tag, 1), attrs));
      return reply_of(c.editable());
    }
    // not_handled is still a filled reply: a disabled editor stops the search here, and the area's
    // on_command is not asked.
    return c.editable() ? reply_of(apply_span_command(v, r, tag, attrs)) : command_reply::not_handled;
  }
  if (name_starts(c, u"format:pull-element:")) {
    uint32_t tag = tag_from_name(c.argument()());
    attribute_list attrs = attributes_from_value(c.value);
    if (c.check)
      return check_possible(c, span_lookup(v, r, tool::slice<uint32_t>(&tag, 1), attrs) != nullptr, c.editable());
    return c.editable() ? reply_of(pull_element_command(v, r, tag)) : command_reply::not_handled;
  }
  if (name_starts(c, u"format:toggle-span:")) {
    tool::array<uint32_t> tags = tags_from_list(c.argument()());
    attribute_list attrs = attributes_from_value(c.value);
    if (c.check) {
      c.set_state(span_state(r, v, tags(), attrs));
      return reply_of(c.editable());
    }
    return c.editable() ? reply_of(toggle_span_command(v, r, tags(), attrs)) : command_reply::not_handled;
  }
  if (name_starts(c, u"format:remove-span:")) {
    tool::ustring arg = c.argument();
    tool::array<uint32_t> tags = arg() == tool::wchars(u"*") ? all_span_tags() : tags_from_list(arg());
    attribute_list attrs = attributes_from_value(c.value);
    if (c.check) {
      // Both a real range and a matching span in it are needed; at a collapsed caret the state is
      // 2.
      bool possible = differs(r.caret(), r.anchor()) && span_lookup(v, r, tags(), attrs);
      return check_possible(c, possible, c.editable());
    }
    return c.editable() ? reply_of(r.remove_spans(v, tags(), attrs)) : command_reply::not_handled;
  }
  if (name_starts(c, u"format:toggle-list:")) {
    tool::ustring kind = c.argument();
    for (const list_kind& k : list_kinds)
      if (kind() == tool::wchars(k.name)) return list_command(c, k.tag, tool::wchars(k.items), attributes_from_value(c.value));
    // An unknown list kind ends here and does not fall through to the rows below.
    return command_reply::not_handled;
  }
  if (name_is(c, u"format:toggle-pre")) return pre_command(c);
  if (name_is(c, u"edit:insert-soft-break"))
    return reply_of(c.check ? c.editable() : r.insert_soft_break(v, r.anchor(), r.caret()));
  if (name_is(c, u"edit:insert-block-break"))
    return reply_of(c.check ? c.editable() : r.split_paragraph(v, r.anchor(), r.caret()));
  if (name_is(c, u"format:indent")) return indent_command(c, false);
  if (name_is(c, u"format:unindent")) return indent_command(c, true);
  // Morph and toggle share one function; the flag, true for toggle, tells them apart.
  if (name_starts(c, u"format:morph-block:")) return block_tag_command(c, false, tag_from_name(c.argument()()));
  if (name_starts(c, u"format:toggle-block:")) return block_tag_command(c, true, tag_from_name(c.argument()()));
  // Six names lead to one function that gets nothing but the call, so table_command has to tell
  // them apart by the name.
  if (name_is(c, u"edit:merge-table-cells") || name_is(c, u"edit:delete-table-rows") ||
      name_is(c, u"edit:delete-table-columns") || name_starts(c, u"edit:insert-table-column:") ||
      name_starts(c, u"edit:insert-table-row:") || name_is(c, u"edit:split-table-cells"))
    return table_command(c);
  return std::nullopt;
}

}  // namespace

bool execute_editing_command(view* v, richtext_ctl& editor, element* el, event_command* e) {
  if (!editor.self() || !e || e->is_sinking()) return false;
  uint32_t pass = e->type();
  // Type 0 is the check and type 1 the run; other types are not answered here.
  if (pass > 1) return false;
  element* t = e->target;
  if (!t || !(t == el || t->is_inside(el, false))) return false;
  tool::ustring name = e->command;
  // command_call keeps references, so the local name and the event have to outlive each use of c.
  command_call c{v, editor, *e, pass == 0, name, e->data};
  row_reply reply = text_rows(c);
  // This tests for an empty reply, not a negative one: a command refused by text_rows is not tried
  // again.
  if (!reply && !editor.is_plain()) reply = format_rows(c);
  if (reply) return *reply == command_reply::done;
  // The qualified name calls the area's own version directly; a virtual call could land in an
  // override of it.
  return editor.htmlarea_ctl::on_command(v, el, e);
}

}  // namespace html::behavior
