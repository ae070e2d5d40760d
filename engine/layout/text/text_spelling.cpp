/*
 * Clears and sets spelling marks over a range of positions, and builds small detached text blocks.
 * mark_misspellings walks the range and gathers it into one piece per text node, which check_node
 * passes to the checker. The checker answers through a callback with offsets into that piece, and
 * check_node turns them back into positions in the node before marking. make_text_pseudo_element
 * shares no state with this path.
 */
#include "layout/text/text_spelling.h"
#include <algorithm>
#include <vector>
#include "base/spell/spell_checker.h"
#include "dom/bookmark.h"
#include "dom/name_flags.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "layout/layout_chooser.h"
#include "layout/text/text_block.h"
#include "layout/text/text_marks.h"

namespace html {

namespace {

const tool::chars misspell_mark("misspell", 8);

// Asks the checker about the node's characters from `a` up to `b` (the node's end when `b` is in
// another node) and marks what it reports.
void check_node(view* v, tool::spell_checker* checker, text* t, const bookmark& a, const bookmark& b) {
  int64_t n = int64_t(t->characters.length());
  // `after` moves a position past its character, so index 4 with `after` set starts the piece at
  // 5. Clamping keeps stale positions inside the text.
  int64_t from = std::clamp<int64_t>(int64_t(a.index()) + int(a.after), 0, n);
  int64_t to = b.node == a.node ? std::clamp<int64_t>(int64_t(b.index()) + int(b.after), from, n) : n;
  if (to <= from) return;
  tool::ustring piece(t->characters().sub(size_t(from), size_t(to)));
  tool::handle<text> hold(t);
  checker->check(piece, [&](tool::SPELL_CORRECTIVE_ACTION, int start, int length, const tool::ustring&) {
    if (start < 0 || length <= 0 || int64_t(start) + length > to - from) return;
    // The second position names the last marked character with `after` set. With `from` 10, a
    // report of start 2 and length 3 marks characters 12 to 14.
    int32_t first = int32_t(from + start), last = int32_t(from + start + length - 1);
    change_text_marks(v, bookmark(t, first, false), bookmark(t, last, true),
                      name_flags::bit_of(misspell_mark), true);
  });
}

}  // namespace

void mark_misspellings(view* v, tool::spell_checker* checker, const bookmark& start, const bookmark& end) {
  change_text_marks(v, start, end, name_flags::bit_of(misspell_mark), false);
  if (!checker || !start.valid() || !end.valid()) return;
  tool::handle<text> current;
  bookmark first;
  range_iterator it(start, end, true);
  bookmark at;
  while (it.next(at)) {
    auto* t = tool::type_cast<text>(at.node.ptr());
    if (!t || t->is_comment()) continue;
    element* owner = t->parent_ptr();
    if (!owner || !owner->is_visible_up_to(v, nullptr)) continue;
    if (t == current.ptr()) continue;
    // A node is checked when the next one turns up, because only then is it known to run to its
    // own end; the last node stops at `end` instead.
    if (current) check_node(v, checker, current, first, current->end_position());
    current = t;
    first = at;
  }
  if (current) check_node(v, checker, current, first, end);
}

tool::handle<element> make_text_pseudo_element(element* context, view* v, tool::wchars chars) {
  tool::handle<element> e(new element(TAG_MARKER));
  if (chars.length) e->append_child(new text(chars), nullptr);
  e->parent = context;
  e->layout_parent = context;
  e->flags |= element_flags::GENERATED_CONTENT;
  std::vector<tool::handle<node>> nodes(e->children.head(), e->children.head() + e->children.length());
  make_text_block(v, e, nodes);
  text_block::ensure_flow(e, v);
  return e;
}

}  // namespace html
