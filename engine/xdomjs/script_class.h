// Script classes of native objects. Each class takes its id from the process-wide counter at its
// first registration and keeps it for the process: the contexts of every thread use the same ids.
// Each context has its own prototype per class, on which the class's functions are installed.
#pragma once
#include "quickjs.h"

namespace qjs {

struct script_class {
  const char* name;
  JSClassFinalizer* finalizer = nullptr;
  JSClassExoticMethods* exotic = nullptr;
  JSClassGCMark* gc_mark = nullptr;
  // 0 until the first registration.
  JSClassID id = 0;
};

// The class's id, taken on first call in the process (thread-safe); registers the class with the
// runtime when it does not know it yet.
JSClassID register_class(JSRuntime* rt, script_class& c);

// Registers the class in the context: a prototype carrying `functions`, and a constructor of
// constructor kind defined on `where` (the global object or a namespace object) under the class's
// name, linked with the prototype. A null `ctor` makes a class scripts may not construct. Answers
// false when the engine failed (an exception is then pending).
bool define_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* functions, int count,
                  JSCFunction* ctor, int ctor_length, JSValueConst where);

// The constructor of classes that scripts may not construct: refuses every call with the exception
// marker and no error value.
JSValue refuse_construction(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

}  // namespace qjs
