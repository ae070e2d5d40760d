/*
 * Builds values from the tokenizer's tokens. Declarations go term by term through
 * parse_css_value_term, at-rule values through value_terms, and single values and function
 * arguments through css_token_to_value; all three leave the tokens they treat alike to
 * common_token. Functions recurse: parse_css_function reads arguments, whose tokens can start
 * another function. The declaration and at-rule readers skip the rest of the declaration before
 * they answer false, so that their caller can go on with the next one. The function and
 * single-value readers just answer false and leave the skipping to whoever called them.
 */
#include "style/values/value_parser.h"
#include <cmath>
#include "base/debug_output.h"
#include "base/eval/compiler.h"
#include "base/number_read.h"
#include "base/url.h"
#include "base/utf.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/length_expression.h"
#include "style/values/length_text.h"

namespace html {

namespace {

using tk = css_tokenizer;

// Constants spliced into one group stop here, so a constant cannot grow a value without bound.
constexpr int max_group_for_constants = 32;
// Functions nest at most this deep: hostile text cannot exhaust the native stack.
constexpr int max_function_depth = 64;
// Counted per thread, so parsers running side by side do not use up each other's depth.
thread_local int function_depth = 0;

// A copy, for callers that move the tokenizer on, or hand it to another reader, before they are
// done with the text.
tool::ustring token(css_tokenizer& tz) { return tool::ustring(tz.token_text()); }

tool::value identifier(tool::wchars text) {
  return tool::value::make_string(text, tool::string_kind::plain_narrow);
}

bool colour_of(tool::wchars text, tool::value& out) {
  // The null colour means that the text is no colour; out is then left alone, so the caller can
  // try another reading.
  gool::color c = parse_color_text(text);
  if (c.is_null()) return false;
  out = tool::value::make_color(c.v);
  return true;
}

bool length_of(tool::wchars text, tool::value& out) {
  length_triple l;
  parse_length(l, text, as_pixels);
  if (l.is_undefined()) return false;
  out = length_to_value(l);
  return true;
}

tool::value array_of(const value_list& items, uint32_t unit) {
  return tool::value::make_array(items(), unit);
}

// Skips to the end of the declaration (";" consumed) or of the block ("}" given back).
void skip_declaration(css_tokenizer& tz) {
  // Goes by tokens, so a ";" inside a string does not end the skip. The "}" is given back because
  // it also closes the block the caller is reading.
  for (;;) {
    int t = tz.next_token();
    if (t == tk::tk_end || t == ';') return;
    if (t == '}') {
      tz.unget_token();
      return;
    }
  }
}

bool read_integer(css_tokenizer& tz, unsigned radix, tool::value& out) {
  tool::wchars text = tz.token_text();
  // The sign belongs to the token ("-1" is one integer): z-index and order take negative values.
  // Beyond 32 bits the number saturates, as a float does, rather than wrapping to the other sign.
  int32_t n = 0;
  if (!tool::to_int_saturated(text, n, radix)) return false;
  out = tool::value(n);
  return true;
}

tool::value read_float(css_tokenizer& tz) {
  tool::wchars text = tz.token_text();
  double d = 0;
  // Text left over after the number makes the value 0 rather than a failure.
  if (!tool::to_double(text, d) || !text.empty()) d = 0;
  return tool::value::make_float(d);
}

// "12s" or "500ms" in seconds.
tool::value read_duration(css_tokenizer& tz) {
  tool::wchars text = tz.token_text();
  double d = 0;
  tool::to_double(text, d);
  // to_double moves the text past the number, so the unit is what remains: "500ms" leaves "ms" and
  // gives 0.5, while "12s" leaves "s" and stays 12.
  if (!text.empty() && text[0] == u'm') d /= 1000;
  return tool::value::make_duration(d);
}

tool::value read_resolution(css_tokenizer& tz) {
  tool::wchars text = tz.token_text();
  double d = 0;
  tool::to_double(text, d);
  // The fraction is cut off: 96.7 is stored as 96.
  return tool::value::make_int(saturate_i32(std::trunc(d)), 1);
}

bool read_angle(css_tokenizer& tz, tool::value& out) {
  tool::wchars text = tz.token_text();
  double d = 0;
  tool::to_double(text, d);
  // Angles are kept in radians, so 90deg, 100grad and 0.25turn all come out as about 1.5708. An
  // unknown unit fails.
  const double two_pi = 6.283185307179586;
  if (text == tool::wchars(u"deg"))
    d = d * two_pi / 360;
  else if (text == tool::wchars(u"grad"))
    d = d * two_pi / 400;
  else if (text == tool::wchars(u"turn"))
    d = d * two_pi;
  else if (!(text == tool::wchars(u"rad")))
    return false;
  out = tool::value::make_angle(d);
  return true;
}

tool::value read_url(const tool::string& base_url, css_tokenizer& tz) {
  tool::string address = tool::ustring_to_utf8(tz.token_text());
  // Resolved while parsing, so the stored value no longer depends on the base address.
  tool::string absolute = tool::combine_url(base_url(), address());
  return tool::value::make_string(tool::utf8_to_ustring(absolute()), tool::string_kind::url);
}

bool read_hash(css_tokenizer& tz, tool::value& out) { return colour_of(tz.token_text(), out); }

bool lookup_constant(constants_bag* constants, css_tokenizer& tz, tool::value& out) {
  // Cleared first, so a failed lookup leaves nothing old in out. No bag, an unknown name and a
  // constant that is itself undefined all count as not found.
  out.clear();
  return constants && constants->resolve(tz.token_text(), out) && !out.is_undefined();
}

// Tokens every value reader takes alike; false for tokens that are not theirs (handled by the
// caller) and sets `failed` when the token was theirs but did not read.
bool common_token(int t, const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                  constants_bag* constants, bool& failed) {
  failed = false;
  switch (t) {
    case tk::tk_string:
    case tk::tk_selector:
      out = tool::value::make_string(tz.token_text(), tool::string_kind::plain);
      return true;
    case tk::tk_number:
      out = read_float(tz);
      return true;
    case tk::tk_time:
      out = read_duration(tz);
      return true;
    case tk::tk_resolution:
      out = read_resolution(tz);
      return true;
    case tk::tk_length:
      failed = !length_of(tz.token_text(), out);
      return true;
    case tk::tk_url:
      out = read_url(base_url, tz);
      return true;
    case tk::tk_colour:
      failed = !read_hash(tz, out);
      return true;
    case tk::tk_function:
      // This closes the recursion, as arguments come back here through css_token_to_value. The
      // depth limit is checked inside the call.
      failed = !parse_css_function(base_url, tz, out, constants);
      return true;
    default:
      return false;
  }
}

}  // namespace

void value_append(tool::value& target, const tool::value& v) {
  // Appending 1, 2 and 3 in turn gives 1, then [1, 2], then [1, 2, 3]. When the first value is
  // itself an array it becomes the target, and later values are pushed into it, not beside it.
  if (target.is_undefined()) {
    target = v;
    return;
  }
  if (!target.is_array()) {
    // Kept aside because the next line overwrites the target.
    tool::value old = target;
    target = tool::value::make_array(0);
    target.push(old);
  }
  target.push(v);
}

bool parse_css_calc(constants_bag* constants, const tool::string& base_url, css_tokenizer& tz,
                    tool::wchars text, value_list& list) {
  tool::handle<tool::eval::conduit> code(new tool::eval::conduit);
  try {
    tool::eval::eval_compiler compiler(code, base_url(), tz.src.line, constants);
    tool::eval::compile_list(compiler, text);
    // The list ends at the end of the text or at ";"; anything else is left over.
    uint32_t next = compiler.eval_next_token();
    // Thrown here so that leftover text is reported and refused by the same handler as a compile
    // error.
    if (next != tool::eval::T_EOF && next != ';')
      throw tool::eval::parse_error(0, tool::string("unexpected text in calc()"), compiler.line());
  } catch (const tool::eval::parse_error& e) {
    // Every engine message ends with its position, parenthesised whole.
    debug_printf(1, 2, "%s at (%s(%d))\n", e.message.c_str(), base_url.c_str(), tz.src.line);
    return false;
  }
  // Reached only after a clean compile, so on success exactly one value is added and on failure
  // the list is unchanged.
  list.push(tool::value::make_native(new length_expression(code, tool::ustring(text))));
  return true;
}

bool parse_css_value_term(const tool::string& base_url, css_tokenizer& tz, value_list& list, bool& important,
                          constants_bag* constants) {
  int t = tz.next_token();
  tool::value v;
  bool failed = false;
  switch (t) {
    case tk::tk_end:
    case ';':
    case ',':
    case '}':
      // The end of a value is a success that adds nothing, so callers compare list lengths to tell
      // whether a term was read.
      tz.unget_token();
      return true;
    case tk::tk_important:
      important = true;
      return true;
    case tk::tk_name: {
      // The order decides: markers first, then the current colour, then colour names, then
      // lengths. A word that fits none of them stays an identifier, so a name never fails. The
      // marker words must match exactly, while "currentcolor" is taken in any case.
      tool::wchars text = tz.token_text();
      if (text == tool::wchars(u"none"))
        v = make_marker(NONE_MARKER);
      else if (text == tool::wchars(u"inherit"))
        v = make_marker(INHERIT_MARKER);
      else if (text == tool::wchars(u"auto"))
        v = make_marker(AUTO_MARKER);
      else if (tool::eq_ci(text, tool::wchars(u"currentcolor")))
        current_color_function(v);
      else if (!colour_of(text, v) && !length_of(text, v))
        v = identifier(text);
      list.push(v);
      return true;
    }
    case tk::tk_at_name:
      // An unknown constant adds nothing and the declaration goes on. The size is tested before an
      // array is spliced in, so a list of 31 items and a constant of 10 give 41; from 32 on,
      // constants are passed over.
      if (list.length() < max_group_for_constants && lookup_constant(constants, tz, v)) {
        if (v.is_array()) {
          for (const tool::value& item : v.get_array()->items()) list.push(item);
        } else {
          list.push(v);
        }
      }
      return true;
    case tk::tk_integer:
      // Leaving the switch leads to the skip at the bottom, which drops the declaration.
      if (!read_integer(tz, 0, v)) break;
      list.push(v);
      return true;
    case tk::tk_calc: {
      tool::ustring text = token(tz);
      if (parse_css_calc(constants, base_url, tz, text(), list)) return true;
      skip_declaration(tz);
      return false;
    }
    default:
      if (common_token(t, base_url, tz, v, constants, failed) && !failed) {
        list.push(v);
        return true;
      }
      // Tokens without a reader here, angles among them, also drop the declaration.
      break;
  }
  skip_declaration(tz);
  return false;
}

bool parse_css_property_value(const tool::string& base_url, css_tokenizer& tz, value_list& out,
                              bool& important, constants_bag* constants, bool as_list) {
  // "a, b c" gives two arrays: [a] marked as a group and [b, c] marked as the last group. Without
  // commas or as_list the terms themselves are the result. On failure out is untouched, though
  // important may already be set.
  value_list result, group;
  int groups = as_list ? 1 : 0;
  for (;;) {
    int t = tz.next_token();
    if (t == tk::tk_end) break;
    if (t == ',') {
      // Nothing between two commas still gives an empty group, so positions in the list are kept.
      result.push(array_of(group, GROUP_ARRAY));
      group.clear();
      ++groups;
      continue;
    }
    if (t == '/') {
      // A slash with nothing before it in its group ends the value there; it is given back and
      // what was read so far stands.
      if (group.length() == 0) {
        tz.unget_token();
        break;
      }
      // The pair takes the place of the term before the slash: "10px / 12px" becomes one item
      // holding both.
      tool::value first = group.pop();
      value_list second;
      bool second_important = false;
      if (!parse_css_value_term(base_url, tz, second, second_important, constants)) return false;
      // A missing right side or an important flag in its place refuses the declaration. The term
      // reader succeeded in these cases and skipped nothing, so the skip is done here.
      if (second.length() == 0 || second_important) {
        skip_declaration(tz);
        return false;
      }
      value_list pair;
      pair.push(first);
      pair.push(second[0]);
      group.push(array_of(pair, SLASH_PAIR));
      // A constant on the right side can bring several items: the first completes the pair and the
      // rest follow it in the group.
      for (int i = 1; i < second.length(); ++i) group.push(second[i]);
      continue;
    }
    if (t == ';' || t == '}') {
      tz.unget_token();
      break;
    }
    // The term reader takes its first token itself, so the one looked at here goes back.
    tz.unget_token();
    int before = group.length();
    // An important flag or an unknown constant leaves the length as it was but moves the position,
    // so both must be compared before giving up.
    const char16_t* pos = tz.src.pos;
    if (!parse_css_value_term(base_url, tz, group, important, constants)) return false;
    // A term that read nothing and moved nothing is a token no reader takes: stop rather than spin.
    if (group.length() == before && tz.src.pos == pos) break;
  }
  if (groups != 0) result.push(array_of(group, LAST_GROUP_ARRAY));
  // The list of groups is empty only when there was no comma and no as_list.
  out = result.length() ? result : group;
  return true;
}

namespace {

bool value_terms(const tool::string& base_url, css_tokenizer& tz, tool::value& out, constants_bag* constants,
                 bool closed) {
  out.clear();
  for (;;) {
    int t = tz.next_token();
    tool::value v;
    bool failed = false;
    // Within the switch, continue goes on to the next term, while break falls through to the skip
    // and the failure below.
    switch (t) {
      case tk::tk_end:
        // The closed form expects a terminator, so running out of text before one is an error
        // there.
        return !closed;
      case ';':
        return true;
      case ')':
      case '}':
        tz.unget_token();
        return true;
      case tk::tk_name: {
        tool::wchars text = tz.token_text();
        if (text == tool::wchars(u"none"))
          v = make_marker(NONE_MARKER);
        else if (!colour_of(text, v))
          v = identifier(text);
        value_append(out, v);
        continue;
      }
      case tk::tk_at_name:
        // The constant replaces the terms gathered so far instead of joining them. In the closed
        // form the value ends here, whether or not the name was found.
        if (lookup_constant(constants, tz, v)) out = v;
        if (closed) return true;
        continue;
      case tk::tk_integer:
        if (!read_integer(tz, 10, v)) break;
        value_append(out, v);
        continue;
      case tk::tk_calc: {
        value_list list;
        tool::ustring text = token(tz);
        if (!parse_css_calc(constants, base_url, tz, text(), list)) break;
        // A successful calc() has added exactly one value, so the first item exists.
        value_append(out, list[0]);
        continue;
      }
      default:
        if (common_token(t, base_url, tz, v, constants, failed) && !failed) {
          value_append(out, v);
          continue;
        }
        break;
    }
    skip_declaration(tz);
    return false;
  }
}

}  // namespace

bool parse_css_value_terms(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                           constants_bag* constants) {
  return value_terms(base_url, tz, out, constants, false);
}

bool parse_css_value_terms_closed(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                                  constants_bag* constants) {
  return value_terms(base_url, tz, out, constants, true);
}

bool css_token_to_value(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                        constants_bag* constants) {
  int t = tz.next_token();
  bool failed = false;
  switch (t) {
    // The only reader that turns "true", "false" and "null" into values of their own; "none" gets
    // no marker here.
    case tk::tk_name: {
      tool::wchars text = tz.token_text();
      if (text == tool::wchars(u"true"))
        out = tool::value(true);
      else if (text == tool::wchars(u"false"))
        out = tool::value(false);
      else if (text == tool::wchars(u"null"))
        out = tool::value::make_null();
      else if (!colour_of(text, out) && !length_of(text, out))
        out = tool::value::make_string(text, tool::string_kind::plain);
      return true;
    }
    case tk::tk_at_name:
      // Unlike in a declaration, an unknown constant is a failure, since there is no other term to
      // stand for the value.
      return lookup_constant(constants, tz, out);
    case tk::tk_integer:
      return read_integer(tz, 10, out);
    case tk::tk_angle:
      // Angles are read only on this path, so they can occur in function arguments and single
      // values.
      return read_angle(tz, out);
    default:
      return common_token(t, base_url, tz, out, constants, failed) && !failed;
  }
}

bool parse_css_function_argument(const tool::string& base_url, css_tokenizer& tz, tool::value& name,
                                 tool::value& out, constants_bag* constants) {
  name.clear();
  value_list values;
  for (;;) {
    int t = tz.next_token();
    if (t == ',' || t == ')') {
      tz.unget_token();
      break;
    }
    if (t == tk::tk_end || t == tk::tk_error) return false;
    tool::value v;
    if (t == tk::tk_name) {
      tool::ustring text = token(tz);
      // The colon is looked at without being taken, hence the step over it below. "x: 1 2" gives
      // the name x and the values 1 and 2; a later name in the same argument replaces the first.
      if (tz.skip_space() == u':') {
        ++tz.src.pos;
        name = identifier(text());
        if (!css_token_to_value(base_url, tz, v, constants)) return false;
        values.push(v);
        continue;
      }
      length_triple l;
      // Names that start with "--" stay identifiers, before a length or colour reading can claim
      // them.
      if (text().length >= 2 && text()[0] == u'-' && text()[1] == u'-') {
        v = identifier(text());
      } else if (text() == tool::wchars(u"none")) {
        v = make_marker(NONE_MARKER);
      } else if (parse_length(l, text(), as_pixels), !l.is_undefined()) {
        v = tool::value::make_int(l.number(), l.unit());
      } else if (!colour_of(text(), v)) {
        v = identifier(text());
      }
      values.push(v);
      continue;
    }
    if (t == '/') {
      // The slash joins the value before it with the single value that follows, so one missing on
      // either side fails.
      if (values.length() == 0 || !css_token_to_value(base_url, tz, v, constants)) return false;
      value_list pair;
      pair.push(values.pop());
      pair.push(v);
      values.push(array_of(pair, SLASH_PAIR));
      continue;
    }
    if (t == tk::tk_at_name) {
      if (lookup_constant(constants, tz, v)) {
        // A container is spread out, each item becoming a value of this argument and its key being
        // dropped. An unknown constant is passed over.
        if (v.is_array() || v.is_map() || v.is_function() || v.is_object())
          v.each([&](const tool::value&, const tool::value& item) {
            values.push(item);
            return true;
          });
        else
          values.push(v);
      }
      continue;
    }
    if (t == tk::tk_calc) {
      tool::ustring text = token(tz);
      if (!parse_css_calc(constants, base_url, tz, text(), values)) return false;
      continue;
    }
    // css_token_to_value reads its token itself, so this one is given back first.
    tz.unget_token();
    if (!css_token_to_value(base_url, tz, v, constants)) return false;
    values.push(v);
  }
  // One value stands by itself, several become a group array, and none leaves the argument
  // undefined.
  if (values.length() == 1)
    out = values[0];
  else if (values.length() > 1)
    out = array_of(values, GROUP_ARRAY);
  else
    out.clear();
  return true;
}

bool parse_css_function(const tool::string& base_url, css_tokenizer& tz, tool::value& out,
                        constants_bag* constants) {
  // Tested before the guard counts this call, so 64 nested functions are accepted and the 65th
  // fails.
  if (function_depth >= max_function_depth) return false;
  // The destructor lowers the count on every way out, including the early failures below.
  struct depth_guard {
    depth_guard() { ++function_depth; }
    ~depth_guard() { --function_depth; }
  } guard;
  tool::ustring name = token(tz);
  tool::value f = tool::value::make_function(new tool::function_value(name));
  for (;;) {
    int t = tz.next_token();
    if (t == ')') break;
    // Commas only separate, so an empty argument leaves no entry: f(1,,2) has two arguments.
    if (t == ',') continue;
    if (t == tk::tk_end || t == tk::tk_error) return false;
    tz.unget_token();
    tool::value arg_name, arg;
    const char16_t* pos = tz.src.pos;
    if (!parse_css_function_argument(base_url, tz, arg_name, arg, constants)) return false;
    if (tz.src.pos == pos) return false;  // nothing read: a token no argument takes
    // An argument without a name passes an undefined key.
    f.set_entry(arg_name, arg);
  }
  out = f;
  return true;
}

bool parse_css_value_text(const tool::string& base_url, tool::wchars text, tool::value& out,
                          constants_bag* constants) {
  // Reads one value from the start of the text; whatever follows it is not looked at.
  css_tokenizer tz(text, base_url);
  return css_token_to_value(base_url, tz, out, constants);
}

}  // namespace html
