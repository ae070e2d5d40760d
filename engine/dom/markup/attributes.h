// A start tag's attributes gathered from the scanner into an attribute list, as the tree
// builder's reader takes them.
#pragma once
#include "dom/attribute_list.h"
#include "dom/markup/scanner.h"
#include "dom/markup/shared_texts.h"

namespace html::markup {

// Reads the tokens after a start tag up to the end of the tag into a fresh list. Each attribute
// sets its value, a later one replacing an earlier one of the same name in any letter case, except
// that a name of exactly "class" joins a non-empty class value after a space (so ".a.b" gives
// "a b"); error tokens are skipped. Answers scanner::tk_head_end or tk_empty_end, or tk_end when
// the input ended inside the tag. Values repeated within a parse share their strings through the
// table when one is given.
int read_attributes(scanner& s, attribute_list& out, shared_texts* values = nullptr);

}  // namespace html::markup
