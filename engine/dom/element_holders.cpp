/*
 * Keeps facts that few elements need as typed resources in the element's holders list. Adding
 * appends and reading takes the first of the type, so a second line number or id does not replace
 * the first.
 */
#include "dom/element_holders.h"
#include "base/utf.h"
#include "dom/element.h"

namespace html {

namespace {

template <class H>
H* first_holder(const element* el) {
  for (const tool::handle<tool::resource>& h : el->holders)
    if (H* found = tool::type_cast<H>(h.ptr())) return found;
  return nullptr;
}

}  // namespace

void add_line_number(element* el, int32_t line) { el->holders.push(tool::handle<tool::resource>(new line_no_holder(line))); }

void add_sequential_id(element* el, const tool::string& id) {
  el->holders.push(tool::handle<tool::resource>(new sequential_id_holder(id)));
}

// Gives 0 when no line was recorded.
int32_t source_line_number(const element* el) {
  line_no_holder* h = first_holder<line_no_holder>(el);
  return h ? h->line : 0;
}

tool::ustring sequential_id(const element* el) {
  sequential_id_holder* h = first_holder<sequential_id_holder>(el);
  return h ? tool::ansi_to_ustring(h->id()) : tool::ustring();
}

}  // namespace html
