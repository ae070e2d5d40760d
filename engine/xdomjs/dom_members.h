// What every member of the DOM classes shares: the error boundary, argument access, the entries
// of the member tables and the registration of a class with its constructor.
#pragma once
#include "quickjs.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

// Runs a member's body: native errors become the pending script exception; a body that finds a
// script exception pending already throws om::js_error.
template <typename F>
JSValue member(JSContext* ctx, F&& body) noexcept {
  return om::guarded(ctx, body);
}

inline JSValueConst arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }

// Accessors of the DOM classes are enumerable and configurable.
inline JSCFunctionListEntry accessor(const char* name, JSValue (*getter)(JSContext*, JSValueConst),
                                     JSValue (*setter)(JSContext*, JSValueConst, JSValueConst)) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
  e.def_type = JS_DEF_CGETSET;
  e.u.getset.get.getter = getter;
  e.u.getset.set.setter = setter;
  return e;
}

// Registers the class: a prototype carrying the members (its prototype the class prototype of
// `parent`, or the object prototype for 0), a constructor of length 2 callable only with new,
// defined on `where` with the flags, linked both ways with the prototype. Answers the constructor
// (not owned) or undefined when the engine failed.
JSValue define_dom_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count,
                         JSCFunctionMagic* ctor, int magic, JSClassID parent, JSValueConst where, int flags);

}  // namespace qjs
