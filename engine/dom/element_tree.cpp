// Changes of an element's children and the numbering that keeps every child's index equal to its
// position.
#include "dom/element.h"
#include "base/error.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"

namespace html {

// Corrects positions only. The element ranks are a separate numbering, refreshed by renumber_all
// once ELEMENT_INDEX_VALID has been cleared.
void element::renumber_from(int k) {
  if (k < 0) k = 0;
  for (int i = k, n = children.length(); i < n; ++i)
    if (node* c = children[i].ptr()) c->index = i;
}

void element::renumber_all() {
  // The rank counts elements alone: for the children text, element, text, element the indexes run
  // 0 to 3 while the two elements get ranks 0 and 1.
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
  // Changes to the child list only clear the flag, so a run of edits costs one renumbering, at the
  // next request for a rank.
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
  // State survives the move only if STATE_INITIALISED is set, as detach without a low-byte flag
  // and clone both leave it.
  if (!(flags & element_flags::STATE_INITIALISED)) state = 0;
  // Setting the parent again on each child carries the change down the whole subtree.
  for (int i = children.length(); i-- > 0;)
    if (node* c = children[i].ptr()) c->set_parent(this, i);
}

void element::on_parent_gone(element* dying) {
  drop_layout(nullptr);
  if (element_extras* x = extras_if_any()) x->logical_owner = nullptr;
  node::on_parent_gone(dying);
}

void element::restore_parent() {
  node::restore_parent();
  // Only a synthetic element passes the restore on to its children; for others it ends here.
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
  // Layout children are searched only after the child nodes have failed. Returning true from the
  // callback stops the walk at the first match.
  for_each_layout_child([&](element* box) {
    found = box->find_node_by_uid(id);
    return found != nullptr;
  });
  return found;
}

element* element::find_by_uid(int32_t id) { return as_element(find_node_by_uid(id)); }

// A node cannot go under itself or under one of its descendants.
bool element::refuses_child(const node* n) const {
  if (!n || n == this) return true;
  if (!n->has_children()) return false;  // only a node with children can be an ancestor
  for (const element* e = this; e; e = e->parent_ptr())
    if (static_cast<const node*>(e) == n) return true;
  return false;
}

void element::remove_child(node* n) {
  // The node must really sit at the index it records; a stale or foreign index makes the call do
  // nothing.
  if (!n || n->index < 0 || n->index >= children.length() || children[n->index].ptr() != n) return;
  // The handle keeps the node alive for the write to its index, even if the list held the last
  // reference.
  tool::handle<node> taken = children.remove(n->index);
  n->index = -1;
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
}

bool element::append_child(node* n, view* v) {
  if (n && n->is_fragment()) {
    // The fragment's children go in, not the fragment itself.
    tool::array<tool::handle<node>> nodes = n->fragment_children();
    return append_children(nodes(), v);
  }
  if (refuses_child(n)) return false;
  // Detaching can drop the old parent's reference, so this one keeps the node alive until it is in
  // the new list.
  tool::handle<node> hold(n);
  if (n->is_attached()) {
    // The old parent has to be reported before the detach, while the node still links to it. The
    // detach then gets no view, since the reports are already made.
    if (v)
      if (element* old = n->parent_ptr()) {
        v->queue_element_update(old, UPDATE_CHILDREN_CHANGED);
        v->notify_content_changed(old, CONTENT_REMOVED);
      }
    n->detach(0, nullptr);
  }
  // The index is read after the detach. If the node was already a child here, the list has shrunk
  // by then and its length is the node's new position.
  n->set_parent(this, children.length());
  reserve_child_slot();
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
  int moved_from = -1;
  if (n->parent_ptr() == this && n->index >= 0 && n->index < children.length() &&
      children[n->index].ptr() == n) {
    // Putting a child where it already is counts as success and changes nothing.
    if (k == n->index) return true;
    int old = n->index;
    if (k > children.length()) k = children.length();
    // The position given counts the list with the node still in it, so taking the node from before
    // it shifts it down by one. With children A B C D, moving A to 3 gives k = 2 and the order B C
    // A D: A ends up in front of D.
    if (old < k) --k;
    if (k < 0) k = 0;
    // A move within the children shifts only the ones between the two places.
    moved_from = old;
    if (old < k)
      for (int i = old; i < k; ++i) tool::swap_handles(children[i], children[i + 1]);
    else
      for (int i = old; i > k; --i) tool::swap_handles(children[i], children[i - 1]);
  } else if (n->parent_ptr() && n->is_attached()) {
    n->detach(0, v);
  }
  int count = children.length();
  if (k < 0) k = 0;
  if (k > count) k = count;
  // Clamping can pull the position below the one asked for, and numbering has to start at the
  // place really used.
  if (renumber_start > k) renumber_start = k;
  n->set_parent(this, k);
  // A moved child is already in place after the swaps; only a new one needs a slot.
  if (moved_from < 0) {
    reserve_child_slot();
    if (k == count)
      children.push(hold);
    else
      children.insert(k, hold);
  }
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
  } else if (moved_from >= 0) {
    // Only the places the move passed over have changed owners. Moving from 0 to 2 renumbers 0, 1
    // and 2 and leaves the rest alone.
    for (int i = std::min(moved_from, k), e = std::max(moved_from, k); i <= e; ++i) children[i]->index = i;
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
    // Nodes that cannot go here are skipped without failing the call, and a node listed twice is
    // taken once.
    if (refuses_child(h.ptr()) || taken.index_of(h) >= 0) continue;
    // as insert_child: only a node in a tree leaves it; one detached with a keep request still
    // knows its document but is in no child list, and keeps its state
    if (h->parent_ptr() && h->is_attached()) {
      // This is worked out before the detach, while the index still refers to this list. Each own
      // child leaving from in front of k moves the target down: with A B C, inserting B at 2
      // detaches it, lowers k to 1 and puts it back between A and C.
      bool ours = h->parent_ptr() == this && h->index >= 0 && h->index < k;
      h->detach(0, nullptr);
      if (ours) --k;
    }
    taken.push(h);
  }
  int j = 0;
  for (const tool::handle<node>& h : taken) {
    // Accepted nodes go in side by side in the order given, the first at k.
    h->set_parent(this, k + j);
    children.insert(k + j, h);
    ++j;
  }
  // If every node was refused, the result is false and the view hears nothing.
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
      // The index is the length of the copy's own list, so skipped null children leave no gaps in
      // the clone.
      child->set_parent(c, c->children.length());
      c->children.push(child);
    }
  c->state = state & state_bits::CLONED;
  // STATE_INITIALISED keeps set_parent from zeroing the copied state when the clone is put into a
  // tree.
  c->flags = (flags & element_flags::SYNTHETIC) | element_flags::STATE_INITIALISED;
  c->drop_layout(nullptr);
  return c;
}

}  // namespace html

namespace html {

namespace {

// Unlinks a node taken out of a child list, so that it can go into another one.
void cut_loose(node* n) {
  n->parent = nullptr;
  n->layout_parent = nullptr;
  n->index = -1;
}

bool is_unbound(const element* e) { return e && (e->flags & element_flags::UNBOUND); }

// What a view has to forget before an element leaves the tree or its view.
void removal_bookkeeping(view* v, element* e, bool close_popups) {
  // Popups are closed on request, and in any case when the element is a popup or owns one.
  v->release_element(e, close_popups || (e->state & (state_bits::POPUP | state_bits::OWNS_POPUP)));
  // With an update scope open, the separate reports about the parent are left out.
  if (!v->has_update_scope())
    if (element* p = e->parent_ptr(); p && !is_unbound(p)) {
      v->notify_content_changed(p, CONTENT_REMOVED);
      v->queue_element_update(p, UPDATE_CHILDREN_CHANGED);
    }
  // An element positioned by another is listed in that one's layout. The entry has to go, and the
  // other is queued for measuring again. The walk runs backwards so that removals do not shift
  // entries still to be checked.
  tool::handle<element> pp = e->extras().positioning_parent.lock();
  if (pp && !is_unbound(pp)) {
    v->queue_element_update(pp, UPDATE_REMEASURE);
    tool::array<layout_data::dependant>& deps = pp->layout->dependants;
    for (int i = deps.length(); i-- > 0;)
      if (deps[i].el.ptr() == e) deps.remove(i);
  }
}

}  // namespace

bool element::detach(uint32_t flag, view* v) {
  tool::handle<element> hold(this);
  // One reference is the local handle, so a count of two means a single other holder, and the
  // element is then unbound along with the detach.
  bool last_holder = get_ref_count() == 2;
  // Any bit in the low byte of the flag asks for unbinding even if others still hold the element.
  bool unbinds = last_holder || (flag & 0xFF);
  if (!is_attached()) {
    if (v && unbinds) unbind(v);
  } else if (v) {
    removal_bookkeeping(v, this, true);
    if (unbinds) unbind(v);
  }
  if (!node::detach(flag, v)) return false;
  // the view's focus, hover and capture must not point at an element out of its tree
  forget_view_deep(v);
  // A plain detach keeps the state for the next set_parent; one with a low-byte flag lets
  // set_parent start again from zero.
  if (flag & 0xFF)
    flags &= ~element_flags::STATE_INITIALISED;
  else
    flags |= element_flags::STATE_INITIALISED;
  return true;
}

void element::unbind(view* v) {
  // A second call does nothing until set_parent clears the flag again.
  if (flags & element_flags::UNBOUND) return;
  tool::handle<element> hold(this);
  // The layout is held as well, so that it outlives the calls into the view below.
  tool::handle<layout_data> keep_layout(layout);
  if (v) v->element_unbinding(this);
  if (element_extras* x = extras_if_any()) x->subscriptions.clear();
  if (v) removal_bookkeeping(v, this, false);
  // Descendants are unbound before this element gets its UNBOUND flag, so removal_bookkeeping does
  // not yet pass over it as their parent.
  for_each_child_node([v](node* n) {
    if (element* e = as_element(n)) e->unbind(v);
    return false;
  });
  behaviors.release();
  if (layout) {
    layout->drop(v);
    flags &= ~element_flags::MEASURED;
    flags2 &= ~element_flags::LAYOUT_PENDING;
    element_index_ = 0;
    layout_index = 0;
  }
  flags |= element_flags::UNBOUND;
  node::drop_script_object(v);  // this element only: unbind walks the subtree itself
  if (v) v->element_unbound(this);
  used_style = null_style();
  computed_style = null_style();
  previous_style = null_style();
  transition_style = null_style();
  runtime_styles.release();
  if (element_extras* x = extras_if_any()) x->positioning_parent = nullptr;
  holders.clear();
}

bool element::for_each_child_node(const std::function<bool(node*)>& fn) const {
  // The after box is visited before the before box, and both ahead of the children, so this is not
  // document order. The first callback to return true ends the walk.
  if (content) {
    if (element* a = content->after_box(); a && fn(a)) return true;
    if (element* b = content->before_box(); b && fn(b)) return true;
  }
  for (int i = 0; i < children.length(); ++i)
    if (node* c = children[i].ptr(); c && fn(c)) return true;
  return false;
}

tool::handle<element> element::split(view* v, int offset, bool force) {
  element* p = parent_ptr();
  if (!p) return nullptr;
  int count = children.length();
  // Unless forced, both halves must end up with at least one child. A forced split clamps the
  // offset instead and may leave one side empty.
  if (!force && (offset <= 0 || offset >= count)) return nullptr;
  if (offset < 0) offset = 0;
  if (offset > count) offset = count;
  uint32_t t = tag;
  // The second half of a synthetic element does not repeat its tag: it becomes a TAG_P, or stays
  // TAG_TEXT when the parent is a TAG_PLAINTEXT.
  if ((flags & element_flags::SYNTHETIC) || (state & state_bits::SYNTHETIC))
    t = tag == TAG_TEXT && p->tag == TAG_PLAINTEXT ? TAG_TEXT : TAG_P;
  tool::handle<element> rest(new element(t));
  rest->attributes = attributes;
  // The id stays with the first half, so that two elements do not carry the same one.
  rest->attributes.remove(ATTR_ID);
  // The copied handles keep the nodes alive once they are out of the list. With five children and
  // offset 2, this element keeps 0 and 1 and the new one gets 2, 3 and 4.
  tool::array<tool::handle<node>> moved(children(offset, count));
  for (int i = count; i-- > offset;) cut_loose(children.remove(i));
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  // The new element is filled without a view, as it is not in the tree yet; the insert below makes
  // the reports.
  rest->append_children(moved(), nullptr);
  p->insert_child(index + 1, rest, v);
  drop_layout(v);
  return rest;
}

// Returns the old child count, which is the index where the children taken from the sibling begin.
// Throws unless the next sibling is an element with the same tag.
int element::merge_next(view* v) {
  tool::handle<node> nn(next_sibling());
  if (!nn || !nn->is_element()) throw tool::error("nn && nn->is_element()");
  tool::handle<element> ne(static_cast<element*>(nn.ptr()));
  if (ne->tag != tag) throw tool::error("ne->tag == tag");
  int before = children.length();
  ne->detach(1, nullptr);
  tool::array<tool::handle<node>> moved(ne->children);
  // With their parent link cut, append_children takes the nodes as free ones and does not detach
  // them again.
  for (int i = ne->children.length(); i-- > 0;) cut_loose(ne->children.remove(i));
  append_children(moved(), v);
  return before;
}

void element::remove_children(int start, int end, view* v) {
  int count = children.length();
  // The range is half open and its end is clamped: with five children, a call for 1 to 9 removes 1
  // to 4. A bad start or an empty range changes nothing.
  if (end > count) end = count;
  if (start < 0 || start >= count || start >= end) return;
  tool::handle<element> hold(this);
  if (v) v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
  for (int i = start; i < end; ++i) {
    node* c = children[i].ptr();
    if (element* e = as_element(c); e && v) e->unbind(v);
    // The links are cut while the list still holds the node, because removing the range may free
    // it.
    cut_loose(c);
  }
  children.remove(start, end - start);
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  renumber_from(0);
  drop_layout(v);
}

void element::remove_all_children(view* v) {
  if (children.is_empty()) return;
  tool::handle<element> hold(this);
  if (v) {
    // Children are unbound first, while their parent links are intact, because the view's
    // bookkeeping reads the parent.
    for (const tool::handle<node>& c : children)
      if (element* e = as_element(c.ptr())) e->unbind(v);
    v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
    v->notify_content_changed(this, CONTENT_REMOVED);
  }
  drop_layout(v);
  for (int i = children.length(); i-- > 0;) children[i]->on_parent_gone(this);
  children.clear();
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
}

void element::replace_child(node* old_node, node* new_node, view* v) {
  if (!old_node || old_node->parent_ptr() != this || refuses_child(new_node)) return;
  tool::handle<node> hold(old_node);
  // The position is saved now, since the detach takes the node out of the list.
  int at = old_node->index;
  old_node->detach(1, v);
  insert_child(at, new_node, v);
}

void element::children_changed(view* v, uint32_t reason, bool full) {
  renumber_all();
  init_state_from_attributes();
  if (full) {
    drop_layout(v);
    if (v) {
      v->queue_element_update(this, UPDATE_CHILDREN_CHANGED);
      v->notify_content_changed(this, reason);
    }
  } else {
    // A change that is not full drops the layout without telling the view, and queues and reports
    // nothing.
    drop_layout(nullptr);
  }
}

void element::replace_content_with_clones(view* v, const element* source) {
  drop_layout(v);
  for (const tool::handle<node>& c : children)
    if (element* e = as_element(c.ptr()); e && v) e->unbind(v);
  for (int i = children.length(); i-- > 0;) children[i]->on_parent_gone(this);
  children.clear();
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  // With no source the element is simply left empty.
  if (!source) return;
  tool::array<tool::handle<node>> copies;
  for (const tool::handle<node>& c : source->children)
    if (c) copies.push(c->clone_node());
  // Appending without a view sends no report for each clone; the caller has to make any report
  // that is needed.
  for (const tool::handle<node>& c : copies) append_child(c, nullptr);
}

bool element::set_logical_owner(element* owner) {
  // An owner outside a tree is refused, and the earlier one then stays.
  if (!owner || !owner->is_attached()) return false;
  edit_extras().logical_owner = owner;
  return true;
}

}  // namespace html
