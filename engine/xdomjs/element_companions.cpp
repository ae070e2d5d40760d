// The shared machinery of the element companion classes.
#include "xdomjs/element_companions.h"
#include <string_view>
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"

namespace qjs {

// Registers the class first because c.id is used to create the object. The element's reference is
// taken only after the object exists, so a failed creation throws without leaving a count that no
// finalizer would release.
JSValue new_companion(JSContext* ctx, script_class& c, html::element* el) {
  if (!el) return JS_NULL;
  register_class(JS_GetRuntime(ctx), c);
  JSValue obj = JS_NewObjectClass(ctx, int(c.id));
  if (JS_IsException(obj)) throw om::js_error();
  el->ext_add_ref();
  JS_SetOpaque(obj, el);
  return obj;
}

// A c.id of 0 is treated as a class not registered yet, so JS_GetOpaque is not asked. The
// no_native marker is turned into null, so finalize_companion releases nothing for such objects.
html::element* companion_of(JSValueConst v, const script_class& c) {
  void* p = c.id && JS_IsObject(v) ? JS_GetOpaque(v, c.id) : nullptr;
  return p == no_native ? nullptr : static_cast<html::element*>(p);
}

html::element* companion_element(JSValueConst v, const script_class& c) {
  html::element* el = companion_of(v, c);
  if (!el) throw om::type_error("Element was deleted");
  return el;
}

JSValue construct_companion(JSContext* ctx, JSValueConst new_target, script_class& c) {
  return new_native_less(ctx, new_target, c);
}

void define_companion_class(JSContext* ctx, script_class& c, const char* name, const JSCFunctionListEntry* members,
                            int count, JSCFunctionMagic* ctor, int magic, JSValueConst global) {
  JSValue element_ctor = JS_GetPropertyStr(ctx, global, "Element");
  if (JS_IsObject(element_ctor)) {
    JSValue fn = define_dom_class(ctx, c, members, count, ctor, magic, 0, element_ctor, JS_PROP_CONFIGURABLE);
    // The constructor is known to scripts by its class name and hangs on Element by its short name.
    if (JS_IsObject(fn) && std::string_view(name) != c.name) {
      JS_DefinePropertyValueStr(ctx, element_ctor, name, JS_DupValue(ctx, fn), JS_PROP_CONFIGURABLE);
      JSAtom long_name = JS_NewAtom(ctx, c.name);
      JS_DeleteProperty(ctx, element_ctor, long_name, 0);
      JS_FreeAtom(ctx, long_name);
    }
  }
  JS_FreeValue(ctx, element_ctor);
}

// Climbs the parent links until a document node is met. A detached node on the way, or a chain
// that ends without a document, gives false. The depth bound makes the walk end in any case.
bool in_document(html::element* el) {
  html::node* n = el;
  for (int depth = 0; n && !n->is_document() && depth < 100000; ++depth) {
    if (!n->is_attached()) return false;
    n = n->parent_ptr();
  }
  return n != nullptr;
}

void change_state(JSContext* ctx, html::element* el, html::element_state bits, bool on) {
  html::view* v = xcontext(ctx).view();
  // Only an element in a document goes through the view. For others the bits are written straight
  // into el->state, so the change brings no view reaction.
  if (v && in_document(el)) {
    v->change_element_state(el, bits, on);
  } else if (on) {
    el->state |= bits;
  } else {
    el->state &= ~bits;
  }
}

}  // namespace qjs
