// Services the list, drop-down, menu and virtual-list controls share: deferred restyling of the
// elements they change, the walks and questions about list elements, and unit conversions.
#pragma once
#include <cstdint>
#include "base/value.h"
#include "dom/element.h"

namespace html {

class view;

// Queues the element to be restyled and repainted with the view's next update (the state word
// was written directly).
void restyle_later(view* v, element* el);
// The last element of the subtree below the root (the root itself when it has no children).
element* last_descendant(element* root);
// A list that lives in a drop-down: a POPUP of type "select", or the child of a drop-down control.
bool is_list_in_dropdown(element* el);
// The kind of the first control of the element whose kind is its own; 0 when none.
int control_kind_of(const element* el);
// Lays the element out when it is in a document with a live view; true.
bool ensure_list_layout(view* v, element* el);
// The element as a value that scripts see as the element; null for none.
tool::value element_value(element* el);
// Device-independent pixels to the view's device pixels (vertical resolution).
int32_t dips_to_pixels(view* v, int32_t dips);
// The element's computed font size in pixels, rounded.
int32_t element_font_pixels(view* v, element* el);

}  // namespace html
