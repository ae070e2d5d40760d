/*
 * Renders a node tree recursively into one UTF-8 string. dump_tree supplies the string and starts
 * the recursion at depth 0; each call appends one node and hands the same string on for the
 * children, while text and attribute values pass through a common escaping step. A null root gives
 * an empty string.
 */
#include "dom/tree_dump.h"
#include <cstdio>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/element.h"

namespace html {

namespace {

void quote(tool::string& out, tool::wchars text) {
  out += '"';
  for (char16_t c : text) {
    switch (c) {
      case u'"':
        out += "\\\"";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      default:
        break;
    }
    // Units are converted one at a time and half a surrogate pair has no UTF-8 form, so both
    // halves are escaped: U+1F600 comes out as D83D and DE00.
    if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF)) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", unsigned(c));
      out += buf;
    } else {
      out += tool::ustring_to_utf8(tool::wchars(&c, 1));
    }
  }
  out += '"';
}

void dump(tool::string& out, const node* n, int depth, bool indent) {
  if (indent) {
    for (int i = 0; i < depth; ++i) out += "  ";
  }
  const element* e = as_element(n);
  if (!e) {
    if (n->is_comment()) {
      out += "<!--";
      out += tool::ustring_to_utf8(n->chars());
      out += "-->";
    } else {
      quote(out, n->chars());
    }
    if (indent) out += '\n';
    return;
  }
  out += e->tag_name();
  if ((e->state & state_bits::SYNTHETIC) || (e->flags & element_flags::SYNTHETIC)) out += '*';
  if (e->attributes.size()) {
    out += '[';
    for (int i = 0; i < e->attributes.size(); ++i) {
      if (i) out += ' ';
      out += tool::symbol_name(e->attributes.at(i).name);
      out += '=';
      quote(out, e->attributes.at(i).value());
    }
    out += ']';
  }
  if (indent) {
    out += '\n';
    for (const tool::handle<node>& c : e->children) dump(out, c, depth + 1, true);
    return;
  }
  // Without children there are no parentheses: a div holding two empty spans reads div(span span).
  if (!e->children.length()) return;
  out += '(';
  for (int i = 0; i < e->children.length(); ++i) {
    if (i) out += ' ';
    dump(out, e->children[i], depth + 1, false);
  }
  out += ')';
}

}  // namespace

tool::string dump_tree(const node* n, bool indent) {
  tool::string out;
  if (n) dump(out, n, 0, indent);
  return out;
}

}  // namespace html
