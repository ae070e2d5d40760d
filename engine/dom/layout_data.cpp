/*
 * Keeps the basic life cycle of layout records: creation of the shared default, forgetting
 * results, and the order of layout children. Dropping a record clears its results and, through
 * reset_intrinsic, moves the layout epoch on, so places computed earlier count as stale. The block
 * record adds a child list filled by adopt, and its drop undoes what adopt set on the children
 * before the base drop runs. Both epochs are thread-local, so a count read on one thread says
 * nothing about another.
 */
#include "dom/layout_data.h"
#include "dom/element.h"

namespace html {

layout_data* layout_data::default_instance() {
  static layout_data* shared = [] {
    layout_data* d = new layout_data();
    d->add_ref();  // never released: every element may refer to it until the process ends
    return d;
  }();
  return shared;
}

layout_data::~layout_data() {
  cache.release();
  vertical_scrollbar.release();
  horizontal_scrollbar.release();
  // Dependants that have extras lose their pointer back here, so none is left naming a positioning
  // parent whose record is gone.
  for (int i = dependants.length(); i-- > 0;)
    if (element* e = dependants[i].el)
      if (element_extras* x = e->extras_if_any()) x->positioning_parent = nullptr;
  dependants.clear();
  floats.release();
}

namespace {
thread_local uint32_t current_layout_epoch = 1;
}  // namespace

uint32_t layout_epoch() { return current_layout_epoch; }
void advance_layout_epoch() { ++current_layout_epoch; }

namespace {
thread_local uint32_t current_ink_epoch = 1;
}  // namespace

uint32_t ink_epoch() { return current_ink_epoch; }
void advance_ink_epoch() { ++current_ink_epoch; }

void layout_data::drop(view*) {
  measured = 0;
  reset_intrinsic();
  cache.release();
}

int32_t layout_data::reset_intrinsic() {
  advance_layout_epoch();
  min_width = min_height = max_width = max_height = UNDEFINED_SIZE;
  return UNDEFINED_SIZE;
}

bool layout_data::is_laid_out() const {
  if (min_width == UNDEFINED_SIZE || min_height == UNDEFINED_SIZE || max_width == UNDEFINED_SIZE ||
      max_height == UNDEFINED_SIZE)
    return false;
  // A box measured at 100 by 40 but last reported as 100 by 30 still counts as not laid out.
  return reported_width == box_width && reported_height == box_height;
}

void layout_data::adopt(view*, element*, element*) {}

element* layout_data::next_layout_sibling(const element* child) const {
  return child ? child->next_element_sibling() : nullptr;
}

element* layout_data::previous_layout_sibling(const element* child) const {
  return child ? child->previous_element_sibling() : nullptr;
}

block_layout_data::~block_layout_data() { layout_children.clear(); }

void block_layout_data::drop(view* v) {
  for (int i = layout_children.length(); i-- > 0;)
    if (element* c = layout_children[i]) c->restore_parent();
  layout_children.clear();
  children_ink.release();
  layout_data::drop(v);
}

void block_layout_data::adopt(view* v, element* block, element* child) {
  if (!block || !child) return;
  // The index answered by push becomes layout_index, which the sibling lookups below use instead
  // of searching the list.
  int at = layout_children.push(tool::handle<element>(child));
  if (at < 0) return;
  // Only a child without a DOM parent gets the block as parent; others keep theirs and change
  // layout_parent alone.
  if (!child->parent_ptr()) child->parent = block;
  child->layout_parent = block;
  child->layout_index = at;
  child->used_style_for(v);
  // The intrinsic sizes were found without this child, so they no longer hold.
  reset_intrinsic();
}

element* block_layout_data::next_layout_sibling(const element* child) const {
  if (!child) return nullptr;
  return layout_children[child->layout_index + 1];
}

element* block_layout_data::previous_layout_sibling(const element* child) const {
  if (!child) return nullptr;
  return layout_children[child->layout_index - 1];
}

}  // namespace html
