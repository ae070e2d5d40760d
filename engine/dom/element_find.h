// Finding elements by what they are rather than by a selector: names, ids and targets that come
// from pages are compared as they are, so no quote or bracket in them can change the search.
#pragma once
#include <cstdint>
#include <functional>
#include "base/string.h"
#include "dom/element.h"

namespace html {

// The first element below root (document order, root itself excluded) that the test accepts. The
// documents inside frames are searched too only with `into_documents`.
element* first_element_below(element* root, const std::function<bool(element*)>& accept, bool into_documents = false);
// The attribute is present and equals the text exactly.
bool attribute_is(const element* el, uint32_t name, tool::wchars text);

}  // namespace html
