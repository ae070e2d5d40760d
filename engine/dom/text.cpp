#include "dom/text.h"
#include "base/char_table.h"
#include "base/error.h"
#include "base/utf.h"
#include "dom/element.h"
#include "dom/name_flags.h"

namespace html {

text::text(tool::wchars chars) : characters(chars) {}

tool::handle<text> text::make_same_kind(tool::wchars chars) const {
  return tool::handle<text>(new text(chars));
}

tool::handle<text> comment::make_same_kind(tool::wchars chars) const {
  return tool::handle<text>(new comment(chars));
}

tool::handle<node> text::clone_node() const { return make_same_kind(characters()); }

bool text::set_chars(tool::wchars t, view* v) {
  if (t == characters()) return false;
  characters = t;
  if (v) {
    tool::handle<element> b(block_parent(true));
    if (b) {
      b->drop_layout(v);
      v->queue_element_update(b, UPDATE_CHILDREN_CHANGED);
    }
  }
  return true;
}

bool text::is_blank() const {
  for (char16_t c : characters)
    if (c == 0xA0 || !tool::char_table::is_space(c)) return false;
  return true;
}

bool text::set_char_mark(int index, uint16_t marks) {
  int n = int(characters.length());
  if (char_marks.length() != n) char_marks.size(n);
  if (index < 0 || index >= n) return false;
  if (char_marks[index] == marks) return false;
  char_marks[index] = marks;
  return true;
}

uint16_t text::get_char_mark(int index) const { return char_marks[index]; }

bool text::has_char_mark(int index, tool::chars name) const {
  uint16_t marks = get_char_mark(index);
  return name_flags::has(marks, name);
}

char16_t text::char_at(const bookmark& pos) const { return characters[size_t(uint32_t(pos.index()))]; }

void text::position_to_before(bookmark& pos) const {
  if (!pos.after) return;
  size_t at = size_t(pos.index() < 0 ? 0 : pos.index());
  tool::u16::advance(characters(), at, 1);
  pos.pos = int32_t(at);
  pos.after = false;
}

tool::handle<text> text::split(view* v, int offset, bool force) {
  element* p = parent_ptr();
  if (!p) return nullptr;
  int n = int(characters.length());
  if (!force && (offset <= 0 || offset >= n)) return nullptr;
  size_t b = size_t(offset < 0 ? 0 : offset);
  tool::handle<text> rest = make_same_kind(characters(b));
  if (b < size_t(char_marks.length())) {
    rest->char_marks = char_marks(int(b), char_marks.length());
    char_marks.size(int(b));
  }
  characters = tool::ustring(characters(0, b));
  p->insert_child(index + 1, rest, v);
  return rest;
}

int text::merge_next(view* v) {
  tool::handle<node> nn(next_sibling());
  if (!nn || !nn->is_text()) throw tool::error("nn && nn->is_text()");
  text* next = static_cast<text*>(nn.ptr());
  int before = int(characters.length());
  if (next->char_marks.length() || char_marks.length()) {
    char_marks.size(before);
    char_marks.push(next->char_marks());
    char_marks.size(before + int(next->characters.length()));
  }
  characters += next->characters;
  next->detach(1, nullptr);
  if (v)
    if (element* p = parent_ptr()) v->queue_element_update(p, UPDATE_CHILDREN_CHANGED);
  return before;
}

}  // namespace html
