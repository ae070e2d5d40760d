// Selectors: the parsed form of a selector and the parser that builds it from style-sheet or query
// text.
//
// A selector is a chain of compound selectors read left to right. The chain is held by its rightmost
// compound (the subject); each compound points to the compound on its left. A combinator is stored
// on the compound to its left: that compound says how it must relate to the element matched by the
// compound on its right.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/resource.h"
#include "base/string.h"
#include "dom/element_state.h"
#include "dom/ports/style.h"

namespace html {

class css_tokenizer;
class style_bag;
class style_prop_list;

// Tag field: no type test, or "*" (any element that is not a generated box).
constexpr uint32_t SELECTOR_NO_TAG = 0;
constexpr uint32_t SELECTOR_ANY_TAG = 0xFFFFFFFF;

// Pseudo-element field: none, one of the generated boxes, or else a set of text-mark bits.
constexpr int32_t NO_PSEUDO_ELEMENT = int32_t(0x80000000);
enum pseudo_element_code : int32_t {
  PSEUDO_BEFORE = 0x10000,
  PSEUDO_AFTER = 0x20000,
  PSEUDO_MARKER = 0x40000,
  PSEUDO_SHADE = 0x80000,
};

// Operator codes of attribute tests.
enum attribute_operator : uint32_t {
  ATTR_PRESENT = 0,
  ATTR_EQUAL = 61,         // "="
  ATTR_EQUAL_NOCASE = 35,  // "=="
  ATTR_WORD = 126,         // "~="
  ATTR_WORD_NOCASE = 37,   // "%="
  ATTR_DASH_PREFIX = 124,  // "|="
  ATTR_PREFIX = 94,        // "^="
  ATTR_SUFFIX = 36,        // "$="
  ATTR_SUBSTRING = 42,     // "*="
};

enum sibling_combinator : uint32_t {
  SIBLING_NONE = 0,
  SIBLING_ADJACENT = 1,  // "+": this compound's element immediately precedes the one on the right
  SIBLING_GENERAL = 2,   // "~": it precedes it somewhere
};

struct attribute_test {
  uint32_t name = 0;  // attribute symbol
  tool::ustring value;
  uint32_t op = ATTR_PRESENT;
};

// The an+b of an nth pseudo-class: the 1-based position p matches when p = a*n + b for some
// integer n >= 0 (for a = 0: p = b).
struct nth_test {
  bool present = false;
  int32_t a = 0;
  int32_t b = 0;
  bool matches(int32_t position) const;
};

// Ids, classes (attribute tests, state bits 0 to 31, nth tests) and tags of a chain.
struct specificity_t {
  uint32_t ids = 0;
  uint32_t classes = 0;
  uint32_t tags = 0;
  friend bool operator==(const specificity_t&, const specificity_t&) = default;
  friend auto operator<=>(const specificity_t&, const specificity_t&) = default;
};

// One compound selector. The subject of a chain is also a rule: it carries where the selector was
// written, its place in its style bag's order and the declarations it applies.
//
// The selector operations are in selector.cpp and selector_match.cpp; the rule operations (the
// declaration-source interface, the script view, the rule order) in sheets/style_def_rule.cpp.
class style_def : public style_prop_bag {
 public:
  style_def();
  // Frees the compounds on the left one by one, so a chain of any length never recurses.
  ~style_def() override;

  // -- as a rule: a declaration source forwarding to its declaration list
  bool apply(element_context& ctx, style& target, uint32_t key, int pass) override;
  void apply_variables(element_context& ctx, style& target) override;
  // Applies the declarations in the normal pass when the rule's pseudo-element shares a bit with
  // the marks. Always false.
  bool apply_for_marks(element_context& ctx, style& target, uint32_t key, uint16_t marks) override;
  void style_set_name(tool::string& name) const override;
  void style_set_base_name(tool::string& name) const override;
  int32_t appearance(int32_t& code) const override;
  bool has_important() const override;
  bool is_rule() const override { return true; }
  // {"type": "style-rule", "selector", "file", "lineNo", "properties"}.
  tool::value to_value() const override;

  tool::string url;             // subject only: the sheet
  int32_t line = 0;             // subject only: where the selector starts
  tool::ustring selector_text;  // subject only: as written, up to the "," or "{" that ends it
  uint32_t tag = SELECTOR_NO_TAG;
  tool::string tag_name;  // as written
  tool::ustring id;       // empty: no id test
  tool::array<attribute_test> attributes;
  uint32_t child_count = 0;  // ">" combinators written after this compound
  tool::handle<style_def> left;
  tool::handle<style_def> negations;  // the compounds of :not(), linked through their left field
  uint32_t sibling = SIBLING_NONE;
  nth_test nth_child;
  nth_test nth_last_child;
  uint32_t child_type = 0;     // :has-child-of-type(): exactly one element child of this tag
  uint32_t children_type = 0;  // :has-children-of-type(), :has(): at least one
  bool only_child = false;
  bool first_of_type = false;
  bool last_of_type = false;
  bool only_of_type = false;
  element_state state_mask = 0;  // state bits that must all be set
  int32_t pseudo_element = NO_PSEUDO_ELEMENT;
  bool bound_attributes = false;  // :has-bound-attributes
  tool::ustring lang;
  tool::ustring theme;
  tool::string origin;                      // origin key of the sheet that declared the rule
  int32_t sequence = 0;                     // place in its bag, from 1; unique within the bag
  int32_t level = 0;                        // the bag's copy depth when the rule was added
  tool::handle<tool::eval::conduit> media;  // the condition of the "media" block around the rule
  uint32_t match_count = 0;
  tool::handle<style_prop_list> declarations;  // shared by the selectors of one rule group

  // Summed over the compounds of the chain ending here; negations add nothing.
  specificity_t specificity() const;
};

using selector_list = tool::array<tool::handle<style_def>>;

// Where selector text comes from: descendant queries refuse pseudo-elements; ancestor searches
// accept them; style sheets accept them and report a failed selector with its position.
enum class selector_origin { query, ancestor_query, style_sheet };

// Parses the selectors of a group separated by "," into `out` (cleared first). True when the group
// ended at "{" (left unread); false at the end of the text (the selectors read stay) and when a
// selector fails (`out` is cleared; a style sheet's is reported as "unrecognized css selector at
// (url(line))"). A bag means a style sheet; queries pass null.
bool parse_selectors(style_bag* bag, css_tokenizer& t, selector_list& out);
bool parse_selectors(css_tokenizer& t, selector_list& out, selector_origin origin);
// One selector up to "," or "{" (left unread) or the end; null when it fails.
tool::handle<style_def> parse_selector(style_bag* bag, css_tokenizer& t);
tool::handle<style_def> parse_selector(css_tokenizer& t, selector_origin origin);

// The state bit of a state pseudo-class name; false for any other name.
bool state_flag_by_name(tool::chars name, uint64_t& mask);

}  // namespace html
