// Element members over attributes, identity, child navigation, lookup and focus
// (element_attributes.cpp), and the attribute-name and value helpers other classes share.
#pragma once
#include "base/value.h"
#include "dom/element.h"
#include "quickjs.h"

namespace qjs {

// The attribute symbol of a script name: interned to be written; only looked up to be read, so
// that probing names does not grow the process table (symbol_table::unknown when never interned).
uint32_t attribute_symbol_to_write(JSContext* ctx, JSValueConst name);
uint32_t attribute_symbol_to_read(JSContext* ctx, JSValueConst name);
// The element's value: its controls' answer first; else an INPUT's "value" attribute and the text of
// other elements.
bool element_value(JSContext* ctx, html::element* el, tool::value& out);
// Offers the value to the element's controls; true when one took it.
bool set_element_value(JSContext* ctx, html::element* el, const tool::value& val);

// The members, for Element's member table.
extern const JSCFunctionListEntry element_attribute_members[];
extern const int element_attribute_member_count;
JSValue element_set_disabled(JSContext* ctx, JSValueConst this_val, JSValueConst val);
JSValue element_set_readonly(JSContext* ctx, JSValueConst this_val, JSValueConst val);
JSValue element_set_checked(JSContext* ctx, JSValueConst this_val, JSValueConst val);

}  // namespace qjs
