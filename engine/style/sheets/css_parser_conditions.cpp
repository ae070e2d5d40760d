// The at-rules that bring other text into a sheet or make its rules conditional: "import",
// "include", "media" and "supports".
#include <cstring>
#include "base/debug_output.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_request.h"
#include "style/values/element_context.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

using tk = css_tokenizer;

bool is_blank_text(tool::wchars text) {
  for (char16_t c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f') return false;
  return true;
}

}  // namespace

void css_parser::parse_import(const tool::string& key) {
  int t = next_token();
  if (t != tk_string && t != tk_url) {
    debug_printf(2, 2, "in @import statement at (%s(%d))\n", url.c_str(), int(src.line));
    if (t != ';' && t != tk_end) skip_statement();
    return;
  }
  tool::string target = tool::ustring_to_ansi(token_text());
  const char16_t* before = src.pos;
  tool::wchars media = scan_until(u";");
  if (src.pos == src.end && (src.pos == before || src.end[-1] != ';')) {
    debug_printf(2, 2, "in @import statement at (%s(%d))\n", url.c_str(), int(src.line));
    return;
  }
  tool::string resolved = tool::combine_url(url(), target());
  // A sheet already being read on the way here would be read again without end.
  for (const tool::string& u : import_chain)
    if (u == resolved) {
      debug_printf(2, 2, "recursive @import of %s at (%s(%d))\n", resolved.c_str(), url.c_str(), int(src.line));
      return;
    }
  if (import_chain.length() >= max_import_depth) {
    debug_printf(2, 2, "@import nested too deeply at (%s(%d))\n", url.c_str(), int(src.line));
    return;
  }
  tool::handle<style_request> rq(new style_request(resolved, key, media, doc));
  view* v = doc ? doc->get_view() : nullptr;
  if (!request_load_sync(rq, v, false)) return;
  if (v && !rq->is_complete()) return;  // the document parses the data when it arrives
  if (v && !rq->succeeded()) return;
  if (rq->data.length() == 0) return;
  rq->delivery_state = 1;
  tool::ustring text = tool::utf8_to_ustring(
      tool::chars(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.length())));
  css_parser imported(key, text(), doc, resolved, 1);
  imported.import_chain = import_chain;
  imported.import_chain.push(resolved);
  imported.parse_style_sheet(media, false, nullptr);
}

void css_parser::parse_include() {
  int t = next_token();
  bool ok = t == tk_string;
  if (ok) {
    t = next_token();
    ok = t == tk_string || t == tk_url;
  }
  while (ok) {
    t = next_token();
    if (t == ';' || t == tk_end) return;
    ok = t == tk_name;
  }
  debug_printf(2, 2, "in @include statement at (%s(%d)):\n", url.c_str(), int(src.line));
  if (t != ';' && t != '}' && t != tk_end) skip_statement();
  // The views of this engine refuse script includes from style sheets: nothing more to do.
}

void css_parser::parse_media(style_bag* target) {
  int32_t line = src.line;
  const char16_t* before = src.pos;
  tool::wchars text = scan_until(u"{");
  if (src.pos == src.end && (src.pos == before || src.end[-1] != '{')) {
    debug_printf(2, 1, "invalid @media declaration at (%s(%d))\n", url.c_str(), int(line));
    return;
  }
  if (!enter_block()) {
    skip_block(1);
    return;
  }
  tool::wchars trimmed = tool::trim(text);
  if (trimmed.length == 0) {
    static const char16_t never[] = u"false";
    text = tool::wchars(never, 5);
  }
  if (!parse_style_sheet(text, true, target)) {
    // A condition that does not compile: its block is stepped over rather than read unconditioned.
    skip_block(1);
  }
  leave_block();
}

// The "supports" condition, evaluated as it is read.
namespace {

struct supports_error {
  const char* text;
};

class supports_reader {
 public:
  supports_reader(css_parser& p) : p_(p) {}

  int token = 0;

  void next() {
    token = p_.next_declaration_token();
    if (token == tk::tk_name) {
      tool::wchars w = p_.token_text();
      if (w == tool::wchars(u"or"))
        token = OR;
      else if (w == tool::wchars(u"and"))
        token = AND;
      else if (w == tool::wchars(u"not"))
        token = NOT;
      return;
    }
    if (token == tk::tk_end || token == '(' || token == ')' || token == ':' || token == '{') return;
    throw supports_error{"unrecognized token"};
  }

  bool condition() {
    bool any = and_chain();
    while (token == OR) {
      next();
      any = and_chain() || any;
    }
    return any;
  }

 private:
  enum { OR = 1000, AND, NOT };
  static constexpr int max_depth = 64;

  bool and_chain() {
    bool all = term();
    while (token == AND) {
      next();
      all = term() && all;
    }
    return all;
  }

  bool term() {
    if (token == NOT) {
      next();
      return !paren();
    }
    return paren();
  }

  bool paren() {
    if (token != '(') throw supports_error{"expecting ("};
    if (++depth_ > max_depth) throw supports_error{"bad paren expression"};
    next();
    bool result;
    if (token == tk::tk_name)
      result = test();
    else if (token == '(')
      result = paren();
    else
      throw supports_error{"bad paren expression"};
    if (token != ')') throw supports_error{"expecting ')'"};
    --depth_;
    next();
    return result;
  }

  bool test() {
    tool::string name = tool::ustring_to_ansi(p_.token_text());
    next();
    if (token != ':') throw supports_error{"expecting ':'"};
    tool::value v;
    bool result = false;
    if (css_token_to_value(p_.url, p_, v, p_.current_bag)) {
      style scratch;
      element_context ctx(p_.doc ? p_.doc->get_view() : nullptr, p_.doc.ptr());
      ctx.set_style(&scratch);
      result = apply_style_property(ctx, scratch, css_property::symbol(name()),
                                    tool::slice<tool::value>(&v, 1), nullptr);
    }
    next();
    return result;
  }

  css_parser& p_;
  int depth_ = 0;
};

}  // namespace

void css_parser::parse_supports(style_bag* target) {
  int32_t line = src.line;
  supports_reader reader(*this);
  bool holds = false;
  bool opened = false;
  try {
    reader.next();
    holds = reader.condition();
    if (reader.token != '{') throw supports_error{"expecting '{'"};
    opened = true;
  } catch (const supports_error& e) {
    debug_printf(2, 1, "@supports: %s at (%s(%d))\n", e.text, url.c_str(), int(line));
    // A condition read to its end still decides when only the "{" was missing.
    if (strcmp(e.text, "expecting '{'") != 0) holds = false;
    opened = false;
    if (reader.token == '{') opened = true;
  }
  if (holds && enter_block()) {
    tool::string key = origin;
    parse_rule_list(target, key, false);
    leave_block();
    return;
  }
  skip_block(opened ? 1 : 0);
}

bool css_parser::supports(tool::wchars condition_text, document* doc) {
  css_parser p(tool::string(), condition_text, doc, tool::string(), 0);
  supports_reader reader(p);
  try {
    reader.next();
    bool holds = reader.condition();
    return holds && reader.token == tk::tk_end;
  } catch (const supports_error&) {
    return false;
  }
}

}  // namespace html
