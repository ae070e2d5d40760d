#include "xdomjs/vnode.h"
#include "xdomjs/globals.h"

namespace qjs {

JSValue make_vnode(JSContext* ctx, int argc, JSValueConst* argv) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  for (int i = 0; i < argc; ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), JS_DupValue(ctx, argv[i]));
  JS_SetArraySlot(arr, vnode_mark);
  return arr;
}

bool is_vnode(JSContext* ctx, JSValueConst v) {
  uint32_t count = 0;
  if (!JS_IsFastArray(v, &count) || count != 3 || JS_GetArraySlot(v) != vnode_mark) return false;
  JSValue props = JS_GetPropertyUint32(ctx, v, 1);
  JSValue kids = JS_GetPropertyUint32(ctx, v, 2);
  bool ok = (JS_IsNull(props) || JS_IsObject(props)) && (JS_IsNull(kids) || JS_IsArray(ctx, kids) > 0);
  JS_FreeValue(ctx, props);
  JS_FreeValue(ctx, kids);
  return ok;
}

namespace {

JSValue jsx_default(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return make_vnode(ctx, argc, argv);
}

// The accessor's state lives in a holder object shared by its getter and setter.
JSValue jsx_get(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  return JS_GetPropertyStr(ctx, data[0], "fn");
}

JSValue jsx_set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  if (argc < 1 || !JS_IsObject(argv[0])) return JS_ThrowTypeError(ctx, "JSX must be an object");
  JS_SetPropertyStr(ctx, data[0], "fn", JS_DupValue(ctx, argv[0]));
  return JS_UNDEFINED;
}

}  // namespace

void define_jsx(JSContext* ctx, JSValueConst global) {
  JSValue holder = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, holder, "fn", JS_NewCFunction(ctx, jsx_default, "JSX", 3));
  JSValue getter = JS_NewCFunctionData(ctx, jsx_get, 0, 0, 1, &holder);
  JSValue setter = JS_NewCFunctionData(ctx, jsx_set, 1, 0, 1, &holder);
  JS_FreeValue(ctx, holder);
  JSAtom name = JS_NewAtom(ctx, "JSX");
  JS_DefinePropertyGetSet(ctx, global, name, getter, setter, JS_PROP_CONFIGURABLE);
  JS_FreeAtom(ctx, name);
}

}  // namespace qjs
