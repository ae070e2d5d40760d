#include "style/sheets/inline_style.h"
#include "dom/document.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/style_bag.h"
#include "style/values/value_parser.h"

namespace html {

namespace {

tool::string url_of(element* e) {
  document* d = e ? as_document(e->get_document()) : nullptr;
  return d ? d->document_url() : tool::string();
}

// Reads the text as one property value; false when the value reader rejects it.
bool read_value(element* e, tool::wchars text, value_list& out) {
  css_tokenizer t(text, url_of(e), 1);
  bool important = false;
  return parse_css_property_value(t.src.url, t, out, important, nullptr);
}

}  // namespace

tool::handle<inline_style_prop_list> parse_inline_style(document* doc, const tool::ustring& text) {
  tool::handle<inline_style_prop_list> list(new inline_style_prop_list());
  css_parser parser(tool::string(), text(), doc, doc ? doc->document_url() : tool::string(), 1);
  parser.parse_declaration_block(list);
  return list;
}

void parse_style_value(element* e, uint32_t property, tool::wchars text, style_prop_list* list) {
  if (!list) return;
  if (text.length == 0) {
    list->add(property, tool::value(), 0);
    return;
  }
  value_list values;
  if (read_value(e, text, values)) list->add_values(property, values(), 0);
}

int parse_runtime_style_value(element* e, style_prop_map* map, uint32_t property, tool::wchars text) {
  value_list values;
  if (!map || !read_value(e, text, values)) return 2;
  if (values.length() == 1)
    map->add(property, values[0], 0);
  else if (values.length() == 0)
    map->add(property, tool::value(), 0);
  else
    map->add(property, tool::value::make_array(values()), 0);
  return 0;
}

bool replace_style_sheet(document* doc, tool::wchars text, const tool::string& url) {
  style_bag* bag = css_parser::document_bag(doc);
  if (!bag) return false;
  bag->clear();
  // The old definitions are kept aside so that the new sheet's own definitions of the same names
  // win (the first definition in a bag would otherwise), then the others come back.
  style_bag::const_snapshot old_constants = bag->snapshot_constants();
  tool::array<tool::handle<mixin>> old_mixins;
  bag->mixins.each([&](const tool::ustring&, const tool::handle<mixin>& m) { old_mixins.push(m); });
  bag->restore_constants(style_bag::const_snapshot());
  bag->clear_mixins();

  css_parser parser(tool::string(" "), text, doc, url, 1);
  parser.parse_style_sheet(tool::wchars(), false, bag);

  for (int i = 0; i < old_constants.names.length(); ++i) {
    const tool::handle<style_bag::const_def>& c = old_constants.defs[i];
    if (c) bag->add_const(c->name, c->value, c->origin);
  }
  for (const tool::handle<mixin>& m : old_mixins) bag->add_mixin(m);
  return true;
}

}  // namespace html
