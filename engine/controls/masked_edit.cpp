/*
 * Implements an edit control whose text is cut into fixed-width groups with literal text between
 * them, each group living in its own span. The groups come from a mask string, parsed by
 * mask_template, or from a script array, parsed by apply_script_mask; both fill groups_ and a
 * template_ in which group characters mark the editable positions. set_text spreads plain text
 * over those positions, and get_value reads the spans back. select_group moves the current group,
 * tidying the one it leaves and preparing the one it enters, and type_into edits a group one
 * character at a time.
 */
#include "controls/masked_edit.h"
#include <algorithm>
#include <cwctype>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/input_parts.h"
#include "controls/text_filter.h"
#include "base/char_table.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {
namespace behavior {

namespace {

// These four characters form groups in a mask string; other characters there are literal text.
bool is_group_char(char16_t c) { return c == u'#' || c == u'0' || c == u'@' || c == u'_'; }

int32_t kind_of_char(char16_t c) {
  switch (c) {
    case u'#': return GROUP_INTEGER;
    case u'0': return GROUP_ZERO_PADDED;
    case u'@': return GROUP_LETTERS;
    default: return GROUP_TEXT;
  }
}

bool space(char16_t c) { return std::iswspace(wint_t(c)) != 0; }
bool alnum(char16_t c) { return std::iswalnum(wint_t(c)) != 0; }

tool::ustring repeat(char16_t c, int32_t n) {
  tool::array<char16_t> out;
  for (int32_t i = 0; i < n; ++i) out.push(c);
  return tool::ustring(tool::wchars(out.head(), size_t(out.length())));
}

tool::ustring trimmed(tool::wchars t) {
  size_t s = 0, e = t.length;
  while (s < e && space(t[s])) ++s;
  while (e > s && space(t[e - 1])) --e;
  return tool::ustring(t.sub(s, e));
}

// Filled to the width: on the right with spaces, or on the left with spaces or zeros.
tool::ustring fill(const tool::ustring& t, int32_t width, int32_t kind) {
  // Text that is wide enough already is returned uncut. With width 4, "7" becomes "   7" for an
  // integer and "0007" for a zero-padded group, while "ab" becomes "ab  " for the other kinds.
  int32_t n = int32_t(t.length());
  if (n >= width) return t;
  if (kind == GROUP_INTEGER) return repeat(u' ', width - n) + t;
  if (kind == GROUP_ZERO_PADDED) return repeat(u'0', width - n) + t;
  return t + repeat(u' ', width - n);
}

tool::ustring decimal(int32_t n) { return tool::value_to_text(tool::value(n)); }

// An absent width takes the default; a given one is held to 1 up to MAX_GROUP_WIDTH, so a group
// has at least one position.
int32_t width_of(const tool::value& v, int32_t def) {
  if (v.is_undefined()) return def;
  return std::clamp(v.get_int(def), 1, MAX_GROUP_WIDTH);
}

// NO_BOUND keeps an absent bound apart from a bound of 0.
int32_t bound_of(const tool::value& v) { return v.is_undefined() ? NO_BOUND : v.get_int(0); }

bool array_like(const tool::value& v) { return v.is_array(); }

}  // namespace

// Skips leading spaces, takes one optional sign and reads digits up to the first other character,
// so "12ab" gives 12. Without a digit it returns false and leaves out untouched.
bool parse_group_number(tool::wchars t, int32_t& out) {
  size_t i = 0;
  while (i < t.length && space(t[i])) ++i;
  bool negative = false;
  if (i < t.length && (t[i] == u'-' || t[i] == u'+')) negative = t[i++] == u'-';
  int64_t n = 0;
  size_t digits = 0;
  // The running value is capped at 2^32, so a long row of digits cannot overflow the 64-bit sum.
  // The cap is still above INT32_MAX, so "99999999999" ends as 2147483647 after the clamp below.
  for (; i < t.length && t[i] >= u'0' && t[i] <= u'9'; ++i, ++digits) n = std::min<int64_t>(n * 10 + (t[i] - u'0'), int64_t(1) << 32);
  if (!digits) return false;
  if (negative) n = -n;
  out = int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
  return true;
}

// Without an explicit maximum the width sets the limit: width 3 gives 999. From width 10 on the
// result is INT32_MAX.
int32_t mask_group::upper_bound() const {
  if (max != NO_BOUND) return max;
  // 10^width - 1, held within the integer range for wide groups.
  int64_t b = 1;
  for (int32_t i = 0; i < width && b <= INT32_MAX; ++i) b *= 10;
  return int32_t(std::min<int64_t>(b - 1, INT32_MAX));
}

mask_group& masked_edit_ctl::group(int32_t index) {
  static thread_local mask_group empty;
  if (index < 0 || index >= int32_t(groups_.size())) {
    empty = mask_group();
    empty.kind = GROUP_NONE;
    return empty;
  }
  return groups_[size_t(index)];
}

// The text is read from the span's first child; a span that is gone or does not begin with text
// counts as empty.
tool::ustring masked_edit_ctl::group_text(const mask_group& g) const {
  tool::handle<element> span = g.span.lock();
  if (!span || !span->children.length() || !span->children[0]->is_text()) return tool::ustring();
  return static_cast<html::text*>(span->children[0].ptr())->characters;
}

tool::ustring masked_edit_ctl::trimmed_text(const mask_group& g) const { return trimmed(group_text(g)()); }

// Changes the characters in place when the span begins with a text node, else replaces the
// children with a new one. It neither measures nor repaints, so callers follow it with
// refresh_group.
void masked_edit_ctl::write_group_text(mask_group& g, const tool::ustring& t) {
  tool::handle<element> span = g.span.lock();
  if (!span) return;
  if (!span->children.length() || !span->children[0]->is_text()) {
    if (span->children.length()) span->remove_children(0, span->children.length(), nullptr);
    span->append_child(new html::text(t), nullptr);
  } else {
    static_cast<html::text*>(span->children[0].ptr())->characters = t;
  }
}

void masked_edit_ctl::refresh_group(view* v, mask_group& g) {
  if (tool::handle<element> span = g.span.lock()) remeasure(v, span);
  // self_ is null after detach, and then there is nothing to repaint.
  if (self_ && v) v->refresh(self_);
}

// A non-empty slice is padded to the group's width, whereas an empty one is written as it is and
// leaves the span without characters. For an enum the span's value attribute gets the slice before
// padding.
void masked_edit_ctl::set_group_text(view* v, mask_group& g, tool::ustring slice) {
  if (g.kind == GROUP_NONE) return;
  if (slice.length()) {
    if (g.kind == GROUP_ENUM)
      if (tool::handle<element> span = g.span.lock()) span->attributes.set(ATTR_VALUE, slice);
    slice = fill(slice, g.width, g.kind);
  }
  write_group_text(g, slice);
  refresh_group(v, g);
}

// A character has to pass both the group's own filter, if it has one, and the test for its kind.
bool masked_edit_ctl::accepts(const mask_group& g, char16_t c) const {
  if (g.filter.length()) {
    char_filter f;
    f.compile(g.filter());
    if (!f.contains(c)) return false;
  }
  switch (g.kind) {
    case GROUP_TEXT: return alnum(c);
    case GROUP_LETTERS: return std::iswalpha(wint_t(c)) != 0;
    case GROUP_INTEGER:
    case GROUP_ZERO_PADDED: return std::iswdigit(wint_t(c)) != 0;
    case GROUP_ENUM: return c == u' ' || alnum(c);
    default: return false;
  }
}

bool masked_edit_ctl::group_valid(const mask_group& g) const {
  tool::ustring t = trimmed_text(g);
  switch (g.kind) {
    case GROUP_TEXT:
    // For text, min is the least number of characters. A min above the width could not be met by
    // typing, so it is ignored.
    case GROUP_LETTERS: return g.min == NO_BOUND || g.min > g.width || int32_t(t.length()) >= g.min;
    case GROUP_INTEGER:
    case GROUP_ZERO_PADDED: {
      int32_t n = 0;
      if (!parse_group_number(group_text(g)(), n)) return false;
      // Without bounds a readable number is enough; one explicit bound brings in the other one's
      // default as well.
      if (g.min == NO_BOUND && g.max == NO_BOUND) return true;
      int32_t lo = g.lower_bound(), hi = g.upper_bound();
      return lo < hi && n >= lo && n <= hi;
    }
    case GROUP_ENUM:
      for (const tool::ustring& item : g.items)
        if (item == t) return true;
      return false;
    default: return false;
  }
}

// Prepares a group for typing: blanks and placeholders go from both ends, and spaces fill it up
// again, on the left for numbers and on the right otherwise. With placeholder "_" and width 4,
// "____" becomes four spaces. type_into relies on this padding.
void masked_edit_ctl::enter_group(view* v, mask_group& g) {
  if (g.kind < GROUP_TEXT || g.kind > GROUP_ENUM) return;
  tool::ustring t = group_text(g);
  tool::wchars w = t();
  size_t s = 0, e = w.length;
  auto blank = [&](char16_t c) { return space(c) || c == placeholder_; };
  while (s < e && blank(w[s])) ++s;
  while (e > s && blank(w[e - 1])) --e;
  tool::ustring stripped(w.sub(s, e));
  if (g.kind == GROUP_ENUM)
    if (tool::handle<element> span = g.span.lock()) span->attributes.set(ATTR_VALUE, stripped);
  int32_t n = int32_t(stripped.length());
  if (g.kind == GROUP_INTEGER || g.kind == GROUP_ZERO_PADDED)
    stripped = n < g.width ? repeat(u' ', g.width - n) + stripped : stripped;
  else
    stripped = n < g.width ? stripped + repeat(u' ', g.width - n) : stripped;
  write_group_text(g, stripped);
  if (tool::handle<element> span = g.span.lock()) span->state |= state_bits::CURRENT;
  refresh_group(v, g);
}

// Puts the group into its resting form: the trimmed text is padded for its kind, so "   7" in a
// zero-padded group becomes "0007", and an empty group shows placeholders. Correction comes before
// the validity test so that the INVALID state describes the text finally shown.
void masked_edit_ctl::leave_group(view* v, mask_group& g) {
  tool::ustring t = trimmed_text(g);
  set_group_text(v, g, t.length() ? t : repeat(placeholder_, g.width));
  tool::handle<element> span = g.span.lock();
  if (span) span->state &= ~state_bits::CURRENT;
  correct_group(v, g);
  if (span) {
    if (group_valid(g))
      span->state &= ~state_bits::INVALID;
    else
      span->state |= state_bits::INVALID;
  }
  refresh_group(v, g);
}

// Brings a number inside its bounds and replaces an unknown enum text with the first item; text
// and letter groups are left alone, as is a blank group. With a maximum of 12, 15 becomes 12.
void masked_edit_ctl::correct_group(view* v, mask_group& g) {
  tool::ustring t = trimmed_text(g);
  if (!t.length() || g.kind == GROUP_TEXT || g.kind == GROUP_LETTERS) return;
  if (g.kind == GROUP_INTEGER || g.kind == GROUP_ZERO_PADDED) {
    int32_t n = 0;
    // Text without a number, such as a row of placeholders, counts as 0: it stays when 0 is within
    // the bounds, else the nearest bound replaces it.
    if (!parse_group_number(t(), n)) n = 0;
    int32_t lo = g.lower_bound(), hi = g.upper_bound();
    if (n >= lo && n <= hi) return;
    n = std::max(std::min(n, hi), lo);
    set_group_text(v, g, decimal(n));
  } else if (g.kind == GROUP_ENUM) {
    for (const tool::ustring& item : g.items)
      if (item == t) return;
    if (!g.items.empty()) set_group_text(v, g, g.items[0]);
  }
}

// Returns whether the group took the character. It is not tested with accepts here, so a caller
// that wants the filter applied has to do that first. For an enum a space is a command, not text.
bool masked_edit_ctl::type_into(view* v, int32_t index, char16_t c) {
  if (index < 0) return false;
  mask_group& g = group(index);
  switch (g.kind) {
    case GROUP_TEXT:
    case GROUP_LETTERS: {
      tool::ustring t = trimmed_text(g);
      tool::ustring text = group_text(g);
      // A full group starts over with the new character. With width 3, typing "c" into "ab " gives
      // "abc", and a "d" after that gives "d  ".
      if (int32_t(t.length()) >= g.width) {
        text = repeat(u' ', g.width);
        t = tool::ustring();
      }
      tool::array<char16_t> chars;
      for (char16_t x : text) chars.push(x);
      // Overwrites the position just after the typed text. The text must already be padded to the
      // width, as enter_group leaves it, because a position past its end is not added.
      if (int32_t(t.length()) < chars.length()) chars[int32_t(t.length())] = c;
      write_group_text(g, tool::ustring(tool::wchars(chars.head(), size_t(chars.length()))));
      refresh_group(v, g);
      return true;
    }
    case GROUP_INTEGER:
    case GROUP_ZERO_PADDED: {
      tool::ustring t = trimmed_text(g);
      if (int32_t(t.length()) >= g.width) t = tool::ustring();
      t = t + tool::ustring(tool::wchars(&c, 1));
      // The bounds are applied once the group is full, since a shorter number may still grow. With
      // width 2 and a maximum of 12, "1" shows as " 1" and a following "5" makes 15, which becomes
      // 12; the next digit starts over.
      if (int32_t(t.length()) >= g.width) {
        int32_t n = 0;
        if (parse_group_number(t(), n)) {
          int32_t typed = n;
          if (g.max != NO_BOUND && typed > g.max) n = g.max;
          if (g.min != NO_BOUND && typed < g.min) n = g.min;
          if (n != typed) t = decimal(n);
        }
      }
      int32_t len = int32_t(t.length());
      if (len < g.width) t = repeat(u' ', g.width - len) + t;
      write_group_text(g, t);
      // The mark is lifted during typing; leave_group judges the group again.
      if (tool::handle<element> span = g.span.lock()) span->state &= ~state_bits::INVALID;
      refresh_group(v, g);
      return true;
    }
    case GROUP_ENUM: {
      int32_t count = int32_t(g.items.size());
      if (!count) return false;
      if (c == u' ') {
        // The double modulo keeps the index inside the list even for a negative selected; -1,
        // meaning no match, leads to item 0.
        int32_t next = ((g.selected + 1) % count + count) % count;
        set_group_text(v, g, g.items[size_t(next)]);
        g.selected = next;
        return true;
      }
      uint32_t want = tool::char_table::to_upper(c);
      // The search starts after the selected item and reaches that item last, so repeating a
      // letter cycles through the items that begin with it. With Jan, Feb, Jun and Jan selected,
      // "j" picks Jun and another "j" picks Jan. Case is ignored.
      for (int32_t k = 1; k <= count; ++k) {
        int32_t i = ((g.selected + k) % count + count) % count;
        const tool::ustring& item = g.items[size_t(i)];
        if (item.length() && tool::char_table::to_upper(item[0]) == want) {
          // This bypasses set_group_text, so the span's value attribute follows when the group is
          // left.
          write_group_text(g, fill(item, g.width, GROUP_ENUM));
          g.selected = i;
          refresh_group(v, g);
          return true;
        }
      }
      return false;
    }
    default: return false;
  }
}

// An index outside the list, such as -1, means that no group is current. The old group is left
// before the new one is entered, and the event is posted even when the index stays the same.
// Without groups nothing happens.
void masked_edit_ctl::select_group(view* v, element* el, int32_t index) {
  if (groups_.empty()) return;
  if (index != current_) {
    if (current_ >= 0 && current_ < group_count()) leave_group(v, group(current_));
    current_ = index;
    if (current_ >= 0 && current_ < group_count()) enter_group(v, group(current_));
  }
  post_behavior_event(v, el, el, 149, index);
}

// The span starts out filled with spaces. The returned pointer is not owning; the parent's child
// list keeps the span alive.
element* masked_edit_ctl::append_group_span(view* v, element* el, const tool::ustring& cls, int32_t width) {
  tool::handle<element> span(new element(TAG_SPAN));
  if (cls.length()) span->attributes.set(ATTR_CLASS, cls);
  span->append_child(new html::text(repeat(u' ', std::min(width, MAX_GROUP_WIDTH))), nullptr);
  el->append_child(span, v);
  return span.ptr();
}

// Builds the groups on demand while template_ is empty; later calls return the stored template and
// leave the content alone. A run of one repeated group character is one group: "##/##/####" gives
// groups at 0, 3 and 6 with widths 2, 2 and 4, and "##00" gives two adjacent groups.
const tool::ustring& masked_edit_ctl::mask_template(view* v, element* el) {
  if (!template_.length() && el) {
    tool::ustring mask;
    if (attribute_or_constant(v, el, "mask", mask) && mask.length()) {
      template_ = mask;
      clear_content(v, el);
      groups_.clear();
      current_ = -1;
      tool::wchars m = mask();
      size_t i = 0, literal_start = 0;
      // The text between two groups becomes a plain text node, so the element's children follow
      // the order of the mask.
      auto flush_literal = [&](size_t end) {
        if (end > literal_start) el->append_child(new html::text(tool::ustring(m.sub(literal_start, end))), v);
      };
      while (i < m.length) {
        if (!is_group_char(m[i])) {
          ++i;
          continue;
        }
        flush_literal(i);
        size_t start = i;
        while (i < m.length && m[i] == m[start]) ++i;
        mask_group g;
        g.position = int32_t(start);
        g.width = int32_t(i - start);
        g.kind = kind_of_char(m[start]);
        g.span = append_group_span(v, el, tool::ustring(), g.width);
        groups_.push_back(g);
        literal_start = i;
      }
      flush_literal(m.length);
      remeasure(v, el);
    }
    tool::ustring ph;
    // Just the first character counts, and a space stands in for a missing one. This is read even
    // when the element has no mask, so a mask set later by script finds it.
    placeholder_ = attribute_or_constant(v, el, "placeholder", ph) && ph.length() ? ph[0] : u' ';
  }
  return template_;
}

// Builds the groups from an array in which a string is literal text, a nested array is an enum's
// items and an object describes a group by its "type". acc collects the matching template: an
// integer of width 2, "/" and another such integer give "##/##" with groups at 0 and 3. Returns
// false when the mask yields no group.
bool masked_edit_ctl::apply_script_mask(view* v, element* el, const tool::value& mask) {
  clear_content(v, el);
  script_mask_ = mask;
  groups_.clear();
  current_ = -1;
  tool::array<char16_t> acc;
  tool::ustring pending;
  auto flush = [&]() {
    if (pending.length()) el->append_child(new html::text(pending), v);
    pending = tool::ustring();
  };
  auto add_chars = [&](char16_t c, int32_t n) {
    for (int32_t i = 0; i < n; ++i) acc.push(c);
  };
  int count = mask.is_array() ? mask.size() : 0;
  for (int k = 0; k < count; ++k) {
    tool::value item = mask.get_item(k);
    if (item.is_string()) {
      tool::ustring s = item.get_string();
      for (char16_t c : s) acc.push(c);
      pending = pending + s;
      continue;
    }
    mask_group g;
    tool::ustring cls;
    // Text and enum groups are marked with "_" in the template; what they accept comes from the
    // group's kind, not from this character.
    char16_t gc = u'_';
    if (array_like(item)) {
      g.kind = GROUP_ENUM;
      for (int j = 0; j < item.size(); ++j) g.items.push_back(tool::value_to_text(item.get_item(j)));
    } else {
      tool::ustring type = tool::value_to_text(item.get_item("type"));
      tool::value c = item.get_item("class");
      if (!c.is_undefined()) cls = tool::value_to_text(c);
      if (type == u"integer") {
        g.kind = item.get_item("leading-zero").get_bool(false) ? GROUP_ZERO_PADDED : GROUP_INTEGER;
        g.min = bound_of(item.get_item("min"));
        g.max = bound_of(item.get_item("max"));
        g.width = width_of(item.get_item("width"), 1);
        gc = g.kind == GROUP_INTEGER ? u'#' : u'0';
      } else if (type == u"enum") {
        g.kind = GROUP_ENUM;
        tool::value items = item.get_item("items");
        if (array_like(items))
          for (int j = 0; j < items.size(); ++j) g.items.push_back(tool::value_to_text(items.get_item(j)));
        else
          g.items.push_back(tool::ustring(u"{no items!}"));
      } else {
        g.kind = GROUP_TEXT;
        tool::value f = item.get_item("filter");
        if (!f.is_undefined()) g.filter = tool::value_to_text(f);
        g.min = bound_of(item.get_item("min"));
        g.width = width_of(item.get_item("width"), 1);
      }
    }
    if (g.kind == GROUP_ENUM) {
      // An enum is as wide as its longest item, at least 1 and at most MAX_GROUP_WIDTH.
      int32_t w = 1;
      for (const tool::ustring& s : g.items) w = std::max(w, int32_t(s.length()));
      g.width = std::min(w, MAX_GROUP_WIDTH);
    }
    // The waiting literal has to be appended before the group's span, or the two would show in the
    // wrong order.
    flush();
    g.position = acc.length();
    add_chars(gc, g.width);
    g.span = append_group_span(v, el, cls, g.width);
    groups_.push_back(std::move(g));
  }
  flush();
  tool::value shown = displayed_text(v, el);
  // template_ has to be set before set_text runs: with an empty one, mask_template could build
  // groups from the mask attribute and discard these.
  template_ = tool::ustring(tool::wchars(acc.head(), size_t(acc.length())));
  // From here on get_value returns one entry per group instead of a single text.
  structured_ = true;
  set_text(v, el, shown.is_string() ? shown.get_chars() : tool::wchars());
  if (v) v->queue_element_update(el, UPDATE_REMEASURE);
  return template_.length() && !groups_.empty();
}

bool masked_edit_ctl::set_mask_property(view* v, element* el, const tool::value& mask) {
  if (mask.is_string()) {
    template_ = mask.get_string();
    return true;
  }
  if (!array_like(mask)) return false;
  tool::ustring previous = template_;
  if (!apply_script_mask(v, el, mask)) {
    template_ = previous;
    return false;
  }
  return true;
}

// Gives each group position the next letter or digit of the text and skips everything else in it,
// so "12/05/2024" and "12052024" fill "##/##/####" alike. Positions left over when the text runs
// out get the placeholder. Returns false when there is no mask.
bool masked_edit_ctl::set_text(view* v, element* el, tool::wchars text) {
  tool::ustring tmpl = mask_template(v, el);
  if (!tmpl.length()) return false;
  tool::array<char16_t> work;
  for (char16_t c : tmpl) work.push(c);
  size_t r = 0;
  for (int32_t pos = 0; pos < work.length(); ++pos) {
    if (!is_group_char(work[pos])) continue;
    char16_t taken = placeholder_;
    while (r < text.length && !alnum(text[r])) ++r;
    if (r < text.length) taken = text[r++];
    mask_group* owner = nullptr;
    for (mask_group& g : groups_)
      if (pos >= g.position && pos < g.position + g.width) owner = &g;
    // A character that the group refuses is used up and leaves a space, so the ones after it keep
    // their positions.
    work[pos] = taken == placeholder_ || (owner && accepts(*owner, taken)) ? taken : u' ';
  }
  for (mask_group& g : groups_) {
    // Both ends are held to the template's length, so a group that reaches past it gets a shorter
    // or empty slice.
    int32_t start = std::min(g.position, work.length());
    int32_t end = std::min(g.position + g.width, work.length());
    set_group_text(v, g, tool::ustring(tool::wchars(work.head() + start, size_t(end - start))));
  }
  return true;
}

tool::value masked_edit_ctl::displayed_text(view*, element* el) {
  if (!template_.length() || !el) return tool::value();
  return tool::value(el->text_content());
}

// With a script mask the result is an array in group order, where a blank group or an unreadable
// number leaves a blank entry. With a mask string it is the whole text including literals, or a
// blank value as soon as one group is invalid.
bool masked_edit_ctl::get_value(view* v, element* el, tool::value& out) {
  if (structured_) {
    out = tool::value::make_array(int(groups_.size()));
    for (size_t i = 0; i < groups_.size(); ++i) {
      const mask_group& g = groups_[i];
      tool::ustring t = trimmed_text(g);
      tool::value item;
      if (t.length()) {
        if (g.kind == GROUP_TEXT || g.kind == GROUP_LETTERS || g.kind == GROUP_ENUM) {
          item = tool::value(t);
        } else if (g.kind == GROUP_INTEGER || g.kind == GROUP_ZERO_PADDED) {
          int32_t n = 0;
          if (parse_group_number(t(), n)) item = tool::value(n);
        }
      }
      out.set_item(int(i), item);
    }
    return true;
  }
  for (size_t i = groups_.size(); i-- > 0;)
    if (!group_valid(groups_[i])) {
      out = tool::value();
      return true;
    }
  out = displayed_text(v, el);
  return true;
}

// An array with exactly one entry per group sets the groups one by one; anything else is turned
// into text and spread by set_text. An undefined or null entry empties its group.
bool masked_edit_ctl::set_value(view* v, element* el, const tool::value& val) {
  bool done = false;
  if (array_like(val) && val.size() == int(groups_.size())) {
    done = true;
    // The kinds are checked before the first write, so falling back to text does not leave some
    // groups already changed.
    for (size_t i = 0; i < groups_.size() && done; ++i)
      if (groups_[i].kind < GROUP_TEXT || groups_[i].kind > GROUP_ENUM) done = false;
    if (done)
      for (size_t i = 0; i < groups_.size(); ++i) {
        mask_group& g = groups_[i];
        tool::value item = val.get_item(int(i));
        tool::ustring t;
        bool absent = item.is_undefined() || item.is_null();
        if (g.kind == GROUP_INTEGER || g.kind == GROUP_ZERO_PADDED) {
          if (!absent) t = decimal(item.get_int(0));
        } else if (!absent) {
          t = tool::value_to_text(item);
          // Text is cut to the width before it is compared with the items, so an item longer than
          // the group cannot match.
          if (int32_t(t.length()) > g.width) t = tool::ustring(t().sub(0, size_t(g.width)));
          if (g.kind == GROUP_ENUM) {
            g.selected = -1;
            for (size_t j = 0; j < g.items.size(); ++j)
              if (g.items[j] == t) g.selected = int32_t(j);
          }
        }
        set_group_text(v, g, t);
      }
  }
  if (!done) {
    tool::ustring t = val.is_undefined() ? tool::ustring() : tool::value_to_text(val);
    if (!set_text(v, el, t())) return false;
  }
  remeasure(v, el);
  return true;
}

bool masked_edit_ctl::attach(view* v, element* el) {
  // self_ has to be set before set_text, because refresh_group repaints through it.
  self_ = el;
  owner_ = v;
  set_text(v, el, el->attributes.find(ATTR_VALUE)());
  remeasure(v, el);
  // Building the mask has already set current_ to -1, so with groups present this just posts the
  // event.
  select_group(v, el, -1);
  return true;
}

void masked_edit_ctl::detach(view* v, element* el) {
  groups_.clear();
  current_ = -1;
  self_ = nullptr;
  ctl::detach(v, el);
}

// A null element counts as focusable; a caption does not.
bool masked_edit_ctl::is_focusable(const element* el) const { return !el || el->tag != TAG_CAPTION; }

void register_masked_edit_behavior() {
  behavior_registry::register_factory(new control_factory<masked_edit_ctl>("masked-edit"));
}

}  // namespace behavior
}  // namespace html
