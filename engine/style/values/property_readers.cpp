/*
 * Converts parsed property values into the radii, codes, handles and numbers that a style stores.
 * A reader tests the kind of a value, writes its result through a reference and reports success,
 * so the caller has to look at the answer before relying on the output. Keyword properties go
 * through small tables or word lists, where the number or position of a word becomes the code.
 * Cursors depend on shared state: the style resources must be installed before one can be read.
 * The rest deals with text: string kinds, variable references, and URLs taken from attributes.
 */
#include "style/values/property_readers.h"
#include <cmath>
#include "base/url.h"
#include "base/utf.h"
#include "dom/attribute_list.h"
#include "dom/ports/style_resources.h"
#include "style/cascade/style.h"
#include "style/values/keyword_values.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

bool is_slash(const tool::value& v) { return v.is_string() && v.get_chars() == tool::wchars(u"/"); }

// Which of the 1..4 values each corner takes (top-left, top-right, bottom-right, bottom-left).
constexpr int corner_source[5][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};

// Fills one side of the "/" for all four corners. The count is checked first because it picks the
// row of corner_source: three values 1px 2px 3px give the corners 1px, 2px, 3px, 2px, the
// bottom-left repeating the second.
bool read_side(corner_radii& corners, tool::slice<tool::value> values, bool both, int axis) {
  size_t n = values.length;
  if (n < 1 || n > 4) return false;
  for (int c = 0; c < 4; ++c) {
    const tool::value& v = values[size_t(corner_source[n][c])];
    length_triple l;
    if (!length_from_value(l, v, as_dips)) return false;
    // Without a vertical list the horizontal radii serve for both axes. Entries lie in pairs, so
    // corner c has its horizontal radius at 2c and its vertical one at 2c + 1.
    if (both) {
      corners[size_t(2 * c)] = l;
      corners[size_t(2 * c + 1)] = l;
    } else {
      corners[size_t(2 * c + axis)] = l;
    }
  }
  return true;
}

// Several names share a number, such as the two ends of one resize direction, so a number cannot
// be turned back into a single name. The numbers have gaps; "none" is not in the table and is
// handled by read_cursor.
const struct {
  const char16_t* name;
  int number;
} stock_cursors[] = {
    {u"auto", 0},       {u"default", 0},   {u"text", 1},       {u"wait", 2},      {u"crosshair", 3},
    {u"nw-resize", 5},  {u"se-resize", 5}, {u"ne-resize", 6},  {u"sw-resize", 6}, {u"e-resize", 7},
    {u"w-resize", 7},   {u"ew-resize", 7}, {u"n-resize", 8},   {u"s-resize", 8},  {u"ns-resize", 8},
    {u"move", 9},       {u"no", 10},       {u"no-drop", 10},   {u"help", 12},     {u"pointer", 13},
    {u"drag-copy", 14}, {u"copy", 14},     {u"drag-move", 15},
};

bool text_is(const tool::value& v, const char16_t* w) {
  return v.is_string() && v.get_chars() == tool::wchars(w);
}

// '%' is among the allowed characters, so escapes already present in a URL are kept and not
// encoded a second time. Bytes above 0x7F match nothing here and get escaped.
bool url_char_allowed(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  for (const char* p = "/:$-_.!*';,?&=@#%[]"; *p; ++p)
    if (*p == c) return true;
  return false;
}

}  // namespace

bool read_border_radius(corner_radii& corners, tool::slice<tool::value> given) {
  // The value parser joins "a / b" into a slash pair: it reads like the three terms.
  tool::array<tool::value> flat;
  // For example 10px followed by the pair (20px, 5px) becomes 10px, 20px, "/", 5px. The slash is
  // then found at index 2, the horizontal radii are 10px 20px 10px 20px and every vertical radius
  // is 5px.
  for (const tool::value& v : given) {
    if (v.is_array() && v.units() == SLASH_PAIR && v.size() == 2) {
      flat.push(v.get_item(0));
      flat.push(tool::value(tool::ustring(u"/")));
      flat.push(v.get_item(1));
    } else {
      flat.push(v);
    }
  }
  tool::slice<tool::value> values = flat();
  int slash = -1;
  for (size_t i = 0; i < values.length; ++i)
    if (is_slash(values[i])) {
      slash = int(i);
      break;
    }
  tool::slice<tool::value> h = slash < 0 ? values : values.sub(0, size_t(slash));
  // The first pass writes both axes; when a slash follows, the second pass overwrites only the
  // vertical entries, so this order matters. A slash with nothing on one side fails, since
  // read_side refuses an empty list.
  if (!read_side(corners, h, true, 0)) return false;
  if (slash < 0) return true;
  return read_side(corners, values.sub(size_t(slash) + 1), false, 1);
}

bool read_corner_radius(corner_radii& corners, int corner, tool::slice<tool::value> values) {
  if (corner < 0 || corner > 3 || values.length < 1 || values.length > 2) return false;
  // Both radii are read into locals before either is stored, so a bad second value leaves the
  // corner as it was.
  length_triple h, v;
  if (!length_from_value(h, values[0], as_dips)) return false;
  if (values.length == 2) {
    if (!length_from_value(v, values[1], as_dips)) return false;
  } else {
    v = h;
  }
  corners[size_t(2 * corner)] = h;
  corners[size_t(2 * corner + 1)] = v;
  return true;
}

bool read_corner_radius_axis(corner_radii& corners, int corner, int axis, const tool::value& v) {
  if (corner < 0 || corner > 3 || axis < 0 || axis > 1) return false;
  // Corner 2 with axis 1, the vertical radius at the bottom-right, is entry 5.
  return length_from_value(corners[size_t(2 * corner + axis)], v, as_dips);
}

// The first value is the overflow keyword and the optional second one the scroll manner. With a
// single value scroll_manner is not touched, and values past the second are not looked at.
bool read_overflow(int32_t& code, tool::value& scroll_manner, tool::slice<tool::value> values) {
  if (!values.length || !keyword_from_value(overflow_keywords(), code, values[0])) return false;
  return values.length < 2 || read_scroll_manner(scroll_manner, values[1]);
}

bool read_scroll_manner(tool::value& out, const tool::value& v) {
  bool ok = value_is_none_marker(v) || value_is_inherit(v) ||
            (v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(u"scroll-manner"));
  if (ok) out = v;
  return ok;
}

int stock_cursor_number(tool::wchars name) {
  for (const auto& c : stock_cursors)
    if (name == tool::wchars(c.name)) return c.number;
  return -1;
}

// The handle is assigned only once a cursor has been obtained, so each failure keeps the previous
// one. Exactly three values mean a url with its hot spot; with any other count only the first
// value is read.
bool read_cursor(tool::handle<gool::cursor>& out, tool::slice<tool::value> values, const element_context& ctx) {
  style_resources* r = installed_style_resources();
  if (!values.length || !r) return false;
  element* doc = ctx.document();
  if (values.length == 3) {
    if (!value_is_url(values[0]) || !values[1].is_int() || !values[2].is_int() || !doc) return false;
    tool::string url = tool::ustring_to_ansi(values[0].get_chars());
    tool::handle<gool::cursor> c = r->url_cursor(doc, url(), true, values[1].get_int(), values[2].get_int());
    if (!c) return false;
    out = c;
    return true;
  }
  const tool::value& v = values[0];
  tool::handle<gool::cursor> c;
  if (value_is_inherit(v)) {
    c = r->inherit_cursor();
  } else if (value_is_url(v)) {
    if (!doc) return false;
    c = r->url_cursor(doc, tool::ustring_to_ansi(v.get_chars())(), false, 0, 0);
  } else if (value_is_none_marker(v)) {
    c = r->stock_cursor(16);
  } else if (v.is_resource()) {
    // The cast gives null for a resource of another type, which the check below turns into a
    // failure.
    c = dynamic_cast<gool::cursor*>(v.get_resource());
  } else if (v.is_string()) {
    int n = stock_cursor_number(v.get_chars());
    if (n < 0) return false;
    c = r->stock_cursor(n);
  }
  if (!c) return false;
  out = c;
  return true;
}

// Codes are 0 for none and 1 to 3 for the words in list order, so "copy-move" gives 3. Inherit can
// arrive as the marker value or as a length that reads as inherit; both give INHERIT_VALUE.
bool read_draggable(int32_t& out, const tool::value& v) {
  if (value_is_none_marker(v)) {
    out = 0;
    return true;
  }
  length_triple l;
  if (value_is_inherit(v) || (v.is_length() && length_from_value(l, v, as_number) && l.is_inherit())) {
    out = INHERIT_VALUE;
    return true;
  }
  const char16_t* words[] = {u"only-copy", u"only-move", u"copy-move"};
  for (int i = 0; i < 3; ++i)
    if (text_is(v, words[i])) {
      out = i + 1;
      return true;
    }
  return false;
}

// Codes start at 0 here, unlike in read_draggable: "insert" is 0 and "replace" is 4. The order of
// the words is therefore part of the stored format, and the none marker is not taken.
bool read_drop(int32_t& out, const tool::value& v) {
  length_triple l;
  if (value_is_inherit(v) || (v.is_length() && length_from_value(l, v, as_number) && l.is_inherit())) {
    out = INHERIT_VALUE;
    return true;
  }
  const char16_t* words[] = {u"insert", u"recycle", u"append", u"prepend", u"replace"};
  for (int i = 0; i < 5; ++i)
    if (text_is(v, words[i])) {
      out = i;
      return true;
    }
  return false;
}

// Words that neither keyword table knows are skipped; the answer is true as soon as one word was
// understood, even when others were not.
bool read_font_variant(style& s, tool::slice<tool::value> values) {
  bool any = false;
  for (const tool::value& v : values) {
    int32_t code;
    if (keyword_from_value(font_variant_ligatures_keywords(), code, v)) {
      // Code 0 resets the ligatures, while other codes are flags that add up: codes 1 and 4 would
      // give 5. The is_set test keeps the marker of an unset field from being mixed into the
      // flags. An undefined code changes nothing but still counts as understood.
      if (code == 0)
        s.font_variant_ligatures = 0;
      else if (code != UNDEFINED_VALUE)
        s.font_variant_ligatures = is_set(s.font_variant_ligatures) ? s.font_variant_ligatures | code : code;
      any = true;
    } else if (keyword_from_value(font_variant_caps_keywords(), code, v)) {
      s.font_variant_caps = code;
      any = true;
    }
  }
  return any;
}

bool read_opacity_byte(int32_t& out, const tool::value& v) {
  out = -1;
  if (value_is_inherit(v)) {
    out = -2;
    return true;
  }
  if (v.is_int()) {
    // Clamped before the multiplication, which would overflow for large integers.
    int32_t n = v.get_int();
    // An integer is either fully transparent or fully opaque: 0 and below give 0, 1 and above give
    // 255.
    out = n <= 0 ? 0 : 255;
    return true;
  }
  if (v.is_float()) {
    // The fraction is cut, not rounded: 0.5 gives 127.5 and so 127. Writing the test as !(x > 0)
    // also sends NaN to 0, before a conversion to int that would be undefined for it.
    double x = std::trunc(v.get_double() * 255);
    out = !(x > 0) ? 0 : x > 255 ? 255 : int32_t(x);
    return true;
  }
  if (v.is_big_int()) {
    out = 0;
    return true;
  }
  return false;
}

// Infinity stands for "not set", so code using the field must test for it before calculating. The
// answer is always true.
bool read_float_or_unset(float& out, const tool::value& v) {
  out = v.is_undefined() || v.is_null() ? INFINITY : float(v.get_double());
  return true;
}

bool read_duration_ms(int32_t& out, const tool::value& v) {
  if (!v.is_duration()) {
    out = -1;
    return false;
  }
  // Scales by 1000 and drops the fraction, so 0.25 becomes 250; saturation keeps very long
  // durations within the int32 range. Other kinds of values give -1 and false.
  out = saturate_i32(std::trunc(float(v.get_double()) * 1000.0f));
  return true;
}

// -3 is the marker for endless repetition and an integer is taken as given. On failure the output
// is set to 0, not left alone.
bool read_iteration_count(int32_t& out, const tool::value& v) {
  if (text_is(v, u"infinite")) {
    out = -3;
    return true;
  }
  if (v.is_int()) {
    out = v.get_int();
    return true;
  }
  out = 0;
  return false;
}

tool::ustring value_string(const tool::value& v) { return v.is_string() ? v.get_string() : tool::ustring(); }

bool value_is_selector_string(const tool::value& v) {
  return v.is_string() && v.units() == uint32_t(tool::string_kind::selector);
}

// Compares the kind as well as the characters, so a string of another kind with the same text does
// not match.
bool value_is_identifier(const tool::value& v, tool::wchars text) {
  return v.is_string() && v.units() == uint32_t(tool::string_kind::plain_narrow) && v.get_chars() == text;
}

// Recognises a reference without resolving it. var(--gap, 4px) gives the name "gap" and the
// default 4px; without a second argument the default is undefined. A name lacking the leading "--"
// is taken whole.
bool variable_reference(const tool::value& v, tool::string& name, tool::value& def) {
  if (!v.is_function() || !v.get_function()) return false;
  const tool::function_value& f = *v.get_function();
  tool::wchars n = f.name();
  if (n != tool::wchars(u"var") && n != tool::wchars(u"color") && n != tool::wchars(u"length")) return false;
  if (f.args.size() < 1 || !f.args.value(0).is_string()) return false;
  tool::wchars text = f.args.value(0).get_chars();
  if (text.length > 1 && text[0] == u'-' && text[1] == u'-') text = text.sub(2);
  name = tool::ustring_to_ansi(text);
  def = f.args.size() > 1 ? f.args.value(1) : tool::value();
  return true;
}

tool::value url_reference_to_value(const tool::string& reference) {
  if (!string_is_set(reference) || reference.length() == 0) return tool::value();
  return tool::value::make_string(tool::ansi_to_ustring(reference()), tool::string_kind::url);
}

tool::string element_attribute_url(const attribute_list& attributes, tool::chars base_url, uint32_t attribute) {
  tool::ustring text;
  if (!attributes.get(attribute, text) || text.length() == 0) return tool::string();
  tool::wchars t = text();
  if (t[0] == u'#') return tool::ustring_to_ansi(t);
  tool::string out;
  // A data URL skips the encoding below whatever characters it contains.
  bool data = t.length >= 5 && t.sub(0, 5) == tool::wchars(u"data:");
  bool plain = true;
  for (char16_t c : t)
    if (c > 0x7F || !url_char_allowed(char(c))) plain = false;
  if (data || plain) {
    out = tool::ustring_to_ansi(t);
  } else {
    static const char hex[] = "0123456789ABCDEF";
    // Escapes are made per UTF-8 byte: "a b" becomes "a%20b", and U+00E9 becomes "%C3%A9".
    tool::string utf8 = tool::ustring_to_utf8(t);
    for (char c : utf8()) {
      if (url_char_allowed(c)) {
        out += c;
      } else {
        out += '%';
        // The cast to unsigned is needed because char may be signed, and a negative byte would
        // give a negative index into the digits.
        out += hex[uint8_t(c) >> 4];
        out += hex[uint8_t(c) & 15];
      }
    }
  }
  tool::url u;
  // An absolute URL is returned as it is; the base URL only comes into play for relative ones.
  if (u.parse_url(out()) && u.is_absolute()) return out;
  return tool::combine_url(base_url, out());
}

}  // namespace html
