// Script painters of an element's layers: the flags that send the painter to the functions an
// element's script object holds under "paintBackground", "paintContent", "paintForeground" and
// "paintOutline", and the call the painter makes through the view.
#pragma once
#include "dom/element.h"
#include "quickjs.h"
#include "xdomjs/context.h"

namespace qjs {

// Sets (a function) or clears (anything else) the element's flag of the layer (0 background,
// 1 content, 2 foreground, 3 outline).
void set_layer_painter_flag(JSContext* ctx, html::element* el, int layer, JSValueConst value);
// Reads which painting and sizing callbacks the element's script object defines, its class's
// included, and sets the element's flags for them (a component's element when it is mounted).
void record_callbacks(context* cx, html::element* el);
// Calls the function of the layer with the element's script object as `this`; true when it
// answered truthy (it drew the layer itself). Exceptions are reported and count as false.
bool call_layer_painter(context* cx, html::element* el, int layer);

}  // namespace qjs
