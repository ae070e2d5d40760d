/*
 * Puts the fixed attribute names into the process symbol table in array order, holding the global
 * lock across the whole loop.
 */
#include "dom/attribute_names.h"
#include "base/global_lock.h"
#include "base/scope.h"

namespace html {

namespace {
const char* const fixed_names[ATTR_TOTAL] = {
#include "dom/attribute_fixed_names.inc"
};
}  // namespace

void intern_attribute_names() {
  tool::critical_section::guard lock(tool::global_lock());
  for (const char* name : fixed_names) tool::symbol_table::process().intern(tool::chars(name));
}

}  // namespace html
