/*
 * Turns the values of layer properties into a repeat code, four position sides and a frame number,
 * and a repeat code back into values. The repeat and position readers prune the slice only by what
 * they understood and leave it whole when they return false. Positions are read by trying the
 * longest form first and falling back to shorter ones, all built on read_position_coordinate.
 * Keywords are told apart by match_one_of_four, whose result serves as a table index or a yes/no.
 */
#include "style/values/background_values.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/style_support.h"

namespace html {

namespace {

// Only the sign bit is set, which no combination of mode and options produces.
constexpr int32_t UNDEFINED_REPEAT = int32_t(0x80000000);

// The order of the rows is also the order in which background_repeat_to_value lists the options.
const struct {
  const char16_t* word;
  int32_t bit;
} expand_options[] = {
    {u"stretch-top", REPEAT_STRETCH_TOP},       {u"stretch-bottom", REPEAT_STRETCH_BOTTOM},
    {u"stretch-left", REPEAT_STRETCH_LEFT},     {u"stretch-right", REPEAT_STRETCH_RIGHT},
    {u"stretch-middle", REPEAT_STRETCH_MIDDLE},
};
// Indexed by the mode itself, so the order must follow REPEAT_NONE (0) to REPEAT_EXPAND (5).
const char16_t* const mode_words[] = {u"no-repeat", u"repeat",  u"repeat-x",
                                      u"repeat-y",  u"stretch", u"expand"};

// A value that is not a string gives empty text, which equals none of the option words, so callers
// need no type check.
tool::wchars text_of(const tool::value& v) { return v.is_string() ? v.get_chars() : tool::wchars(); }

// Returns 0 for an unknown word. "stretch-center" shares the bit of "stretch-middle" and is
// accepted only in the list form, not inside expand().
int32_t option_bit(tool::wchars w, bool with_center) {
  for (const auto& o : expand_options)
    if (w == tool::wchars(o.word)) return o.bit;
  return with_center && w == tool::wchars(u"stretch-center") ? REPEAT_STRETCH_MIDDLE : 0;
}

bool has_keep_ratio(const tool::value& f) {
  for (const tool::value& a : function_arguments(f))
    if (text_of(a) == tool::wchars(u"keep-ratio")) return true;
  return false;
}

bool is_function(const tool::value& v, const char16_t* name) {
  return v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(name);
}

// A length value, a length() function, or the integer 0.
bool is_offset(const tool::value& v) {
  return v.is_length() || is_function(v, u"length") || (v.is_int() && v.get_int() == 0);
}

// The side index (left 0, top 1, right 2, bottom 3) of an edge keyword; -1 for other values.
int edge_side(const tool::value& v) {
  // Indexed by the 1-based match, with 0 for no match: "top" is the third word asked for, so
  // sides[3] gives 1.
  static const int sides[] = {-1, 0, 2, 1, 3};
  return sides[match_one_of_four(v, "left", "right", "top", "bottom")];
}

// "edge offset" twice.
bool read_edge_offsets(length_triple (&pos)[4], tool::slice<tool::value> v) {
  int a = edge_side(v[0]), b = edge_side(v[2]);
  if (a < 0 || b < 0 || !is_offset(v[1]) || !is_offset(v[3])) return false;
  return length_from_value(pos[a], v[1], as_number) && length_from_value(pos[b], v[3], as_number);
}

// "edge offset coordinate" or "coordinate edge offset".
bool read_three(length_triple (&pos)[4], tool::slice<tool::value> v) {
  // The place of the offset decides the form. For "right 10px top", v[1] is an offset, so the
  // right side becomes 10px and "top" goes to the other axis as 0%.
  if (is_offset(v[1])) {
    int side = edge_side(v[0]);
    if (side < 0 || !length_from_value(pos[side], v[1], as_number)) return false;
    // A left or right edge leaves the coordinate to the top slot, a top or bottom edge leaves it
    // to the left slot.
    return read_position_coordinate(pos[side == 0 || side == 2 ? 1 : 0], v[2]);
  }
  int side = edge_side(v[1]);
  if (!is_offset(v[2]) || side < 0 || !length_from_value(pos[side], v[2], as_number)) return false;
  return read_position_coordinate(pos[side == 0 || side == 2 ? 1 : 0], v[0]);
}

}  // namespace

length_triple auto_length() {
  return length_triple::of(tool::keyword, int32_t(tool::length_keyword::automatic));
}

bool read_background_repeat(int32_t& out, tool::slice<tool::value>& values) {
  // Set before any test, so a failed read leaves the undefined code and not an old one.
  out = UNDEFINED_REPEAT;
  if (!values.length) return false;
  const tool::value& first = values[0];
  if (is_function(first, u"expand")) {
    int32_t code = REPEAT_EXPAND;
    // An argument that is no option adds 0 and is thereby ignored.
    for (const tool::value& a : function_arguments(first)) code |= option_bit(text_of(a), false);
    out = code;
    values = values.prune(1);
    return true;
  }
  if (is_function(first, u"stretch") || is_function(first, u"no-repeat")) {
    out = (is_function(first, u"stretch") ? REPEAT_STRETCH : REPEAT_NONE) |
          (has_keep_ratio(first) ? REPEAT_KEEP_RATIO : 0);
    values = values.prune(1);
    return true;
  }
  if (!first.is_string()) return false;
  tool::wchars w = first.get_chars();
  int32_t mode = -1;
  for (int i = 0; i < 6; ++i)
    if (w == tool::wchars(mode_words[i])) mode = i;
  if (mode < 0) return false;
  values = values.prune(1);
  int32_t code = mode;
  // Stops at the first value that is no option of this mode and leaves it for the rest of a
  // shorthand. "expand stretch-left stretch-top" gives 5 | 0x10 | 0x20 = 0x35.
  while (values.length) {
    tool::wchars o = text_of(values[0]);
    int32_t bit = 0;
    if (o == tool::wchars(u"keep-ratio") && (mode == REPEAT_STRETCH || mode == REPEAT_NONE))
      bit = REPEAT_KEEP_RATIO;
    else if (mode == REPEAT_EXPAND)
      bit = option_bit(o, true);
    if (!bit) break;
    code |= bit;
    values = values.prune(1);
  }
  out = code;
  return true;
}

tool::value background_repeat_to_value(int32_t code) {
  // Must come before the mask: the low four bits of the undefined code are 0 and would read as
  // "no-repeat".
  if (code == UNDEFINED_REPEAT) return tool::value();
  int32_t mode = code & 0xF;
  // Four bits can hold up to 15, but mode_words has entries for 0 to 5 only.
  if (mode > REPEAT_EXPAND) return tool::value();
  auto word = [](const char16_t* w) {
    return tool::value::make_string(tool::wchars(w), tool::string_kind::plain_narrow);
  };
  tool::value keyword = word(mode_words[mode]);
  if (mode == REPEAT_NONE || mode == REPEAT_STRETCH) {
    if (!(code & REPEAT_KEEP_RATIO)) return keyword;
    tool::value a = tool::value::make_array(0);
    a.push(keyword);
    a.push(word(u"keep-ratio"));
    return a;
  }
  // 0x1F0 covers the five stretch bits, 0x10 to 0x100; without one of them the bare keyword is
  // enough.
  if (mode != REPEAT_EXPAND || !(code & 0x1F0)) return keyword;
  tool::value a = tool::value::make_array(0);
  a.push(keyword);
  for (const auto& o : expand_options)
    if (code & o.bit) a.push(word(o.word));
  return a;
}

bool read_position_coordinate(length_triple& out, const tool::value& v) {
  if (length_from_value(out, v, as_dips)) return true;
  // Words of both axes are accepted, since this function does not know which axis it reads; the
  // callers sort that out.
  switch (match_one_of_four(v, "left", "top", "right", "bottom")) {
    case 1:
    case 2:
      out = percent_length(0);
      return true;
    case 3:
    case 4:
      out = percent_length(100);
      return true;
    default:
      break;
  }
  if (!v.is_string() || v.get_chars() != tool::wchars(u"center")) return false;
  out = percent_length(50);
  return true;
}

bool read_position_pair(length_triple& x, length_triple& y, const tool::value& first,
                        const tool::value& second) {
  // "center left" swaps because of its second word: x becomes 0% and y 50%.
  bool swap = match_one_of_four(first, "top", "bottom", nullptr, nullptr) ||
              match_one_of_four(second, "left", "right", nullptr, nullptr);
  const tool::value& vx = swap ? second : first;
  const tool::value& vy = swap ? first : second;
  // Read into locals so that x and y change only when both succeed; read_background_position
  // relies on this and does not reset after a failed pair.
  length_triple nx, ny;
  if (!read_position_coordinate(nx, vx) || !read_position_coordinate(ny, vy)) return false;
  x = nx;
  y = ny;
  return true;
}

bool read_background_position(image_layer& layer, tool::slice<tool::value>& values) {
  size_t n = values.length;
  if (!n) return false;
  length_triple pos[4];
  // A failed attempt may have filled some sides already, and these must not leak into the next,
  // shorter form.
  auto reset = [&] {
    for (length_triple& p : pos) p = auto_length();
  };
  reset();
  size_t used = 0;
  if (n >= 4) {
    if (edge_side(values[0]) >= 0 && is_offset(values[1]) && edge_side(values[2]) >= 0 && is_offset(values[3])) {
      if (read_edge_offsets(pos, values)) used = 4;
    } else {
      // four coordinates in the order top, right, bottom, left
      const int sides[4] = {1, 2, 3, 0};
      bool all = true;
      for (int i = 0; i < 4 && all; ++i) all = read_position_coordinate(pos[sides[i]], values[i]);
      if (all) used = 4;
    }
    // otherwise the shorter forms: the value may go on with other properties of a shorthand
    if (!used) reset();
  }
  // For "10px 20px no-repeat" this form fails, as 10px is no edge; the pair then takes two values
  // and the slice goes on at "no-repeat".
  if (!used && n >= 3) {
    if (read_three(pos, values))
      used = 3;
    else
      reset();
  }
  if (!used && n >= 2) {
    if (read_position_pair(pos[0], pos[1], values[0], values[1])) used = 2;
  }
  if (!used) {
    // One keyword names its own axis: "top" and "bottom" place vertically, centred across.
    bool vertical = match_one_of_four(values[0], "top", "bottom", nullptr, nullptr) != 0;
    if (!read_position_coordinate(pos[vertical ? 1 : 0], values[0])) return false;
    pos[vertical ? 0 : 1] = percent_length(50);
    used = 1;
  }
  // The layer is written only here, so a failed read leaves its position as it was.
  for (int i = 0; i < 4; ++i) layer.position[i] = pos[i];
  values = values.prune(used);
  return true;
}

bool read_image_frame(int32_t& out, const tool::value& v) {
  if (v.is_int()) {
    out = v.get_int();
    return true;
  }
  static const struct {
    const char16_t* word;
    int32_t frame;
  } words[] = {{u"first", 1}, {u"last", -2}, {u"current", -2}, {u"animate", 0}};
  for (const auto& w : words)
    if (text_of(v) == tool::wchars(w.word)) {
      out = w.frame;
      return true;
    }
  return false;
}

}  // namespace html
