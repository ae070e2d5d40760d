// Small data that only some elements carry, kept in the element's holder list.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"

namespace html {

class element;

// The source line an element started on.
class line_no_holder : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(line_no_holder, tool::resource)
  explicit line_no_holder(int32_t l) : line(l) {}
  int32_t line;
};

// A sequential id, such as the unit name of a style sheet taken from an element.
class sequential_id_holder : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(sequential_id_holder, tool::resource)
  explicit sequential_id_holder(const tool::string& i) : id(i) {}
  tool::string id;
};

void add_line_number(element* el, int32_t line);
void add_sequential_id(element* el, const tool::string& id);
// The first holder's line; 0 when none.
int32_t source_line_number(const element* el);
// The first holder's id from the ANSI code page; empty when none.
tool::ustring sequential_id(const element* el);

}  // namespace html
