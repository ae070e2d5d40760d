// Registration of the DOM classes in a new context, in the context's fixed order.
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/range_class.h"

namespace qjs {

// Builds the DOM classes of one context and then publishes its document. define_dom_class looks up
// the parent's prototype in the same context, so a parent must be defined before its children, as
// Element is before Document. The constructor it answers is borrowed: defining the property hands
// the reference to `where`.
JSValue define_dom_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count,
                         JSCFunctionMagic* ctor, int magic, JSClassID parent, JSValueConst where, int flags) {
  register_class(JS_GetRuntime(ctx), c);
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return JS_UNDEFINED;
  if (parent) {
    JSValue up = JS_GetClassProto(ctx, parent);
    JS_SetPrototype(ctx, proto, up);
    JS_FreeValue(ctx, up);
  }
  if (members && count) JS_SetPropertyFunctionList(ctx, proto, members, count);
  JSValue fn = JS_NewCFunctionMagic(ctx, ctor, c.name, 2, JS_CFUNC_constructor_magic, magic);
  if (JS_IsException(fn)) {
    JS_FreeValue(ctx, proto);
    return JS_UNDEFINED;
  }
  JS_SetConstructor(ctx, fn, proto);
  JS_SetClassProto(ctx, c.id, proto);  // the context owns the prototype from here
  if (JS_DefinePropertyValueStr(ctx, where, c.name, fn, flags) < 0) return JS_UNDEFINED;
  return fn;
}

void define_dom_classes(JSContext* ctx, JSValueConst global) {
  define_node_classes(ctx, global);
  define_element_class(ctx, global);
  define_document_class(ctx, global);
  define_event_class(ctx, global);
  define_asset_class(ctx, global);
  define_range_class(ctx, global);
  context* c = context::of(ctx);
  // Wrapped last, because the wrapper needs the Document class registered above. An unloaded
  // document wraps to undefined, which is stored as null, so `document` exists either way.
  JSValue doc = wrap_document(ctx, c ? c->document() : nullptr);
  JS_DefinePropertyValueStr(ctx, global, "document", JS_IsUndefined(doc) ? JS_NULL : doc, JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
