// Element construction, lifetime, identity and the tests that read only the tag, the tree and the
// records the element holds.
#include "dom/element.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"

namespace html {

namespace {
// The two highest values become 0, so 0xFFFFFFFF and 0xFFFFFFFE give 0 while 0xFFFFFFFD stays as
// it is.
uint32_t normal_tag(uint32_t t) { return t >= 0xFFFFFFFEu ? 0 : t; }
}  // namespace

// The layout and the four styles start at placeholder records, not null, so has_layout and the box
// readers can use them unchecked; runtime_styles stays null.
element::element(uint32_t tag_id)
    : tag(normal_tag(tag_id)),
      layout(layout_data::default_instance()),
      used_style(null_style()),
      computed_style(null_style()),
      previous_style(null_style()),
      transition_style(null_style()) {}

element::~element() {
  if (extras_) {
    extras_->logical_owner = nullptr;
    extras_->variables.clear();
  }
  style_set.release();
  holders.clear();
  content.release();
  airborn.release();
  behaviors.release();
  animations.release();
  transition_style.release();
  runtime_styles.release();
  previous_style.release();
  computed_style.release();
  used_style.release();
  layout.release();
  // Already empty when destruction came through dispose, which moves the children out first.
  children.clear();
  lang_cache.clear();
  theme_cache.clear();
  attributes = attribute_list();
  extras_.reset();
  detach_weak_proxy();
}

// Reading makes no block. A reference taken before edit_extras first makes one keeps showing the
// empty set, so don't hold it across a write.
const element_extras& element::extras() const {
  static const element_extras none;
  return extras_ ? *extras_ : none;
}

element_extras& element::edit_extras() {
  if (!extras_) extras_ = std::make_unique<element_extras>();
  return *extras_;
}

tool::handle<element> element::make_synthetic(uint32_t tag_id) {
  tool::handle<element> e(new element(tag_id));
  e->flags |= element_flags::SYNTHETIC;
  e->element_index_ = -2;
  return e;
}

// Children released by dying elements wait here, so that freeing a tree of any depth takes a
// loop instead of one nested call per level.
namespace {
// Non-null only while the outermost dispose on this thread runs; it points to that call's local
// queue.
thread_local tool::array<tool::handle<node>>* orphans = nullptr;
}

void element::on_last_release() {
  if (layout) layout->drop(nullptr);
  for (int i = children.length(); i-- > 0;)
    if (node* c = children[i].ptr()) c->on_parent_gone(this);
  // The element has two reference counts, and whichever reaches zero second disposes of it. With
  // outside references left it lives on, its layout already dropped, until ext_finalize.
  if (get_ext_ref_count() <= 0) dispose();
}

void element::ext_finalize() {
  if (get_ref_count() <= 0) dispose();
}

void element::dispose() {
  // Nested case: an outer dispose is draining its queue, so the children go there and this call
  // returns without looping.
  if (orphans) {
    orphans->push(children());
    children.clear();
    delete this;
    return;
  }
  // For a chain A > B > C, A queues B; popping B re-enters dispose, which queues C for the same
  // loop, so the stack stays flat. Past the delete, only the local queue and the thread's pointer
  // may be touched.
  tool::array<tool::handle<node>> queue(children);
  children.clear();
  orphans = &queue;
  delete this;
  while (queue.length()) queue.pop();
  orphans = nullptr;
}

// ---- identity ----------------------------------------------------------------------------------

tool::string element::tag_name() const {
  int id = int(tag);
  return tag::name(id);
}

tool::string element::debug_text() const {
  tool::string out("Element(");
  tool::string name = tag_name();
  out += name.to_upper();
  tool::ustring id = attributes.find(ATTR_ID);
  if (!id.is_empty()) {
    out += '#';
    out += tool::ustring_to_ansi(id());
  }
  for (tool::wchars piece : attributes.class_names()) {
    out += '.';
    out += tool::ustring_to_ansi(piece);
  }
  out += ')';
  return out;
}

bool element::is_equal_node(const node* other) const {
  const element* o = as_element(other);
  // Also ends the comparison for a null node or one that is not an element.
  if (!o || normal_tag(o->tag) != tag) return false;
  if (differs(attributes, o->attributes)) return false;
  if (children.length() != o->children.length()) return false;
  for (int i = 0, n = children.length(); i < n; ++i) {
    const node* a = children[i].ptr();
    const node* b = o->children[i].ptr();
    if (!a || !a->is_equal_node(b)) return false;
  }
  return true;
}

// Language and theme come from the element's own attribute, else from its popup owner or its
// parent element, and are cached.
tool::ustring element::inherited(tool::ustring& cache, uint32_t attribute,
                                 tool::ustring (element::*of)() const) const {
  // Empty means not known, so an element that finds no value walks up again on each call.
  if (!cache.is_empty()) return cache;
  tool::ustring own = attributes.find(attribute);
  if (!own.is_empty()) return cache = own.to_lower();
  element* from = nullptr;
  if (is_popup())
    if (view* v = get_view()) from = v->find_popup_owner(const_cast<element*>(this));
  if (!from) from = parent_element();
  if (!from) return tool::ustring();
  // The call is virtual, so it can reach the document's override, whose view default is then
  // cached here. Ancestors passed on the way cache theirs too, so a change above must clear the
  // caches below it.
  return cache = (from->*of)();
}

tool::ustring element::language() const { return inherited(lang_cache, ATTR_LANG, &element::language); }
tool::ustring element::theme() const { return inherited(theme_cache, ATTR_THEME, &element::theme); }

// ---- tag and tree tests ------------------------------------------------------------------------

bool element::is_in_svg() const {
  if (tag == TAG_SVG) return true;
  element* p = parent_ptr();
  return p && p->is_in_svg();
}

bool element::is_table_cell() const {
  if (tag == TAG_TD || tag == TAG_TH) return true;
  element* p = parent_ptr();
  return p && p->children_are_cells();
}

bool element::is_br() const { return tag == TAG_BR; }

bool element::is_document_body() const {
  element* p = parent_ptr();
  return tag == TAG_BODY && p && p->is_document();
}

// Relies on the generated-box tags being contiguous in the tag table, from TAG_BEFORE to
// TAG_SHADE.
uint32_t element::pseudo_kind() const { return tag >= TAG_BEFORE && tag <= TAG_SHADE ? tag : 0; }

bool element::is_popup() const { return parent_ptr() && (state & state_bits::POPUP); }

// ---- style and layout state --------------------------------------------------------------------

void element::drop_layout(view* v) {
  // Makes repeated drops free: only a measured element has its layout dropped.
  if (!(flags & element_flags::MEASURED)) return;
  layout->drop(v);
  flags &= ~element_flags::MEASURED;
  flags2 &= ~element_flags::LAYOUT_PENDING;
}

bool element::has_layout() const { return !is_null_style(used_style) && layout->is_laid_out(); }

void element::queue_update(view* v) {
  if (v) v->add_to_update_queue(this);
}

void element::init_state_from_attributes() {
  using namespace state_bits;
  // Later calls change nothing while the flag stands, so state altered since is not overwritten
  // from the attributes.
  if (flags & element_flags::STATE_INITIALISED) return;
  if (tag == TAG_OPTION) {
    bool has_option_child = false;
    for (const tool::handle<node>& c : children)
      if (const element* e = as_element(c.ptr()); e && e->tag == TAG_OPTION) has_option_child = true;
    if (has_option_child || attributes.exist(ATTR_EXPANDED) || attributes.exist(ATTR_COLLAPSED)) {
      // An option with nested options or either attribute starts collapsed, unless NODE is already
      // set.
      if (!(state & NODE)) state = (state | COLLAPSED) & ~EXPANDED;
    } else {
      state &= ~(EXPANDED | COLLAPSED);
    }
  }
  auto assign = [this](element_state bit, bool on) { state = on ? state | bit : state & ~bit; };
  assign(DISABLED, attributes.get_bool(ATTR_DISABLED, false));
  assign(READ_ONLY, attributes.get_bool(ATTR_READONLY, false));
  assign(CHECKED, attributes.get_bool(ATTR_CHECKED, false));
  // Must follow CHECKED, whose exact complement it is.
  assign(UNCHECKED, !(state & CHECKED));
  // Runs after the option default and overrides it: a true value turns COLLAPSED back into
  // EXPANDED.
  if (attributes.exist(ATTR_EXPANDED)) {
    bool expanded = attributes.get_bool(ATTR_EXPANDED, false);
    assign(EXPANDED, expanded);
    assign(COLLAPSED, !expanded);
  }
  // An empty href makes no link; tags that are not rendered keep the bit they had.
  if (tag::type(int(tag)) != tag::DISPLAY_NOT_RENDERED) assign(LINK, !attributes.find(ATTR_HREF).is_empty());
  flags |= element_flags::STATE_INITIALISED;
}

}  // namespace html
