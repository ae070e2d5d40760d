/*
 * Turns a failed native expectation into a pending script Error whose message property is not
 * enumerable.
 */
#include "xdomjs/om_error.h"

namespace qjs::om {

JSValue assertion_error::raise(JSContext* ctx) const {
  JSValue e = JS_NewError(ctx);
  JS_DefinePropertyValueStr(ctx, e, "message", JS_NewString(ctx, what()),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  return JS_Throw(ctx, e);
}

}  // namespace qjs::om
