/*
 * Turns STYLE and LINK elements into rules in the document's style bag. The tree walk hands
 * elements to add_style_element, which picks inline text or a named file, and
 * add_style_declaration then filters by language, refuses sheets already in the bag and parses.
 * Both file paths, from elements and from load_style_sheet, meet in read_sheet_now. The key stored
 * as the element's sequential id ties the element to its rules, so the query and removal functions
 * work only after an element has been processed.
 */
#include "style/sheets/document_sheets.h"
#include <cstdio>
#include <cstring>
#include <functional>
#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/data_holders.h"
#include "dom/document.h"
#include "dom/origin_key.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_request.h"

namespace html {

namespace {

bool is_blank(tool::wchars s) {
  for (char16_t c : s)
    if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f') return false;
  return true;
}

// The key the element keeps for its sheets: made once, reused when it is processed again.
tool::string origin_key_of(document* d, element* e) {
  tool::ustring held = sequential_id(*e);
  if (!held.is_empty()) return tool::ustring_to_utf8(held());
  tool::string key = style_origin_key(d->next_style_unit());
  add_sequential_id(*e, key);
  return key;
}

// Folds only ASCII letters: 'A' (65) becomes 'a' (97), while other characters must match exactly.
bool equal_nocase(tool::wchars a, tool::wchars b) {
  if (a.length != b.length) return false;
  for (size_t i = 0; i < a.length; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
    if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
    if (x != y) return false;
  }
  return true;
}

// True when the list names the language; tokens are split at ';' and ',' and kept as written.
// Rules parsed from inline text carry the document's URL, so the element's own key tells whether
// its sheet is in the bag already.
bool has_rules_of_key(const style_bag* bag, const tool::string& key) {
  // The length test comes first, so the prefix comparison never reads past the end of a shorter
  // origin.
  for (const tool::handle<style_def>& r : bag->rules)
    if (r->origin.length() >= key.length() && tool::chars(r->origin.c_str(), key.length()) == key())
      return true;
  return false;
}

bool lang_listed(tool::wchars list, tool::wchars lang) {
  size_t start = 0;
  // The loop runs one step past the last character so that the final token is closed too. For
  // "en;de" and "DE", i = 2 closes "en", start becomes 3, and i = 5, the end, closes "de", which
  // matches.
  for (size_t i = 0; i <= list.length; ++i) {
    if (i < list.length && list[i] != u';' && list[i] != u',') continue;
    if (equal_nocase(tool::wchars(list.start + start, i - start), lang)) return true;
    start = i + 1;
  }
  return false;
}

// Reads the sheet the URL names into the document's bag under the key, now; false when nothing
// came. A request that completes later is parsed on its arrival.
bool read_sheet_now(document* d, const tool::string& url, const tool::string& key, tool::wchars media) {
  tool::handle<style_request> rq(new style_request(url, key, media, d));
  view* v = d->get_view();
  if (!request_load_sync(rq, v, false)) return false;
  // With a view, a request still pending counts as nothing read, and the caller gets false
  // although the sheet may follow later.
  if (v && !rq->is_complete()) return false;
  if (rq->data.length() == 0) return false;
  rq->delivery_state = 1;
  tool::ustring sheet = tool::utf8_to_ustring(
      tool::chars(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.length())));
  css_parser p(key, sheet(), d, url, 1);
  p.parse_style_sheet(media, false, nullptr);
  // Reports that data came and was parsed, even if the sheet held no rules.
  return true;
}

}  // namespace

bool add_style_element(document* d, element* e) {
  if (!d || !e) return false;
  bool only_blank = true;
  node* first = e->children.is_empty() ? nullptr : e->children[0].ptr();
  for (const tool::handle<node>& n : e->children) {
    if (n->is_comment()) continue;
    if (n->is_text() && is_blank(static_cast<text*>(n.ptr())->chars())) continue;
    only_blank = false;
  }
  if (only_blank) {
    tool::ustring src = e->attributes.find(e->tag == TAG_LINK ? ATTR_HREF : ATTR_SRC);
    // "disabled" is consulted only on this path, where the element has no content of its own.
    if (src.is_empty() || e->attributes.exist(ATTR_DISABLED)) return false;
    return add_style_declaration(d, e, tool::wchars());
  }
  if (first && first->is_text()) return add_style_declaration(d, e, static_cast<text*>(first)->chars());
  return false;
}

bool has_style_declaration(document* d, element* e) {
  if (!d || !e) return false;
  // Only reads the id and, unlike origin_key_of, never makes one, so an element not yet processed
  // answers false.
  tool::ustring held = sequential_id(*e);
  style_bag* bag = css_parser::document_bag(d);
  return !held.is_empty() && bag && has_rules_of_key(bag, tool::ustring_to_utf8(held()));
}

bool remove_style_declaration(document* d, element* e) {
  // This check also guarantees a bag and a non-empty id, which the next line uses without testing.
  if (!has_style_declaration(d, e)) return false;
  css_parser::document_bag(d)->remove_origin(tool::ustring_to_utf8(sequential_id(*e)()));
  return true;
}

bool add_style_declaration(document* d, element* e, tool::wchars text) {
  if (!d || !e) return false;
  // The key is made before any test below, so an element that is skipped or fails to load still
  // holds one.
  tool::string key = origin_key_of(d, e);
  int32_t line = source_line_number(*e);
  if (line <= 0) line = 1;
  tool::ustring src = e->attributes.find(e->tag == TAG_LINK ? ATTR_HREF : ATTR_SRC);
  tool::string url = src.is_empty() ? tool::string() : d->resolve_url(tool::ustring_to_utf8(src())());
  tool::ustring lang = e->language(), forlang = e->attributes.find(ATTR_FORLANG);
  // Both values must be present to exclude a sheet: "en" against "de;fr" skips it, while an
  // element without a language takes it.
  if (!lang.is_empty() && !forlang.is_empty() && !lang_listed(forlang(), lang())) {
    debug_printf(2, 1, "style declaration skipped, language %s mismatch %s at (%s(%d))\n",
                 tool::ustring_to_utf8(lang()).c_str(), tool::ustring_to_utf8(forlang()).c_str(),
                 d->document_url().c_str(), int(line));
    return true;
  }
  tool::ustring media = e->attributes.find(ATTR_MEDIA);
  style_bag* bag = css_parser::document_bag(d);
  if (!bag) return false;
  tool::string doc_url = d->document_url();
  if (url.is_empty()) {
    // The line is at least 1 here, so the longest text, "#2147483647", needs 12 characters with
    // its terminator.
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "#%d", int(line));
    tool::string test_name = doc_url + tool::chars(suffix, std::strlen(suffix));
    if (bag->has_rules_from(test_name) || has_rules_of_key(bag, key)) return false;
    css_parser p(key, text, d, doc_url, line);
    p.parse_style_sheet(media(), false, nullptr);
  } else {
    // Checked before the request, so a second element naming a URL whose rules are in the bag
    // causes no load.
    if (bag->has_rules_from(url)) return false;
    if (!read_sheet_now(d, url, key, media())) return false;
  }
  // Reached only after a sheet was parsed; a document without a view has nothing to update.
  if (view* v = d->get_view()) d->queue_update(v);
  return true;
}

bool load_style_sheet(document* d, const tool::string& url) {
  view* v = d ? d->get_view() : nullptr;
  style_bag* bag = d ? css_parser::document_bag(d) : nullptr;
  // A null document leaves v null, so the test stops before d is dereferenced.
  if (!v || !bag || !d->styles_enabled || url.is_empty() || bag->has_rules_from(url)) return false;
  return read_sheet_now(d, url, tool::string("z"), tool::wchars());
}

void add_style_elements(document* d) {
  if (!d) return;
  std::function<void(element*)> walk = [&](element* e) {
    for (const tool::handle<node>& n : e->children) {
      if (!n->is_element()) continue;
      element* child = static_cast<element*>(n.ptr());
      // A nested document is passed over with its whole subtree, so its sheets do not enter this
      // document's bag.
      if (child->is_document()) continue;
      // As the parser: only a LINK to a style sheet gives one (rel=icon or rel=match do not).
      bool sheet_link =
          child->tag == TAG_LINK && child->attributes.find(ATTR_REL)() == tool::wchars(u"stylesheet");
      if (child->tag == TAG_STYLE || sheet_link) add_style_element(d, child);
      walk(child);
    }
  };
  walk(d);
}

}  // namespace html
