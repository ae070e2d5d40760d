/*
 * Binds elements to named style sets: the binding knows its owner through a weak handle, and
 * descendants find it by asking their parents in turn and then keep a handle to it.
 */
#include "dom/element_style_set.h"
#include "dom/element.h"

namespace html {

element_style_set::element_style_set(element* owner, const tool::string& n, const tool::string& s, int k)
    : name(n), source(s), kind(k), owner_(owner) {}

bool element_style_set::belongs_to(const element* e) const { return e && owner_.lock().ptr() == e; }

element* element_style_set::owner_element() const { return owner_.lock().ptr(); }

void element::set_style_set(const tool::string& name, const tool::string& source, int kind) {
  style_set = new element_style_set(this, name, source, kind);
}

element_style_set* element::style_set_in_force() {
  if (!style_set) {
    element* p = parent_ptr();
    element_style_set* inherited = p ? p->style_set_in_force() : nullptr;
    if (inherited)
      style_set = inherited;
    else
      style_set = new element_style_set(nullptr, tool::string(), tool::string(), 0);
  }
  auto* s = static_cast<element_style_set*>(style_set.ptr());
  return s->is_empty() ? nullptr : s;
}

}  // namespace html
