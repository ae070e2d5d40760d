// How the rich-text editor learns what the selection touches: walks over the elements of a range
// or of the selection (cell by cell for a block of table cells) and over the blocks of a range,
// and the lookups built on them — is a span of these tags around part of the selection, does an
// element match a selector there, are the selected blocks inside an element of a tag — with the
// span state the check pass reports and the span commands that combine a lookup with an edit.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "dom/attribute_list.h"
#include "dom/element.h"

namespace html {

class view;

namespace behavior {

class editing_ctx;
class htmlarea_ctl;
class richtext_ctl;

// Called with each element a walk visits; answers true to stop the walk. Setting the flag makes
// the walk pass over the element's subtree.
using element_visitor = std::function<bool(element* el, bool& skip)>;

// The element holding S, then every element entered between S and E in document order, then the
// element holding E when it was not the last one visited. False with an invalid end.
bool walk_range_elements(const bookmark& s, const bookmark& e, const element_visitor& visit);
// The elements of the selection: the content of every selected cell of a block of several cells,
// else the range between caret and anchor.
bool walk_selection_elements(view* v, htmlarea_ctl& area, const element_visitor& visit);
// The nearest block container around the node, stopping (null) at the edited root.
element* enclosing_block(view* v, editing_ctx& x, node* n);
// The blocks a range touches, each once in document order.
bool walk_range_blocks(view* v, editing_ctx& x, const bookmark& s, const bookmark& e, const element_visitor& visit);

// The element matches when it carries every attribute of the set, with the same value where the
// set gives a non-empty one.
bool matches_attribute_set(const element* el, const attribute_list& attributes);
// An element of one of the tags matching the attributes around part of the selection, below the
// text block of the visited element; null when none.
element* span_lookup(view* v, htmlarea_ctl& area, tool::slice<uint32_t> tags, const attribute_list& attributes);
// The nearest self-or-ancestor of a selected element that matches the selector, up to the area's
// element; null when none.
element* selector_lookup(view* v, htmlarea_ctl& area, tool::wchars selector);
// Every such match, once each; true when any.
bool selector_collect(view* v, htmlarea_ctl& area, tool::wchars selector, tool::array<tool::handle<element>>& out);

enum block_state_code : int32_t { BLOCK_STATE_NONE = 0, BLOCK_STATE_IN_EFFECT = 1, BLOCK_STATE_MIXED = 255 };
// Whether the selected blocks lie inside an element of one of the tags (below their container),
// or lie in different containers.
int32_t block_state(view* v, richtext_ctl& editor, tool::slice<uint32_t> tags, const attribute_list& attributes);
// The state value of the span commands: 1 when the span is in effect at the selection, the
// pending caret formats counted.
int32_t span_state(richtext_ctl& editor, view* v, tool::slice<uint32_t> tags, const attribute_list& attributes);
bool pending_apply_contains(const richtext_ctl& editor, tool::slice<uint32_t> tags);
bool pending_removal_contains(const richtext_ctl& editor, tool::slice<uint32_t> tags);

// The span commands: each answers whether it changed something (at a collapsed caret, the
// pending formats).
bool apply_span_command(view* v, richtext_ctl& editor, uint32_t tag, const attribute_list& attributes);
bool toggle_span_command(view* v, richtext_ctl& editor, tool::slice<uint32_t> tags, const attribute_list& attributes);
bool pull_element_command(view* v, richtext_ctl& editor, uint32_t tag);

}  // namespace behavior
}  // namespace html
