// Style bags: the store a style sheet fills. A bag keeps its rules in the order they apply (by
// specificity, then bag level, then origin key, then sequence number), the sheet's constants, the
// named style sets declared in it (child bags with a parent link), the attributes its selectors
// test, and the pool in which computed styles are interned. A document owns one doc_style_bag.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/hash_table.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/ports/style.h"
#include "style/cascade/style_pool.h"
#include "style/selectors/selector.h"
#include "style/sheets/mixin.h"

namespace html {

class element;
class rule_collector;
class style_prop_list;

class style_bag : public style_bag_port, public tool::weakable, public tool::eval::const_resolver {
 public:
  // A constant of the sheet ("@const"); the first definition of a name in a bag wins.
  class const_def : public tool::resource {
   public:
    tool::string name;
    tool::value value;
    tool::string origin;
  };

  explicit style_bag(style_bag* parent = nullptr);
  ~style_bag() override;

  // Stamps the rule (next sequence number, origin key, declarations, the bag's level), appends it
  // and records the attributes its selector chain tests.
  void add_rule(const tool::string& origin, style_def* rule, style_prop_list* declarations);
  // Puts the rules in rule order.
  void sort_rules();
  // Enters a constant unless the name is taken; false when it was.
  bool add_const(const tool::string& name, const tool::value& v, const tool::string& origin);
  // Enters a constant, replacing one of the same name.
  void set_const(const tool::string& name, const tool::value& v, const tool::string& origin);
  // The constant from this bag or the nearest bag up the parent chain; undefined when none.
  tool::value get_const(const tool::string& name) const;
  bool resolve(tool::wchars name, tool::value& out) override;
  // The child set of that name, not counted; null when none.
  style_bag* child_set(const tool::string& name) const;
  void add_child_set(const tool::string& name, style_bag* set);
  // Makes this bag a copy of the source one level deeper: the same rules, child sets, constants
  // and sequence counter. Rules added afterwards follow the source's rules of equal specificity.
  void assign(const style_bag& source);
  // The constants in their order, and the table put back from such a copy.
  struct const_snapshot {
    tool::array<tool::ustring> names;
    tool::array<tool::handle<const_def>> defs;
  };
  const_snapshot snapshot_constants() const;
  void restore_constants(const const_snapshot& copy);
  // Enters a mixin unless the name is taken in this bag; false when it was.
  bool add_mixin(mixin* m);
  // The mixin of that name in this bag or up the parent chain; null when none.
  tool::handle<mixin> find_mixin(const tool::ustring& name) const;
  // Forgets every mixin.
  void clear_mixins();
  // Enters a keyframe set, replacing one of the same name.
  void set_keyframes(keyframes* k);
  tool::handle<keyframes> find_keyframes(const tool::ustring& name) const;
  // Makes this bag an equal copy of the source at the same level, mixins and keyframe sets
  // included; rules added afterwards leave the source unchanged.
  void duplicate(const style_bag& source);
  // Every rule and constant whose origin key starts with the key.
  void remove_origin(const tool::string& key);
  // The same with the element's origin key.
  void remove_origin(const element* e);
  bool uses_attribute(uint32_t attribute) const override;
  bool has_rules_from(const tool::string& url) const;
  bool media_results_changed(view* v, element* doc) override;
  // The style the rules of the class give in the state: rules whose first attribute test is the
  // word test of the class name, whose state mask the given mask contains. Null when none applies.
  tool::handle<style> style_for_class(const tool::ustring& class_name, element_state state, element* e);
  // Matches every rule against the element (scope: where ancestor walks stop) and adds the matches
  // to the collector in rule order. A rule for a generated box or a text mark only leaves its bits
  // in the collector's flags on an ordinary element (mark rules also go to the conditional list);
  // on the generated box itself it is an ordinary source. Returns the number of matched rules.
  int apply_rules(element* e, element* scope, rule_collector& collector);
  // The record an element gets: a private copy when it has custom properties or transitions,
  // otherwise the pooled record equal to it.
  tool::handle<style> share_style(const style& working);

  // Releases the rules, the pooled styles and the child sets; the sequence starts again at 1.
  void clear() override;
  void drop_render_handles() override;

  style_pool styles;
  int32_t last_sequence = 0;
  tool::array<tool::handle<style_def>> rules;
  int32_t level = 0;
  tool::hash_table<tool::string, tool::handle<style_bag>> child_sets{32};
  style_bag* parent = nullptr;
  tool::hash_table<tool::ustring, tool::handle<const_def>> constants{32};
  tool::hash_table<uint32_t, bool> used_attributes{32};
  // Replaced by rebuilding (the table cannot drop single keys), so held through a handle.
  tool::hash_table<tool::ustring, tool::handle<mixin>> mixins{32};
  tool::hash_table<tool::ustring, tool::handle<keyframes>> keyframe_sets{32};
};

class doc_style_bag : public style_bag {
 public:
  using style_bag::style_bag;
  bool master = false;
};

// Rule order: specificity (ids, classes, tags), then level, then origin keys byte by byte as signed
// characters (a prefix first), then sequence number.
bool rule_order(const style_def& a, const style_def& b);
// Sorts in place by rule_order (unstable; sequence numbers are unique within a bag).
void sort_rules(tool::array<tool::handle<style_def>>& rules);

}  // namespace html
