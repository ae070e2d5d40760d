// The process symbol table: names the engine compares often (attribute names, method names,
// atoms of the public interface) become small integer ids. ASCII letter case is folded: "Div" and
// "div" are one symbol, and the name kept is the spelling interned first.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"

namespace tool {

class symbol_table {
 public:
  // Links and stored ids are 16 bits wide, 0xFFFF meaning "none".
  static constexpr uint32_t max_nodes = 0xFFFF;
  static constexpr uint32_t max_names = 0xFFFF;
  // What interning answers once the table cannot take a new name; never a valid symbol.
  static constexpr uint32_t unknown = 0xFFFFFFFF;

  // Smaller limits let a test reach a full table quickly.
  explicit symbol_table(uint32_t node_limit = max_nodes, uint32_t name_limit = max_names);

  // The name's symbol, added when new; `unknown` when the table has no room left for it. The name
  // ends at its first 0 byte.
  uint32_t intern(chars name);
  // The name's symbol when it is in the table, else `unknown`; never adds (a lookup of a name that
  // may not exist must not grow a table that only grows).
  uint32_t find(chars name) const;
  // The symbol's name; a symbol never handed out (and the two largest values) give the name of
  // symbol 0, an empty table gives the empty string.
  string name(uint32_t symbol) const;
  int size() const { return names_.length(); }
  int node_count() const { return nodes_.length(); }

  // The table of the process, made before main runs. Callers hold the global lock.
  static symbol_table& process();

 private:
  struct node {
    int8_t ch;
    uint16_t low, equal, high;
  };

  array<node> nodes_;
  array<string> names_;
  uint32_t node_limit_;
  uint32_t name_limit_;
};

// The process table under the global lock. The first name interned in the process is symbol 0.
uint32_t intern_symbol(const char* name);
// The name's symbol, or symbol_table::unknown when it was never interned.
uint32_t find_symbol(const char* name);
string symbol_name(uint32_t symbol);

}  // namespace tool
