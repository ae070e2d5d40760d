// HTML text that becomes elements of a view's document: the inner or outer HTML of an element set
// by scripts or the API, text pasted from the clipboard, and fragments parsed into a new element.
// The text is read as UTF-8 (16-bit text is recognised by its byte-order mark or by a zero first
// byte) and resolved against the document's URL unless a base URL is given.
#pragma once
#include <cstdint>
#include "base/slice.h"
#include "base/string.h"
#include "dom/element.h"
#include "dom/markup/html_parse.h"

namespace html {

class view;

// Parses the bytes into or around the target (the insertion modes of insert_html); `index` is the
// child position for INSERT_AT_INDEX. The target's document is used, else the view's.
bool load_html_into(view* v, element* target, tool::bytes html, int mode, const tool::string& base_url,
                    int32_t index = int32_t(0x80000000));

// Replaces the target's content with the wide text's markup.
bool insert_text_html(view* v, element* target, tool::wchars html, const tool::string& base_url);

// Parses a fragment for the element's document (or the view's): one top element comes back as it
// is, detached; several come back inside a new DIV. False without a document.
bool parse_fragment(view* v, tool::bytes html, tool::handle<element>& el);

}  // namespace html
