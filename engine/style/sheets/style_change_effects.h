// What follows a change of an element's computed style: the previous style is kept for the next
// comparison, the element leaves its positioning parent when it stops being positioned, the view is
// asked to repaint or relayout as much as the change needs (the parent when the element
// disappears), generated content follows the new style, and the element is marked ready.
#pragma once

namespace html {

class document;
class element;
class view;

// Carries the change of e's computed style into the element, its generated boxes and the view.
// The first style an element gets queues nothing.
void apply_style_change(element* e, view* v, document* d);

}  // namespace html
