// The at-rules that extend the sheet language: "set" (a named child bag of rules, optionally copied
// from a base set), "const" (named values) and "mixin" (named groups of declarations), with the
// reader of mixin uses.
#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/master_style.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

// A mixin brings in at most this many declarations, so that uses nested in definitions cannot
// multiply without bound.
constexpr int max_mixin_items = 1024;

tool::value one_or_array(const value_list& values) {
  if (values.length() == 1) return values[0];
  return tool::value::make_array(values());
}

bool is_master_bag(style_bag* b) {
  doc_style_bag* d = dynamic_cast<doc_style_bag*>(b);
  return d && d->master;
}

}  // namespace

void css_parser::parse_set(style_bag* outer) {
  int t = next_selector_token(true, false);
  tool::string name, base;
  bool ok = t == tk_name;
  if (ok) {
    name = tool::ustring_to_ansi(token_text());
    t = next_selector_token(true, false);
    if (t == '<') {
      t = next_selector_token(true, false);
      ok = t == tk_name;
      if (ok) {
        base = tool::ustring_to_ansi(token_text());
        t = next_selector_token(true, false);
      }
    }
    ok = ok && t == '{';
  }
  if (!ok) {
    debug_printf(2, 2, "in @set statement at (%s(%d))\n", url.c_str(), int(src.line));
    if (t == '{') unget_token();
    skip_block(0);
    return;
  }
  if (!enter_block()) {
    skip_block(1);
    return;
  }
  tool::handle<style_bag> set(new style_bag(outer));
  if (base.length()) {
    tool::handle<style_bag> found = outer->child_set(base);
    if (!found && !is_master_bag(outer))
      if (tool::handle<doc_style_bag> master = master_style_bag()) found = master->child_set(base);
    if (found) {
      set->assign(*found);
    } else {
      debug_printf(2, 2, "in @set statement, parent set %s not found at (%s(%d)) \n", base.c_str(),
                   url.c_str(), int(src.line));
    }
  }
  style_bag* saved = current_bag;
  current_bag = set;
  tool::string key = origin;
  bool closed = parse_rule_list(set, key, true);
  current_bag = saved;
  leave_block();
  if (!closed) return;  // the text ended inside the set
  set->sort_rules();
  set->parent = outer;
  outer->add_child_set(name, set);
}

void css_parser::parse_const(style_bag* target) {
  int32_t line = src.line;
  for (;;) {
    int t = next_declaration_token();
    if (t == ',') continue;
    if (t == ';' || t == tk_end) return;
    if (t == tk_name) {
      tool::string name = tool::ustring_to_ansi(token_text());
      int colon = next_declaration_token();
      value_list values;
      bool important = false;
      if (colon == ':' && parse_css_property_value(url, *this, values, important, current_bag)) {
        target->add_const(name, one_or_array(values), origin);
        continue;
      }
      debug_printf(2, 1, "wrong @const declaration at (%s(%d))\n", url.c_str(), int(line));
      // A failed value was skipped by the value reader already.
      if (colon != ':' && colon != ';' && colon != '}' && colon != tk_end) skip_statement();
      return;
    }
    debug_printf(2, 1, "wrong @const declaration at (%s(%d))\n", url.c_str(), int(line));
    if (t != '}') skip_statement();
    return;
  }
}

void css_parser::parse_mixin(style_bag* target) {
  int32_t line = src.line;
  tool::handle<mixin> m(new mixin());
  const char* error = nullptr;
  int t = next_declaration_token();
  if (t != tk_name) error = "name expected";
  if (!error) {
    m->name = tool::ustring(token_text());
    t = next_declaration_token();
    if (t == '(') {
      // Parameter names, separated by spaces or commas.
      for (;;) {
        t = next_declaration_token();
        if (t == tk_name) {
          m->parameters.push(tool::ustring(token_text()));
        } else if (t == ')' || t == tk_end) {
          t = next_declaration_token();
          break;
        } else if (t != ',') {
          error = "name expected";
          break;
        }
      }
    }
  }
  if (!error && t != '{') error = "'{' expected";
  while (!error) {
    t = next_declaration_token();
    line = src.line;
    if (t == ';') continue;
    if (t == '}') break;
    if (t == tk_name) {
      mixin::item item;
      item.property = tool::ustring_to_ansi(token_text());
      t = next_declaration_token();
      if (t != ':') {
        error = "':' expected";
        break;
      }
      bool important = false;
      if (!parse_css_property_value(url, *this, item.values, important, current_bag)) {
        error = "mixin property value";
        t = ';';  // the value reader skipped the declaration
        break;
      }
      if (m->items.length() < max_mixin_items) m->items.push(item);
      continue;
    }
    if (t == tk_at_name) {
      apply_mixin(nullptr, m, line);
      continue;
    }
    error = "name expected";
  }
  if (error) {
    debug_printf(2, 1, "wrong @mixin declaration: %s at (%s(%d))\n", error, url.c_str(), int(line));
    if (t != ';' && t != '}' && t != tk_end) skip_statement();
    return;
  }
  if (condition_holds()) target->add_mixin(m);
}

void css_parser::apply_mixin(style_prop_list* list, mixin* defining, int32_t message_line) {
  tool::ustring name(token_text());
  if (defining) message_line = src.line;
  tool::handle<mixin> m = current_bag->find_mixin(name);
  if (!m) {
    tool::string narrow = tool::ustring_to_ansi(name());
    debug_printf(2, 1, "unknown mixin '%s' at (%s(%d))\n", narrow.c_str(), url.c_str(), int(message_line));
    return;
  }
  mixin_arguments args;
  int filled = 0;
  int t = next_declaration_token();
  if (t == '(') {
    for (;;) {
      t = next_token();
      if (t == ')' || t == tk_end) break;
      if (t == ',') continue;
      unget_token();
      if (filled >= m->parameters.length()) {
        debug_printf(2, 1, "too many mixin parameters at (%s(%d))\n", url.c_str(), int(message_line));
        break;
      }
      const char16_t* before = src.pos;
      tool::value key, v;
      if (!parse_css_function_argument(url, *this, key, v, current_bag) || src.pos == before) {
        debug_printf(2, 1, "unrecognized mixin parameter syntax at (%s(%d))\n", url.c_str(), int(message_line));
        break;
      }
      args[m->parameters[filled++]] = v;
    }
  } else if (defining || t != ';') {
    // Only the ";" that ends the use is dropped; a closing "}" still closes its block.
    unget_token();
  }
  for (const mixin::item& item : m->items) {
    tool::array<tool::value> values = item.values;
    if (filled > 0)
      for (int i = 0; i < values.length(); ++i) values[i] = substitute_mixin_arguments(values[i], args);
    if (list) {
      list->add_values(uint32_t(css_property::symbol(item.property())), values(), 0);
    } else if (defining->items.length() < max_mixin_items) {
      defining->items.push(mixin::item{item.property, values});
    }
  }
}

}  // namespace html
