// Layout operations of one element outside the passes: laying it out again in place after its
// content changed (asking the container for a new layout only when the size it needs changed),
// the page-break step of pagination, and small questions about its box (whether its height follows
// its content, whether hidden overflow cuts its text, whether it fits its ancestors, the shift of
// a relatively positioned box). The element's operations reach them through the layout services.
#pragma once
#include "dom/element.h"

namespace html {

bool relayout_element_in_place(view* v, element* el);
void refresh_element_layout(view* v, element* el);
int32_t paginate_element(view* v, element* el, element::page_span span, element::page_span& breaks,
                         int32_t& counter, int32_t page);
bool height_follows_content(view* v, element* el);
bool overflow_cuts_text(view* v, element* el, bool horizontal);
bool element_fits_in_ancestors(view* v, element* el);
gool::point relative_box_shift(view* v, element* el);

}  // namespace html
