// Attribute names are symbols of the process symbol table. The names below are interned first, in
// this order, so their symbols are constants.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "base/symbol_table.h"

namespace html {

enum attribute_id : uint32_t {
#include "dom/attribute_ids.inc"
};

// The name's symbol, added when new, under the global lock.
inline uint32_t intern_symbol_locked(const char* name) { return tool::intern_symbol(name); }
// The attribute name of a symbol.
inline tool::string attribute_name(uint32_t symbol) { return tool::symbol_name(symbol); }

// Interns the fixed attribute names; runs before anything else interns a symbol.
void intern_attribute_names();

}  // namespace html
