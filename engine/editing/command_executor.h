// The rich-text editor's command handler: every editing action arrives as a named command, first
// as a check (may it run, and in what state is it: bit 0 in effect, bit 1 not available), then as
// the run. The handler matches the name against its table of rows in order and calls the editing
// operation of the row; names it does not know go to the selectable area. Scripts reach it through
// queryCommand/execCommand, the keys through their shortcuts and menus through [command] items.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/value.h"
#include "dom/attribute_list.h"

namespace html {

class view;
class element;
class event_command;

namespace behavior {

class richtext_ctl;

// What a row of the table answers: not handled (the event goes on to others), refused, or done.
enum class command_reply { not_handled, refused, done };

// One command being answered: the pass (true for the check), its name and value, and where the
// check writes the state value.
struct command_call {
  view* v;
  richtext_ctl& editor;
  event_command& event;
  bool check;
  const tool::ustring& name;
  const tool::value& value;

  bool editable() const;
  // Writes the state value of the check.
  void set_state(int32_t bits) const;
  // The text after the last ':' of the name.
  tool::ustring argument() const;
};

// Runs a command event through the table; false when not handled.
bool execute_editing_command(view* v, richtext_ctl& editor, element* el, event_command* e);

// The command value read as attributes: a text names one attribute with an empty value, an array
// of two gives a name and its value, a map one attribute per entry; anything else none.
attribute_list attributes_from_value(const tool::value& value);
// A tag name's id, registering a name not known yet (0 for an empty name).
uint32_t tag_from_name(tool::wchars name);
// The tag ids of the names between '|'.
tool::array<uint32_t> tags_from_list(tool::wchars names);

}  // namespace behavior
}  // namespace html
