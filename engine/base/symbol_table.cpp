#include "base/symbol_table.h"
#include "base/global_lock.h"
#include "base/scope.h"

namespace tool {

namespace {

constexpr uint16_t no_node = 0xFFFF;

// The C library's tolower of the default locale: ASCII letters only.
int8_t fold(char c) { return int8_t(c >= 'A' && c <= 'Z' ? c + 32 : c); }

}  // namespace

symbol_table::symbol_table(uint32_t node_limit, uint32_t name_limit)
    : node_limit_(node_limit < max_nodes ? node_limit : max_nodes),
      name_limit_(name_limit < max_names ? name_limit : max_names) {}

uint32_t symbol_table::intern(chars name) {
  int zero = name.index_of('\0');
  if (zero >= 0) name.length = size_t(zero);

  // Search: pos counts the characters matched, the terminating 0 being the one at name.length.
  size_t pos = 0;
  uint16_t* link = nullptr;  // the link a new node is stored into
  uint32_t index = nodes_.length() ? 0 : no_node;
  while (index != no_node) {
    node& n = nodes_[int(index)];
    int8_t c = pos < name.length ? fold(name.start[pos]) : 0;
    if (c < n.ch) {
      link = &n.low;
    } else if (c > n.ch) {
      link = &n.high;
    } else {
      if (c == 0) return uint32_t(n.equal) - 1;  // the stored number is the symbol plus one
      link = &n.equal;
      ++pos;
    }
    index = *link;
  }

  // New: one node per remaining character and one for the 0. Refuse rather than let a 16-bit link
  // or id wrap onto another name.
  size_t needed = name.length - pos + 1;
  if (size_t(nodes_.length()) + needed > node_limit_ || uint32_t(names_.length()) >= name_limit_)
    return unknown;
  int link_offset = link ? int(reinterpret_cast<char*>(link) - reinterpret_cast<char*>(nodes_.head())) : -1;
  if (!nodes_.size(nodes_.length() + int(needed))) return unknown;
  if (names_.push(string(name)) < 0) {
    nodes_.size(nodes_.length() - int(needed));
    return unknown;
  }
  // Growth may have moved the nodes: find the remembered link again by its offset.
  link = link_offset >= 0 ? reinterpret_cast<uint16_t*>(reinterpret_cast<char*>(nodes_.head()) + link_offset)
                          : nullptr;
  int first = nodes_.length() - int(needed);
  for (size_t i = 0; i < needed; ++i) {
    int at = first + int(i);
    node& n = nodes_[at];
    n.ch = pos + i < name.length ? fold(name.start[pos + i]) : 0;
    n.low = n.high = no_node;
    n.equal = i + 1 < needed ? uint16_t(at + 1) : uint16_t(names_.length());
    if (link) *link = uint16_t(at);
    link = nullptr;  // the next node is reached through this one's equal link, set above
  }
  return uint32_t(names_.length()) - 1;
}

uint32_t symbol_table::find(chars name) const {
  int zero = name.index_of('\0');
  if (zero >= 0) name.length = size_t(zero);
  size_t pos = 0;
  uint32_t index = nodes_.length() ? 0 : no_node;
  while (index != no_node) {
    const node& n = nodes_[int(index)];
    int8_t c = pos < name.length ? fold(name.start[pos]) : 0;
    if (c < n.ch) {
      index = n.low;
    } else if (c > n.ch) {
      index = n.high;
    } else {
      if (c == 0) return uint32_t(n.equal) - 1;
      index = n.equal;
      ++pos;
    }
  }
  return unknown;
}

string symbol_table::name(uint32_t symbol) const {
  uint32_t number = symbol >= 0xFFFFFFFEu ? 1 : symbol + 1;
  if (number > uint32_t(names_.length())) number = 1;
  if (names_.length() == 0) return string();
  return names_[int(number) - 1];
}

symbol_table& symbol_table::process() {
  static symbol_table table;
  return table;
}

namespace {
const bool process_table_made = (symbol_table::process(), true);
}

uint32_t intern_symbol(const char* name) {
  critical_section::guard g(global_lock());
  return symbol_table::process().intern(chars(name));
}

uint32_t find_symbol(const char* name) {
  critical_section::guard g(global_lock());
  return symbol_table::process().find(chars(name));
}

string symbol_name(uint32_t symbol) {
  critical_section::guard g(global_lock());
  return symbol_table::process().name(symbol);
}

}  // namespace tool
