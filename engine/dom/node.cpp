/*
 * Gives tree nodes their default lifetime, identity, links and position handling. A node holds
 * weak links to its DOM parent and its layout parent, plus its index among the parent's children,
 * which the sibling methods rely on. Questions about view, document, language and theme climb
 * through the DOM parent, while style and containment prefer the layout parent. set_parent makes
 * both links agree, and detach and on_parent_gone undo them. Deletion waits until neither
 * reference count is held.
 */
#include "dom/node.h"
#include <atomic>
#include "dom/element.h"

namespace html {

namespace {

std::atomic<int32_t> uid_counter{0};

// Process-unique and negative: the first node gets -1001. After the counter passes the largest
// value it restarts at 1000.
int32_t next_uid() {
  // Both the initial zero and a counter that overflowed to negative land here.
  if (uid_counter.load(std::memory_order_relaxed) <= 0) uid_counter.exchange(1000);
  // ~n equals -n - 1, so counter 1000 gives -1001 and 1001 gives -1002.
  return ~uid_counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

node::node() : uid(next_uid()) {}

node::~node() {
  script_object.release();
  layout_parent = nullptr;
  parent = nullptr;
}

void node::delete_if_unheld() {
  if (get_ext_ref_count() <= 0 && get_ref_count() <= 0) delete this;
}

void node::on_last_release() { delete_if_unheld(); }

void node::ext_finalize() {
  // The external count is the one that just ran out, so only the main count is tested.
  if (get_ref_count() <= 0) delete this;
}

bool node::query_interface(tool::chars name, tool::resource** out) {
  if (name == tool::chars("!seo", 4)) {
    if (out) *out = this;
    return true;
  }
  return tool::resource::query_interface(name, out);
}

bool node::get_script_object(tool::handle<script_ref>& out) {
  if (!script_object) return false;
  out = script_object;
  return true;
}

// ---- character data ----------------------------------------------------------------------------

bool node::set_chars(tool::wchars, view*) { return false; }
bool node::set_char_mark(int, uint16_t) { return false; }
uint16_t node::get_char_mark(int) const { return 0; }
bool node::has_char_mark(int, tool::chars) const { return false; }
char16_t node::char_at(const bookmark&) const { return 0; }

// ---- comparison --------------------------------------------------------------------------------

bool node::is_equal_node(const node* other) const {
  return other && other->node_type() == node_type() && other->chars() == chars();
}

// ---- tree --------------------------------------------------------------------------------------

element* node::parent_ptr() const {
  tool::weak::proxy* p = parent.proxy_ptr();
  return p ? static_cast<element*>(p->owner()) : nullptr;
}

element* node::layout_parent_ptr() const {
  tool::weak::proxy* p = layout_parent.proxy_ptr();
  return p ? static_cast<element*>(p->owner()) : nullptr;
}

view* node::get_view() const {
  element* p = parent_ptr();
  return p ? p->get_view() : nullptr;
}

element* node::get_document() const {
  element* p = parent_ptr();
  return p ? p->get_document() : nullptr;
}

node* node::next_sibling() const {
  element* p = parent_ptr();
  if (!p || index < 0) return nullptr;
  return index + 1 < p->children.length() ? p->children[index + 1].ptr() : nullptr;
}

node* node::previous_sibling() const {
  element* p = parent_ptr();
  // An index equal to the child count is allowed because only index - 1 is read: with 3 children,
  // index 3 gives child 2.
  if (!p || index < 1 || index > p->children.length()) return nullptr;
  return p->children[index - 1].ptr();
}

style_port* node::node_style(view* v) const {
  element* pe = parent_element();
  return pe ? pe->used_style_for(v) : null_style();
}

tool::ustring node::language() const {
  element* p = parent_ptr();
  return p ? p->language() : tool::ustring();
}

tool::ustring node::theme() const {
  element* p = parent_ptr();
  return p ? p->theme() : tool::ustring();
}

// ---- links -------------------------------------------------------------------------------------

void node::set_parent(element* p, int32_t idx) {
  parent = p;
  layout_parent = p;
  index = idx;
}

bool node::is_attached() const {
  element* p = parent_ptr();
  // At index -1 the node is outside the children, and a document parent then does not count:
  // detach can leave such a link on a removed node.
  return p && (index != -1 || !p->is_document());
}

node* node::find_node_by_uid(int32_t id) { return uid == id ? this : nullptr; }

void node::on_parent_gone(element* dying) {
  // A null argument, or an element that is not the DOM parent, takes the else branch and keeps the
  // script object.
  if (dying && dying == parent_ptr()) {
    parent = nullptr;
    layout_parent = nullptr;
    index = -1;
    script_object.release();
  } else {
    layout_parent = parent;
  }
}

void node::restore_parent() { layout_parent = parent; }

bool node::detach(uint32_t flag, view* v) {
  tool::handle<element> p(parent_ptr());
  if (!p) return false;
  // remove_child may drop the last reference to the node, whose members are still used below.
  tool::handle<node> hold(this);
  int32_t i = 0;
  if (is_attached()) {
    // Read before the removal, which may change it.
    i = index;
    p->remove_child(this);
  }
  if (i < 0) i = 0;
  p->flags &= ~element_flags::ELEMENT_INDEX_VALID;
  bool scoped = false;
  if (!v) {
    v = get_view();
  } else if (!v->mark_update_scope(p, CONTENT_REMOVED)) {
    // Reached when the given view answers false: renumbering is then enough, and the sibling
    // updates and layout reset below are skipped.
    p->renumber_from(i);
    scoped = true;
  }
  if (!scoped) {
    // Taking out child 2 of 5 moves the old 3 and 4 to 2 and 3, so both renumbering and queuing
    // start at 2.
    p->renumber_from(i);
    if (v)
      for (int k = i; k < p->children.length(); ++k)
        if (element* e = as_element(p->children[k].ptr())) e->queue_update(v);
    p->drop_layout(nullptr);
    p->init_state_from_attributes();
  }
  layout_parent = nullptr;
  // Only the low byte decides: 0x100 keeps the document link, 0x101 clears it.
  if ((flag & 0xFF) == 0)
    parent = p->get_document();
  else
    parent = nullptr;
  return true;
}

element* node::element_or_dom_parent() const { return parent_ptr(); }
element* node::element_or_parent() const { return parent_element(); }

element* node::parent_element() const {
  element* lp = layout_parent_ptr();
  return lp ? lp : parent_ptr();
}

element* node::block_container_parent(view* v) const {
  for (element* e = parent_ptr(); e; e = e->parent_ptr())
    if (e->is_block_container(v)) return e;
  return nullptr;
}

element* node::block_container_ancestor(view* v) const { return block_container_parent(v); }

element* node::block_container_of(view* v) const {
  element* p = parent_ptr();
  return p ? p->block_container_of(v) : nullptr;
}

element* node::block_parent(bool through_layout) const {
  element* start = through_layout ? parent_element() : parent_ptr();
  return start ? start->block_parent(through_layout) : nullptr;
}

element* node::block_or_row_parent(bool through_layout) const {
  element* start = through_layout ? parent_element() : parent_ptr();
  return start ? start->block_or_row_parent(through_layout) : nullptr;
}

element* node::parent_text_block() const {
  element* pe = parent_element();
  if (!pe) return nullptr;
  // Only the nearest block is tested; a text block further up is not searched for.
  element* b = pe->block_parent(true);
  return b && b->is_text_block() ? b : nullptr;
}

bookmark node::position_before(bool after) const { return bookmark(parent_ptr(), index, after); }

bool node::is_inside(const element* e, bool inclusive) const {
  if (!e) return false;
  if (inclusive && static_cast<const node*>(e) == this) return true;
  // Climbs layout parents where set, so the answer can differ from DOM containment.
  for (element* p = parent_element(); p; p = p->parent_element())
    if (p == e) return true;
  return false;
}

bool node::is_descendant_of(const node* n, bool inclusive) const {
  if (!n) return false;
  if (inclusive && n == this) return true;
  for (element* p = parent_element(); p; p = p->parent_element())
    if (p == n) return true;
  return false;
}

// With 5 characters, 7 becomes 4 after and -1 becomes 0 before. UNDEFINED_POS is negative, so it
// also becomes 0 before; positions 0 to 4 keep their after flag.
void node::normalize_position(bookmark& pos) const {
  int32_t n = int32_t(chars().length);
  if (n == 0 || pos.pos < 0) {
    pos.pos = 0;
    pos.after = false;
  } else if (pos.pos >= n) {
    pos.pos = n - 1;
    pos.after = true;
  }
}

void node::position_to_before(bookmark& pos) const {
  if (!pos.after) return;
  // Undefined counts as 0 and so becomes 1; 4 after becomes 5 before.
  pos.pos = pos.pos == UNDEFINED_POS ? 1 : pos.pos + 1;
  pos.after = false;
}

}  // namespace html
