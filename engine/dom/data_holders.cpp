#include "dom/data_holders.h"
#include "base/utf.h"
#include "dom/element.h"

namespace html {

namespace {

// The first holder of the class in the element's list, or null.
template <typename H>
H* find_first(const element& e) {
  for (const tool::handle<tool::resource>& h : e.holders)
    if (H* found = tool::type_cast<H>(h.ptr())) return found;
  return nullptr;
}

}  // namespace

void add_line_number(element& e, int32_t line) {
  e.holders.push(tool::handle<tool::resource>(new line_no_holder(line)));
}
void add_sequential_id(element& e, const tool::string& id) {
  e.holders.push(tool::handle<tool::resource>(new sequential_id_holder(id)));
}
void add_value(element& e, const tool::value& v) {
  e.holders.push(tool::handle<tool::resource>(new value_holder(v)));
}
void add_html(element& e, const tool::ustring& text) {
  e.holders.push(tool::handle<tool::resource>(new html_holder(text)));
}

int32_t source_line_number(const element& e) {
  line_no_holder* h = find_first<line_no_holder>(e);
  return h ? h->line : int32_t(0x80000000);
}

tool::ustring sequential_id(const element& e) {
  sequential_id_holder* h = find_first<sequential_id_holder>(e);
  return h ? tool::ansi_to_ustring(h->id()) : tool::ustring();
}

tool::value held_value(const element& e) {
  value_holder* h = find_first<value_holder>(e);
  return h ? h->val : tool::value();
}

html_holder* held_html(const element& e) { return find_first<html_holder>(e); }

void remove_value_holders(element& e) {
  for (int i = e.holders.length(); i-- > 0;)
    if (tool::type_cast<value_holder>(e.holders[i].ptr())) e.holders.remove(i);
}

}  // namespace html
