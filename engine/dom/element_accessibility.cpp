// What assistive technology asks of an element: its control type, name, description, value,
// state, children, neighbours, the element under a point, its default action and how loudly its
// changes are announced. Several questions go to the element's controls first.
#include "base/slice.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "dom/ports/hit_testing.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

namespace {

// The activation request, as an access key sends it.
constexpr uint32_t ACCESSIBLE_DEFAULT_ACTION = 146;

tool::ustring trimmed(const tool::ustring& s) { return tool::ustring(tool::trim(s())); }

// The texts of the elements a space-separated id list names, trimmed and joined by one space. An
// id no element has is skipped; an empty id (two spaces in a row, a leading space) ends the list.
bool texts_of_ids(const element* self, view* v, const tool::ustring& ids, tool::ustring& out) {
  tool::array<char16_t> joined;
  tool::wchars rest = ids();
  while (rest.length) {
    size_t n = 0;
    while (n < rest.length && rest[n] != u' ') ++n;
    if (!n) break;
    tool::wchars id = rest.sub(0, n);
    // The id lookup is tried first. The wider lookup, which also accepts a name, runs just when
    // the first finds nothing, so an element with the id wins over one that merely has the name.
    element* found = self->find_by_id(id, false, true);
    if (!found) found = self->find_by_id_or_name(id, nullptr, false);
    if (found) {
      // The separator goes in once some text has been collected, so the result cannot start with a
      // space when the first elements named are missing or empty.
      if (joined.length()) joined.push(u' ');
      tool::ustring text = trimmed(found->get_text(v));
      for (char16_t c : text()) joined.push(c);
    }
    // Steps over the id and the space after it. For "ab cd", n is 2 and the rest starts at index
    // 3; for the final "cd", n equals the length, so the step is just n, the rest becomes empty
    // and the loop ends.
    rest = rest.sub(n < rest.length ? n + 1 : n);
  }
  out = tool::ustring(joined());
  return !out.is_empty();
}

// Blank for accessibility: empty or ASCII white space only (a no-break space is content).
bool is_blank_text(tool::wchars t) {
  for (char16_t c : t)
    if (!(c == u' ' || (c >= u'\t' && c <= u'\r'))) return false;
  return true;
}

}  // namespace

tool::ustring element::get_text(view* v) {
  // The handle keeps this element alive while its controls run, as their code may release other
  // references to it. The loop holds the current control in the same way.
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next)) {
    // A fresh string for each control, so whatever a control wrote before declining does not reach
    // the next one or the caller.
    tool::ustring out;
    if (c->get_text(v, this, out)) return out;
  }
  // With a single text child its characters are returned directly; any other content goes through
  // text_content().
  if (children.length() == 1 && children[0]->is_text()) return static_cast<text*>(children[0].ptr())->characters;
  return text_content();
}

// The first control in the chain with a specific type decides; 0 and CTL_GENERIC count as no
// answer and the walk goes on. The tag and attribute rules below apply just when no control has
// answered, and 0 means that nothing did.
int element::control_type() const {
  for (ctl* c = behaviors.ptr(); c; c = c->next.ptr())
    if (int type = c->control_type(this); type != CTL_GENERIC && type != 0) return type;
  if ((state & state_bits::POPUP) && attributes.find(ATTR_ROLE) == u"tooltip") return 33;
  if ((tag == TAG_INPUT || tag == TAG_WIDGET) && attributes.find(ATTR_TYPE) == u"hidden") return 34;
  return 0;
}

int element::control_type_in(view* v) {
  // The call is made for its effect and its result is dropped: the used style is requested before
  // the controls are asked for their type.
  if (v) used_style_for(v);
  return control_type();
}

// Menus and popups are exposed whether visible or not, and even without a view. Other elements
// need a view in which they are visible.
bool element::is_exposed(view* v) { return tag == TAG_MENU || tag == TAG_POPUP || (v && is_visible(v)); }

tool::ustring element::accessible_name() const {
  tool::ustring label = attributes.find(ATTR_ARIA_LABEL);
  if (!label.is_empty()) return label;
  tool::ustring ids = attributes.find(ATTR_ARIA_LABELLEDBY);
  tool::ustring out;
  if (!ids.is_empty()) texts_of_ids(this, get_view(), ids, out);
  return out;
}

// Tries the sources in a fixed order: the ARIA attributes, the element's own text for links and
// buttons, a label bound by id, then a parent label. True means that a source was found, and from
// the text and label sources the name may still be empty.
bool element::accessible_name(view* v, tool::ustring& out) {
  out = accessible_name();
  if (!out.is_empty()) return true;
  // The ARIA lookup came back empty. If the element has the labelledby attribute all the same, the
  // search stops here and the label sources are not tried.
  if (attributes.exist(ATTR_ARIA_LABELLEDBY)) return false;
  int type = control_type_in(v);
  if (type == 0 || type == CTL_GENERIC) return false;
  if (type == CTL_HYPERLINK || tag == TAG_BUTTON) {
    out = accessible_text(v);
    return true;
  }
  // An element with an id is named by the label bound to that id or not at all: the parent label
  // below is tried just for elements without an id.
  tool::ustring id = attributes.find(ATTR_ID);
  if (!id.is_empty()) {
    element* label = find_by_for(id(), nullptr);
    if (!label || label == this) return false;
    out = label->accessible_text(v);
    return true;
  }
  element* p = parent_element();
  // Just the direct parent counts as a wrapping label; a label further up is not looked for.
  if (p && p->control_type_in(v) == CTL_LABEL) {
    out = p->accessible_text(v);
    return true;
  }
  return false;
}

bool element::accessible_description(view* v, tool::ustring& out) {
  out = attributes.find(ATTR_ARIA_DESCRIPTION);
  if (!out.is_empty()) return true;
  tool::ustring ids;
  if (!attributes.get(ATTR_ARIA_DESCRIBEDBY, ids)) return false;
  return texts_of_ids(this, v, ids, out);
}

tool::ustring element::accessible_text(view*) { return trimmed(text_content()); }

bool element::get_accessible_value(view* v, tool::ustring& out) {
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next))
    if (c->get_text_value(v, this, out)) return true;
  return false;
}

// Appends to `out` without clearing it. True means that the list holds just the element's own
// exposed children; false means that a control has answered and its elements, if any, follow them.
bool element::get_accessible_children(tool::array<tool::handle<node>>& out) {
  for (const tool::handle<node>& n : children) {
    if (n->is_text()) {
      if (!is_blank_text(static_cast<text*>(n.ptr())->characters())) out.push(n);
      continue;
    }
    element* e = as_element(n.ptr());
    if (!e) continue;
    view* ev = e->get_view();
    if (ev && e->is_exposed(ev)) out.push(n);
  }
  // A control that shows more (a drop-down's open popup) adds it; the list is then the control's.
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next)) {
    tool::array<tool::handle<element>> extra;
    if (!c->collect_child_elements(this, extra)) continue;
    for (const tool::handle<element>& e : extra) out.push(tool::handle<node>(e.ptr()));
    // The first control that answers ends the walk, so controls later in the chain add nothing.
    return false;
  }
  return true;
}

element* element::get_focus_item(view* v) {
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next)) {
    tool::handle<element> item;
    // A control may answer with an empty item; the next one is then asked. The returned pointer
    // does not own the item, as the local handle is released on return.
    if (c->get_current_item(v, this, item) && item) return item.ptr();
  }
  return (state & state_bits::FOCUS) ? this : nullptr;
}

bool element::is_accessible_object(view* v) {
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next))
    if (c->is_accessible_object(v, this)) return true;
  return false;
}

// Starts from the element's own state bits and lets controls adjust them in chain order until one
// reports that it has done so. The result is true in either case.
bool element::get_accessible_state(view* v, uint64_t& out) {
  out = state;
  tool::handle<element> hold(this);
  for (tool::handle<ctl> c = behaviors; c; c = tool::handle<ctl>(c->next))
    if (c->adjust_state_flags(v, this, out)) break;
  return true;
}

bool element::is_block_layout() const {
  if (is_document()) return true;
  int k = flow_kind();
  return layout && layout->flow && k != 10 && k != 14;
}

bool element::is_horizontal_layout() const {
  if (!layout || !layout->flow) return false;
  int k = flow_kind();
  return k == 2 || k == 3 || k == 10;  // horizontal, horizontal wrap, lines of text
}

// Directions 1 and 2 go to the previous and next sibling if the parent lays out as blocks, 3 and 4
// do the same if it lays out horizontally, and 5 and 6 go to the next and previous sibling under
// any parent. 7 and 8 enter the first and last child. Null means no such neighbour.
element* element::accessible_navigate(int direction) const {
  element* p = parent_ptr();
  switch (direction) {
    case 1:
    case 2:
      if (!p || !p->is_block_layout()) return nullptr;
      return direction == 1 ? previous_layout_sibling() : next_layout_sibling();
    case 3:
    case 4:
      if (!p || !p->is_horizontal_layout()) return nullptr;
      return direction == 3 ? previous_layout_sibling() : next_layout_sibling();
    case 5: return next_layout_sibling();
    case 6: return previous_layout_sibling();
    case 7: return first_layout_child();
    case 8: return last_layout_child();
    default: return nullptr;
  }
}

element* element::accessible_hit_test(view* v, gool::point p) {
  hit_testing* ht = installed_hit_testing();
  if (!v || !ht || !layout || get_view() != v) return nullptr;
  gool::rect box = border_box(v, 4);
  // The hit test takes a point relative to the border box: with the box at (10, 20), the point
  // (15, 50) becomes (5, 30).
  element* found = ht->element_at_point(v, this, {p.x - box.left, p.y - box.top});
  if (!found || found == this) return found;
  // Climbs from the hit element to the nearest ancestor that a control declares an accessible
  // object. The popup test comes first, so neither a popup nor anything above it is returned for a
  // hit inside it; without a match the hit element itself is the answer.
  for (element* e = found->ui_layout_parent(v); e; e = e->ui_layout_parent(v)) {
    if (e->state & state_bits::POPUP) break;
    if (e->is_accessible_object(v)) return e;
  }
  return found;
}

bool element::accessible_do_default_action(view* v) {
  return v ? v->send_element_event(this, ACCESSIBLE_DEFAULT_ACTION, 0) : false;
}

// 2 for assertive, 1 for polite, 0 for a missing attribute or any other value. The comparison is
// exact.
int element::accessible_live() const {
  tool::ustring live = attributes.find(tool::intern_symbol("aria-live"));
  if (live == u"assertive") return 2;
  if (live == u"polite") return 1;
  return 0;
}

}  // namespace html
