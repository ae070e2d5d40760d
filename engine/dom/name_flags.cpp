/*
 * Maps names to single bits of a 16-bit mask and back through symbol table ids; bit_of may add a
 * name, the lookups only find.
 */
#include "dom/name_flags.h"

namespace html::name_flags {

uint16_t registry::bit_of(tool::chars name) {
  uint32_t id = names_.intern(name);
  if (id == tool::symbol_table::unknown || id >= 16) return 0;
  // The third name has id 2 and so bit 4; id 16 was already turned away above.
  return uint16_t(1u << id);
}

tool::array<tool::string> registry::names_of(uint16_t mask) const {
  tool::array<tool::string> out;
  for (int i = 0; i < 16; ++i)
    if ((mask & (1u << i)) && i < names_.size()) out.push(names_.name(uint32_t(i)));
  return out;
}

uint16_t registry::find_bit(tool::chars name) const {
  uint32_t id = names_.find(name);
  if (id == tool::symbol_table::unknown || id >= 16) return 0;
  return uint16_t(1u << id);
}

bool registry::has(uint16_t mask, tool::chars name) const { return mask && (mask & find_bit(name)) != 0; }

registry& process_registry() {
  static registry* r = new registry();  // lives until the process ends
  return *r;
}

}  // namespace html::name_flags
