// Style text parsed outside a whole style sheet: an element's style attribute, single property
// values (presentational attributes, scripts' style objects, runtime styles), and the replacement
// of a document's whole sheet.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"
#include "style/sheets/style_prop_list.h"

namespace html {

class document;
class element;

// The declarations of a style attribute. Constants and mixins come from the document's bag;
// messages name the document's URL.
tool::handle<inline_style_prop_list> parse_inline_style(document* doc, const tool::ustring& text);
// The text as the value of one property, stored in the list's ordinary declarations; an empty text
// stores the undefined value, a text the value reader rejects stores nothing.
void parse_style_value(element* e, uint32_t property, tool::wchars text, style_prop_list* list);
// The same into a runtime style map: 0 when stored, 2 when the text was not recognised.
int parse_runtime_style_value(element* e, style_prop_map* map, uint32_t property, tool::wchars text);
// Clears the document's rules and style sets and reads the text as its only sheet (origin key " ").
// Constants and mixins of the old sheet stay unless the new one defines the same names, in which
// case the new definitions hold.
bool replace_style_sheet(document* doc, tool::wchars text, const tool::string& url);

}  // namespace html
