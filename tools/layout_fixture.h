// Styles for layout fixtures until the cascade computes them: each element gets a computed style
// record made from a small table of tag defaults and its inline "style" attribute, which is read
// for the box properties layout uses (display, sizes and limits, margins, borders, paddings,
// box-sizing, position and offsets, flow, overflow, alignment, border-spacing). Used by htmldump
// and the layout tests.
#pragma once
#include <string>
#include "dom/element.h"

namespace layout_fixture {

// Gives every element of the subtree (the root included) its style record.
void apply_styles(html::element* root);
// The record for one element (tag defaults, then the declarations of the text).
tool::handle<html::style_port> style_for(uint32_t tag, tool::wchars declarations);

// The markup parsed under a root element of its own (the name tables are built first).
tool::handle<html::element> parse(const std::string& markup);
// Fits the root into a viewport of the size and places it inside its margins, as a view does; the
// layout services are installed first when they are not. The size becomes the viewport that
// viewport-relative lengths measure.
void layout_root(html::element* root, int32_t width, int32_t height);
// One line per laid-out element, indented by depth: tag#id, its border box in the document
// (position and size), and the margins, borders and paddings that are not zero.
std::string dump_boxes(html::element* root);

}  // namespace layout_fixture
