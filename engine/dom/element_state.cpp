// The element's effective state word, its disabled, read-only and empty tests, tab order and
// focusability, run-time CSS variables, text content and descriptive strings.
#include "base/number_read.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/element.h"
#include "graphics/graphics.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

namespace {

// These three bits have no name in state_bits. The CLONED mask contains 33 and 34 but not 60.
constexpr element_state OUT_OF_TAB_ORDER = state_bits::bit(34);
constexpr element_state NO_TAB_STOP = state_bits::bit(60);
constexpr element_state TAB_STOP = state_bits::bit(33);

void assign(element_state& s, element_state bit, bool on) { s = on ? s | bit : s & ~bit; }

// Colours, and the functions that make colours, need only a repaint when they change.
bool is_colour_like(const tool::value& v) {
  // Decides for the variable setters whether a change can skip layout. A function counts by its
  // name alone, compared without regard to case; its arguments are not looked at.
  if (v.is_color()) return true;
  if (!v.is_function()) return false;
  tool::function_value* f = v.get_function();
  if (!f) return false;
  static const char16_t* const names[] = {u"rgb", u"rgba", u"color", u"hsl",
                                          u"hsv", u"tint", u"morph", u"currentcolor"};
  for (const char16_t* n : names)
    if (tool::eq_ci_z(f->name(), n)) return true;
  return false;
}

// Storing and looking up both go through this conversion, so variables can be compared by symbol
// number instead of by text.
uint32_t variable_symbol(tool::wchars name) {
  tool::string narrow = tool::ustring_to_utf8(name);
  return tool::intern_symbol(narrow.c_str());
}

}  // namespace

// Builds the answer on a copy of the stored word, which stays unchanged. Without `full`, DISABLED
// and READ_ONLY are just the element's own bits; with it, they also reflect the ancestors.
element_state element::get_state(bool full) const {
  using namespace state_bits;
  element_state s = state;
  assign(s, ANIMATING, animations != nullptr);
  assign(s, EMPTY, is_empty());
  if (full) {
    assign(s, DISABLED, is_disabled());
    assign(s, READ_ONLY, is_read_only());
  }
  // Has to follow the DISABLED step, because it reads that bit from the copy. Any defined tab
  // index counts here, even a negative one.
  assign(s, FOCUSABLE, !(s & DISABLED) && tab_index() != UNDEFINED_VALUE);
  assign(s, ROOT, is_document());
  assign(s, WINDOW_ROOT, is_document() && !parent_ptr());
  int n = element_child_count();
  // One element child sets both bits; three set only HAS_CHILDREN.
  assign(s, HAS_CHILD, n == 1);
  assign(s, HAS_CHILDREN, n >= 1);
  if (tag == TAG_OPTION && n > 0) {
    // An option with element children becomes a node if it is expanded or collapsed, or if one of
    // its direct children is an option too.
    bool node = (s & (EXPANDED | COLLAPSED)) != 0;
    for (const tool::handle<html::node>& c : children)
      if (const element* e = as_element(c.ptr()); e && e->tag == TAG_OPTION) node = true;
    if (node) s |= NODE;
  }
  // The element's controls may amend what its own word says (a drop-down is expanded while its
  // popup is shown).
  if (behaviors) {
    element* self = const_cast<element*>(this);
    view* v = get_view();
    for (tool::handle<ctl> c = behaviors; c; c = c->next) {
      // Each control sees the word as the earlier ones left it, so the last to amend a bit wins.
      // What a control writes is dropped unless it returns true.
      uint64_t bits = s;
      if (c->adjust_state_flags(v, self, bits)) s = element_state(bits);
    }
  }
  return s;
}

bool element::is_disabled() const {
  for (const element* e = this; e; e = e->parent_ptr())
    if (e->state & state_bits::DISABLED) return true;
  // Inside a content-editable parent, controls of types 2 to 25 other than 4 count as disabled.
  // Only the direct parent is tested, and by its own bit.
  element* p = parent_ptr();
  if (!p || !(p->state & state_bits::CONTENT_EDITABLE)) return false;
  int type = control_type();
  return type >= 2 && type <= 25 && type != 4;
}

bool element::is_read_only() const {
  for (const element* e = this; e; e = e->parent_ptr())
    if (e->state & state_bits::READ_ONLY) return true;
  return false;
}

bool element::is_empty() const {
  for (const ctl* c = behaviors; c; c = c->next) {
    bool empty = false;
    // The first control that gives an answer settles it, whatever the children hold. Otherwise the
    // element is empty when it has no child that is not blank.
    if (c->is_empty(this, empty)) return empty;
  }
  for (const tool::handle<node>& c : children)
    if (c && !c->is_blank()) return false;
  return true;
}

bool element::has_class(tool::wchars name) const {
  for (tool::wchars c : attributes.class_names())
    if (c == name) return true;
  return false;
}

int32_t element::tab_index() const {
  // These bits outrank the attribute. After them come the attribute, the TAB_STOP bit and the
  // controls, in that order; UNDEFINED_VALUE means that none of them gave an index.
  if (state & (OUT_OF_TAB_ORDER | NO_TAB_STOP)) return UNDEFINED_VALUE;
  tool::ustring text;
  if (attributes.get(ATTR_TABINDEX, text)) {
    tool::wchars digits = text();
    int32_t n = 0;
    // An attribute that does not read as a number still gives 0, not UNDEFINED_VALUE, so its mere
    // presence puts the element in the tab order.
    return tool::to_int(digits, n) ? n : 0;
  }
  if (state & TAB_STOP) return 0;
  for (const ctl* c = behaviors; c; c = c->next)
    if (c->is_focusable(this)) return 0;
  return UNDEFINED_VALUE;
}

bool element::is_focusable(view* v) {
  if (state & OUT_OF_TAB_ORDER) return false;
  if (!is_visible_up_to(v, nullptr) || (state & state_bits::DISABLED)) return false;
  int32_t ti = tab_index();
  // A negative index does not refuse focus; it only leaves the decision to the controls and the
  // overflow test below. The same holds for NO_TAB_STOP, which makes tab_index undefined.
  if (ti == INHERIT_VALUE || (ti != UNDEFINED_VALUE && ti >= 0)) return true;
  for (const ctl* c = behaviors; c; c = c->next)
    if (c->is_focusable(this)) return true;
  style_port* s = used_style_for(v);
  if (!s) return false;
  auto level = [](int32_t o) { return is_set(o) ? o : 0; };
  int32_t x = level(s->get_overflow_x()), y = level(s->get_overflow_y());
  // The larger of the two overflow values decides, an unset one counting as 0, so scrolling on one
  // axis is enough.
  return (x > y ? x : y) >= OVERFLOW_SCROLL;
}


// ---- variables ---------------------------------------------------------------------------------

namespace {

// Stores the entry; false when it already held an equal value.
bool store_variable(tool::array<element_variable>& vars, uint32_t symbol, const tool::value& val) {
  // Keeps one entry per symbol. The setters rely on the false result to leave an equal value out
  // of the restyling.
  for (element_variable& ev : vars)
    if (ev.symbol == symbol) {
      if (ev.value == val) return false;
      ev.value = val;
      return true;
    }
  vars.push(element_variable{symbol, val});
  return true;
}

}  // namespace

bool element::set_variable(view* v, tool::wchars name, const tool::value& val, bool repaint_only) {
  if (!store_variable(edit_extras().variables, variable_symbol(name), val)) return false;
  // Asked for before drop_layout, while the element still has its old layout.
  if (v) v->refresh(this);
  if (repaint_only || is_colour_like(val)) {
    queue_update(v);
    if (v) v->refresh(this);
  } else {
    drop_layout(v);
    if (v) v->queue_element_update(this, UPDATE_REMEASURE);
  }
  return true;
}

bool element::set_variables(view* v, const media_variables& vars) {
  int changed = 0, colour_like = 0;
  for (const media_variables::entry& e : vars.entries()) {
    if (!store_variable(edit_extras().variables, variable_symbol(e.key()), e.value)) continue;
    ++changed;
    if (is_colour_like(e.value)) ++colour_like;
  }
  if (changed && v) v->refresh(this);
  // A single change that is not a colour forces measuring: with three changes, two of them
  // colours, 3 differs from 2 and the layout is dropped. Entries with equal values are not
  // counted.
  if (changed == colour_like) {
    queue_update(v);
    if (v) v->queue_element_update(this, UPDATE_REPAINT);
  } else {
    drop_layout(v);
    if (v) v->queue_element_update(this, UPDATE_REMEASURE);
  }
  return changed != 0;
}

// Looks only at this element, not at its ancestors. The pointer leads to the stored value itself,
// so use it before variables are set again.
const tool::value* element::variable(tool::wchars name) const {
  uint32_t symbol = variable_symbol(name);
  for (const element_variable& ev : extras().variables)
    if (ev.symbol == symbol) return &ev.value;
  return nullptr;
}

// ---- text --------------------------------------------------------------------------------------

void element::collect_text(tool::array<char16_t>& out) const {
  for (const tool::handle<node>& c : children) {
    if (!c) continue;
    if (const element* e = as_element(c.ptr()))
      e->collect_text(out);
    else if (c->is_text())
      out.push(c->chars());
  }
}

// Joins the text of all descendants in tree order with nothing between the pieces: a child element
// holding "a" followed by the text "b" gives "ab".
tool::ustring element::text_content() const {
  tool::array<char16_t> buf;
  collect_text(buf);
  return tool::ustring(buf());
}

void element::set_text_content(tool::wchars chars, view* v) {
  tool::handle<node> t(new text(chars));
  if (v) {
    while (children.length()) {
      // The handle keeps the child alive while it is detached. The loop ends only because detach
      // takes the child out of `children`.
      tool::handle<node> c = children.last();
      c->detach(1, v);
    }
    append_child(t, v);
    return;
  }
  // A tree being built tells nobody: the removed children are simply let go.
  children.clear();
  t->set_parent(this, 0);
  children.push(t);
  // The list was changed directly, so element indexes computed earlier no longer hold.
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
}

// ---- names -------------------------------------------------------------------------------------

tool::ustring element::lang_attribute() const {
  tool::ustring lang = attributes.find(ATTR_LANG);
  if (!lang.is_empty()) lang.to_lower();
  return lang;
}

// The class attribute is added as written, spaces included: tag div, id main and class "a b" give
// "div#main.a b".
tool::ustring element::descriptor() const {
  tool::ustring out = tool::utf8_to_ustring(tag_name()());
  tool::ustring id = attributes.find(ATTR_ID);
  if (!id.is_empty()) {
    out += u'#';
    out += id;
  }
  tool::ustring cls = attributes.find(ATTR_CLASS);
  if (!cls.is_empty()) {
    out += u'.';
    out += cls;
  }
  return out;
}

// A popup that is the surface's own root gives false, as does a surface without a root.
bool view::painted_in_own_pass(gool::graphics* surface, element* el) {
  return el && surface && (el->state & state_bits::POPUP) && surface->root_element && surface->root_element != el;
}

// Changes only the stored word and requests neither restyling nor repaint. Bits that get_state
// computes, such as ROOT and EMPTY, are overwritten in its result whatever is set here.
void view::change_element_state(element* el, uint64_t bits, bool set) {
  if (!el) return;
  if (set)
    el->state |= bits;
  else
    el->state &= ~bits;
}

}  // namespace html
