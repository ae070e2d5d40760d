/*
 * Turns style values into a flow_record and flow kinds back into values. read_flow sorts by the
 * type of the value: a function becomes the template, an array goes to read_flow_template and the
 * rest is looked up as a keyword. The two call each other, since a list of one value is read as
 * that value.
 */
#include "style/values/flow_values.h"
#include <cctype>
#include "base/number_read.h"
#include "style/values/keyword_values.h"
#include "style/values/length_text.h"

namespace html {

namespace {

bool is_plain_identifier(const tool::value& v) {
  return v.is_string() && v.units() == uint32_t(tool::string_kind::plain_narrow);
}

// A row of a template: the cells of a quoted text, split at spaces; numbers where a cell starts
// with a digit.
tool::value template_row(tool::wchars text) {
  tool::value row = tool::value::make_array(0);
  size_t i = 0;
  while (i < text.length) {
    while (i < text.length && text[i] == u' ') ++i;
    size_t start = i;
    while (i < text.length && text[i] != u' ') ++i;
    // Trailing spaces leave no cell behind, so a blank text gives an empty row.
    if (i == start) break;
    tool::wchars piece = text.sub(start, i);
    // The test against 128 comes first because std::isdigit is undefined for values beyond an
    // unsigned char.
    if (piece[0] < 128 && std::isdigit(int(piece[0]))) {
      int32_t n = 0;
      tool::to_int(piece, n, 10);
      row.push(tool::value(int(n)));
    } else {
      row.push(tool::value(piece));
    }
  }
  return row;
}

}  // namespace

bool read_flow_kind(int32_t& kind, const tool::value& v) {
  return keyword_from_value(flow_keywords(), kind, v);
}

bool read_flow(flow_record& out, const tool::value& v) {
  if (v.is_function()) {
    tool::function_value* f = v.get_function();
    tool::wchars name = f->name();
    if (name == tool::wchars(u"row") || name == tool::wchars(u"grid"))
      out.kind = 5;
    else if (name == tool::wchars(u"columns"))
      out.kind = 13;
    else
      return false;
    out.templ = f;
    return true;
  }
  if (v.is_array()) return read_flow_template(out, v.get_array()->items());
  return read_flow_kind(out.kind, v);
}

bool read_flow_template(flow_record& out, tool::slice<tool::value> values) {
  if (values.length < 2) return values.length == 1 && read_flow(out, values[0]);
  tool::value grid = tool::value::make_function(new tool::function_value(tool::ustring(u"grid")));
  for (const tool::value& v : values) {
    bool quoted = v.is_string() && !is_plain_identifier(v);
    // A value that is not quoted text still takes a row, an empty one, so the rows after it keep
    // their place.
    grid.set_entry(tool::value(), quoted ? template_row(v.get_chars()) : tool::value::make_array(0));
  }
  out.kind = 5;
  out.templ = grid.get_function();
  return true;
}

tool::value flow_kind_to_value(int32_t kind) { return keyword_to_value(flow_keywords(), kind); }

}  // namespace html
