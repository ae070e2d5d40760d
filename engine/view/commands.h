// Named commands: the editing commands that standard key chords ask for ("edit:copy", ...), and
// sending a command to an element as a check (may it run?) followed by the run. Controls answer
// the commands they know by comparing with the shared names.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/value.h"

namespace html {

class element;
class host_view;

const tool::ustring& cmd_edit_undo();
const tool::ustring& cmd_edit_redo();
const tool::ustring& cmd_edit_paste_text();
const tool::ustring& cmd_edit_copy();
const tool::ustring& cmd_edit_paste();
const tool::ustring& cmd_edit_delete_next();
const tool::ustring& cmd_edit_delete_line_end();
const tool::ustring& cmd_edit_delete_word_next();
const tool::ustring& cmd_edit_cut();
const tool::ustring& cmd_edit_selectall();
const tool::ustring& cmd_edit_delete_prev();
const tool::ustring& cmd_edit_delete_line_start();
const tool::ustring& cmd_edit_delete_word_prev();

// The editing command a key down with the modifiers asks for; null when none.
const tool::ustring* edit_command_for_key(uint32_t key, uint32_t key_state);

// Sends the command to the target as a check (code 0) and, when that is answered, runs it
// (code 1); the run's answer is the result.
bool exec_command(host_view* v, element* source, element* target, const tool::ustring& name,
                  const tool::value& data);
// The check alone: whether it was answered, and the answer's result (undefined when not).
bool query_command(host_view* v, element* source, element* target, const tool::ustring& name,
                   const tool::value& data, tool::value& result);
// Brings the disabled and checked states of a menu's "[command]" items up to date by asking
// each command about the context element.
void refresh_command_items(host_view* v, element* menu, element* context);

}  // namespace html
