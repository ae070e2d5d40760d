// Entries of the engine's function lists, made in C++ (the engine's own macros use C initialisers).
#pragma once
#include "quickjs.h"

namespace qjs {

// A non-enumerable property, as built-in methods are. The entry stores the name pointer and the
// engine builds the function from the entry on first use, so both must stay alive. The length must
// fit in 0 to 255.
inline JSCFunctionListEntry function_entry(const char* name, int length, JSCFunction* f) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CFUNC;
  e.u.func.length = uint8_t(length);
  e.u.func.cproto = JS_CFUNC_generic;
  e.u.func.cfunc.generic = f;
  return e;
}

// For one native that serves several names: the engine hands it magic as its last argument. cproto
// has to match the union member filled here, because the engine picks the call signature by it.
inline JSCFunctionListEntry function_entry(const char* name, int length, JSCFunctionMagic* f, int16_t magic) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CFUNC;
  e.magic = magic;
  e.u.func.length = uint8_t(length);
  e.u.func.cproto = JS_CFUNC_generic_magic;
  e.u.func.cfunc.generic_magic = f;
  return e;
}

// Unlike magic_accessor, this pair stays hidden when a script enumerates the object. A null getter
// or setter leaves that half undefined.
inline JSCFunctionListEntry getset_entry(const char* name, JSValue (*getter)(JSContext*, JSValueConst),
                                         JSValue (*setter)(JSContext*, JSValueConst, JSValueConst)) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CGETSET;
  e.u.getset.get.getter = getter;
  e.u.getset.set.setter = setter;
  return e;
}

// An enumerable, configurable accessor pair whose natives take a magic number.
inline JSCFunctionListEntry magic_accessor(const char* name, JSValue (*getter)(JSContext*, JSValueConst, int),
                                           JSValue (*setter)(JSContext*, JSValueConst, JSValueConst, int),
                                           int16_t magic) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
  e.def_type = JS_DEF_CGETSET_MAGIC;
  e.magic = magic;
  e.u.getset.get.getter_magic = getter;
  e.u.getset.set.setter_magic = setter;
  return e;
}

// A string property, configurable only (the "[Symbol.toStringTag]" of a class).
inline JSCFunctionListEntry string_entry(const char* name, const char* value) {
  // The engine turns a name written "[Symbol.x]" into the well-known symbol, so it is no plain
  // text key.
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_PROP_STRING;
  e.u.str = value;
  return e;
}

}  // namespace qjs
