#include "editing/block_commands.h"

namespace html::behavior {

// The list, block, indentation, preformat and table operations are not built yet: their rows
// answer "not handled", so their commands neither run nor show as available.

command_reply list_command(const command_call&, uint32_t, tool::wchars, const attribute_list&) {
  return command_reply::not_handled;
}

command_reply pre_command(const command_call&) { return command_reply::not_handled; }

command_reply indent_command(const command_call&, bool) { return command_reply::not_handled; }

command_reply block_tag_command(const command_call&, bool, uint32_t) { return command_reply::not_handled; }

command_reply table_command(const command_call&) { return command_reply::not_handled; }

}  // namespace html::behavior
