// Styling carried by attributes (bgcolor, align, border, width, cellpadding, the SVG paint
// attributes, dir, ...): the declarations the cascade adds after the tag's defaults and before
// every style sheet rule.
#pragma once
#include "style/sheets/style_prop_list.h"

namespace html {

class document;
class element;

// The declarations the element's attributes give; null when they give none. Also records the
// direction the "dir" attribute names in the element's state.
tool::handle<style_prop_list> presentational_style(element* e, document* d);

// UL, OL and DIR elements among the element and its ancestors.
int list_nesting_depth(const element* e);
// The element when it is a TABLE, else its nearest TABLE ancestor; null when none.
element* nearest_table(element* e);

}  // namespace html
