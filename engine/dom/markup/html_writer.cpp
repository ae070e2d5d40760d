// Nodes written back as HTML.
#include "base/symbol_table.h"
#include "dom/attribute_list.h"
#include "dom/element.h"
#include "dom/markup/html_ostream.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

namespace {

// The null test comes first, so a range end that was never set matches no position and differs()
// is not asked about it.
bool same_position(const bookmark& a, const bookmark& b) { return a.node && !differs(a, b); }

// Runs the marker writers whose ends lie at the position.
void mark(const emit_range* range, const bookmark& at) {
  // element::emit calls this for every element, with or without a selection; a null range asks for
  // plain markup.
  if (!range) return;
  if (range->start_marker && same_position(range->start, at)) range->start_marker();
  if (range->end_marker && same_position(range->end, at)) range->end_marker();
}

}  // namespace

// A kind of node with no override of its own writes nothing.
void node::emit(ostream&, const emit_range*) const {}

// Only a text that holds an end of the range goes out one unit at a time, so that a marker can
// fall between two units; any other text is written in one call. With "abc" and a start at index
// 1, not after, the order is a, marker, b, c. An empty text that holds an end runs no marker,
// since the loop has no turn.
void text::emit(ostream& os, const emit_range* range) const {
  bool is_start = range && range->start.node == this;
  bool is_end = range && range->end.node == this;
  if (!is_start && !is_end) {
    os.write_content(characters());
    return;
  }
  // Index 2 with after set means behind the third unit, so each unit is checked once before and
  // once after it is written.
  auto at = [](const bookmark& b, int i, bool after) { return b.index() == i && b.after == after; };
  for (int i = 0, n = int(characters.length()); i < n; ++i) {
    if (is_end && range->end_marker && at(range->end, i, false)) range->end_marker();
    if (is_start && range->start_marker && at(range->start, i, false)) range->start_marker();
    os.write_content(characters(size_t(i), size_t(i) + 1));
    if (is_end && range->end_marker && at(range->end, i, true)) range->end_marker();
    if (is_start && range->start_marker && at(range->start, i, true)) range->start_marker();
  }
}

void comment::emit(ostream& os, const emit_range*) const {
  escape_scope scope(os, true);
  os.write_ascii(tool::chars("<!--"));
  os.write_escaped(characters());
  os.write_ascii(tool::chars("-->"));
}

void attribute_list::emit(ostream& os) const {
  escape_scope scope(os, true);
  for (const entry& e : entries) {
    os.write_ascii(tool::chars(" "));
    tool::string name = tool::symbol_name(e.name);
    os.write_ascii(name());
    // An attribute without a value is written as its bare name, with no equals sign or quotes.
    if (e.value.is_empty()) continue;
    os.write_ascii(tool::chars("=\""));
    os.write_escaped(e.value());
    os.write_ascii(tool::chars("\""));
  }
}

// Answers whether the element is still open. After false, emit() must write neither content nor an
// end tag, because the tag has closed itself.
bool element::emit_start_tag(ostream& os) const {
  int id = int(tag);
  tool::string name = tag::name(id);
  os.write_ascii(tool::chars("<"));
  os.write_ascii(name());
  attributes.emit(os);
  if (tag::content_kind(int(tag)) == tag::KIND_EMPTY) {
    os.write_ascii(tool::chars("/>"));
    return false;
  }
  os.write_ascii(tool::chars(">"));
  return true;
}

void element::emit_end_tag(ostream& os) const {
  int id = int(tag);
  tool::string name = tag::name(id);
  os.write_ascii(tool::chars("</"));
  os.write_ascii(name());
  os.write_ascii(tool::chars(">"));
}

void element::emit_content(ostream& os, const emit_range* range) const {
  // Raw-text elements pass false here, the others true. Comments and attribute lists open a scope
  // of their own with true, whatever element they stand in.
  escape_scope scope(os, tag::content_kind(int(tag)) != tag::KIND_RAW_TEXT);
  for (const tool::handle<node>& c : children)
    if (c) c->emit(os, range);
}

void element::emit(ostream& os, const emit_range* range) const {
  // This position lies outside the element: its markers come before the start tag, and those of
  // the end position after the end tag. Both run for synthetic and empty elements too.
  mark(range, start_position());
  if ((state & state_bits::SYNTHETIC) || (flags & element_flags::SYNTHETIC)) {
    // An element the parser implied writes no tags, but the ends of the range inside it still count.
    emit_content(os, range);
  } else if (emit_start_tag(os)) {
    // Skipped for an element of the empty kind, so range ends inside its children run no marker.
    emit_content(os, range);
    emit_end_tag(os);
  }
  mark(range, end_position());
}

}  // namespace html
