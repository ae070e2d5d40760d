// Selector parsing over the selector reader of the style-sheet tokenizer.
#include "style/selectors/selector.h"
#include "style/sheets/style_prop_list.h"
#include <bit>
#include <climits>
#include "base/debug_output.h"
#include "base/hash_table.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/name_flags.h"
#include "dom/tag_table.h"
#include "style/syntax/css_tokenizer.h"

namespace html {

using tk = css_tokenizer;

// ---- parsed form -------------------------------------------------------------------------------

style_def::~style_def() {
  // Each pass takes the left link out of a compound before its last handle goes, so that
  // compound's own destructor finds left empty and does not recurse. The walk stops at the first
  // compound that something else still holds, and that holder keeps the rest of the chain alive.
  tool::handle<style_def> next = std::move(left);
  while (next && next->get_ref_count() == 1) {
    tool::handle<style_def> after = std::move(next->left);
    next = std::move(after);
  }
}

bool nth_test::matches(int32_t position) const {
  // Taken in 64 bits because b can be as low as -INT32_MAX, where the subtraction would overflow
  // int32_t.
  int64_t d = int64_t(position) - b;
  if (a == 0) return d == 0;
  // The quotient is n, which must not be negative, and the remainder must be zero. For 2n+1,
  // position 3 gives d = 2 and n = 1, a match. For -n+3, position 4 gives d = 1 and n = -1, no
  // match. The remainder also refuses d = -1 with a = 2, whose quotient truncates to 0.
  return d / a >= 0 && d % a == 0;
}

specificity_t style_def::specificity() const {
  specificity_t s;
  for (const style_def* k = this; k; k = k->left.ptr()) {
    if (!k->id.is_empty()) ++s.ids;
    // The cast keeps only the low 32 state bits, so :active (bit 2) counts as a class while
    // :selected (bit 35) adds nothing. "ul li.a:active" sums to 0 ids, 2 classes and 2 tags.
    s.classes += uint32_t(k->attributes.length()) + uint32_t(std::popcount(uint32_t(k->state_mask))) +
                 (k->nth_child.present ? 1 : 0) + (k->nth_last_child.present ? 1 : 0);
    if (k->tag != SELECTOR_NO_TAG && k->tag != SELECTOR_ANY_TAG) ++s.tags;
  }
  return s;
}

// ---- state names -------------------------------------------------------------------------------

namespace {

struct state_name {
  const char* name;
  int bit;
};

// A name listed in plain_state_classes must stand here too, because pseudo_class gets its bit
// through this table; otherwise the pseudo-class would add no test.
constexpr state_name state_names[] = {
    {"link", 0},
    {"hover", 1},
    {"active", 2},
    {"focus", 3},
    {"visited", 4},
    {"current", 5},
    {"checked", 6},
    {"disabled", 7},
    {"read-only", 8},
    {"expanded", 9},
    {"collapsed", 10},
    {"incomplete", 11},
    {"animating", 12},
    {"focusable", 13},
    {"anchor", 14},
    {"synthetic", 15},
    {"owns-popup", 16},
    {"tab-focus", 17},
    {"empty", 18},
    {"busy", 19},
    {"drag-over", 20},
    {"drop-target", 21},
    {"moving", 22},
    {"copying", 23},
    {"drag-source", 24},
    {"drop-marker", 25},
    {"popup", 27},
    {"ltr", 28},
    {"rtl", 29},
    {"ready", 30},
    {"unchecked", 31},
    {"invalid", 32},
    {"selected", 35},
    {"owns-focus", 56},
    {"content-non-editable", 57},
    {"content-editable", 58},
    {"node", 59},
    {"has-children", 61},
    {"has-child", 62},
};

}  // namespace

bool state_flag_by_name(tool::chars name, uint64_t& mask) {
  // Built on the first call and kept for the life of the program; later calls only look names up.
  static const auto* table = [] {
    auto* t = new tool::hash_table<tool::string, uint64_t>(32);
    // The 1 is widened before the shift, since an int has no room for bits such as 35 or 62.
    for (const state_name& s : state_names) t->get_or_add(tool::string(s.name)) = uint64_t(1) << s.bit;
    return t;
  }();
  return table->find(tool::string(name), mask);
}

// ---- parser ------------------------------------------------------------------------------------

namespace {

using namespace state_bits;

// :not() inside :not() recurses; deeper nesting than this is refused instead of exhausting the stack.
constexpr int max_negation_depth = 32;

// Pseudo-classes that only set their state bit, and the pairs where setting one clears the other.
struct exclusive_pair {
  const char* name;
  element_state set, clear;
};

constexpr exclusive_pair exclusive_pairs[] = {
    {"checked", CHECKED, UNCHECKED},
    {"unchecked", UNCHECKED, CHECKED},
    {"expanded", EXPANDED, COLLAPSED},
    {"collapsed", COLLAPSED, EXPANDED},
    {"ltr", LTR, RTL},
    {"rtl", RTL, LTR},
    {"moving", MOVING, COPYING},
    {"copying", COPYING, MOVING},
    {"content-editable", CONTENT_EDITABLE, CONTENT_NON_EDITABLE},
    {"content-non-editable", CONTENT_NON_EDITABLE, CONTENT_EDITABLE},
};

constexpr const char* plain_state_classes[] = {
    "active",    "visited",      "focus",     "owns-focus",  "popup",       "current",     "selected",
    "disabled",  "incomplete",   "invalid",   "busy",        "animating",   "focusable",   "read-only",
    "empty",     "anchor",       "synthetic", "owns-popup",  "node",        "tab-focus",   "ready",
    "has-child", "has-children", "drag-over", "drop-target", "drag-source", "drop-marker",
};

// Exact comparison that respects case. The length check at the end keeps a longer text from
// passing on its prefix: "nth-child" is not "nth".
bool is(tool::wchars text, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i)
    if (i >= text.length || text[i] != char16_t(ascii[i])) return false;
  return i == text.length;
}

// Ids -1 and -2 become 0. An id of -1 left as it is would read as SELECTOR_ANY_TAG, which has the
// same bits.
uint32_t valid_tag(int id) { return uint32_t(id) >= 0xFFFFFFFEu ? 0 : uint32_t(id); }
uint32_t valid_symbol(uint32_t s) { return s >= 0xFFFFFFFEu ? 0 : s; }

// Recursive descent with one token of look-ahead: a method that reads a token belonging to its
// caller puts it back. The helpers under part() just return false on bad input, and compound()
// then skips the rest of the selector for them.
class selector_parser {
 public:
  selector_parser(css_tokenizer& t, bool pseudo_elements) : t_(t), pseudo_elements_(pseudo_elements) {}

  tool::handle<style_def> selector();

 private:
  css_tokenizer& t_;
  bool pseudo_elements_;
  // Nesting level of :not(), raised and lowered around the recursive call in pseudo_class.
  int depth_ = 0;

  int next(bool skip_space = false) { return t_.next_selector_token(skip_space, false); }
  tool::wchars text() { return t_.token_text(); }
  tool::string narrow_text() { return tool::ustring_to_ansi(text()); }

  bool compound(style_def& k, bool pseudo_elements);
  bool part(style_def& k, int token, bool pseudo_elements);
  bool bracket_test(style_def& k);
  bool pseudo_class(style_def& k, tool::wchars name);
  bool pseudo_element(style_def& k, tool::wchars name);
  bool an_plus_b(nth_test& out);
  bool name_in_parentheses(tool::ustring& out);
  bool tag_in_parentheses(uint32_t& out);
  bool expect(int token) { return next(true) == token; }
  void skip_rest();
};

// Steps past the failed selector up to the "," or "{" that ends it, so parsing can resume there.
void selector_parser::skip_rest() {
  for (;;) {
    int c = next();
    if (c == tk::tk_end) return;
    if (c == ',' || c == '{') {
      // A failure inside :not() runs this once for each enclosing compound. Because the token is
      // put back, the later calls stop at the same place instead of running into the next
      // selector.
      t_.unget_token();
      return;
    }
  }
}

tool::handle<style_def> selector_parser::selector() {
  // Position and line are taken before the first token, so that the subject's text and line
  // describe the start of the selector.
  const char16_t* start = t_.src.pos;
  int32_t line = t_.src.line;
  tool::handle<style_def> current;

  int c = next();
  if (c == '>') {
    // "> li": an li that is a child of the scope root.
    current = new style_def();
    current->state_mask = ROOT;
    current->child_count = 1;
  } else {
    t_.unget_token();
  }

  for (;;) {
    c = next();
    switch (c) {
      case ' ':
        // A space stores nothing. A compound with child_count 0 and no sibling combinator is what
        // match_rule takes for an ancestor at any distance.
        continue;
      case '(':
      case '*':
      case '[':
      case '|':
      case tk::tk_name:
      case tk::tk_hash_name:
      case tk::tk_colon_name:
      case tk::tk_double_colon_name:
      case tk::tk_dot_name: {
        t_.unget_token();
        tool::handle<style_def> k(new style_def());
        // The chain read so far hangs on the new compound, so current ends as the rightmost one,
        // the subject.
        k->left = current;
        if (!compound(*k, pseudo_elements_)) return nullptr;
        current = k;
        continue;
      }
      case '+':
      case '~':
      case '>':
        // A combinator is stored on the compound to its left, so there must be one. Only a leading
        // ">" is provided for, before the loop.
        if (!current) {
          skip_rest();
          return nullptr;
        }
        // Counting the ">" lets "a > > b" ask for an a exactly two levels above b.
        if (c == '>')
          ++current->child_count;
        else
          current->sibling = c == '+' ? SIBLING_ADJACENT : SIBLING_GENERAL;
        continue;
      case ',':
      case '{':
        // Put back for parse_selectors, which tells from it whether the group goes on.
        t_.unget_token();
        break;
      case tk::tk_end:
        break;
      default:
        t_.unget_token();
        skip_rest();
        return nullptr;
    }
    break;
  }
  if (!current) return nullptr;
  current->line = line;
  current->url = t_.src.url;
  current->selector_text = tool::ustring(tool::wchars(start, size_t(t_.src.pos - start)));
  return current;
}

// Reads "*" or a tag name, which can only stand first, and then parts until a token ends the
// compound. A closing space is consumed, while the other end tokens are put back, so that :not()
// finds its ")" and selector() its combinator. A compound without parts fails.
bool selector_parser::compound(style_def& k, bool pseudo_elements) {
  int parts = 0;
  int c = next(true);
  if (c == '*') {
    k.tag = SELECTOR_ANY_TAG;
    parts = 1;
  } else if (c == tk::tk_name) {
    k.tag_name = narrow_text();
    // The tag is added when new, so a selector may name a tag before an element uses it.
    k.tag = valid_tag(tag::symbol(k.tag_name, true));
    parts = 1;
  } else {
    t_.unget_token();
  }
  for (;;) {
    c = next();
    switch (c) {
      case tk::tk_end:
      case ' ':
        return parts != 0;
      case ')':
      case ',':
      case '+':
      case '>':
      case '~':
      case '{':
        t_.unget_token();
        return parts != 0;
      default:
        break;
    }
    if (!part(k, c, pseudo_elements)) {
      skip_rest();
      return false;
    }
    ++parts;
  }
}

bool selector_parser::part(style_def& k, int c, bool pseudo_elements) {
  switch (c) {
    case '(': {
      // "(name)": the name attribute, without space inside.
      if (next() != tk::tk_name) return false;
      tool::ustring name(text());
      if (next() != ')') return false;
      k.attributes.push(attribute_test{ATTR_NAME, name, ATTR_EQUAL});
      return true;
    }
    case '|':
      // "|name": the type attribute.
      if (next() != tk::tk_name) return false;
      k.attributes.push(attribute_test{ATTR_TYPE, tool::ustring(text()), ATTR_EQUAL});
      return true;
    case '[':
      return bracket_test(k);
    case tk::tk_hash_name:
      if (text().empty()) return false;
      k.id = tool::ustring(text());
      return true;
    case tk::tk_dot_name:
      if (text().empty()) return false;
      k.attributes.push(attribute_test{ATTR_CLASS, tool::ustring(text()), ATTR_WORD});
      return true;
    case tk::tk_colon_name:
      // The name is copied because pseudo_class reads further tokens while it still compares it,
      // and text() follows the current token. The temporary lives until the call returns.
      return pseudo_class(k, tool::ustring(text())());
    case tk::tk_double_colon_name:
      // The flag is false for queries and inside :not(), where a pseudo-element fails the
      // selector.
      return pseudo_elements && pseudo_element(k, tool::ustring(text())());
    default:
      return false;
  }
}

bool selector_parser::bracket_test(style_def& k) {
  t_.skip_space();
  if (!t_.scan_name(css_tokenizer::name_at_sign)) return false;
  attribute_test test;
  test.name = valid_symbol(tool::intern_symbol(narrow_text().c_str()));
  int c = next(true);
  switch (c) {
    case ']':
      // "[name]" keeps the default operator, ATTR_PRESENT.
      k.attributes.push(test);
      return true;
    case '=':
      test.op = ATTR_EQUAL;
      break;
    case tk::tk_equals:
      test.op = ATTR_EQUAL_NOCASE;
      break;
    case tk::tk_includes:
      test.op = ATTR_WORD;
      break;
    case tk::tk_percent_match:
      test.op = ATTR_WORD_NOCASE;
      break;
    case tk::tk_dash_match:
      test.op = ATTR_DASH_PREFIX;
      break;
    case tk::tk_prefix_match:
      test.op = ATTR_PREFIX;
      break;
    case tk::tk_suffix_match:
      test.op = ATTR_SUFFIX;
      break;
    case tk::tk_substring_match:
      test.op = ATTR_SUBSTRING;
      break;
    default:
      return false;
  }
  c = next(true);
  // Words, quoted strings and integers are all kept as text: [size=3] compares with "3".
  if (c != tk::tk_name && c != tk::tk_string && c != tk::tk_integer) return false;
  test.value = tool::ustring(text());
  if (!expect(']')) return false;
  k.attributes.push(test);
  return true;
}

// "(" name ")", space allowed inside; an empty name fails.
bool selector_parser::name_in_parentheses(tool::ustring& out) {
  // Space is not skipped here, so the "(" must follow the name at once: ":lang (en)" fails.
  if (next() != '(') return false;
  if (next(true) != tk::tk_name || text().empty()) return false;
  out = tool::ustring(text());
  return expect(')');
}

// "(" tag name ")": the tag id, added when new; the unknown tag fails.
bool selector_parser::tag_in_parentheses(uint32_t& out) {
  tool::ustring name;
  if (!name_in_parentheses(name)) return false;
  out = valid_tag(tag::symbol(tool::ustring_to_ansi(name()), true));
  // Zero in child_type or children_type means no test, so accepting it would make the selector
  // match more than was written.
  return out != 0;
}

bool selector_parser::pseudo_class(style_def& k, tool::wchars name) {
  if (is(name, "hover")) {
    // One token tells ":hover" from ":hover(top)". It is put back either way, as it belongs to the
    // caller or to name_in_parentheses.
    if (next() != '(') {
      t_.unget_token();
      k.state_mask |= HOVER;
      return true;
    }
    t_.unget_token();
    tool::ustring zone;
    if (!name_in_parentheses(zone)) return false;
    static constexpr const char* zones[] = {"top", "bottom", "left", "right"};
    // Needs the four zone bits to be adjacent and in the order of zones: "left" has index 2 and
    // sets HOVER and HOVER_TOP << 2.
    for (int i = 0; i < 4; ++i)
      if (is(zone(), zones[i])) k.state_mask |= HOVER | (HOVER_TOP << i);
    return true;
  }
  for (const exclusive_pair& p : exclusive_pairs)
    if (is(name, p.name)) {
      // The later of two opposite names wins: ":checked:unchecked" ends with UNCHECKED alone, so
      // the mask does not demand both.
      k.state_mask = (k.state_mask | p.set) & ~p.clear;
      return true;
    }
  for (const char* plain : plain_state_classes)
    if (is(name, plain)) {
      uint64_t bit = 0;
      state_flag_by_name(tool::chars(plain), bit);
      k.state_mask |= bit;
      return true;
    }
  if (is(name, "link")) {
    // Tests for an href attribute and not for the "link" bit that state_flag_by_name returns.
    k.attributes.push(attribute_test{ATTR_HREF, tool::ustring(), ATTR_PRESENT});
    return true;
  }
  if (is(name, "root") || is(name, "window-root")) {
    k.state_mask |= is(name, "root") ? ROOT : WINDOW_ROOT;
    return true;
  }
  if (is(name, "has-child-of-type") || is(name, "has-children-of-type") || is(name, "has")) {
    uint32_t& field = is(name, "has-child-of-type") ? k.child_type : k.children_type;
    if (next() != '(') {
      t_.unget_token();
      return true;
    }
    t_.unget_token();
    return tag_in_parentheses(field);
  }
  static constexpr struct {
    const char* name;
    bool style_def::*flag;
  } structural[] = {{"only-child", &style_def::only_child},
                    {"first-of-type", &style_def::first_of_type},
                    {"last-of-type", &style_def::last_of_type},
                    {"only-of-type", &style_def::only_of_type},
                    {"has-bound-attributes", &style_def::bound_attributes}};
  for (const auto& f : structural)
    if (is(name, f.name)) {
      k.*f.flag = true;
      return true;
    }
  if (is(name, "first-child")) {
    // Stored as 0n+1, so it is matched and counted in specificity just like :nth-child(1).
    k.nth_child = nth_test{true, 0, 1};
    return true;
  }
  if (is(name, "last-child")) {
    k.nth_last_child = nth_test{true, 0, 1};
    return true;
  }
  if (is(name, "nth-child") || is(name, "nth-last-child")) {
    nth_test& field = is(name, "nth-child") ? k.nth_child : k.nth_last_child;
    return next() == '(' && an_plus_b(field);
  }
  if (is(name, "lang")) return name_in_parentheses(k.lang);
  if (is(name, "theme")) return name_in_parentheses(k.theme);
  if (is(name, "not")) {
    // depth_ is 0 at the outermost :not(), so 32 levels are accepted and the 33rd is refused.
    if (next() != '(' || depth_ >= max_negation_depth) return false;
    tool::handle<style_def> n(new style_def());
    ++depth_;
    bool ok = compound(*n, false);
    --depth_;
    // compound() stops at the first space, so ":not(a b)" fails here on reading b, while ":not(a
    // )" passes.
    if (!ok || !expect(')')) return false;
    // Here left links alternatives and is no combinator: ":not(.a):not(.b)" gives .b followed by
    // .a. Their order does not change the result, since one match is enough to refuse the element.
    n->left = k.negations;
    k.negations = n;
    return true;
  }
  return false;
}

// After "(": [-][N] then ")", or "n" [("+"|"-") M] ")", or "odd" / "even" ")".
bool selector_parser::an_plus_b(nth_test& out) {
  auto read = [this] { return t_.next_selector_token(true, true); };
  auto number = [this](int32_t& n) {
    int64_t v = 0;
    for (char16_t ch : text()) {
      v = v * 10 + (ch - u'0');
      // Checked after each digit, so v is at most INT32_MAX before the next multiplication and
      // cannot overflow. 2147483648 is refused, and a value that passes can also be negated.
      if (v > INT32_MAX) return false;
    }
    n = int32_t(v);
    return true;
  };
  int32_t sign = 1, digits = 0;
  bool has_digits = false;
  int c = read();
  if (c == '-') {
    sign = -1;
    c = read();
  }
  if (c == tk::tk_integer) {
    if (!number(digits)) return false;
    has_digits = true;
    c = read();
  }
  if (c == ')') {
    if (!has_digits) return false;
    // "3" becomes a = 0, b = 3. "-3" is accepted too but matches nothing, because positions start
    // at 1.
    out = nth_test{true, 0, sign * digits};
    return true;
  }
  if (c != tk::tk_name) return false;
  if (is(text(), "n")) {
    // A bare "n" counts as 1n and "-n" as -1n. "-2n+6" gives a = -2 and b = 6, which matches
    // positions 6, 4 and 2.
    int32_t a = has_digits ? sign * digits : sign;
    c = read();
    if (c == ')') {
      out = nth_test{true, a, 0};
      return true;
    }
    if (c != '+' && c != '-') return false;
    int32_t b_sign = c == '-' ? -1 : 1, b = 0;
    if (read() != tk::tk_integer || !number(b) || read() != ')') return false;
    out = nth_test{true, a, b_sign * b};
    return true;
  }
  // "odd" and "even" take neither a number nor a sign.
  if (has_digits || sign < 0) return false;
  bool odd = is(text(), "odd");
  if (!odd && !is(text(), "even")) return false;
  if (read() != ')') return false;
  out = nth_test{true, 2, odd ? 1 : 0};
  return true;
}

bool selector_parser::pseudo_element(style_def& k, tool::wchars name) {
  // A compound holds one pseudo-element at most, so "::before::after" fails.
  if (k.pseudo_element != NO_PSEUDO_ELEMENT) return false;
  static constexpr struct {
    const char* name;
    int32_t code;
  } boxes[] = {
      {"before", PSEUDO_BEFORE}, {"after", PSEUDO_AFTER}, {"marker", PSEUDO_MARKER}, {"shade", PSEUDO_SHADE}};
  for (const auto& b : boxes)
    if (is(name, b.name)) {
      k.pseudo_element = b.code;
      return true;
    }
  if (!is(name, "mark") && !is(name, "highlight")) return false;
  // "(" names separated by space or "," ")": one mark name, the names joined by single spaces.
  if (next() != '(') return false;
  tool::string joined;
  for (;;) {
    int c = next(true);
    if (c == ')') break;
    if (c == ',') continue;
    if (c != tk::tk_name) return false;
    // "::mark(a, b)" therefore asks for the single mark name "a b".
    if (!joined.is_empty()) joined += ' ';
    joined += narrow_text();
  }
  if (joined.is_empty()) return false;
  // The result has 16 bits, so marks stay below PSEUDO_BEFORE (0x10000) and can share the field
  // with the box codes.
  uint16_t bit = name_flags::bit_of(joined());
  // A name the registry has no room for marks nothing: the rule applies to the element itself.
  if (bit) k.pseudo_element = bit;
  return true;
}

}  // namespace

tool::handle<style_def> parse_selector(css_tokenizer& t, selector_origin origin) {
  return selector_parser(t, origin != selector_origin::query).selector();
}

tool::handle<style_def> parse_selector(style_bag* bag, css_tokenizer& t) {
  return parse_selector(t, bag ? selector_origin::style_sheet : selector_origin::query);
}

bool parse_selectors(css_tokenizer& t, selector_list& out, selector_origin origin) {
  out.clear();
  for (;;) {
    // Read before parsing, which may move on over several lines, so the message gives the line
    // where the selector began.
    int32_t line = t.src.line;
    tool::handle<style_def> s = parse_selector(t, origin);
    if (!s) {
      // One bad selector drops the whole group, including those already read.
      out.clear();
      if (origin == selector_origin::style_sheet)
        debug_printf(2, 1, "unrecognized css selector at (%s(%d))\n", t.src.url.c_str(), line);
      return false;
    }
    out.push(s);
    // A selector that parsed ends only at ",", "{" or the end of the text, so whatever passes the
    // two tests below is the comma, consumed here.
    int c = t.next_selector_token(true, false);
    if (c == tk::tk_end) return false;
    if (c == '{') {
      t.unget_token();
      return true;
    }
  }
}

bool parse_selectors(style_bag* bag, css_tokenizer& t, selector_list& out) {
  return parse_selectors(t, out, bag ? selector_origin::style_sheet : selector_origin::query);
}

}  // namespace html
