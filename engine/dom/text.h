// html::text: a run of characters with an optional mark set per character; html::comment: the same
// data as a node of its own kind.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/node.h"

namespace html {

class text : public node {
 public:
  HALVIR_TYPE_TOKEN(text, node)

  explicit text(tool::wchars chars);
  // Shares the string's block (the parser hands repeated texts out this way).
  explicit text(const tool::ustring& chars) : characters(chars) {}

  tool::chars class_name() const override { return tool::chars("text"); }
  int node_type() const override { return NODE_TEXT; }
  tool::string tag_name() const override { return tool::string("#text"); }
  tool::string debug_text() const override { return tool::string("Text"); }
  bool is_text() const override { return true; }

  tool::wchars chars() const override { return characters(); }
  // False when the characters are the same; otherwise replaces them and, with a view, has the
  // block parent laid out again.
  bool set_chars(tool::wchars text, view* v) override;
  // Only white space, and no no-break space; an empty text is blank.
  bool is_blank() const override;
  bool set_char_mark(int index, uint16_t marks) override;
  uint16_t get_char_mark(int index) const override;
  bool has_char_mark(int index, tool::chars name) const override;
  char16_t char_at(const bookmark& pos) const override;

  tool::handle<node> clone_node() const override;
  void emit(ostream& os, const emit_range* range) const override;
  void position_to_before(bookmark& pos) const override;
  bookmark end_position() const override;
  bool is_at_start(const bookmark& pos) const override;
  bool is_at_end(const bookmark& pos) const override;
  bool step_forward(bookmark& pos, char16_t& passed) const override;
  bool step_backward(bookmark& pos, char16_t& passed) const override;
  // A character boundary the text block of the node lays out (an empty text's start too).
  bool is_char_position(view* v, const bookmark& pos) const override;
  bool is_caret_stop(view* v, const bookmark& pos) const override;
  bool step_position(view* v, bookmark& pos, uint32_t kind, tool::array<char16_t>* text) const override;

  // Splits at the offset (0 < offset < length unless forced): this node keeps the characters
  // before it, a new node after this one gets the rest. Marks go with their characters. Null
  // without a parent or with the offset out of range.
  tool::handle<text> split(view* v, int offset, bool force);
  // Appends the next sibling's characters and marks and takes that sibling out of the tree;
  // answers the former length. Throws tool::error when the next sibling is not a text.
  int merge_next(view* v);

  tool::ustring characters;
  tool::array<uint16_t> char_marks;

 protected:
  // Comments are texts of another class; cloning keeps the class.
  virtual tool::handle<text> make_same_kind(tool::wchars chars) const;
};

class comment : public text {
 public:
  HALVIR_TYPE_TOKEN(comment, text)

  explicit comment(tool::wchars chars) : text(chars) {}
  explicit comment(const tool::ustring& chars) : text(chars) {}

  tool::chars class_name() const override { return tool::chars("html::comment"); }
  int node_type() const override { return NODE_COMMENT; }
  tool::string tag_name() const override { return tool::string("#comment"); }
  tool::string debug_text() const override { return tool::string("Comment"); }
  bool is_text() const override { return false; }
  bool is_comment() const override { return true; }
  bool is_blank() const override { return true; }
  // Always escaped, inside comment markers.
  void emit(ostream& os, const emit_range* range) const override;

 protected:
  tool::handle<text> make_same_kind(tool::wchars chars) const override;
};

}  // namespace html
