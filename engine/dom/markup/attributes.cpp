#include "dom/markup/attributes.h"
#include <unordered_map>
#include "dom/attribute_names.h"

namespace html::markup {

int read_attributes(scanner& s, attribute_list& out, shared_texts* values) {
  out = attribute_list();
  // Where each name is in the list: looking names up in the list itself would make a tag with
  // many attributes quadratic.
  std::unordered_map<uint32_t, int> at;
  for (;;) {
    int kind = s.next_token();
    switch (kind) {
      case scanner::tk_head_end:
      case scanner::tk_empty_end:
      case scanner::tk_end:
        return kind;
      case scanner::tk_attribute:
        break;
      default:
        continue;
    }
    // The scanner keeps the name zero-terminated.
    uint32_t name = intern_symbol_locked(s.attribute_name().start);
    auto [found, added] = at.try_emplace(name, out.entries.length());
    if (added) {
      out.add_new(name, values ? values->get(s.token_text()) : tool::ustring(s.token_text()));
      continue;
    }
    // a name given again replaces the value, but class names add up
    int i = found->second;
    if (s.attribute_name() == tool::chars("class") && !out.entries[i].value.is_empty())
      out.set_at(i, out.entries[i].value + u" " + s.token_text());
    else
      out.set_at(i, s.token_text());
  }
}

}  // namespace html::markup
