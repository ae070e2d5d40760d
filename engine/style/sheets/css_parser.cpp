#include "style/sheets/css_parser.h"
#include "base/debug_output.h"
#include "base/eval/compiler.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/ports/view.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

using tk = css_tokenizer;

bool starts_selector(int t) {
  switch (t) {
    case '(':
    case '*':
    case '[':
    case '>':  // "> li": a child of the scope's root (in a style set, the element bound to it)
    case tk::tk_name:
    case tk::tk_hash_name:
    case tk::tk_colon_name:
    case tk::tk_double_colon_name:
    case tk::tk_dot_name:
      return true;
    default:
      return false;
  }
}

}  // namespace

style_bag* css_parser::document_bag(document* d) {
  if (!d) return nullptr;
  if (!d->style_store) d->style_store = new doc_style_bag();
  return dynamic_cast<style_bag*>(d->style_store.ptr());
}

css_parser::css_parser(const tool::string& origin_key, tool::wchars text, document* d,
                       const tool::string& sheet_url, int first_line)
    : css_tokenizer(text, sheet_url, first_line), origin(origin_key), url(sheet_url), doc(d) {
  current_bag = document_bag(d);
  if (!current_bag) {
    own_bag_ = new doc_style_bag();
    current_bag = own_bag_;
  }
  import_chain.push(sheet_url);
}

css_parser::~css_parser() = default;

bool css_parser::condition_holds() const { return !condition || condition->result; }

bool css_parser::parse_style_sheet(tool::wchars text, bool keep, style_bag* target) {
  style_bag* home = document_bag(doc.ptr());
  if (!home) home = own_bag_;
  if (!target) target = home;

  tool::handle<tool::eval::conduit> made;
  bool restore = false;
  style_bag::const_snapshot saved;
  if (text.length) {
    made = new tool::eval::conduit(condition);
    try {
      // The compiler counts lines from 0 and reports them 1-based.
      tool::eval::eval_compiler compiler(made, url(), src.line - 1, target);
      if (!tool::eval::compile_list(compiler, text).empty()) return false;
    } catch (const tool::eval::parse_error& e) {
      debug_printf(2, 1, "error parsing media section at (%s(%d))\n", url.c_str(), int(e.line));
      return false;
    }
    view* v = doc ? doc->get_view() : nullptr;
    bool holds = false;
    if (v) {
      v->eval_media_for(doc, made);
      holds = made->result;
    } else {
      made->result = false;
    }
    if (!holds && !keep) return false;
    if (!holds) {
      // Constants defined inside a block whose condition does not hold are dropped again, also
      // when the bag had none before.
      saved = target->snapshot_constants();
      restore = true;
    }
  }

  tool::handle<tool::eval::conduit> outer = condition;
  if (made) condition = made;
  if (!keep) origin += tool::string("A");
  parse_rules(target, origin);
  if (restore) target->restore_constants(saved);
  condition = outer;
  home->sort_rules();
  return true;
}

bool css_parser::parse_rules(style_bag* target, tool::string& key) {
  parse_rule_list(target, key, false);
  return true;
}

bool css_parser::parse_rule_list(style_bag* target, tool::string& key, bool in_set) {
  int32_t group_line = src.line;
  pending_.clear();
  for (;;) {
    int t = next_selector_token(true, false);
    if (t == tk_end) return false;
    if (t == '}') return true;
    if (starts_selector(t)) {
      unget_token();
      group_line = src.line;
      if (!parse_selectors(target, *this, pending_) && pending_.is_empty()) skip_block(0);
      continue;
    }
    if (t == '{' && !pending_.is_empty()) {
      tool::handle<style_prop_list> list(new style_prop_list());
      list->owner = target;
      parse_declaration_block(list);
      selector_list group = pending_;
      pending_.clear();
      for (const tool::handle<style_def>& rule : group) {
        rule->media = condition;
        target->add_rule(key, rule, list);
      }
      continue;
    }
    if (t == tk_at_name) {
      pending_.clear();
      tool::string name = tool::ustring_to_ansi(token_text());
      int32_t at_line = src.line;
      if (name == tool::string("media")) {
        parse_media(target);
      } else if (name == tool::string("set")) {
        parse_set(target);
      } else if (name == tool::string("const")) {
        parse_const(target);
      } else if (name == tool::string("mixin")) {
        parse_mixin(target);
      } else if (name == tool::string("keyframes")) {
        parse_keyframes(target);
      } else if (in_set) {
        debug_printf(2, 2, "AT-rule is not acceptable in this context, at (%s(%d))\n", url.c_str(),
                     int(at_line));
        skip_block(0);
      } else if (name == tool::string("import")) {
        tool::string saved = key;
        parse_import(key);
        key = saved;
        if (key.length()) {
          tool::array<char> bytes(key());
          ++bytes[bytes.length() - 1];
          key = tool::string(bytes());
        }
      } else if (name == tool::string("include")) {
        parse_include();
      } else if (name == tool::string("supports")) {
        parse_supports(target);
      } else if (name == tool::string("font-face")) {
        parse_font_face();
      } else if (name == tool::string("image-map")) {
        parse_image_map();
      }
      continue;
    }
    // A "{" without selectors is read again by the skip, so that it skips that block.
    if (t == '{') unget_token();
    pending_.clear();
    debug_printf(2, 1, "unrecognized css selector at (%s(%d))\n", url.c_str(), int(group_line));
    skip_block(0);
  }
}

bool css_parser::parse_declaration_block(style_prop_list* list) {
  int32_t name_line = src.line;
  for (;;) {
    int t = next_declaration_token();
    if (t == '}') return true;
    if (t == tk_end) return false;
    if (t == ';') continue;
    if (t == tk_name || t == tk_variable || t == tk_attribute) {
      name_line = src.line;
      tool::string name = tool::ustring_to_ansi(token_text());
      int colon = next_declaration_token();
      if (colon != ':') {
        const char* what = t == tk_name ? "property" : t == tk_variable ? "variable" : "attribute";
        // A block already closed (or ended) is not skipped again: the skip would eat the next rule.
        if (colon != '}' && colon != tk_end) skip_block(1);
        debug_printf(2, 2, "bad %s declaration syntax of '%s' at (%s(%d))\n", what, name.c_str(), url.c_str(),
                     int(name_line));
        return false;
      }
      bool ok = false;
      if (t == tk_name) {
        value_list values;
        bool important = false;
        ok = parse_css_property_value(url, *this, values, important, current_bag);
        if (ok) list->add_values(uint32_t(css_property::symbol(name())), values(), important ? 1 : 0);
      } else {
        tool::value v;
        ok = parse_css_value_terms(url, *this, v, current_bag);
        if (ok && t == tk_variable) list->add_variable(name, v);
        if (ok && t == tk_attribute) list->add_custom_property(name, v);
      }
      if (!ok)
        debug_printf(2, 1, "unrecognized property syntax of '%s' at (%s(%d))\n", name.c_str(), url.c_str(),
                     int(name_line));
      continue;
    }
    if (t == tk_at_name) {
      apply_mixin(list, nullptr, name_line);
      continue;
    }
    debug_printf(2, 1, "unrecognized property name syntax at (%s(%d))\n", url.c_str(), int(src.line));
    skip_statement();
  }
}

int css_parser::skip_statement() {
  for (;;) {
    int t = next_token();
    if (t == tk_end || t == ';' || t == '}') return t;
  }
}

void css_parser::skip_block(int depth) {
  for (;;) {
    int t = next_declaration_token();
    if (t == tk_end) return;
    if (t == '{') {
      ++depth;
    } else if (t == '}') {
      if (depth <= 1) return;
      --depth;
    }
  }
}

bool css_parser::enter_block() {
  if (depth_ < max_block_depth) {
    ++depth_;
    return true;
  }
  debug_printf(2, 1, "blocks nested too deeply at (%s(%d))\n", url.c_str(), int(src.line));
  return false;
}

}  // namespace html
