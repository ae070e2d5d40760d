#include "dom/css_property.h"
#include "base/global_lock.h"
#include "base/scope.h"

namespace html::css_property {

namespace {

constexpr uint16_t none = 0xFFFF;

struct builtin {
  const char* name;
  int32_t change_class;
};

const builtin builtin_properties[] = {
#include "dom/css_property_builtins.inc"
};

// The name up to its first 0 byte.
tool::chars until_zero(tool::chars name) {
  size_t n = 0;
  while (n < name.length && name[n]) ++n;
  return tool::chars(name.start, n);
}

}  // namespace

registry::registry(int node_limit)
    : node_limit_(node_limit < 0           ? 0
                  : node_limit > max_nodes ? max_nodes
                                           : node_limit) {}

// Characters are compared byte for byte; the name's terminating 0 ends the walk at the node whose
// equal link holds the 1-based entry number.
int registry::lookup(tool::chars text) const {
  tool::chars name = until_zero(text);
  if (nodes_.is_empty()) return -1;
  size_t at = 0;
  uint16_t n = 0;
  while (n != none) {
    const node& nd = nodes_[n];
    uint8_t c = at < name.length ? uint8_t(name[at]) : 0;
    if (c < nd.ch)
      n = nd.low;
    else if (c > nd.ch)
      n = nd.high;
    else if (c == 0)
      return nd.equal == none ? -1 : int(nd.equal) - 1;
    else {
      ++at;
      n = nd.equal;
    }
  }
  return -1;
}

int registry::intern(tool::chars text) {
  tool::chars name = until_zero(text);
  size_t at = 0;
  // where the search fell off: the node and which of its links gets the first new node
  int from = -1;
  uint16_t node::*link = nullptr;
  for (uint16_t n = nodes_.is_empty() ? none : 0; n != none;) {
    const node& nd = nodes_[n];
    uint8_t c = at < name.length ? uint8_t(name[at]) : 0;
    if (c == nd.ch && c == 0) return int(nd.equal) - 1;
    link = c < nd.ch ? &node::low : c > nd.ch ? &node::high : &node::equal;
    if (c == nd.ch) ++at;
    from = n;
    n = nd.*link;
  }
  // the rest of the name, its terminating node, and the entry number in a 16-bit link
  size_t needed = name.length - at + 1;
  if (size_t(nodes_.length()) + needed > size_t(node_limit_) || entries_.length() + 1 >= int(none)) return -1;
  int first = nodes_.length();
  int id = entries_.push(entry{tool::string(name), 0});
  if (id < 0) return -1;
  if (!nodes_.size(first + int(needed))) {
    entries_.size(id);
    return -1;
  }
  for (size_t i = at, k = size_t(first); i <= name.length; ++i, ++k) {
    bool last = i == name.length;
    uint8_t c = last ? 0 : uint8_t(name[i]);
    nodes_[int(k)] = node{c, none, last ? uint16_t(id + 1) : uint16_t(k + 1), none};
  }
  if (from >= 0) nodes_[from].*link = uint16_t(first);
  return id;
}

int registry::set(tool::chars name, int32_t change_class) {
  int id = intern(name);
  if (id >= 0) entries_[id].change_class = change_class;
  return id;
}

tool::string registry::name(int id) const {
  if (id == -1) return tool::string();
  if (id < 0 || id >= entries_.length()) id = 0;
  return entries_[id].name;
}

int32_t registry::change_class(int id) const {
  if (id < 0 || id >= entries_.length()) return CHANGE_NONE;
  return entries_[id].change_class;
}

registry& process_registry() {
  static registry* r = new registry();  // lives until the process ends
  return *r;
}

int register_property(tool::chars name, int32_t change_class) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_registry().set(name, change_class);
}

int symbol(tool::chars name) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_registry().intern(name);
}

int lookup(tool::chars name) { return process_registry().lookup(name); }
tool::string name(int id) { return process_registry().name(id); }
int32_t change_class(int id) { return process_registry().change_class(id); }

void register_builtin_properties() {
  for (const builtin& b : builtin_properties) register_property(tool::chars(b.name), b.change_class);
}

}  // namespace html::css_property
