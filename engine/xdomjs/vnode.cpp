/*
 * Builds and recognises VNodes and installs the global JSX function that produces them. make_vnode
 * puts the mark on an Array of any length, so is_vnode is the check that decides whether the shape
 * is right; vnode_item reads without checking. The accessors behind JSX share one holder object,
 * which lets scripts replace the function.
 */
#include "xdomjs/vnode.h"
#include "dom/tag_table.h"
#include "xdomjs/conversions.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"

namespace qjs {

JSValue make_vnode(JSContext* ctx, int argc, JSValueConst* argv) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) return arr;
  // JS_SetPropertyUint32 takes over a reference while argv is only borrowed, hence the duplicate.
  for (int i = 0; i < argc; ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), JS_DupValue(ctx, argv[i]));
  JS_SetArraySlot(arr, vnode_mark);
  return arr;
}

bool is_vnode(JSContext* ctx, JSValueConst v) {
  uint32_t count = 0;
  // The mark and count are tested first, so the two reads below touch only a dense Array of three.
  if (!JS_IsFastArray(v, &count) || count != 3 || JS_GetArraySlot(v) != vnode_mark) return false;
  JSValue props = JS_GetPropertyUint32(ctx, v, 1);
  JSValue kids = JS_GetPropertyUint32(ctx, v, 2);
  bool ok = (JS_IsNull(props) || JS_IsObject(props)) && (JS_IsNull(kids) || JS_IsArray(ctx, kids) > 0);
  JS_FreeValue(ctx, props);
  JS_FreeValue(ctx, kids);
  return ok;
}

JSValue vnode_item(JSContext* ctx, JSValueConst vnode, uint32_t i) { return JS_GetPropertyUint32(ctx, vnode, i); }

bool is_fragment_tag(JSContext* ctx, JSValueConst tag) {
  // Objects are ruled out before the conversion to text, so a component function is not turned
  // into a string here.
  if (JS_IsObject(tag)) return false;
  tool::string text = value_to_string(ctx, tag);
  return text.length() == 0 || text == "fragment";
}

bool is_fragment_vnode(JSContext* ctx, JSValueConst vnode) {
  JSValue tag = vnode_item(ctx, vnode, 0);
  bool r = is_fragment_tag(ctx, tag);
  JS_FreeValue(ctx, tag);
  return r;
}

uint32_t vnode_tag_id(JSContext* ctx, JSValueConst vnode) {
  if (!is_vnode(ctx, vnode)) return 0;
  JSValue tag = vnode_item(ctx, vnode, 0);
  uint32_t id = 0;
  if (JS_IsString(tag)) {
    int t = html::tag::symbol(value_to_string(ctx, tag), true);
    id = t < 0 ? 0 : uint32_t(t);
  }
  JS_FreeValue(ctx, tag);
  return id;
}

JSValue make_fragment(JSContext* ctx, JSValueConst kids) {
  JSValue tag = JS_NewString(ctx, "fragment");
  JSValueConst items[3] = {tag, JS_NULL, kids};
  JSValue r = make_vnode(ctx, 3, items);
  JS_FreeValue(ctx, tag);
  return r;
}

void throw_too_deep() { throw om::range_error("Zurared: components or kids nested too deep"); }

namespace {

JSValue jsx_default(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return make_vnode(ctx, argc, argv);
}

// The accessor's state lives in a holder object shared by its getter and setter.
JSValue jsx_get(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  return JS_GetPropertyStr(ctx, data[0], "fn");
}

JSValue jsx_set(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int, JSValue* data) {
  // An object that is not callable is accepted too; on a refused value the holder keeps the
  // previous function.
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
  // Both functions took their own reference to the holder when made, so it lives on as long as
  // either of them does.
  JS_FreeValue(ctx, holder);
  JSAtom name = JS_NewAtom(ctx, "JSX");
  JS_DefinePropertyGetSet(ctx, global, name, getter, setter, JS_PROP_CONFIGURABLE);
  JS_FreeAtom(ctx, name);
}

}  // namespace qjs
