// Visits of an element's rendered children (its element children with the generated boxes) and
// the operations that pass themselves to every rendered child exactly once.
#include <unordered_set>
#include "dom/element.h"
#include "dom/ports/request.h"

namespace html {

bool element::visit_rendered_children(const element_visitor& fn) const {
  if (element* b = before_element())
    if (fn(b)) return true;
  // Each child is held while it is offered, so the visitor may change the children.
  for (int i = 0; i < children.length(); ++i)
    if (tool::handle<element> e = as_element(children[i].ptr()))
      if (fn(e)) return true;
  for (element* box : {after_element(), marker_element(), shade_element()})
    if (box && fn(box)) return true;
  return false;
}

bool element::visit_rendered_children_backward(const element_visitor& fn) const {
  for (element* box : {marker_element(), shade_element(), after_element()})
    if (box && fn(box)) return true;
  for (int i = children.length(); i-- > 0;)
    if (tool::handle<element> e = as_element(children[i].ptr()))
      if (fn(e)) return true;
  if (element* b = before_element())
    if (fn(b)) return true;
  return false;
}

element* element::first_rendered_child() const {
  element* found = nullptr;
  visit_rendered_children([&found](element* e) {
    found = e;
    return true;
  });
  return found;
}

element* element::last_rendered_child() const {
  element* found = nullptr;
  visit_rendered_children_backward([&found](element* e) {
    found = e;
    return true;
  });
  return found;
}

bool element::for_each_element(const element_visitor& fn) const {
  for (int i = 0; i < children.length(); ++i)
    if (tool::handle<element> e = as_element(children[i].ptr()))
      if (fn(e) || e->for_each_element(fn)) return true;
  return false;
}

bool element::has_child_with_tag(uint32_t tag_id) const {
  if (tag_id >= 0xFFFFFFFEu) tag_id = 0;
  for (const tool::handle<node>& c : children)
    if (const element* e = as_element(c.ptr()); e && e->tag == tag_id) return true;
  return false;
}

namespace {

// Remembers the children already given the operation: a short list searched in place for a
// few children, a hash set for many.
class once_only {
 public:
  explicit once_only(int child_count) : small_(child_count < 8) {}
  // True the first time an element is offered.
  bool first_time(element* e) {
    if (!small_) return many_.insert(e).second;
    if (few_.index_of(e) >= 0) return false;
    few_.push(e);
    return true;
  }

 private:
  bool small_;
  tool::array<element*> few_;
  std::unordered_set<element*> many_;
};

// Applies op to every rendered child once, then to every element child the visit missed.
template <typename Op>
void propagate_once(const element* self, const Op& op) {
  once_only seen(self->element_child_count());
  self->visit_rendered_children([&](element* child) {
    if (seen.first_time(child)) op(child);
    return false;
  });
  for (int i = 0; i < self->children.length(); ++i)
    if (tool::handle<element> e = as_element(self->children[i].ptr()))
      if (seen.first_time(e)) op(e);
}

}  // namespace

void element::request_restyle(view* v) {
  if (is_null_style(used_style) && is_null_style(computed_style)) return;
  lang_cache.clear();
  reset_styles(v);
  propagate_once(this, [v](element* child) { child->request_restyle(v); });
}

void element::reset_style(view* v, bool full) {
  lang_cache.clear();
  reset_styles(v);
  drop_layout(v);
  propagate_once(this, [v, full](element* child) { child->reset_style(v, full); });
}

void element::drop_script_object(view* v) {
  visit_rendered_children([v](element* child) {
    child->drop_script_object(v);
    return false;
  });
  script_object.release();
}

void element::on_data_arrived(view* v, request* rq) {
  tool::handle<element> hold(this);
  // The element's controls first: one that loads the data (a frame's document) takes it.
  for (tool::handle<ctl> c = behaviors; c;) {
    if ((c->subscription_mask & HANDLE_DATA_ARRIVAL) && c->on_data_arrived(v, this, rq)) return;
    tool::handle<ctl> next = c->next;
    c = next;
  }
  if (v) v->request_delivered(this, rq);
}

}  // namespace html
