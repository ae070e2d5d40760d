// Lists in the rich-text editor: the blocks of the selection become the items of a list (joining
// a list of the kind right before or after them), or the items of a list kind in the selection
// leave their list. Beside them, the rule every block operation shares when it collects blocks:
// only the outermost collected elements count, in walk order, each once.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "dom/attribute_list.h"

namespace html {

class view;
class element;

namespace behavior {

class richtext_ctl;

// Drops every entry that lies inside an earlier one (or repeats it).
void keep_outermost(tool::array<tool::handle<element>>& blocks);
// The selector of the items of a list tag ("ul>li", "dl>dd,dl>dt", ...); empty for other tags.
tool::wchars list_item_selector(uint32_t list_tag);

// The blocks of the selection become items of a list of the tag; a new list gets the attributes.
// False when the selection holds no block. Inside an open transaction the changes go into its
// action and nothing is pushed.
bool apply_list(view* v, richtext_ctl& ed, uint32_t list_tag, const attribute_list& attributes);
// The items of lists of the tag in the selection leave their lists; false when there are none.
bool remove_list(view* v, richtext_ctl& ed, uint32_t list_tag);

}  // namespace behavior
}  // namespace html
