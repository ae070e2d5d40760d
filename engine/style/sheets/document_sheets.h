// A document's own style sheets: the text of its STYLE elements and the files its LINK elements
// name, each read into the document's style bag under the element's origin key, so that rules of
// later elements follow earlier ones at equal specificity and an element's rules can be taken out
// again by its key.
#pragma once
#include "base/string.h"

namespace html {

class document;
class element;

// A completed STYLE or LINK element: an empty one loads the sheet its "src" (STYLE) or "href"
// (LINK) names unless it is "disabled"; otherwise its first text child is the sheet. False when it
// contributes nothing.
bool add_style_element(document* d, element* e);
// The element's sheet: the text, or the file it names when the text is empty. A "forlang" list
// that does not name the element's language skips it (reported, answered true); the "media"
// attribute is the sheet's condition. False when the sheet was read before or nothing came.
bool add_style_declaration(document* d, element* e, tool::wchars text);
// A sheet the document's style sets need, read into its bag under the origin key "z": only with a
// view and styles enabled, and only once per URL. False when it was read before or nothing came.
bool load_style_sheet(document* d, const tool::string& url);
// Every STYLE and LINK element of the document, in document order.
void add_style_elements(document* d);
// Whether rules the element's text gave are in the document's bag now.
bool has_style_declaration(document* d, element* e);
// Takes the rules the element's text gave out of the document's bag; false when it had none.
bool remove_style_declaration(document* d, element* e);

}  // namespace html
