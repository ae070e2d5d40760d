// The ways markup is parsed: into a whole document, into or around an element of a document,
// and a look at the start of an input to tell SVG from HTML.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "dom/markup/builder.h"
#include "dom/node.h"
#include "dom/ports/document_host.h"

namespace html {

class element;
class istream;
class view;

struct parse_result {
  // The markup began with its own root element (HTML, or SVG in an SVG document).
  bool has_root = false;
  // With a root the document alone, else the document's children after the parse.
  tool::array<tool::handle<node>> nodes;
};

// Parses the whole input into the document (its root element). The selection markers the input
// holds come back through the two outputs, when both are given.
parse_result parse_html(view* v, istream& input, element* document, markup::document_host* host,
                        bookmark* selection_start = nullptr, bookmark* selection_end = nullptr);

// Insertion modes: 0 replace the element's content, 1 insert at a child index, 2 append,
// 3 replace the element, 4 insert before it, 5 insert after it.
enum insert_mode : int {
  INSERT_CONTENT = 0,
  INSERT_AT_INDEX = 1,
  INSERT_APPEND = 2,
  INSERT_REPLACE = 3,
  INSERT_BEFORE = 4,
  INSERT_AFTER = 5,
};

// Parses the input into or around the element; the handle then names an element next to what was
// inserted (see the modes). False, with nothing read, for an unknown mode.
bool insert_html(view* v, istream& input, element* document, markup::document_host* host,
                 tool::handle<element>& el, int mode, int32_t index);

namespace markup {
// Whether the input starts as an SVG document; the input is rewound either way.
bool is_svg(istream& input);
}  // namespace markup

}  // namespace html
