#include "view/html_text.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/markup/istream.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"

namespace html {

namespace {

document* document_for(view* v, element* el) {
  element* doc = el ? el->get_document() : nullptr;
  if (!doc && v) doc = v->current_document();
  return doc && doc->is_document() ? static_cast<document*>(doc) : nullptr;
}

// Narrow text is UTF-8 here whatever it looks like; text the stream recognised as 16-bit (a
// byte-order mark, or a zero first byte) keeps that reading rather than being garbled as UTF-8.
void read_as_utf8(istream& in) {
  if (in.code_page() == 0 && in.source_data().length) in.set_code_page(tool::chars("utf-8"));
}

bool insert(view* v, element* target, tool::bytes html, int mode, const tool::string& base_url, int32_t index) {
  if (!target) return false;
  document* doc = document_for(v, target);
  tool::string base = base_url;
  if (base.length() == 0 && doc) base = doc->url().compose();
  istream in(html, base, false);
  read_as_utf8(in);
  tool::handle<element> el(target);
  return insert_html(v, in, doc ? static_cast<element*>(doc) : target->get_document(), doc, el, mode, index);
}

}  // namespace

bool load_html_into(view* v, element* target, tool::bytes html, int mode, const tool::string& base_url,
                    int32_t index) {
  return insert(v, target, html, mode, base_url, index);
}

bool insert_text_html(view* v, element* target, tool::wchars html, const tool::string& base_url) {
  // Whole characters: a surrogate pair becomes one four-byte sequence.
  tool::string utf8 = tool::ustring_to_utf8(html);
  return insert(v, target, tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()),
                INSERT_CONTENT, base_url, int32_t(0x80000000));
}

bool parse_fragment(view* v, tool::bytes html, tool::handle<element>& el) {
  document* doc = document_for(v, el);
  if (!doc) return false;
  tool::handle<element> holder = new element(TAG_DIV);
  istream in(html, doc->url().compose(), false);
  read_as_utf8(in);
  tool::handle<element> target = holder;
  if (!insert_html(v, in, doc, doc, target, INSERT_APPEND, int32_t(0x80000000))) return false;
  if (holder->children.length() == 1 && holder->children[0]->is_element()) {
    tool::handle<element> only(static_cast<element*>(holder->children[0].ptr()));
    only->detach(0, v);
    el = only;
  } else {
    el = holder;
  }
  return true;
}

}  // namespace html
