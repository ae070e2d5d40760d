// Small helpers shared by the style code, the property converters, the element code and the
// transforms: text out of values, items of composite values, property ids, 2-D affine matrices,
// index paths of elements, text node comparison and the state word with its exclusive pairs.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/slice.h"
#include "base/string.h"
#include "dom/element_state.h"

namespace tool {
class value;
}

namespace html {

class element;
class node;

// The text of a string value (any string kind); empty for other values.
tool::ustring value_get_wstring(const tool::value& v);
// The same as narrow text in the ANSI code page.
tool::string value_get_string(const tool::value& v);
bool value_is_url(const tool::value& v);
// Not the shared empty string.
bool string_is_set(const tool::string& s);
// Item n of an array, the value of entry n of a map or function (in insertion order), an object's
// own item n; undefined out of range and for values without items.
tool::value value_get_item(const tool::value& v, int n);

// The arguments of a function value; a single array argument stands for its items, so that
// "f(1px 2px)" reads like "f(1px, 2px)".
tool::array<tool::value> function_arguments(const tool::value& f);

// The style property id of a name, registered when new.
int property_id_of(tool::chars name);

// A 2-D affine matrix: the point (x, y) maps to (a*x + c*y + e, b*x + d*y + f).
struct xform {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
// m becomes m followed by n; returns m.
xform& xform_multiply(xform& m, const xform& n);

// Appends, from the child of the ancestor down to the element, twice each element's index among its
// parent's children. Nothing when the element is the ancestor; from the element's root when the
// ancestor does not contain it.
void index_path(const element* e, const element* ancestor, tool::array<uint32_t>& out);

// Two text nodes with the same characters; false when the other is missing or no text node.
bool text_equals(const node* text, const node* other);

// Sets the bits that lie in the settable states, keeping the exclusive pairs apart (the bit being
// set wins: expanded/collapsed, 33/34, content-editable/non-editable, checked/unchecked).
element_state& state_bits_set(element_state& word, element_state bits);

}  // namespace html
