#include "layout/text/text_marks.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/name_flags.h"
#include "dom/ports/view.h"
#include "dom/text.h"
#include "layout/text/text_flow.h"

namespace html {

namespace {

// The characters of a text node, or null for a position that names none.
text* text_at(const bookmark& pos) {
  auto* t = tool::type_cast<text>(pos.node.ptr());
  if (!t || t->is_comment()) return nullptr;
  int32_t i = pos.index();
  return i >= 0 && size_t(i) < t->characters.length() ? t : nullptr;
}

// Adding registers the names; removing only looks them up.
uint16_t bits_of(tool::slice<tool::chars> names, bool add) {
  uint16_t bits = 0;
  for (tool::chars n : names) bits |= add ? name_flags::bit_of(n) : name_flags::find_bit(n);
  return bits;
}

// The text block that lays out the node gives up its runs so that the marks make runs of their
// own (its spell check is kept), and it and its containers are laid out again on the next pass.
void text_changed(view* v, element* owner) {
  for (element* e = owner; e; e = e->parent_element())
    if (auto* f = tool::type_cast<tflow::text_flow>(e->layout.ptr())) {
      f->reset();
      for (element* c = e; c; c = c->layout_parent_ptr() ? c->layout_parent_ptr() : c->parent_ptr())
        c->reset_intrinsic_size();
      if (v) v->queue_element_update(e, UPDATE_REPAINT);
      return;
    }
}

}  // namespace

int change_text_marks(view* v, const bookmark& start, const bookmark& end, uint16_t bits, bool add) {
  if (!start.valid() || !end.valid()) return 0;
  int written = 0;
  int32_t last_written = -1, last_old = -1;
  uint16_t computed = 0;
  element* entered = nullptr;
  range_iterator it(start, end, true);
  bookmark at;
  while (it.next(at)) {
    text* t = text_at(at);
    if (!t) continue;
    int32_t i = at.index();
    uint16_t old = t->get_char_mark(i);
    if (int32_t(old) == last_written) continue;
    if (int32_t(old) != last_old) {
      computed = add ? uint16_t(old | bits) : uint16_t(old & ~bits);
      last_old = old;
    }
    bool changed = old != computed && t->set_char_mark(i, computed);
    last_written = computed;
    ++written;
    // The element's text is laid out again once per element, and only when a mark changed.
    element* owner = t->parent_element();
    if (changed && owner != entered) {
      entered = owner;
      text_changed(v, owner);
    }
  }
  return written;
}

int add_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> names) {
  return change_text_marks(v, start, end, bits_of(names, true), true);
}

int remove_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::chars> names) {
  return change_text_marks(v, start, end, bits_of(names, false), false);
}

uint16_t text_marks_at(const bookmark& pos) {
  text* t = text_at(pos);
  return t ? t->get_char_mark(pos.index()) : 0;
}

uint16_t text_marks_of_range(const bookmark& start, const bookmark& end) {
  if (!start.valid() || !end.valid()) return 0;
  if (!differs(start, end)) return text_marks_at(start);
  uint16_t all = 0;
  range_iterator it(start, end, true);
  bookmark at;
  while (it.next(at)) all |= text_marks_at(at);
  return all;
}

bool word_range_at(const bookmark& pos, bookmark& start, bookmark& end, tool::chars mark, tool::ustring& out) {
  if (!pos.valid()) return false;
  text* t = text_at(pos);
  uint16_t bit = name_flags::find_bit(mark);
  if (!t || !bit || !(t->get_char_mark(pos.index()) & bit)) return false;
  int32_t a = pos.index(), b = pos.index();
  while (a > 0 && (t->get_char_mark(a - 1) & bit)) --a;
  int32_t n = int32_t(t->characters.length());
  while (b + 1 < n && (t->get_char_mark(b + 1) & bit)) ++b;
  start = bookmark(t, a, false);
  end = bookmark(t, b, true);
  out = tool::ustring(t->characters().sub(size_t(a), size_t(b) + 1));
  return true;
}

}  // namespace html
