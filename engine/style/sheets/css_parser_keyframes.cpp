// The "keyframes" at-rule: a named list of frames, each a position from 0 to 1 with the
// declarations that hold there.
#include "base/debug_output.h"
#include "base/number_read.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"
#include "style/values/value_parser.h"

namespace html {

void css_parser::parse_keyframes(style_bag* target) {
  int32_t line = src.line;
  const char* error = nullptr;
  tool::ustring name;
  int t = next_declaration_token();
  if (t != tk_name) {
    error = "name expected";
  } else {
    name = tool::ustring(token_text());
    t = next_declaration_token();
    if (t != '{') error = "'{' expected";
  }
  tool::handle<keyframes> set(new keyframes());
  bool unrecognized = false;
  while (!error) {
    t = next_token();
    if (t == '}') break;
    if (t == ';') continue;
    if (t == tk_end) return;  // the text ended inside the set
    line = src.line;
    keyframes::frame frame;
    tool::wchars text = token_text();
    if (t == tk_length && text.length > 1 && text[text.length - 1] == '%') {
      tool::wchars digits = text.sub(0, text.length - 1);
      double n = 0;
      if (!tool::to_double(digits, n)) n = 0;
      n /= 100;
      frame.position = n < 0 ? 0.0f : n > 1 ? 1.0f : float(n);
    } else if (t == tk_name && text == tool::wchars(u"from")) {
      frame.position = 0;
    } else if (t == tk_name && text == tool::wchars(u"to")) {
      frame.position = 1;
    } else {
      debug_printf(2, 1, "keyframes: unrecognized position value at (%s(%d))\n", url.c_str(), int(line));
      frame.position = 1;
      unrecognized = true;
    }
    t = next_declaration_token();
    if (t != '{') {
      debug_printf(2, 1, "keyframes: expecting '{' at (%s(%d))\n", url.c_str(), int(src.line));
      while (t != '}' && t != tk_end) t = next_declaration_token();
      return;
    }
    for (;;) {
      t = next_declaration_token();
      if (t == ';') continue;
      if (t == '}') break;
      if (t != tk_name) {
        error = "name expected";
        break;
      }
      keyframes::declaration d;
      d.property = css_property::symbol(tool::ustring_to_ansi(token_text())());
      t = next_declaration_token();
      if (t != ':') {
        error = "':' expected";
        break;
      }
      bool important = false;
      if (!parse_css_property_value(url, *this, d.values, important, current_bag)) {
        error = "property value";
        break;
      }
      frame.declarations.push(d);
    }
    if (!error) set->frames.push(frame);
  }
  if (error) {
    debug_printf(2, 1, "keyframes: %s at (%s(%d))\n", error, url.c_str(), int(line));
    // The frame's own "}" may be read already; the skip then takes the set's.
    if (t != tk_end) skip_statement();
    return;
  }
  if (unrecognized) return;
  set->name = name;
  target->set_keyframes(set);
}

}  // namespace html
