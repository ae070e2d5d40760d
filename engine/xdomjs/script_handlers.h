// The script handlers of an element for one event: its subscriptions (last added first), its
// "on" + name property, then the methods of its script classes named "on " + event [+ " at " +
// selector]. A handler that returns true, or stops the event, consumes it.
#pragma once
#include "dom/element.h"
#include "quickjs.h"
#include "view/event.h"

namespace qjs {

class context;
class xview;

// True when the event counts as consumed. A handler that unloads the document or closes the view
// ends the pass with false. Each subscription's handler runs at most once per pass, however the
// handlers change the list meanwhile.
bool dispatch_element_script_handlers(html::element* el, context* cx, html::event* e);
// The window-level subscriptions of the view's script side.
bool dispatch_global_script_handlers(xview* side, context* cx, html::event* e);

// Calls the function with `this` and (the Event object, the element's wrapper or null); runs the
// pending promise jobs. The result is stored; a script exception stays pending and the call
// throws om::js_error.
void call_script_handler(JSContext* ctx, JSValue& result, JSValueConst fn, JSValueConst this_val, html::event* e,
                         html::element* el);
// The same with the Event object as the only argument.
void call_event_handler(JSContext* ctx, JSValue& result, JSValueConst fn, JSValueConst this_val, html::event* e);

// A handler value: a function, or an object with a "handleEvent" property.
bool is_event_handler(JSContext* ctx, JSValueConst v);
// The script function or object behind a handler kept in a subscription (not duplicated);
// undefined when its context went.
JSValueConst handler_object(const tool::value& handler);

}  // namespace qjs
