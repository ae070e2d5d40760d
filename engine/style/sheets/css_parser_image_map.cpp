// The "image-map" at-rule: a named image map with its sources (alternatives by resolution), its
// grid of cells and its named items, defined in the document for styles to draw fragments of.
#include "base/debug_output.h"
#include "base/number_read.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/image_map.h"
#include "style/sheets/css_parser.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

bool is_url_value(const tool::value& v) { return v.is_string() && v.units() == uint32_t(tool::string_kind::url); }

// One "src" value as a source; false for a shape the rule does not take.
bool source_of(const tool::value& v, const tool::string& sheet, image_map_source& out) {
  auto take_url = [&](const tool::value& u) {
    out.url = tool::combine_url(sheet(), tool::ustring_to_ansi(u.get_chars())());
  };
  if (is_url_value(v)) {
    take_url(v);
    out.resolution = 0;
    return true;
  }
  if (!v.is_array()) return false;
  if (v.size() == 1) return source_of(v.get_item(0), sheet, out);
  if (v.size() != 2) return false;
  tool::value a = v.get_item(0), b = v.get_item(1);
  if (is_url_value(a) && b.is_int()) {
    take_url(a);
    out.resolution = b.get_int();
    return true;
  }
  if (a.is_int() && is_url_value(b)) {
    take_url(b);
    out.resolution = a.get_int();
    return true;
  }
  return false;
}

}  // namespace

// The "items" value: comma-separated groups of a name and up to four integers. Names are read as
// written, so an item may be called "red" or "none" (the value reader would make those a colour
// and a keyword). A group of another shape stays in the list for the definition to refuse.
tool::array<tool::value> css_parser::read_items() {
  tool::array<tool::value> out, group;
  auto flush = [&] {
    if (group.length()) out.push(tool::value::make_array(group()));
    group.clear();
  };
  for (;;) {
    int t = next_token();
    if (t == tk_name || t == tk_string) {
      group.push(tool::value(tool::ustring(token_text())));
    } else if (t == tk_integer) {
      tool::wchars text = token_text();
      int32_t n = 0;
      group.push(tool::to_int(text, n) && !text.length ? tool::value(int(n)) : tool::value());
    } else if (t == ',') {
      flush();
    } else if (t == ';' || t == tk_end || t == '}') {
      if (t == '}') unget_token();
      flush();
      return out;
    } else {
      group.push(tool::value());  // not an item part
    }
  }
}

void css_parser::parse_image_map() {
  bool in_block = false;
  // The last thing read was a value, not a token the skip must look at.
  const int value_read = -1;
  auto fail = [&](int last) {
    debug_printf(2, 2, "in @image-map statement at (%s(%d))\n", url.c_str(), int(src.line));
    if (last == '}' || last == tk_end) return;
    // Inside the block the rest of it goes; before it, the statement.
    if (in_block)
      skip_block(1);
    else
      skip_statement();
  };
  int t = next_declaration_token();
  if (t != tk_name) return fail(t);
  tool::ustring name(token_text());
  t = next_declaration_token();
  if (t != '{') return fail(t);
  in_block = true;
  tool::array<image_map_source> sources;
  tool::array<tool::value> items;
  int32_t columns = 0, rows = 0;
  for (;;) {
    t = next_declaration_token();
    if (t == '}' || t == tk_end) break;
    if (t == ';') continue;
    if (t != tk_name) return fail(t);
    tool::string prop = tool::ustring_to_ansi(token_text());
    int colon = next_declaration_token();
    if (colon != ':') return fail(colon);
    if (prop == tool::string("items")) {
      items = read_items();
      continue;
    }
    value_list values;
    bool important = false;
    if (!parse_css_property_value(url, *this, values, important, nullptr)) continue;
    if (prop == tool::string("cells")) {
      if (values.length() != 2 || !values[0].is_int() || !values[1].is_int()) return fail(value_read);
      columns = values[0].get_int();
      rows = values[1].get_int();
    } else if (prop == tool::string("src")) {
      for (const tool::value& v : values) {
        image_map_source s;
        if (!source_of(v, url, s)) return fail(value_read);
        sources.push(s);
      }
    }
  }
  if (name.is_empty() || sources.is_empty()) {
    debug_printf(2, 2, "in @image-map statement, declaration is not complete at (%s(%d))\n", url.c_str(),
                 int(src.line));
    return;
  }
  if (!define_image_map(doc, name, sources, columns, rows, items))
    debug_printf(2, 1, "in @image-map statement, failed to parse items at (%s(%d))\n", url.c_str(), int(src.line));
}

}  // namespace html
