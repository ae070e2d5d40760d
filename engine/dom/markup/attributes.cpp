#include "dom/markup/attributes.h"
#include "dom/attribute_names.h"

namespace html::markup {

int read_attributes(scanner& s, attribute_list& out) {
  out = attribute_list();
  for (;;) {
    int kind = s.next_token();
    switch (kind) {
      case scanner::tk_head_end:
      case scanner::tk_empty_end:
      case scanner::tk_end: return kind;
      case scanner::tk_attribute: break;
      default: continue;
    }
    tool::ustring joined;
    if (s.attribute_name() == tool::chars("class") && out.get(ATTR_CLASS, joined) && !joined.is_empty()) {
      out.set(ATTR_CLASS, joined + u" " + s.token_text());
      continue;
    }
    // The scanner keeps the name zero-terminated.
    out.set(intern_symbol_locked(s.attribute_name().start), s.token_text());
  }
}

}  // namespace html::markup
