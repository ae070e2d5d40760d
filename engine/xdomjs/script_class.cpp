/*
 * Gives native classes their process-wide id, their definition in each runtime, and a prototype
 * with a constructor in each context. define_class does the registration itself, so one call per
 * class and context is enough.
 */
#include "xdomjs/script_class.h"
#include <mutex>

namespace qjs {

namespace {
std::mutex class_id_lock;
}

JSClassID register_class(JSRuntime* rt, script_class& c) {
  {
    std::lock_guard<std::mutex> guard(class_id_lock);
    if (!c.id) JS_NewClassID(&c.id);
  }
  // Asked per runtime, since an id taken on one thread says nothing about another thread's
  // runtime.
  if (!JS_IsRegisteredClass(rt, c.id)) {
    JSClassDef def = {};
    def.class_name = c.name;
    def.finalizer = c.finalizer;
    def.gc_mark = c.gc_mark;
    def.exotic = c.exotic;
    JS_NewClass(rt, c.id, &def);
  }
  return c.id;
}

JSValue refuse_construction(JSContext*, JSValueConst, int, JSValueConst*) { return JS_EXCEPTION; }

bool define_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* functions, int count,
                  JSCFunction* ctor, int ctor_length, JSValueConst where) {
  register_class(JS_GetRuntime(ctx), c);
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) return false;
  if (functions && count) JS_SetPropertyFunctionList(ctx, proto, functions, count);
  JSValue fn =
      JS_NewCFunction2(ctx, ctor ? ctor : &refuse_construction, c.name, ctor_length, JS_CFUNC_constructor, 0);
  if (JS_IsException(fn)) {
    // The context does not own the prototype yet, so this path must free it.
    JS_FreeValue(ctx, proto);
    return false;
  }
  JS_SetConstructor(ctx, fn, proto);
  JS_SetClassProto(ctx, c.id, proto);  // the context owns the prototype from here
  // The define call takes over fn even when it fails, so nothing is left to free.
  return JS_DefinePropertyValueStr(ctx, where, c.name, fn, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) >= 0;
}

}  // namespace qjs
