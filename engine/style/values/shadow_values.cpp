/*
 * Reads shadow declarations into linked shadow_def chains and writes such chains back as script
 * values. Terms are sorted by kind, not by position, so only the lengths depend on their order
 * among themselves. The list parser runs the single-shadow reader once per group and publishes the
 * chain at the end, while a three-way outcome keeps "none" apart from an error.
 */
#include "style/values/shadow_values.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/length_text.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

enum class outcome { shadow, none, bad };

// Of the plain integers only 0 counts as a length; read_shadow skips any other integer instead of
// rejecting it.
bool is_length_term(const tool::value& v) {
  return v.is_length() || (v.is_int() && v.get_int() == 0) ||
         (v.is_function() && v.get_function() && v.get_function()->name() == tool::wchars(u"length"));
}

outcome read_shadow(tool::handle<shadow_def>& out, tool::slice<tool::value> terms) {
  tool::handle<shadow_def> s = new shadow_def();
  int identifiers = 0, colors = 0, lengths = 0;
  // Lengths fill these in order of appearance: 2px 3px 4px sets x, y and blur and leaves spread as
  // constructed.
  length_triple* slots[4] = {&s->x, &s->y, &s->blur, &s->spread};
  for (const tool::value& t : terms) {
    // A none marker ends the reading wherever it stands, even after valid terms.
    if (value_is_none_marker(t)) return outcome::none;
    if (t.is_string() && t.units() == uint32_t(tool::string_kind::plain_narrow)) {
      if (identifiers++ || t.get_chars() != tool::wchars(u"inset")) return outcome::bad;
      s->inset = 1;
    } else if (t.is_color() || is_color_function(t)) {
      if (colors++) return outcome::bad;
      gool::color c;
      try_color_from_value(c, t);
      s->color = c.v;
    } else if (is_length_term(t)) {
      if (lengths == 4) return outcome::bad;
      length_from_value(*slots[lengths++], t, as_dips);
    }
  }
  out = s;
  return outcome::shadow;
}

}  // namespace

tool::handle<shadow_def> parse_shadow(tool::slice<tool::value> terms) {
  tool::handle<shadow_def> s;
  // The outcome can be ignored because the handle is assigned only for a complete shadow and
  // otherwise stays null.
  read_shadow(s, terms);
  return s;
}

bool parse_shadow_list(tool::handle<shadow_def>& out, tool::slice<tool::value> terms) {
  // One shadow, or a comma list whose groups are linked from the last so the chain is in source
  // order; the result replaces the handle only when every group read.
  bool list = terms.length && terms[0].is_array();
  tool::handle<shadow_def> head;
  // A single shadow makes one pass over all the terms. The decrement inside the condition lets the
  // unsigned index count down to 0 without wrapping.
  for (size_t i = list ? terms.length : 1; i-- > 0;) {
    tool::array<tool::value> items;
    if (list) {
      const tool::value& group = terms[i];
      // The first term alone decides that this is a list, so each group still has to be checked.
      if (!group.is_array()) return false;
      for (int k = 0; k < group.size(); ++k) items.push(group.get_item(k));
    }
    tool::handle<shadow_def> s;
    outcome o = read_shadow(s, list ? items() : terms);
    if (o == outcome::bad) return false;
    if (o == outcome::none) {
      // None in one group clears the whole list, whatever the groups already read held.
      out = nullptr;
      return true;
    }
    // For A, B, C the last is read first: C ends the chain, B points to C, and A becomes the head.
    s->next = head;
    head = s;
  }
  out = head;
  return true;
}

tool::value shadows_to_value(const shadow_def* first) {
  if (!first) return tool::value();
  auto one = [](const shadow_def* s) {
    tool::value a = tool::value::make_array(0);
    if (s->inset == 1)
      a.push(tool::value::make_string(tool::wchars(u"inset"), tool::string_kind::plain_narrow));
    a.push(length_to_value(s->x));
    a.push(length_to_value(s->y));
    a.push(length_to_value(s->blur));
    if (!s->spread.is_undefined()) a.push(length_to_value(s->spread));
    return a;
  };
  if (!first->next) return one(first);
  tool::value all = tool::value::make_array(0);
  for (const shadow_def* s = first; s; s = s->next) all.push(one(s));
  return all;
}

}  // namespace html
