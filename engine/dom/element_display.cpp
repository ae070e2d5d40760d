// The display and position questions layout, painting, caret movement and focus ask of an
// element. Each reads the used style, resolved for the view first.
#include "dom/element.h"
#include "dom/tag_table.h"

namespace html {

namespace {

// The root the current thread is painting from; visibility walks stop there.
thread_local element* painting_root_ = nullptr;

// A missing style reads as UNDEFINED_VALUE in these three, so callers can compare the result
// without testing the pointer.
int32_t display_of(const style_port* s) { return s ? s->get_display() : UNDEFINED_VALUE; }
int32_t visibility_of(const style_port* s) { return s ? s->get_visibility() : UNDEFINED_VALUE; }
int32_t position_of(const style_port* s) { return s ? s->get_position() : UNDEFINED_VALUE; }

// Set and not none.
bool displayed(int32_t display) { return is_set(display) && display != DISPLAY_NONE; }

// Integer fields read as numbers count undefined and inherit as 0.
int32_t number(int32_t v) { return is_set(v) ? v : 0; }

// Undefined and inherited values count as 0, so an element with one axis set is judged by that
// axis.
int32_t larger_overflow(const style_port* s) {
  if (!s) return 0;
  int32_t x = number(s->get_overflow_x()), y = number(s->get_overflow_y());
  return x > y ? x : y;
}

// The automatic keyword is stored as a length whose unit is keyword and whose thousandths hold the
// keyword's number, so both must match before an offset counts as not given.
bool given(const tool::value& offset) {
  if (offset.is_undefined() || offset.is_null()) return false;
  return !(offset.is_length() && offset.units() == uint32_t(tool::length_unit::keyword) &&
           offset.thousandths() == int32_t(tool::length_keyword::automatic));
}

}  // namespace

element* painting_root() { return painting_root_; }
void set_painting_root(element* e) { painting_root_ = e; }

namespace {
// A count and not a flag, so nested scopes on one thread stay active until the outermost one ends.
thread_local int view_paints = 0;
}  // namespace

view_paint_scope::view_paint_scope() { ++view_paints; }
view_paint_scope::~view_paint_scope() { --view_paints; }
bool view_paint_scope::active() { return view_paints > 0; }

// Unset visibility counts as visible. The popup bit is tested last and wins over any style, so a
// popup is visible even with display none.
bool element::is_visible(view* v) {
  style_port* s = used_style_for(v);
  int32_t vis = visibility_of(s);
  if (displayed(display_of(s)) && (vis == UNDEFINED_VALUE || vis == VISIBILITY_VISIBLE)) return true;
  return (state & state_bits::POPUP) != 0;
}

bool element::floats(view* v) {
  style_port* s = used_style_for(v);
  return s && number(s->get_float()) != 0;
}

// Floating or leaving the flow takes an element out of this group: a floated element with inline
// display answers false here and true in is_inline_block.
bool element::is_inline(view* v) {
  return display_of(used_style_for(v)) == DISPLAY_INLINE && !floats(v) && !is_out_of_flow(v);
}

bool element::is_inline_block(view* v) {
  int32_t d = display_of(used_style_for(v));
  return d == DISPLAY_INLINE_BLOCK || d == DISPLAY_INLINE_TABLE || floats(v) || is_out_of_flow(v);
}

// Weaker than is_visible: a collapsed element still counts as rendered, since VISIBILITY_NONE is
// the one visibility that rules it out. The popup bit has no say here.
bool element::is_rendered(view* v) {
  style_port* s = used_style_for(v);
  return displayed(display_of(s)) && visibility_of(s) != VISIBILITY_NONE;
}

bool element::is_collapsed(view* v) { return visibility_of(used_style_for(v)) == VISIBILITY_COLLAPSE; }

// Goes by display alone, so a floated or absolutely positioned element with inline display still
// answers true, unlike is_inline.
bool element::is_inline_level(view* v) {
  int32_t d = display_of(used_style_for(v));
  return d == DISPLAY_INLINE || d == DISPLAY_INLINE_BLOCK || d == DISPLAY_INLINE_TABLE;
}

bool element::is_inline_block_in_view() {
  view* v = get_view();
  return v && is_inline_block(v);
}

bool element::in_text_block() const {
  element* pe = parent_element();
  return pe && pe->is_text_block();
}

bool element::is_block_container(view* v) {
  switch (display_of(used_style_for(v))) {
    case DISPLAY_BLOCK:
    case DISPLAY_LIST_ITEM:
    case DISPLAY_TABLE:
    case DISPLAY_TABLE_CELL:
      return true;
    default:
      return false;
  }
}

// Broader than is_block_container: any shown display except plain inline passes, inline-block
// included. Floats and out-of-flow elements pass whatever their display is.
bool element::is_block_level(view* v) {
  style_port* s = used_style_for(v);
  int32_t d = display_of(s);
  if (displayed(d) && d != DISPLAY_INLINE && visibility_of(s) != VISIBILITY_NONE) return true;
  return floats(v) || is_out_of_flow(v);
}

// A row can come from the element's own display or from its flow, so an element laid out as a row
// needs no table-row display.
bool element::is_table_row(view* v) {
  style_port* s = used_style_for(v);
  return display_of(s) == DISPLAY_TABLE_ROW || (s && s->get_flow() == FLOW_TABLE_ROW);
}

bool element::is_table(view* v) {
  int32_t d = display_of(used_style_for(v));
  return d == DISPLAY_TABLE || d == DISPLAY_INLINE_TABLE;
}

bool element::is_inline_table(view* v) { return display_of(used_style_for(v)) == DISPLAY_INLINE_TABLE; }
bool element::is_table_cell_display(view* v) { return display_of(used_style_for(v)) == DISPLAY_TABLE_CELL; }

bool element::is_visible_box(view* v) {
  if (!is_visible(v)) return false;
  style_port* s = used_style_for(v);
  return s && s->paints_box();
}

bool element::is_absolute(view* v) { return position_of(used_style_for(v)) == POSITION_ABSOLUTE; }
bool element::is_relative(view* v) { return position_of(used_style_for(v)) == POSITION_RELATIVE; }
bool element::is_fixed(view* v) { return position_of(used_style_for(v)) == POSITION_FIXED; }

// An airborn element is out of flow whatever its style says. The comparison relies on the order of
// the position constants: every value from POSITION_ABSOLUTE up counts.
bool element::is_out_of_flow(view* v) {
  if (airborn) return true;
  int32_t p = position_of(used_style_for(v));
  return is_set(p) && p >= POSITION_ABSOLUTE;
}

bool element::is_positioned(view* v) {
  int32_t p = position_of(used_style_for(v));
  return is_set(p) && p > POSITION_STATIC;
}

// One complete pair of offsets is needed, 0 with 1 or 2 with 3. Offsets 0 and 2 alone give false.
bool element::has_position_anchors(view* v) {
  style_port* s = used_style_for(v);
  int32_t p = position_of(s);
  if (!s || !(p == POSITION_ABSOLUTE || p == POSITION_FIXED || p == POSITION_POPUP)) return false;
  if (given(s->offset(0)) && given(s->offset(1))) return true;
  return given(s->offset(2)) && given(s->offset(3));
}

// Direction 3 swaps the sides, so 1 is returned as 2 and 2 as 1; 0, no float, stays 0.
int32_t element::float_side(view* v) {
  style_port* s = used_style_for(v);
  if (!s) return 0;
  int32_t side = number(s->get_float());
  if (s->get_direction() == 3) {
    if (side == 1)
      side = 2;
    else if (side == 2)
      side = 1;
  }
  return side;
}

// The cheap tag test comes first and needs no style. After the element's own style and state, the
// parent decides.
bool element::is_clip_root(view* v) {
  if (tag == TAG_HTML || tag == TAG_BODY || tag == TAG_FIELDSET) return true;
  style_port* s = used_style_for(v);
  if (larger_overflow(s) > OVERFLOW_VISIBLE) return true;
  if (floats(v) || display_of(s) == DISPLAY_INLINE_BLOCK || (state & state_bits::POPUP) || is_positioned(v) ||
      is_table_cell())
    return true;
  element* pe = parent_element();
  style_port* ps = pe ? pe->used_style_for(v) : null_style();
  int32_t flow = ps ? ps->get_flow() : UNDEFINED_VALUE;
  // Children of a parent with a special flow are clip roots; an unset, default or text flow does
  // not make them so.
  return is_set(flow) && flow != FLOW_DEFAULT && flow != FLOW_TEXT;
}

// A z-index counts only on a positioned element, while a transform or a non-visible overflow is
// enough by itself. Parentless elements, documents and popups qualify without any style.
bool element::is_stacking_root(view* v) {
  style_port* s = used_style_for(v);
  if (s && ((is_positioned(v) && is_set(s->get_z_index())) || s->has_transform())) return true;
  if (larger_overflow(s) > OVERFLOW_VISIBLE) return true;
  return !parent_element() || is_document() || (state & state_bits::POPUP);
}

// Reads the used style as it stands, without resolving it for a view, so it can be const but may
// see a stale or null style. An unset display counts as hidden, and popups get no exception.
bool element::is_hidden() const {
  int32_t d = display_of(used_style), vis = visibility_of(used_style);
  return !displayed(d) || vis == VISIBILITY_COLLAPSE || vis == VISIBILITY_NONE;
}

// The listed tags are atomic whatever their style. For the rest the view argument is ignored and
// the style is resolved for the document's own view.
bool element::is_atomic(view*) {
  switch (tag) {
    case TAG_BR:
    case TAG_INPUT:
    case TAG_BUTTON:
    case TAG_SELECT:
    case TAG_HR:
    case TAG_IMG:
    case TAG_WIDGET:
    case TAG_IFRAME:
    case TAG_FRAME:
    case TAG_PICTURE:
      return true;
    default:
      break;
  }
  element* doc = get_document();
  style_port* s = used_style_for(doc ? doc->get_view() : nullptr);
  int32_t d = display_of(s);
  // Shown inline and contents elements are settled here, so their behaviors are not asked. An
  // element with display none does reach them.
  if (displayed(d) && visibility_of(s) != VISIBILITY_NONE && (d == DISPLAY_INLINE || d == DISPLAY_CONTENTS))
    return false;
  return behaviors && behaviors->is_atomic(this, d);
}

namespace {

// The stop element itself is not tested, and a popup ends the walk with true before its own test.
// From a SPAN in a P in a DIV, stopping at the DIV, the SPAN and the P are tested. Running out of
// ancestors also gives true, so a stop that is no ancestor means a test up to the root.
template <typename Test>
bool holds_up_to(element* from, const element* stop, const element* also_stop, const Test& test) {
  for (element* e = from; e; e = e->parent_element()) {
    if (e == stop || e == also_stop || (e->state & state_bits::POPUP)) return true;
    if (!test(e)) return false;
  }
  return true;
}

}  // namespace

bool element::is_visible_up_to(view* v, const element* stop) {
  return holds_up_to(this, stop, nullptr, [v](element* e) { return e->is_visible(v); });
}

// Also ends at this thread's painting root, so ancestors above the root being painted cannot hide
// what is inside it.
bool element::is_visible_box_up_to(view* v, const element* stop) {
  return holds_up_to(this, stop, painting_root_, [v](element* e) { return e->is_visible_box(v); });
}

bool element::is_rendered_up_to(view* v, const element* stop) {
  return holds_up_to(this, stop, nullptr, [v](element* e) { return e->is_rendered(v); });
}

}  // namespace html
