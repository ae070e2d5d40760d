// The command rows of lists, preformatted blocks, indentation, block tags and tables. The command
// handler hands these rows here whole (both passes); each answers like a row of the handler's
// table: not handled, refused or done.
#pragma once
#include <cstdint>
#include "editing/command_executor.h"

namespace html::behavior {

// "format:toggle-list:<kind>" with the list's tag and its items' selector.
command_reply list_command(const command_call& c, uint32_t list_tag, tool::wchars item_selector,
                           const attribute_list& attributes);
// "format:toggle-pre".
command_reply pre_command(const command_call& c);
// "format:indent" and "format:unindent".
command_reply indent_command(const command_call& c, bool unindent);
// "format:morph-block:<tag>" and "format:toggle-block:<tag>".
command_reply block_tag_command(const command_call& c, bool toggle, uint32_t tag);
// "edit:merge-table-cells", "edit:delete-table-rows", "edit:delete-table-columns",
// "edit:insert-table-column:*", "edit:insert-table-row:*" and "edit:split-table-cells".
command_reply table_command(const command_call& c);

}  // namespace html::behavior
