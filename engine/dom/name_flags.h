// Text-mark names: up to sixteen names that characters of text nodes can carry, each standing for
// one bit of a 16-bit mark set (the k-th name registered is bit k - 1). Names are case-insensitive.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "base/symbol_table.h"

namespace html::name_flags {

class registry {
 public:
  explicit registry(uint32_t node_limit = tool::symbol_table::max_nodes,
                    uint32_t name_limit = tool::symbol_table::max_names)
      : names_(node_limit, name_limit) {}

  // Registers the name when new; its bit, or 0 past the sixteenth name or when the table is full.
  uint16_t bit_of(tool::chars name);
  // The names of the set bits, lowest bit first; bits without a name are skipped.
  tool::array<tool::string> names_of(uint16_t mask) const;
  // The bit of a registered name; 0 for a name never registered (which is not registered now:
  // a test must not spend one of the sixteen bits on a name no character carries).
  uint16_t find_bit(tool::chars name) const;
  // Whether the mask holds the name's bit; never registers the name.
  bool has(uint16_t mask, tool::chars name) const;

 private:
  tool::symbol_table names_;
};

// The process registry, used without a lock (window threads start after the tables are built).
registry& process_registry();

inline uint16_t bit_of(tool::chars name) { return process_registry().bit_of(name); }
inline tool::array<tool::string> names_of(uint16_t mask) { return process_registry().names_of(mask); }
inline uint16_t find_bit(tool::chars name) { return process_registry().find_bit(name); }
inline bool has(uint16_t mask, tool::chars name) { return process_registry().has(mask, name); }

}  // namespace html::name_flags
