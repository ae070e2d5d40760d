// The `flow` property: the flow kind that picks an element's layout class and, for grids, the
// template that names the grid's cells ("1 1 2" "3 4 4" makes grid([1,1,2],[3,4,4])).
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/value.h"
#include "dom/ports/style.h"

namespace html {

struct flow_record {
  tool::handle<tool::function_value> templ;  // null for plain keyword flows
  int32_t kind = UNDEFINED_VALUE;
};

// The "flow" keyword family: markers, enums of the flow descriptor, words in any case, and
// integers that are flow kinds.
bool read_flow_kind(int32_t& kind, const tool::value& v);
// grid()/row() and columns() functions become the template; arrays read as templates; anything
// else as a kind (the template stays).
bool read_flow(flow_record& out, const tool::value& v);
// The property's whole list: two or more values are rows of quoted cell names.
bool read_flow_template(flow_record& out, tool::slice<tool::value> values);
tool::value flow_kind_to_value(int32_t kind);

}  // namespace html
