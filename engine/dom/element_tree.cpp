// Changes of an element's children and the numbering that keeps every child's index equal to its
// position.
#include "dom/element.h"

namespace html {

void element::renumber_from(int k) {
  if (k < 0) k = 0;
  for (int i = k, n = children.length(); i < n; ++i)
    if (node* c = children[i].ptr()) c->index = i;
}

void element::renumber_all() {
  int rank = 0;
  for (int i = 0, n = children.length(); i < n; ++i) {
    node* c = children[i].ptr();
    if (!c) continue;
    c->index = i;
    if (element* e = as_element(c)) e->element_index_ = rank++;
  }
  flags |= element_flags::ELEMENT_INDEX_VALID;
}

void element::number_element_children() const {
  if (flags & element_flags::ELEMENT_INDEX_VALID) return;
  const_cast<element*>(this)->renumber_all();
}

int32_t element::element_index() const {
  element* p = parent_ptr();
  if (!p) return 0;
  p->number_element_children();
  return element_index_;
}

void element::set_parent(element* p, int32_t idx) {
  node::set_parent(p, idx);
  flags &= ~element_flags::UNBOUND;
  if (!(flags & element_flags::STATE_INITIALISED)) state = 0;
  for (int i = children.length(); i-- > 0;)
    if (node* c = children[i].ptr()) c->set_parent(this, i);
}

void element::on_parent_gone(element* dying) {
  drop_layout(nullptr);
  logical_owner = nullptr;
  node::on_parent_gone(dying);
}

void element::restore_parent() {
  node::restore_parent();
  if (flags & element_flags::SYNTHETIC)
    for (int i = children.length(); i-- > 0;)
      if (node* c = children[i].ptr()) c->restore_parent();
}

node* element::find_node_by_uid(int32_t id) {
  if (uid == id) return this;
  for (int i = children.length(); i-- > 0;)
    if (node* c = children[i].ptr())
      if (node* found = c->find_node_by_uid(id)) return found;
  node* found = nullptr;
  for_each_layout_child([&](element* box) {
    found = box->find_node_by_uid(id);
    return found != nullptr;
  });
  return found;
}

element* element::find_by_uid(int32_t id) { return as_element(find_node_by_uid(id)); }

// A node cannot go under itself or under one of its descendants.
bool element::refuses_child(const node* n) const {
  if (!n) return true;
  for (const element* e = this; e; e = e->parent_ptr())
    if (static_cast<const node*>(e) == n) return true;
  return false;
}

void element::remove_child(node* n) {
  if (!n || n->index < 0 || n->index >= children.length() || children[n->index].ptr() != n) return;
  tool::handle<node> taken = children.remove(n->index);
  n->index = -1;
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
}

bool element::append_child(node* n, view* v) {
  if (n && n->is_fragment()) {
    tool::array<tool::handle<node>> nodes = n->fragment_children();
    return append_children(nodes(), v);
  }
  if (refuses_child(n)) return false;
  tool::handle<node> hold(n);
  if (n->is_attached()) {
    if (v)
      if (element* old = n->parent_ptr()) {
        v->queue_element_update(old, UPDATE_CHILDREN_CHANGED);
        v->notify_content_changed(old, CONTENT_REMOVED);
      }
    n->detach(0, nullptr);
  }
  n->set_parent(this, children.length());
  children.push(hold);
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  if (v && v->mark_update_scope(this, CONTENT_ADDED)) {
    if (n->is_element()) init_state_from_attributes();
    drop_layout(v);
    if (element* last = last_element_child()) last->queue_update(v);
    v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
    v->notify_content_changed(this, CONTENT_ADDED);
  }
  return true;
}

bool element::append_children(tool::slice<tool::handle<node>> nodes, view* v) {
  return insert_children(children.length(), nodes, v);
}

bool element::insert_child(int k, node* n, view* v) {
  if (n && n->is_fragment()) {
    tool::array<tool::handle<node>> nodes = n->fragment_children();
    return insert_children(k, nodes(), v);
  }
  if (refuses_child(n)) return false;
  tool::handle<node> hold(n);
  int renumber_start = k;
  if (n->parent_ptr() == this && n->index >= 0 && n->index < children.length() &&
      children[n->index].ptr() == n) {
    if (k == n->index) return true;
    int old = n->index;
    children.remove(old);
    if (old < k) --k;
    // the children between the old place and the new one move too
    renumber_start = old;
  } else if (n->parent_ptr() && n->is_attached()) {
    n->detach(0, v);
  }
  int count = children.length();
  if (k < 0) k = 0;
  if (k > count) k = count;
  if (renumber_start > k) renumber_start = k;
  n->set_parent(this, k);
  if (k == count)
    children.push(hold);
  else
    children.insert(k, hold);
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  if (v && v->mark_update_scope(this, CONTENT_ADDED)) {
    renumber_all();
    for (const tool::handle<node>& c : children)
      if (element* e = as_element(c.ptr())) e->queue_update(v);
    if (element* e = as_element(n)) {
      e->drop_layout(v);
      init_state_from_attributes();
    }
    drop_layout(v);
    v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
    v->notify_content_changed(this, CONTENT_ADDED);
  } else {
    renumber_from(renumber_start);
  }
  return true;
}

bool element::insert_children(int k, tool::slice<tool::handle<node>> nodes, view* v) {
  if (k < 0) k = 0;
  if (k > children.length()) k = children.length();
  // nodes in a tree leave it first, so that none is ever in two child lists
  tool::array<tool::handle<node>> taken;
  for (const tool::handle<node>& h : nodes) {
    if (refuses_child(h.ptr()) || taken.index_of(h) >= 0) continue;
    if (h->parent_ptr()) {
      bool ours = h->parent_ptr() == this && h->index >= 0 && h->index < k;
      h->detach(1, nullptr);
      if (ours) --k;
    }
    taken.push(h);
  }
  int j = 0;
  for (const tool::handle<node>& h : taken) {
    h->set_parent(this, k + j);
    children.insert(k + j, h);
    ++j;
  }
  if (j == 0) return false;
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  renumber_from(k);
  if (v && v->mark_update_scope(this, CONTENT_ADDED)) {
    for (int i = k; i < children.length(); ++i)
      if (element* e = as_element(children[i].ptr())) e->queue_update(v);
    init_state_from_attributes();
    drop_layout(v);
    v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
    v->notify_content_changed(this, CONTENT_ADDED);
  }
  return true;
}

tool::handle<element> element::clone(bool deep, bool with_attributes) const {
  tool::handle<element> c(new element(tag));
  if (with_attributes) c->attributes = attributes;
  if (deep)
    for (int i = 0, n = children.length(); i < n; ++i) {
      if (!children[i]) continue;
      tool::handle<node> child = children[i]->clone_node();
      child->set_parent(c, c->children.length());
      c->children.push(child);
    }
  c->state = state & state_bits::CLONED;
  c->flags = (flags & element_flags::SYNTHETIC) | element_flags::STATE_INITIALISED;
  c->drop_layout(nullptr);
  return c;
}

}  // namespace html
