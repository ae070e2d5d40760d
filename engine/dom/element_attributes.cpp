// Attribute changes on a live element: the hooks of particular attributes, and the restyle,
// relayout or repaint a change needs.
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "dom/ports/view.h"

namespace html {

namespace {

// Attributes whose change restyles the element, and of those the ones that also relayout it.
bool attribute_affects_style(const element* e, uint32_t id, bool& layout) {
  static const uint32_t relayout[] = {
      ATTR_CLASS,       ATTR_STYLE,     ATTR_SRC,       ATTR_WIDTH,       ATTR_HEIGHT,
      ATTR_LANG,        ATTR_VSPACE,    ATTR_HSPACE,    ATTR_BORDER,      ATTR_NOVALUE,
      ATTR_PLACEHOLDER, ATTR_NOWRAP,    ATTR_DIR,       ATTR_THEME,       ATTR_CELLPADDING,
      ATTR_CELLSPACING, ATTR_FIXEDROWS, ATTR_FIXEDCOLS, ATTR_FIXEDLAYOUT, ATTR_ALIGN,
      ATTR_VALIGN,      ATTR_EXPANDED,  ATTR_COLLAPSED, ATTR_VISIBLE,     ATTR_HIDDEN,      ATTR_VIEWBOX};
  static const uint32_t repaint[] = {ATTR_ID,           ATTR_BACKGROUND, ATTR_BGCOLOR,      ATTR_BORDERCOLOR,
                                     ATTR_COLOR,        ATTR_FILL,       ATTR_FILL_OPACITY, ATTR_STROKE,
                                     ATTR_STROKE_WIDTH, ATTR_STOP_COLOR, ATTR_OPACITY,      ATTR_TRANSFORM,
                                     // SVG geometry and paint
                                     ATTR_D, ATTR_X, ATTR_Y, ATTR_RX, ATTR_RY, ATTR_R, ATTR_CX, ATTR_CY, ATTR_X1,
                                     ATTR_Y1, ATTR_X2, ATTR_Y2, ATTR_POINTS, ATTR_FILL_RULE, ATTR_STROKE_LINECAP,
                                     ATTR_STROKE_LINEJOIN, ATTR_STROKE_MITERLIMIT, ATTR_STROKE_DASHARRAY,
                                     ATTR_STROKE_DASHOFFSET, ATTR_STROKE_OPACITY, ATTR_STOP_OPACITY,
                                     ATTR_OFFSET, ATTR_GRADIENTTRANSFORM, ATTR_GRADIENTUNITS, ATTR_TEXT_ANCHOR};
  layout = false;
  for (uint32_t a : relayout)
    if (a == id) return layout = true;
  for (uint32_t a : repaint)
    if (a == id) return true;
  // An attribute in neither list still matters if the document's style bag uses it. What such a
  // rule changes is not known here, so the stronger answer, relayout, is given.
  if (document* d = as_document(e->get_document()))
    if (style_bag_port* bag = d->style_bag())
      if (bag->uses_attribute(id)) return layout = true;
  return false;
}

// The match is exact and case-sensitive. As the hooks negate it, disabled="" and disabled="False"
// both disable the element, while disabled="no" enables it.
bool is_false_text(const tool::ustring& v) {
  return v() == tool::wchars(u"false") || v() == tool::wchars(u"no") || v() == tool::wchars(u"off");
}

// Empties the id-table entry of the old id when it names this element.
void forget_id(document* d, const tool::ustring& id, const element* e) {
  if (id.is_empty()) return;
  int i = d->ids.index_of(id);
  // The entry is emptied just if it still names this element. When A and then B take the id "x",
  // the entry names B, and A losing its id must not unregister B. The slot itself stays in the
  // table with an empty weak handle.
  if (i >= 0 && d->ids[i].lock().ptr() == e) d->ids[i] = tool::weak_handle<element>();
}

void set_bit(element_state& state, element_state bit, bool on) {
  state = on ? (state | bit) : (state & ~bit);
}

}  // namespace

// Runs after the new value is stored, so the old one has to be passed in. The result tells whether
// the attribute has a hook here; set_attribute does not use it.
bool element::on_attribute_set(uint32_t id, const tool::ustring& value, const tool::ustring& old_value) {
  using namespace state_bits;
  switch (id) {
    case ATTR_STYLE:
      flags |= element_flags::INLINE_STYLE_SET;
      return true;
    case ATTR_ID:
      if (document* d = as_document(get_document())) {
        // The old id no longer names this element.
        forget_id(d, old_value, this);
        // The element that took the id last owns the entry, replacing an earlier holder.
        if (!value.is_empty()) d->ids.get_or_add(value) = this;
      }
      return true;
    case ATTR_HREF:
      // An empty href does not make a link, so setting one clears the bit just as removal does.
      set_bit(state, LINK, !value.is_empty());
      return true;
    case ATTR_DISABLED:
      set_bit(state, DISABLED, !is_false_text(value));
      return true;
    case ATTR_READONLY:
      set_bit(state, READ_ONLY, !is_false_text(value));
      return true;
    case ATTR_LANG:
    case ATTR_DIR:
      if (view* v = get_view()) {
        drop_layout(v);
        on_language_changed(v);
      }
      return true;
    case ATTR_THEME:
      if (view* v = get_view()) {
        drop_layout(v);
        on_theme_changed(v);
      }
      return true;
    default:
      return false;
  }
}

bool element::on_attribute_removed(uint32_t id, const tool::ustring& old_value) {
  using namespace state_bits;
  switch (id) {
    case ATTR_ID:
      if (document* d = as_document(get_document())) forget_id(d, old_value, this);
      return true;
    case ATTR_HREF:
      state &= ~LINK;
      return true;
    case ATTR_DISABLED:
      state &= ~DISABLED;
      return true;
    case ATTR_READONLY:
      state &= ~READ_ONLY;
      return true;
    case ATTR_LANG:
      if (view* v = get_view()) drop_layout(v);
      // Called even without a view: the cached languages of the subtree are still emptied, and
      // just the notice to the behaviors is left out.
      on_language_changed(get_view());
      return true;
    case ATTR_THEME:
      if (view* v = get_view()) drop_layout(v);
      on_theme_changed(get_view());
      return true;
    default:
      return false;
  }
}

namespace {

// Empties the element's cached language (or theme), tells its behaviors and passes the change on
// to the child elements.
void tell_subtree(element* e, view* v, bool language) {
  (language ? e->lang_cache : e->theme_cache) = tool::ustring();
  // A caller without a view gets the element's own, and the view found is passed down to the
  // children.
  if (!v) v = e->get_view();
  if (v)
    for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr()) {
      if (language)
        b->on_language_change(v, e);
      else
        b->on_theme_change(v, e);
    }
  // Recurses through the children's own change methods, so the whole subtree drops its cached
  // value; text nodes are passed over.
  for (const tool::handle<node>& n : e->children)
    if (element* c = as_element(n.ptr())) language ? c->on_language_changed(v) : c->on_theme_changed(v);
}

}  // namespace

void element::on_language_changed(view* v) { tell_subtree(this, v, true); }
void element::on_theme_changed(view* v) { tell_subtree(this, v, false); }

void element::notify_attribute_change(view* v, uint32_t id) {
  for (ctl* b = behaviors.ptr(); b; b = b->next.ptr()) b->on_attribute_change(v, this, id);
}

namespace {

// The restyle a change needs, then the behaviors' notice; without a view nothing is scheduled.
void after_change(element* e, uint32_t id, view* v, bool restyle_sibling) {
  bool layout = false;
  if (attribute_affects_style(e, id, layout)) {
    // A given view can decline the update through mark_update_scope, and no restyle is then
    // scheduled. Without a given view that question is skipped and the element's own view is
    // looked up.
    if (!v || v->mark_update_scope(e, 4)) {
      if (!v) v = e->get_view();
      if (!v) return;
      element* p = e->element_or_parent();
      // A layout change drops the layout and queues the parent with 4; a change of paint alone
      // keeps the layout, queues the element and passes 1 for the parent.
      if (layout)
        e->drop_layout(v);
      else
        e->queue_update(v);
      e->invalidate_style(v);
      v->queue_element_update(p, layout ? 4 : 1);
      // Sibling selectors can make the next element's style depend on this one's attributes, so it
      // is queued too. One whose used style is still null is left alone. Its style is invalidated
      // just when the caller asks for it, which removal does.
      if (element* next = e->next_element_sibling())
        if (!is_null_style(next->used_style)) {
          next->queue_update(v);
          if (restyle_sibling) next->invalidate_style(v);
        }
    }
  }
  // Reached also for attributes with no effect on style, since a behavior may react to an
  // attribute that the style rules ignore.
  if (v) e->notify_attribute_change(v, id);
}

}  // namespace

bool element::set_attribute(uint32_t id, const tool::ustring& value, view* v) {
  tool::ustring old;
  // The old value is read before the store overwrites it; the id hook needs it to release the old
  // table entry.
  attributes.get(id, old);
  if (!attributes.set(id, value)) return false;
  if (layout) layout->attribute_changed();
  on_attribute_set(id, value, old);
  // State bits and other hooks have been applied by now even for a detached element. Restyling and
  // the behaviors' notice are for attached elements.
  if (!is_attached()) return true;
  after_change(this, id, v, false);
  return true;
}

bool element::remove_attribute(uint32_t id, view* v) {
  tool::ustring old;
  // Removing an attribute that is not there returns false and runs no hooks.
  if (!attributes.get(id, old) || !attributes.remove(id)) return false;
  if (layout) layout->attribute_changed();
  on_attribute_removed(id, old);
  if (!is_attached()) return true;
  after_change(this, id, v, true);
  return true;
}

// Makes the attributes match the list: those it lacks are removed first, then its own are set.
// With a, b, c present and b, d listed, c and a are removed, then d and b are set. The result is
// true if any single step reported a change.
bool element::set_attributes(const attribute_list& list, view* v) {
  bool changed = false;
  // Goes from the end because a removal shifts the entries behind it; the indexes still to visit
  // stay valid.
  for (int i = attributes.size(); i-- > 0;) {
    uint32_t name = attributes.at(i).name;
    if (!list.exist(name)) changed |= remove_attribute(name, v);
  }
  for (int i = list.size(); i-- > 0;) changed |= set_attribute(list.at(i).name, list.at(i).value, v);
  return changed;
}

}  // namespace html
