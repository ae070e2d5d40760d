/*
 * Converts between tool::value and script values, and offers text, number and array helpers to
 * natives. to_script and to_value recurse through containers with a depth count and give undefined
 * past tool::value::max_depth, which also ends an array that contains itself. Script objects with
 * no plain counterpart travel as an object_proxy, which to_script opens again in the same context.
 * The text helpers drop engine exceptions and return a placeholder, while the integer array
 * helpers throw C++ exceptions for their caller to turn into script ones.
 */
#include "xdomjs/conversions.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/node.h"
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/element_members.h"
#include "xdomjs/object_proxy.h"
#include "xdomjs/om_error.h"

namespace qjs {

namespace {

// Milliseconds between 1601-01-01 and 1970-01-01.
constexpr int64_t epoch_1601_to_1970_ms = 11644473600000LL;

// Returns a new reference, or the exception marker when a getter throws. The lookup sees the
// current global, so a script that replaces the name changes the result.
JSValue global_member(JSContext* ctx, const char* name) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue v = JS_GetPropertyStr(ctx, global, name);
  JS_FreeValue(ctx, global);
  return v;
}

bool is_instance_of(JSContext* ctx, JSValueConst v, const char* ctor_name) {
  JSValue ctor = global_member(ctx, ctor_name);
  // A missing or replaced constructor that is no object counts as no match. A throwing instanceof
  // test also answers false, and its exception is cleared below.
  int r = JS_IsObject(ctor) ? JS_IsInstanceOf(ctx, v, ctor) : 0;
  JS_FreeValue(ctx, ctor);
  if (r < 0) JS_FreeValue(ctx, JS_GetException(ctx));
  return r > 0;
}

JSValue to_script(JSContext* ctx, const tool::value& v, int depth);

// The index counts every entry, keyed or not. Entries a, x: b, c therefore become the properties
// 0, x and 2, so an unkeyed item keeps its position.
JSValue entries_to_object(JSContext* ctx, const tool::value& v, int depth) {
  JSValue obj = JS_NewObject(ctx);
  int index = 0;
  v.each([&](const tool::value& key, const tool::value& item) {
    JSValue val = to_script(ctx, item, depth + 1);
    if (key.is_undefined()) {
      JS_SetPropertyUint32(ctx, obj, uint32_t(index), val);
    } else {
      JSValue k = to_script(ctx, key, depth + 1);
      JSAtom atom = JS_ValueToAtom(ctx, k);
      JS_FreeValue(ctx, k);
      // The setters consume val, while the atom stays ours and is freed here.
      JS_SetProperty(ctx, obj, atom, val);
      JS_FreeAtom(ctx, atom);
    }
    ++index;
    return true;
  });
  return obj;
}

JSValue to_script(JSContext* ctx, const tool::value& v, int depth) {
  if (depth > tool::value::max_depth) return JS_UNDEFINED;
  switch (v.type()) {
    case tool::t_undefined:
      return JS_UNDEFINED;
    case tool::t_null:
      return JS_NULL;
    case tool::t_bool:
      return JS_NewBool(ctx, v.get_bool());
    case tool::t_int:
      return JS_NewInt32(ctx, v.get_int());
    case tool::t_float:
      return JS_NewFloat64(ctx, v.get_double());
    case tool::t_string: {
      tool::wchars s = v.get_chars();
      return new_string_from_wide(ctx, s);
    }
    case tool::t_big_int:
      return JS_NewBigInt64(ctx, v.big_int());
    case tool::t_date: {
      // Ticks are 100 ns units from 1601. 116444736000000000 ticks make 11644473600000 ms, which
      // gives 0, the start of 1970. The integer division drops what is below a millisecond.
      double ms = double(v.date_ticks() / 10000 - epoch_1601_to_1970_ms);
      JSValue ctor = global_member(ctx, "Date");
      JSValue arg = JS_NewFloat64(ctx, ms);
      JSValue d = JS_CallConstructor(ctx, ctor, 1, &arg);
      JS_FreeValue(ctx, ctor);
      return d;
    }
    case tool::t_array: {
      JSValue arr = JS_NewArray(ctx);
      for (int i = 0, n = v.size(); i < n; ++i)
        JS_SetPropertyUint32(ctx, arr, uint32_t(i), to_script(ctx, v.get_item(i), depth + 1));
      return arr;
    }
    case tool::t_map:
    case tool::t_function:
      return entries_to_object(ctx, v, depth);
    case tool::t_bytes: {
      tool::bytes b = v.get_bytes();
      // The script gets a copy, so its buffer does not depend on how long the native value lives.
      return JS_NewArrayBufferCopy(ctx, b.start, b.length);
    }
    case tool::t_object: {
      auto* proxy = dynamic_cast<object_proxy*>(v.get_object());
      // A proxy made in this context gives back the very object it holds, so identity survives the
      // round trip. An object of another context is not handed over directly.
      if (proxy && proxy->alive() && proxy->ctx() == ctx) return JS_DupValue(ctx, proxy->object());
      tool::value copy;
      // Other objects are asked for an isolated copy. One that is still an object is not accepted,
      // as converting it would lead straight back here.
      if (v.get_object() && v.get_object()->isolate(copy) && !copy.is_object())
        return to_script(ctx, copy, depth + 1);
      return JS_UNDEFINED;
    }
    case tool::t_asset:
      // Native objects a method hands out (an editor's Transaction).
      return wrap_asset(ctx, v.get_asset());
    case tool::t_resource:
      // Elements handed out by controls (a list's options, a virtual list's items).
      if (auto* n = dynamic_cast<html::node*>(v.get_resource())) return wrap_any(ctx, n);
      return JS_NULL;
    default: {
      // Lengths, durations, angles, colours and the rest go as their text form.
      tool::ustring text = tool::value_to_text(v);
      return new_string_from_wide(ctx, text());
    }
  }
}

tool::value to_value(JSContext* ctx, JSValueConst v, int depth) {
  if (depth > tool::value::max_depth) return tool::value();
  switch (JS_VALUE_GET_NORM_TAG(v)) {
    case JS_TAG_UNDEFINED:
    case JS_TAG_UNINITIALIZED:
    case JS_TAG_EXCEPTION:
      return tool::value();
    case JS_TAG_NULL:
      return tool::value::make_null();
    case JS_TAG_BOOL:
      return tool::value(JS_VALUE_GET_BOOL(v) != 0);
    case JS_TAG_INT:
      return tool::value(int(JS_VALUE_GET_INT(v)));
    case JS_TAG_FLOAT64:
      return tool::value(JS_VALUE_GET_FLOAT64(v));
    case JS_TAG_STRING:
      return tool::value(value_to_wstring(ctx, v));
    case JS_TAG_BIG_INT: {
      int64_t n = 0;
      if (JS_ToBigInt64(ctx, &n, v) < 0) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        return tool::value();
      }
      return tool::value::make_big_int(n);
    }
    case JS_TAG_OBJECT:
      break;
    default:
      // Remaining primitives go as text. A symbol has no implicit string form, so value_to_wstring
      // returns "[object]" for it.
      return tool::value(value_to_wstring(ctx, v));
  }
  // The object tests run from specific to general: array, buffer, view on a buffer, date. What
  // matches none of them is wrapped in a proxy.
  if (JS_IsArray(ctx, v) > 0) {
    tool::value arr = tool::value::make_array(0);
    JSValue len_v = JS_GetPropertyStr(ctx, v, "length");
    uint32_t len = 0;
    JS_ToUint32(ctx, &len, len_v);
    JS_FreeValue(ctx, len_v);
    // The index stays within int range. Holes in the array read as undefined, so later items keep
    // their positions.
    for (uint32_t i = 0; i < len && i < uint32_t(INT32_MAX); ++i) {
      JSValue item = JS_GetPropertyUint32(ctx, v, i);
      arr.push(to_value(ctx, item, depth + 1));
      JS_FreeValue(ctx, item);
    }
    return arr;
  }
  size_t size = 0;
  if (uint8_t* buf = JS_GetArrayBuffer(ctx, &size, v)) return tool::value::make_bytes(tool::bytes(buf, size));
  // The engine throws when the object is not an ArrayBuffer. That only means the next test is due,
  // so the exception is cleared before going on, and likewise after the typed array test.
  JS_FreeValue(ctx, JS_GetException(ctx));
  size_t offset = 0, elem = 0;
  JSValue ab = JS_GetTypedArrayBuffer(ctx, v, &offset, &size, &elem);
  if (!JS_IsException(ab)) {
    size_t ab_size = 0;
    uint8_t* buf = JS_GetArrayBuffer(ctx, &ab_size, ab);
    // The view must lie within its buffer: 4 bytes at offset 8 of a 16-byte buffer end at 12 and
    // pass. A view beyond the end gives undefined.
    tool::value r = buf && offset + size <= ab_size ? tool::value::make_bytes(tool::bytes(buf + offset, size))
                                                    : tool::value();
    JS_FreeValue(ctx, ab);
    return r;
  }
  JS_FreeValue(ctx, JS_GetException(ctx));
  if (is_instance_of(ctx, v, "Date")) {
    double ms = 0;
    JSAtom get_time = JS_NewAtom(ctx, "getTime");
    JSValue t = JS_Invoke(ctx, v, get_time, 0, nullptr);
    JS_FreeAtom(ctx, get_time);
    JS_ToFloat64(ctx, &ms, t);
    JS_FreeValue(ctx, t);
    // An invalid date, or one beyond the range of 100 ns ticks, is no date.
    constexpr double limit = double(INT64_MAX / 10000 - epoch_1601_to_1970_ms);
    // The test is negated so that NaN, the time of an invalid date, fails it as well.
    if (!(ms > -limit && ms < limit)) return tool::value();
    return tool::value::make_date((int64_t(ms) + epoch_1601_to_1970_ms) * 10000, 0);
  }
  // Functions and ordinary objects are passed by reference through the proxy, which needs a
  // context to belong to. Without one the result is undefined.
  if (context* c = context::of(ctx)) return tool::value::make_object(new object_proxy(c, v));
  return tool::value();
}

}  // namespace

JSValue value_to_script(JSContext* ctx, const tool::value& v) { return to_script(ctx, v, 0); }

tool::value script_to_value(JSContext* ctx, JSValueConst v) { return to_value(ctx, v, 0); }

// The conversion can run a script's toString, which may throw; the exception is cleared and the
// placeholder returned. The explicit length keeps NUL characters inside the text.
tool::string value_to_string(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return tool::string("[object]");
  }
  tool::string r(tool::chars(s, len));
  JS_FreeCString(ctx, s);
  return r;
}

tool::ustring value_to_wstring(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return tool::ustring(u"[object]");
  }
  tool::ustring r = tool::utf8_to_ustring(tool::chars(s, len));
  JS_FreeCString(ctx, s);
  return r;
}

JSValue new_string_from_wide(JSContext* ctx, tool::wchars text) {
  tool::string u8 = tool::ustring_to_utf8(text);
  return JS_NewStringLen(ctx, u8.c_str(), u8.length());
}

JSValue new_string(JSContext* ctx, tool::chars text) { return JS_NewStringLen(ctx, text.start, text.length); }

// Accepts only real numbers, without coercion: the string "5" answers false and leaves out
// untouched.
bool script_number(JSValueConst v, double& out) {
  switch (JS_VALUE_GET_NORM_TAG(v)) {
    case JS_TAG_INT:
      out = JS_VALUE_GET_INT(v);
      return true;
    case JS_TAG_FLOAT64:
      out = JS_VALUE_GET_FLOAT64(v);
      return true;
    default:
      return false;
  }
}

namespace {

tool::ustring escape_markup(tool::wchars text, bool control_references) {
  static const struct {
    char16_t c;
    const char16_t* entity;
  } entities[] = {{u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"}};
  tool::ustring out;
  for (char16_t c : text) {
    const char16_t* entity = nullptr;
    for (const auto& e : entities)
      if (e.c == c) entity = e.entity;
    if (entity) {
      out += entity;
    } else if (control_references && c < 0x20) {
      out += u"&#";
      if (c >= 10) out += char16_t(u'0' + c / 10);
      out += char16_t(u'0' + c % 10);
      out += u';';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

tool::ustring xml_escape(tool::wchars text) { return escape_markup(text, false); }
tool::ustring html_escape(tool::wchars text) { return escape_markup(text, true); }

// The default stands in for an absent or undefined property. A null property is present, so it
// gives the text "null".
tool::ustring get_wstring_property(JSContext* ctx, JSValueConst obj, const char* name, tool::wchars def) {
  if (!JS_IsObject(obj)) return tool::ustring(def);
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v) || JS_IsUndefined(v)) return tool::ustring(def);
  tool::ustring text = value_to_wstring(ctx, v);
  JS_FreeValue(ctx, v);
  return text;
}

JSValue int_array_to_script(JSContext* ctx, const tool::array<int32_t>& items) {
  JSValue arr = JS_NewArray(ctx);
  if (JS_IsException(arr)) throw om::js_error();
  for (int i = 0; i < items.length(); ++i) JS_SetPropertyUint32(ctx, arr, uint32_t(i), JS_NewInt32(ctx, items[i]));
  return arr;
}

// Either returns a complete array or throws, so callers never see a partly filled one.
// om::js_error is used where the engine already has an exception pending.
tool::array<int32_t> script_to_int_array(JSContext* ctx, JSValueConst v) {
  if (!JS_IsArray(ctx, v)) throw om::type_error("Array expected");
  JSValue len_v = JS_GetPropertyStr(ctx, v, "length");
  uint32_t length = 0;
  int failed = JS_ToUint32(ctx, &length, len_v);
  JS_FreeValue(ctx, len_v);
  if (failed) throw om::js_error();
  // A sparse array states any length up to 2^32-1: the length is checked before the items are
  // made, so a script cannot ask for gigabytes with a two-line literal.
  if (length > max_int_array_length) throw om::range_error("array is too long");
  tool::array<int32_t> out;
  if (!out.size(int(length))) throw std::bad_alloc();
  for (uint32_t i = 0; i < length; ++i) {
    JSValue item = JS_GetPropertyUint32(ctx, v, i);
    int32_t n = 0;
    // Items follow the script rules for 32-bit integers: a hole gives 0, and 4294967295 wraps to
    // -1. The item is freed before the check, so the throw leaks nothing.
    failed = JS_IsException(item) ? -1 : JS_ToInt32(ctx, &n, item);
    JS_FreeValue(ctx, item);
    if (failed) throw om::js_error();
    out[int(i)] = n;
  }
  return out;
}

}  // namespace qjs
