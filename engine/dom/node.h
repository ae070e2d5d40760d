// html::node: the base of everything in a document tree (elements, documents, text, comments).
//
// A node has two counts: the main count of tool::resource, held by the engine, and the external
// count of tool::ext_resource, held by script wrappers and the public interface. It is deleted
// when both are zero. Parents hold their children strongly; a child reaches its parent through a
// weak handle, so a parent's death never waits for its children.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/memory.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/weak.h"
#include "dom/ports/script_binding.h"

namespace html {

class element;
class node;
class ostream;
struct emit_range;
class style_port;
class view;

// Undefined position or counter.
constexpr int32_t UNDEFINED_POS = int32_t(0x80000000);

struct bookmark;

enum node_type_code : int {
  NODE_PLAIN = 0,
  NODE_ELEMENT = 1,
  NODE_TEXT = 3,
  NODE_COMMENT = 8,
};

// Nodes come from the small-block allocator: without malloc's per-block header an element and a
// text node each take a size class of their own exact size.
class node : public tool::resource,
             public tool::ext_resource,
             public script_expando_interface,
             public tool::mem::pooled {
 public:
  HALVIR_TYPE_TOKEN(node, tool::resource)

  node();
  node(const node&) = delete;
  node& operator=(const node&) = delete;
  ~node() override;

  // ---- lifetime -------------------------------------------------------------------------------
  // Main count at zero: deleted unless an external holder remains.
  void on_last_release() override;
  // External count at zero: deleted when the main count is zero too.
  void ext_finalize() override;

  // ---- identity -------------------------------------------------------------------------------
  tool::chars class_name() const override { return tool::chars("html::node"); }
  // "!seo" answers the node itself, through which the script expando interface is reached.
  bool query_interface(tool::chars name, tool::resource** out) override;
  virtual int node_type() const { return NODE_PLAIN; }
  virtual tool::string tag_name() const { return tool::string(); }
  virtual tool::string debug_text() const { return tool::string(); }

  // ---- character data -------------------------------------------------------------------------
  virtual tool::wchars chars() const { return tool::wchars(); }
  virtual bool set_chars(tool::wchars text, view* v);
  virtual bool is_blank() const { return false; }
  // Mark sets: bit k - 1 stands for the k-th name of the text-mark registry.
  virtual bool set_char_mark(int index, uint16_t marks);
  virtual uint16_t get_char_mark(int index) const;
  virtual bool has_char_mark(int index, tool::chars name) const;
  // The character at a position; 0 outside the data.
  virtual char16_t char_at(const bookmark& pos) const;

  // ---- kinds ----------------------------------------------------------------------------------
  virtual bool is_text() const { return false; }
  virtual bool is_element() const { return false; }
  virtual bool is_document() const { return false; }
  virtual bool is_comment() const { return false; }
  virtual bool is_document_fragment() const { return false; }
  virtual bool is_fragment() const { return false; }
  // The nodes a fragment stands for when it is inserted.
  virtual tool::array<tool::handle<node>> fragment_children() const { return {}; }
  virtual bool contains(const node*) const { return false; }
  virtual bool has_children() const { return false; }

  // ---- comparison -----------------------------------------------------------------------------
  // Deep comparison: node type, characters, tags, attributes and children in order.
  virtual bool is_equal_node(const node* other) const;
  bool is_same_node(const node* other) const { return this == other; }
  // Same shape: types, texts, tags, element keys and children (attributes other than the keys
  // and states are not compared).
  bool same_structure(const node* other) const;

  // ---- tree -----------------------------------------------------------------------------------
  virtual view* get_view() const;
  // The document root (an element answering is_document); null outside a document.
  virtual element* get_document() const;
  element* owner_document() const { return get_document(); }
  virtual node* first_child() const { return nullptr; }
  virtual node* last_child() const { return nullptr; }
  virtual node* next_sibling() const;
  virtual node* previous_sibling() const;
  // The used style of the parent element; the null style without one.
  virtual style_port* node_style(view* v) const;
  virtual tool::ustring language() const;
  virtual tool::ustring theme() const;

  // ---- links ----------------------------------------------------------------------------------
  virtual void set_parent(element* p, int32_t idx);
  // In a parent and either in its children or held outside them by an element that is not a
  // document.
  virtual bool is_attached() const;
  virtual node* find_node_by_uid(int32_t id);
  // The element is going away: when it is the parent the node is cut loose, otherwise the layout
  // parent falls back to the parent.
  virtual void on_parent_gone(element* dying);
  virtual void restore_parent();
  // Takes the node out of its parent. A zero low byte of the flag keeps the document as the
  // parent link. Without a view the node's own view is told.
  virtual bool detach(uint32_t flag, view* v);
  virtual tool::handle<node> clone_node() const = 0;
  // Writes the node as HTML; the range's marker writers run where its ends lie.
  virtual void emit(ostream& os, const emit_range* range) const;

  // The DOM parent (elements answer themselves).
  virtual element* element_or_dom_parent() const;
  virtual element* element_or_parent() const;
  // The layout parent when set, else the DOM parent.
  virtual element* parent_element() const;
  virtual element* block_container_parent(view* v) const;
  virtual element* block_container_ancestor(view* v) const;
  virtual element* block_container_of(view* v) const;
  // The nearest block, through layout parents when asked; the topmost element when none.
  virtual element* block_parent(bool through_layout) const;
  virtual element* block_or_row_parent(bool through_layout) const;
  virtual element* parent_text_block() const;
  bookmark position_before(bool after) const;
  virtual bool is_inside(const element* e, bool inclusive) const;
  virtual bool is_descendant_of(const node* n, bool inclusive) const;
  // Into the node's range: before the first item, or after the last one.
  virtual void normalize_position(bookmark& pos) const;
  // An after-position becomes the before-position of what follows.
  virtual void position_to_before(bookmark& pos) const;
  // First and last position inside the node.
  virtual bookmark start_position() const;
  virtual bookmark end_position() const;
  virtual bool is_at_start(const bookmark& pos) const;
  virtual bool is_at_end(const bookmark& pos) const;
  // One position forward or backward in document order; the character passed, if any, goes to
  // the out parameter (0 otherwise). False when there is nowhere to go.
  virtual bool step_forward(bookmark& pos, char16_t& passed) const;
  virtual bool step_backward(bookmark& pos, char16_t& passed) const;
  // Whether the position names a character the caret can pass (dom/element_positions.cpp has the
  // element's and the text's forms).
  virtual bool is_char_position(view* v, const bookmark& pos) const;
  // Whether a caret may rest at the position.
  virtual bool is_caret_stop(view* v, const bookmark& pos) const;
  // One step of a kind: 0 backward and 1 forward on screen, 2 next and 3 previous in content order,
  // 8 and 9 line start and end (answered by the text block for its text). The characters passed
  // by a step of kind 2 are appended to `text` when given. False when the node cannot step.
  virtual bool step_position(view* v, bookmark& pos, uint32_t kind, tool::array<char16_t>* text) const;

  // ---- script side ----------------------------------------------------------------------------
  bool get_script_object(tool::handle<script_ref>& out) override;
  // Releases the script objects held for the node (elements: for their subtree too).
  virtual void drop_script_object(view*) { script_object.release(); }

  // The parent element of the weak link, or null.
  element* parent_ptr() const;
  element* layout_parent_ptr() const;

  tool::weak_handle<element> parent;
  tool::weak_handle<element> layout_parent;
  tool::handle<script_ref> script_object;
  // The two 32-bit fields side by side: a node is built by the hundred thousand.
  int32_t index = -1;
  const int32_t uid;

 protected:
  // Deletes the node when both counts are zero.
  void delete_if_unheld();
};

// A text position: a character index in a text node, a child index in an element.
struct bookmark {
  tool::handle<html::node> node;
  int32_t pos = UNDEFINED_POS;
  bool after = false;

  bookmark() = default;
  bookmark(html::node* n, int32_t p, bool a) : node(n), pos(p), after(a) {}
  // The position as a number: undefined (and the inherit marker) count as 0.
  int32_t index() const { return pos == UNDEFINED_POS || pos == int32_t(0x80000001) ? 0 : pos; }

  // A node, a defined position, the node attached and with an element of its own or above.
  bool valid() const;
  // Valid and at the start or the end of an element.
  bool at_element_start() const;
  bool at_element_end() const;
  // Valid and at the start or end of an element that is a block container in the view, or at
  // the start of one laid out as a unit.
  bool at_block_container_start(view* v) const;
  bool at_block_container_end(view* v) const;
  bool at_atomic_box_start() const;
  // A copy in normal form: an after-position becomes the before-position of what follows.
  bookmark normalized() const;
  // Twice the index of every node from the topmost ancestor down, then pos * 2 + after; empty
  // for an invalid position. Sorting paths sorts positions in document order.
  void path(tool::array<int32_t>& out) const;
  // The same from below the root (the root's own entry and those above it left out).
  void path_under(tool::array<int32_t>& out, const html::node* root) const;
  // The position a path made under the root names: each entry descends into a child while one is
  // there; an entry that does not fit gives the position before the deepest node reached.
  static bookmark from_path(tool::slice<int32_t> path, html::node* root);

  // Through the node: a valid position its node calls a character position, a caret stop, the
  // node's end.
  bool is_char_pos(view* v) const;
  bool is_caret_stop(view* v) const;
  bool is_end() const;
  // One step of the kind (see node::step_position) after the node's block was laid out; false
  // without a block.
  bool step(view* v, uint32_t kind, tool::array<char16_t>* text = nullptr);

  friend bool differs(const bookmark& a, const bookmark& b) {
    return a.node != b.node || a.index() != b.index() || a.after != b.after;
  }
};

// Document order of two positions.
bool is_after(const bookmark& a, const bookmark& b);
inline bool is_before(const bookmark& a, const bookmark& b) { return is_after(b, a); }
inline bool is_not_before(const bookmark& a, const bookmark& b) { return !is_after(b, a); }
inline bool is_not_after(const bookmark& a, const bookmark& b) { return !is_after(a, b); }
// a <= p < b after ordering a and b; false unless all three are valid.
bool in_between(const bookmark& p, const bookmark& a, const bookmark& b);
// Equal, or the end of one node and the start of its next sibling.
bool same_place(const bookmark& a, const bookmark& b);
bool path_is_after(tool::slice<int32_t> a, tool::slice<int32_t> b);

}  // namespace html
