// What a document answers for its elements, style expressions and scripts: elements by id, its
// title, language and theme, media variables, entities, BODY and HEAD, and the guard that keeps
// style expressions from evaluating themselves.
#include <unordered_set>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"

namespace html {

namespace {

element* owner_of(const tool::weak_handle<element>& h) {
  tool::weak::proxy* p = h.proxy_ptr();
  return p ? static_cast<element*>(p->owner()) : nullptr;
}

// In the tree of the document: every link up to it is a real child link, and no nested document
// lies between.
bool in_tree_of(const element* e, const document* doc) {
  for (const node* n = e;;) {
    element* p = n->parent_ptr();
    if (!p || n->index < 0 || n->index >= p->children.length() || p->children[n->index].ptr() != n)
      return false;
    if (p == doc) return true;
    if (p->is_document()) return false;
    n = p;
  }
}

// Document order below the element, not entering nested documents; stops when fn answers true.
template <typename F>
element* walk_document(const element* from, const F& fn) {
  for (int i = 0; i < from->children.length(); ++i) {
    element* e = as_element(from->children[i].ptr());
    if (!e || e->is_document()) continue;
    if (fn(e)) return e;
    if (element* found = walk_document(e, fn)) return found;
  }
  return nullptr;
}

}  // namespace

// A cached element is taken only while it still has the id and sits in this document's tree:
// elements whose id changed or that left the document fall back to the walk. The walk enters the
// elements it meets; of duplicates the first in document order keeps the entry.
element* document::find_by_id(tool::wchars id) {
  tool::ustring key(id);
  int i = ids.index_of(key);
  if (i >= 0)
    if (element* e = owner_of(ids[i]))
      if (e->attributes.find(ATTR_ID)() == id && in_tree_of(e, this)) return e;
  std::unordered_set<int> entered;
  return walk_document(this, [&](element* e) {
    tool::ustring own = e->attributes.find(ATTR_ID);
    if (own.is_empty()) return false;
    int slot = ids.get_index(own, true);
    if (entered.insert(slot).second) ids[slot] = e;
    return own() == id;
  });
}

element* document::find_by_id_below(tool::wchars id) const {
  return const_cast<document*>(this)->find_by_id(id);
}

tool::ustring document::accessible_name() const {
  element* title = walk_document(this, [](element* e) {
    element* p = e->parent_ptr();
    return e->tag == TAG_TITLE && p && p->tag == TAG_HEAD;
  });
  if (title) {
    tool::ustring text = title->text_content();
    if (!text.is_empty()) return text;
  }
  return element::accessible_name();
}

tool::ustring document::language() const {
  tool::ustring own = element::language();
  if (!own.is_empty()) return own;
  view* v = live_view();
  return v ? v->default_language() : tool::ustring();
}

tool::ustring document::theme() const {
  tool::ustring own = element::theme();
  if (!own.is_empty()) return own;
  view* v = live_view();
  return v ? v->window_theme() : tool::ustring();
}

bool document::media_var_value(tool::wchars name, tool::value& out) const {
  tool::ustring key(name);
  if (media_vars && media_vars->media_vars().find(key, out)) return true;
  if (is_copy) return false;
  view* v = get_view();
  return v && v->media_vars().find(key, out);
}

int32_t document::effective_media_revision() const {
  document* outer = containing_document();
  return media_revision + (outer ? outer->effective_media_revision() : 0);
}

bool document::begin_evaluation(element* e, tool::eval::conduit* c) {
  for (int i = evaluations.length(); i-- > 0;)
    if (evaluations[i].el == e && evaluations[i].code.ptr() == c) return false;
  evaluations.push(evaluation{e, tool::handle<tool::eval::conduit>(c)});
  return true;
}

void document::end_evaluation(element* e, tool::eval::conduit* c) {
  for (int i = evaluations.length(); i-- > 0;)
    if (evaluations[i].el == e && evaluations[i].code.ptr() == c) {
      evaluations.remove(i);
      return;
    }
}

bool document::entity(tool::chars name, tool::ustring& out) const {
  if (entities.find(tool::string(name), out)) return true;
  if (parent_ptr()) {
    document* outer = containing_document();
    return outer && outer->entity(name, out);
  }
  if (name == tool::chars("platform-cmd-mod")) {
    out = tool::ustring(u"Ctrl");
    return true;
  }
  if (name == tool::chars("platform-shift-mod")) {
    out = tool::ustring(u"Shift");
    return true;
  }
  return false;
}

void document::define_entity(tool::chars name, tool::wchars text) {
  bool added = false;
  tool::ustring& slot = entities.get_or_add(tool::string(name), &added);
  if (added) slot = tool::ustring(text);
}

// An element that is still alive stays cached even when it moved elsewhere.
element* document::cached_child(tool::weak_handle<element>& cache, uint32_t tag_id) {
  if (element* e = owner_of(cache)) return e;
  for (const tool::handle<node>& c : children)
    if (element* e = as_element(c.ptr()); e && e->tag == tag_id) {
      cache = e;
      return e;
    }
  return nullptr;
}

element* document::body() { return cached_child(body_cache, TAG_BODY); }
element* document::head() { return cached_child(head_cache, TAG_HEAD); }

}  // namespace html
