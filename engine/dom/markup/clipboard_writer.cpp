/*
 * Turns a stretch of the tree into HTML or plain text on an output stream. The range writers find
 * the common ancestor of both ends and walk from one to the other, writing the characters passed
 * and reacting to the element starts and ends met. For HTML, tags the walk does not reach are
 * added before and after it. For plain text, a small sink holds the white-space and visibility
 * state, which the walk updates at element boundaries.
 */
#include "dom/markup/clipboard_writer.h"
#include "base/char_table.h"
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/markup/html_ostream.h"
#include "dom/tag_table.h"

namespace html::clipboard {

namespace {

constexpr tool::chars START_MARKER("<!--StartFragment-->");
constexpr tool::chars END_MARKER("<!--EndFragment-->");

// A zero stands for a step of the walk that crossed no character, so nothing is written for it.
void write_char(ostream& os, char16_t c) {
  if (c) os.write_content(tool::wchars(&c, 1));
}

// The element that holds the position: a text's parent, or the element itself.
element* element_of(const bookmark& b) { return b.node ? b.node->element_or_dom_parent() : nullptr; }

// Start tags of the elements from just below the ancestor down to the element, outermost first.
void emit_open_tags(ostream& os, const element* ancestor, element* to) {
  tool::array<element*> chain;
  // The climb meets the innermost element first, so the chain is written backwards: for an i in a
  // p below the ancestor it holds i, p and gives the p tag, then the i tag.
  for (element* e = to; e && e != ancestor; e = e->parent_ptr()) chain.push(e);
  for (int i = chain.length(); i-- > 0;)
    if (!chain[i]->is_document()) chain[i]->emit_start_tag(os);
}

// End tags from the element up to just below the ancestor, innermost first.
void emit_close_tags(ostream& os, const element* ancestor, element* from) {
  for (element* e = from; e && e != ancestor; e = e->parent_ptr())
    if (!e->is_document()) e->emit_end_tag(os);
}

}  // namespace

void emit_fragment(ostream& os, const bookmark& s, const bookmark& e, const element* root) {
  node* common = common_ancestor(s.node, e.node);
  if (!common) return;
  range_iterator walker(s, e, true);
  bookmark at;
  element* a = as_element(common);
  // Both ends lie in one node that is no element, so no element has to be opened or closed between
  // them.
  if (!a) {
    if (root) os.write_ascii(START_MARKER);
    while (walker.next(at)) write_char(os, walker.passed());
    if (root) {
      os.write_ascii(END_MARKER);
      os.write_ascii(tool::chars("</html>"));
    }
    return;
  }
  bool inside_root = root && a != root && a->is_inside(root, false);
  // The opening side. An element whose start the walk visits gets its start tag from the walk.
  element* se = element_of(s);
  if (s.node == a && a->is_at_start(s)) {
    if (root) os.write_ascii(START_MARKER);
  } else {
    if (inside_root) a->emit_start_tag(os);
    // A start at the very front of a text takes the enclosing elements into the fragment, so the
    // marker precedes their tags. A start further in leaves them outside: for "xy" in an i
    // element, starting after the x gives the i tag, the marker, then "y".
    if (s.node->is_text() && s.node->is_at_start(s)) {
      if (root) os.write_ascii(START_MARKER);
      emit_open_tags(os, a, se);
    } else if (s.at_element_start()) {
      if (root) os.write_ascii(START_MARKER);
      // Stops at the parent, because the walk writes the start tag of se itself; opening it here
      // too would double it.
      emit_open_tags(os, a, se->parent_ptr());
    } else {
      emit_open_tags(os, a, se);
      if (root) os.write_ascii(START_MARKER);
    }
  }
  while (walker.next(at)) {
    // The character goes out before the position is examined, so the last one of a comment
    // precedes the closing delimiter.
    write_char(os, walker.passed());
    if (at.at_element_start()) {
      static_cast<element*>(at.node.ptr())->emit_start_tag(os);
    } else if (at.at_element_end()) {
      const element* x = static_cast<element*>(at.node.ptr());
      // Elements of the empty kind have no content and get no end tag.
      if (tag::content_kind(int(x->tag)) != tag::KIND_EMPTY) x->emit_end_tag(os);
    } else if (at.node->is_comment()) {
      if (at.node->is_at_start(at)) os.write_ascii(tool::chars("<!--"));
      if (at.node->is_at_end(at)) os.write_ascii(tool::chars("-->"));
    }
  }
  // The closing side mirrors the opening one.
  element* ee = element_of(e);
  if (e.node == a && a->is_at_end(e)) {
    if (root) os.write_ascii(END_MARKER);
    return;
  }
  if (e.node->is_text() && e.node->is_at_end(e)) {
    emit_close_tags(os, a, ee);
    if (root) os.write_ascii(END_MARKER);
  } else if (e.at_element_end()) {
    // The walk has already written the end tag of ee, so closing begins at its parent.
    emit_close_tags(os, a, ee->parent_ptr());
    if (root) os.write_ascii(END_MARKER);
  } else {
    if (root) os.write_ascii(END_MARKER);
    emit_close_tags(os, a, ee);
  }
  // Pairs with the start tag written for the common ancestor before the walk.
  if (inside_root) a->emit_end_tag(os);
}

void emit_cells_fragment(ostream& os, tool::slice<tool::handle<element>> cells) {
  os.write_ascii(tool::chars("<table>"));
  os.write_ascii(START_MARKER);
  int row = -1;
  bool any = false;
  for (const tool::handle<element>& cell : cells) {
    element* r = cell->parent_ptr();
    int this_row = r ? r->index : -1;
    // A new row opens whenever the row index differs from that of the cell before, so cells must
    // come grouped by row: indexes 0, 0, 1 give two rows. The first cell needs the separate flag,
    // since a cell without a parent has index -1, the same as the initial value.
    if (!any || this_row != row) {
      if (any) os.write_ascii(tool::chars("</tr>"));
      os.write_ascii(tool::chars("<tr>"));
    }
    row = this_row;
    any = true;
    cell->emit(os, nullptr);
  }
  if (any) os.write_ascii(tool::chars("</tr>"));
  os.write_ascii(END_MARKER);
  os.write_ascii(tool::chars("</table>"));
}

namespace {

// The white-space values that collapse runs of spaces: undefined, normal and nowrap.
bool collapses(const style_port* s) {
  // A missing style counts as undefined, so unstyled text collapses.
  int32_t ws = s ? s->get_white_space() : UNDEFINED_VALUE;
  return ws == UNDEFINED_VALUE || ws == 0 || ws == 1;
}

bool is_shown(element* e, view* v) {
  style_port* s = e ? e->used_style_for(v) : nullptr;
  return !s || s->get_display() != DISPLAY_NONE;
}

bool is_block_displayed(element* e, view* v) {
  style_port* s = e ? e->used_style_for(v) : nullptr;
  // Without a style the element counts as inline and causes no line break.
  if (!s) return false;
  switch (s->get_display()) {
    case DISPLAY_BLOCK:
    case DISPLAY_LIST_ITEM:
    case DISPLAY_TABLE:
    case DISPLAY_ROW_GROUP:
    case DISPLAY_TABLE_ROW:
      return true;
    default:
      return false;
  }
}

struct text_sink {
  ostream& os;
  bool visible = true;
  bool collapse = true;
  int count = 0;
  bool last_was_space = true;

  void put(char16_t c) {
    if (!visible) return;
    if (collapse) {
      if (tool::char_table::is_space(c)) {
        // Just the first visible character can take this branch, and it is kept as it is. Two
        // spaces, "a", two spaces, "b" come out as one space, "a", one space, "b".
        if (count == 0) {
          os.write_text(tool::wchars(&c, 1));
          last_was_space = true;
        } else if (!last_was_space) {
          os.write_text(tool::wchars(u" ", 1));
          last_was_space = true;
        }
      } else {
        os.write_text(tool::wchars(&c, 1));
        last_was_space = false;
      }
    } else {
      // Preserved text clears the flag even after a space, so a collapsible space straight after
      // it is still written.
      last_was_space = false;
      if (c == u'\n')
        os.write_text(tool::wchars(u"\r\n", 2));
      else
        os.write_text(tool::wchars(&c, 1));
    }
    ++count;
  }
};

}  // namespace

void emit_text(view* v, ostream& os, const bookmark& s, const bookmark& e) {
  if (!s.valid() || !e.valid()) return;
  escape_scope scope(os, false);
  element* se = element_of(s);
  text_sink sink{os};
  // The walk may begin inside this element without visiting its start, so its white-space mode is
  // set beforehand.
  sink.collapse = collapses(se ? se->used_style_for(v) : nullptr);
  node* common = common_ancestor(s.node, e.node);
  if (!common) return;
  range_iterator walker(s, e, true);
  bookmark at;
  if (!common->is_element()) {
    while (walker.next(at))
      if (walker.passed()) sink.put(walker.passed());
    if (walker.passed()) sink.put(walker.passed());
    return;
  }
  // The break after a block is held back until the next text, the next element end or the end of
  // the walk. One is owed at a time, and another element end writes it before owing its own.
  bool pending_break = false;
  auto line_break = [&] { os.write_text(tool::wchars(u"\r\n", 2)); };
  while (walker.next(at)) {
    // The walk passes characters of comments too; the text test keeps them out.
    if (walker.passed() && at.node->is_text()) {
      if (pending_break) line_break();
      pending_break = false;
      sink.put(walker.passed());
    }
    if (at.at_element_start()) {
      element* x = static_cast<element*>(at.node.ptr());
      sink.collapse = collapses(x->used_style_for(v));
      sink.visible = is_shown(x, v);
      sink.last_was_space = true;
      if (x->tag == TAG_BR) line_break();
      if (x->is_image_block()) {
        tool::ustring alt = x->attributes.find(ATTR_ALT);
        for (char16_t c : alt) sink.put(c);
      }
    } else if (at.at_element_end()) {
      element* x = static_cast<element*>(at.node.ptr());
      if (pending_break) line_break();
      pending_break = false;
      if (is_block_displayed(x, v)) {
        element* parent = x->parent_ptr();
        sink.collapse = collapses(parent ? parent->used_style_for(v) : nullptr);
        // Visibility is still that of the closing element here; it must be read before the
        // parent's value replaces it below, or a hidden block would owe a break.
        if (sink.visible) pending_break = true;
      }
      sink.visible = is_shown(x->parent_ptr(), v);
    }
  }
  if (pending_break) line_break();
  if (walker.passed()) sink.put(walker.passed());
}

void emit_cells_text(view* v, ostream& os, tool::slice<tool::handle<element>> cells) {
  // Each cell gets a fresh sink, so white-space state does not carry over from one cell to the
  // next.
  for (const tool::handle<element>& cell : cells)
    emit_text(v, os, cell->start_position(), cell->end_position());
}

}  // namespace html::clipboard
