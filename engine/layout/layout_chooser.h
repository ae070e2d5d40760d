// Choosing an element's layout class: measure reads the computed style, decides the flow kind,
// hands the element to that kind's layout class (its layout data names the class; the element
// object stays the same) and gathers the layout children, wrapping runs of inline content that
// sit between block-level children in engine-made "TEXT" elements.
#pragma once
#include <vector>
#include "dom/element.h"

namespace html {

void measure_element(view* v, element* el);
// Gives the element the layout class of the flow kind (block for kinds without a class of their
// own) with a fresh layout data unless it already has that class; answers the layout data.
block_layout_data* make_layout_class(view* v, element* el, int kind);
// The class that lays out inline text (flow kind 10). Until the text layout installs one, text
// content is sized as an empty box.
void set_text_layout_class(const layout_class* c);
const layout_class* text_layout_class();
// Makes the element a text block over the nodes (held in its layout data, their layout parent
// set to it).
void make_text_block(view* v, element* el, const std::vector<tool::handle<node>>& run);
// What the element lays out, in order: its generated boxes, its content text or else its children,
// with elements of display contents replaced by their children.
void gather_layout_nodes(view* v, element* el, std::vector<tool::handle<node>>& out);

}  // namespace html
