// The style-property names: property id by name, with the change class of each property.
// Names are case-sensitive.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"

namespace html::css_property {

// Change classes: what a change of the property needs.
enum change_class_code : int32_t {
  CHANGE_NONE = 0,
  CHANGE_REPAINT = 1,
  CHANGE_REMEASURE = 3,
  CHANGE_RELAYOUT = 4,
};

// Names in a ternary search tree with 16-bit links, and an entry per property.
class registry {
 public:
  // Links are 16 bits, 0xFFFF meaning none.
  static constexpr int max_nodes = 0xFFFF;

  explicit registry(int node_limit = max_nodes);

  // The name's id, added (with class 0) when new; -1 when the tree has no room for it.
  int intern(tool::chars name);
  // Interns the name and sets its class.
  int set(tool::chars name, int32_t change_class);
  // -1 when absent; nothing is added.
  int lookup(tool::chars name) const;
  // -1 gives the empty string, an id past the end the name of property 0.
  tool::string name(int id) const;
  int32_t change_class(int id) const;
  int count() const { return entries_.length(); }
  int node_count() const { return nodes_.length(); }

 private:
  struct node {
    uint8_t ch;
    uint16_t low, equal, high;
  };
  struct entry {
    tool::string name;
    int32_t change_class = 0;
  };

  tool::array<node> nodes_;
  tool::array<entry> entries_;
  int node_limit_;
};

// The process registry; register_property, symbol and name take the global lock.
registry& process_registry();

int register_property(tool::chars name, int32_t change_class);
int symbol(tool::chars name);
int lookup(tool::chars name);
tool::string name(int id);
int32_t change_class(int id);
// Ids of the built-in properties (their order of registration).
enum builtin_id : int {
#include "dom/css_property_ids.inc"
};

// Registers the built-in properties in their fixed order.
void register_builtin_properties();

}  // namespace html::css_property
