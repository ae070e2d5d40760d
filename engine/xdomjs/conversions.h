// Values between the engine and scripts: tool::value to script values and back, and the text forms
// of script values.
#pragma once
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "quickjs.h"

namespace qjs {

// tool::value -> script value with a new reference. Maps and functions become plain objects, bytes
// a new ArrayBuffer holding a copy, dates Date objects, script objects themselves.
JSValue value_to_script(JSContext* ctx, const tool::value& v);

// Script value -> tool::value: numbers, strings, booleans, null and undefined, big integers, arrays
// (items converted), dates, byte arrays (copied); other objects and functions are held through
// qjs::object_proxy. Nesting deeper than tool::value::max_depth gives undefined.
tool::value script_to_value(JSContext* ctx, JSValueConst v);

// The engine's string conversion as UTF-8 or UTF-16; "[object]" when the conversion throws (the
// exception is dropped).
tool::string value_to_string(JSContext* ctx, JSValueConst v);
tool::ustring value_to_wstring(JSContext* ctx, JSValueConst v);

// UTF-16 or UTF-8 text -> a new script string.
JSValue new_string_from_wide(JSContext* ctx, tool::wchars text);
JSValue new_string(JSContext* ctx, tool::chars text);

// The value as a float when it is a script integer or floating number; nothing is thrown.
bool script_number(JSValueConst v, double& out);

// Text with the XML entities for & < > " and '.
tool::ustring xml_escape(tool::wchars text);
// xml_escape, and each unit below 0x20 as a decimal character reference ("&#9;").
tool::ustring html_escape(tool::wchars text);

// The property of the object as UTF-16 text; `def` when it is missing or undefined (null gives
// "null"). A getter that throws leaves its exception pending and gives `def`.
tool::ustring get_wstring_property(JSContext* ctx, JSValueConst obj, const char* name, tool::wchars def);

// Integer arrays: a new script Array of the integers; an Array (TypeError "Array expected" for
// anything else) read item by item with ToInt32, holes reading 0. Arrays longer than
// max_int_array_length are refused with RangeError "array is too long" before anything is
// allocated. Both throw om errors.
inline constexpr uint32_t max_int_array_length = uint32_t(1) << 24;
JSValue int_array_to_script(JSContext* ctx, const tool::array<int32_t>& items);
tool::array<int32_t> script_to_int_array(JSContext* ctx, JSValueConst v);

}  // namespace qjs
