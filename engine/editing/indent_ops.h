// Indentation in the rich-text editor: a list item moves into a sublist of the item before it, a
// dt becomes a dd, any other block goes into a quotation of its own; unindenting lifts the
// selected blocks one level out of their container.
#pragma once

namespace html {

class view;

namespace behavior {

class richtext_ctl;

// Every selected block is a list item with an item before it.
bool can_indent(view* v, richtext_ctl& ed);
// The selected blocks share one container and lie at least two levels below it.
bool can_unindent(view* v, richtext_ctl& ed);
// True once a block was collected (a step that moved nothing is not kept).
bool indent(view* v, richtext_ctl& ed);
bool unindent(view* v, richtext_ctl& ed);

}  // namespace behavior
}  // namespace html
