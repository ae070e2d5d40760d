// The tree primitives the editing operations share for a range between two text positions:
// splitting the tree at both ends up to their common ancestor so that the range becomes a run of
// whole children, wrapping such a run, merging two neighbouring children again (texts, and like
// elements level by level), deleting the nodes a range covers, and deleting a node with the
// inline ancestors it leaves empty. Every change is recorded in the caller's action.
#pragma once
#include <cstdint>
#include "dom/attribute_list.h"
#include "dom/element.h"
#include "dom/node.h"
#include "editing/undo_action.h"

namespace html {

class view;

namespace behavior {

class editing_ctx;

// The element the position is in: its node when that is an element, else the node's parent.
element* container_of(const bookmark& pos);
// (node, i, after) as (node, i + 1, before), clamped to a text's length; only valid positions.
bookmark fold_after(const bookmark& pos);
// The element that lays out the node's text as lines: its text block, or (before layout) the
// nearest block container.
element* text_block_of(view* v, node* n);
// The first and the last position in text under the node (the node's own start or end when it
// holds no text).
bookmark first_text_position(node* n);
bookmark last_text_position(node* n);
// Every child is a comment, a text of white space only or a BR; true without children.
bool is_empty_element(const element* el);
bool is_list_tag(uint32_t tag);
bool has_block_container_tag(const element* el);

// Splits at both ends up to the nearest common ancestor of their containers and answers it; S and
// E then stand before the first and after the last child of the range. Throws when the ends lie
// in different isolating blocks.
element* split_range_to_base(view* v, editing_ctx& x, action& a, bookmark& s, bookmark& e, bool raise);
// Wraps the range in a new element of the tag and attributes (or in the element given); S and E
// then span the inside of the wrapper. False when the range is not a run of whole children.
bool wrap_range(view* v, editing_ctx& x, action& a, bookmark& s, bookmark& e, uint32_t tag,
                const attribute_list& attributes, element* ready = nullptr);
// Merges the children on both sides of seam k of the parent when they are alike; a position near
// the seam.
bookmark merge_at_seam(view* v, editing_ctx& x, action& a, element* parent, int k, bool prefer_next);
// Deletes the nodes of the container that lie wholly between S and E.
void delete_covered_nodes(view* v, editing_ctx& x, action& a, element* c, const bookmark& s, const bookmark& e);
// Deletes the node and the inline ancestors it leaves without content; a block keeps an empty
// text for the caret. The position where the deletion ended.
bookmark delete_node_upwards(view* v, editing_ctx& x, action& a, node* n);
// Deletes the element and its ancestors while they are empty (never the root).
void delete_emptied_chain(view* v, editing_ctx& x, action& a, element* n);

}  // namespace behavior
}  // namespace html
