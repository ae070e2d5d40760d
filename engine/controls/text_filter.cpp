// What may be typed into an editor: the "filter" character set and the "maxlength" limit.
#include "controls/text_filter.h"
#include <cstring>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/textarea.h"
#include "dom/tag_table.h"

namespace html {
namespace behavior {

// Fills one bit per UTF-16 unit, 8192 bytes for 65536 units: the letter a is 97, so byte 12, bit
// 1. With a leading ^ all bits start set and the items clear theirs, so ^ alone lets everything
// through.
void char_filter::compile(tool::wchars pattern) {
  std::memset(bits, 0, sizeof bits);
  active = pattern.length != 0;
  if (!active) return;
  size_t i = 0, n = pattern.length;
  bool exclude = pattern[0] == u'^';
  if (exclude) {
    std::memset(bits, 0xFF, sizeof bits);
    ++i;
  }
  auto put = [&](char16_t from, char16_t to) {
    // The counter is wider than char16_t so that a range ending at 0xFFFF terminates. A range
    // whose ends are reversed adds nothing.
    for (uint32_t c = from; c <= to; ++c) {
      if (exclude)
        bits[c >> 3] &= uint8_t(~(1u << (c & 7)));
      else
        bits[c >> 3] |= uint8_t(1u << (c & 7));
    }
  };
  while (i < n) {
    char16_t c = pattern[i];
    // A tilde makes a range only when a character follows it; in a closing a~ both count as single
    // characters.
    if (i + 2 < n && pattern[i + 1] == u'~') {
      put(c, pattern[i + 2]);
      i += 3;
    } else if (c == u'\\') {
      // A lone backslash at the very end has nothing to escape and is dropped.
      if (i + 1 >= n) break;
      put(pattern[i + 1], pattern[i + 1]);
      i += 2;
    } else {
      put(c, c);
      i += 1;
    }
  }
}

namespace {

// A value its style gives the element, by name.
tool::value styled_value(element* el, const char* name) {
  return element_style_param(el, tool::chars(name, std::strlen(name)));
}

// The element, or its outer element for the caption an outer input builds.
element* value_owner(element* el, const char* name) {
  // The caption's own attribute or style value wins; the outer element is used only when both are
  // missing.
  if (el->tag == TAG_CAPTION && el->parent_element() && (el->state & (element_state(1) << 15)) &&
      !el->attributes.exist(tool::intern_symbol(name)) && styled_value(el, name).is_undefined())
    return el->parent_element();
  return el;
}

}  // namespace

tool::ustring editor_text_value(element* el, const char* name) {
  if (!el) return tool::ustring();
  el = value_owner(el, name);
  tool::ustring t;
  if (el->attributes.get(tool::intern_symbol(name), t)) return t;
  tool::value v = styled_value(el, name);
  return v.is_undefined() || v.is_null() ? tool::ustring() : tool::value_to_text(v);
}

char_filter filter_of(const element* el) {
  char_filter f;
  tool::ustring pattern = editor_text_value(const_cast<element*>(el), "filter");
  f.compile(pattern());
  return f;
}

int32_t textarea_ctl::max_length(element* el) const {
  if (!el) return DEFAULT_MAX_LENGTH;
  // An attribute that reads as no value leaves the limit to the style.
  el = value_owner(el, "maxlength");
  tool::ustring t;
  tool::value v;
  if (el->attributes.get(tool::intern_symbol("maxlength"), t)) v = tool::parse(t);
  if (v.is_undefined()) v = styled_value(el, "maxlength");
  if (v.is_undefined()) return DEFAULT_MAX_LENGTH;
  // Negative limits become 0, which set_text_value takes as no limit.
  int32_t n = v.get_int(0);
  return n < 0 ? 0 : n;
}

bool textarea_ctl::accepts_char(char16_t c, bool beep) const {
  // A carriage return bypasses the filter and the beep; the other control characters, tab and line
  // feed among them, are refused.
  if (c == u'\r') return is_multiline();
  bool ok = c >= 0x20;
  if (ok) {
    char_filter f = filter_of(self_);
    ok = !f.active || f.contains(c);
  }
  if (!ok && beep) warning_beep();
  return ok;
}

// Line breaks depend on is_multiline alone, and a tab survives only without a filter. With the
// filter 0~9, the text 1a2 becomes 12. The result tells whether text remains, not whether
// something was removed.
bool textarea_ctl::filter_text(tool::ustring& t) const {
  char_filter f = filter_of(self_);
  tool::array<char16_t> out;
  out.reserve(int(t.length()));
  bool multi = is_multiline();
  bool changed = false;
  for (char16_t c : t) {
    bool keep;
    if (c == u'\r' || c == u'\n')
      keep = multi;
    else if (f.active)
      keep = c >= 0x20 && f.contains(c);
    else
      keep = c >= 0x20 || c == u'\t';
    if (keep)
      out.push(c);
    else
      changed = true;
  }
  if (changed) t = tool::ustring(tool::wchars(out.head(), size_t(out.length())));
  return t.length() != 0;
}

tool::wchars textarea_ctl::units_within(tool::wchars t, int32_t n) {
  if (n <= 0) return tool::wchars();
  // Past this test t[k] exists. For n 3 with a surrogate pair at indices 2 and 3, k drops to 2 and
  // the pair is left out whole.
  if (size_t(n) >= t.length) return t;
  size_t k = size_t(n);
  if (t[k - 1] >= 0xD800 && t[k - 1] <= 0xDBFF && t[k] >= 0xDC00 && t[k] <= 0xDFFF) --k;
  return t.sub(0, k);
}

}  // namespace behavior
}  // namespace html
