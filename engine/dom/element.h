// html::element: a tag with attributes, a state word, children and the records that style, layout,
// painting and the controls attach to it. Every tag of a document, every generated box and every
// document root is an element.
//
// Its operations are grouped below by area. Tree changes take an optional view: without one they
// change only the tree (which is how trees are built before they are shown); with one they also
// queue the changed elements and post content notices.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/animation.h"
#include "dom/attribute_list.h"
#include "dom/control.h"
#include "dom/element_state.h"
#include "dom/layout_data.h"
#include "dom/node.h"
#include "dom/style.h"
#include "dom/view.h"

namespace html {

// How an element answers its used style for a view.
class style_provider {
 public:
  virtual style* used_style_for(view* v) = 0;

 protected:
  ~style_provider() = default;
};

// How an element answers its effective state word.
class state_provider {
 public:
  // The stored state with the derived bits; `full` recomputes the inherited disabled and
  // read-only bits as well.
  virtual element_state get_state(bool full) const = 0;

 protected:
  ~state_provider() = default;
};

using element_visitor = std::function<bool(element*)>;

// A run-time CSS variable of an element.
struct element_variable {
  uint32_t symbol = 0;
  tool::value value;
};

class element : public node, public tool::weakable, public style_provider {
 public:
  HALVIR_TYPE_TOKEN(element, node)

  explicit element(uint32_t tag_id);
  ~element() override;
  // An engine-made box (generated content): flagged synthetic, element index -2.
  static tool::handle<element> make_synthetic(uint32_t tag_id);

  // ---- lifetime -------------------------------------------------------------------------------
  // Drops the layout state and cuts the children loose before the node rules apply.
  void on_last_release() override;

  // ---- identity -------------------------------------------------------------------------------
  tool::chars class_name() const override { return tool::chars("html::element"); }
  int node_type() const override { return NODE_ELEMENT; }
  tool::string tag_name() const override;
  // Element(TAG#id.class1.class2)
  tool::string debug_text() const override;
  bool is_element() const override { return true; }
  bool is_equal_node(const node* other) const override;

  // ---- node links -----------------------------------------------------------------------------
  node* first_child() const override { return children.length() ? children[0].ptr() : nullptr; }
  node* last_child() const override { return children.length() ? children.last().ptr() : nullptr; }
  bool has_children() const override { return children.length() != 0; }
  bool contains(const node* n) const override;
  void set_parent(element* p, int32_t idx) override;
  node* find_node_by_uid(int32_t id) override;
  void on_parent_gone(element* dying) override;
  void restore_parent() override;
  tool::handle<node> clone_node() const override { return clone(true, true); }
  tool::ustring language() const override;
  tool::ustring theme() const override;

  // ---- parent walks ---------------------------------------------------------------------------
  element* element_or_dom_parent() const override { return const_cast<element*>(this); }
  element* element_or_parent() const override { return const_cast<element*>(this); }
  element* parent_element() const override;
  element* block_container_ancestor(view* v) const override;
  element* block_container_of(view* v) const override;
  element* block_parent(bool through_layout) const override;
  element* block_or_row_parent(bool through_layout) const override;
  bool is_inside(const element* e, bool inclusive) const override;
  void normalize_position(bookmark& pos) const override;
  element* containing_document() const { return get_document(); }
  // Owner of a popup as the view reports it, else the DOM parent; null when not attached.
  element* ui_parent(view* v) const;
  element* ui_layout_parent(view* v) const;
  virtual bool is_ui_ancestor(view* v, const element* e, bool inclusive) const;
  // The nearest block with layout and a positive size, or a popup; the topmost element if none.
  virtual element* sized_block_ancestor() const;
  virtual element* table_of() const;
  virtual element* table_cell_of() const;

  // ---- children -------------------------------------------------------------------------------
  // Neither a comment nor a blank text.
  virtual node* first_significant_child() const;
  virtual node* last_significant_child() const;
  virtual element* first_element_child() const;
  virtual element* last_element_child() const;
  virtual element* next_element_sibling() const;
  virtual element* previous_element_sibling() const;
  virtual element* element_child_after(const node* child) const;
  virtual element* element_child_before(const node* child) const;
  virtual int element_child_count() const;
  virtual element* nth_element_child(int n) const;
  // The rank among the parent's element children (0 without parent).
  int32_t element_index() const;

  // ---- search ---------------------------------------------------------------------------------
  virtual element* find_by_id_below(tool::wchars id) const { return find_by_id(id, false, true); }
  virtual element* find_by_id(tool::wchars id, bool check_self, bool skip_documents) const;
  virtual element* find_by_tag(uint32_t tag_id, bool check_self, bool skip_documents) const;
  // Searches the subtree when the scope is the element itself, otherwise the element and then
  // outward through its ancestors and their other subtrees.
  virtual element* find_by_for(tool::wchars text, const element* scope) const;
  virtual element* find_by_id_or_name(tool::wchars text, const element* scope, bool with_name) const;
  element* find_by_uid(int32_t id);

  // ---- layout children ------------------------------------------------------------------------
  // Offers each layout child to the function until it answers true; answers whether one did.
  virtual bool for_each_layout_child(const element_visitor& fn) const;
  virtual bool for_each_layout_child_backward(const element_visitor& fn) const;
  virtual bool for_each_layout_box(element_visitor fn) const { return for_each_layout_child(fn); }
  virtual element* first_layout_child() const;
  virtual element* last_layout_child() const;
  virtual element* next_layout_sibling() const;
  virtual element* previous_layout_sibling() const;
  element* before_element() const { return content ? content->before_box() : nullptr; }
  element* after_element() const { return content ? content->after_box() : nullptr; }

  // ---- tag and tree tests ---------------------------------------------------------------------
  virtual bool is_svg_root() const { return false; }
  virtual bool is_svg_element() const { return false; }
  virtual bool is_in_svg() const;
  virtual bool is_fixed_table() const { return false; }
  virtual bool is_table_body() const { return false; }
  virtual bool children_are_cells() const { return false; }
  virtual bool is_table_cell() const;
  virtual bool is_br() const;
  virtual bool is_document_body() const;
  // The tag of a generated box (_BEFORE, _AFTER, _MARKER, _SHADE), else 0.
  virtual uint32_t pseudo_kind() const;
  virtual bool is_block() const { return false; }
  virtual bool is_text_block() const { return false; }
  virtual bool is_horizontal_layout() const { return false; }
  virtual bool is_block_layout() const { return false; }
  virtual bool is_popup() const;
  virtual bool is_image_block() const { return false; }
  virtual int flow_kind() const { return 14; }

  // ---- style ----------------------------------------------------------------------------------
  // The used style the element holds for the view.
  style* used_style_for(view* v) override;
  // Display block, list-item, table or table cell.
  virtual bool is_block_container(view* v);

  // ---- layout state ---------------------------------------------------------------------------
  virtual void drop_layout(view* v);
  virtual void reset_intrinsic_size() { layout->reset_intrinsic(); }
  // A resolved style and a record that was laid out.
  virtual bool has_layout() const;

  // ---- tree changes ---------------------------------------------------------------------------
  // Each refuses (false) a null node and this element or one of its ancestors.
  virtual bool append_child(node* n, view* v);
  virtual bool append_children(tool::slice<tool::handle<node>> nodes, view* v);
  virtual bool insert_child(int k, node* n, view* v);
  virtual bool insert_children(int k, tool::slice<tool::handle<node>> nodes, view* v);
  // Takes the child out of the array; callers renumber.
  virtual void remove_child(node* n);
  virtual tool::handle<element> clone(bool deep, bool with_attributes) const;
  // State bits that follow from the attributes, once per binding.
  virtual void init_state_from_attributes();
  void queue_update(view* v);
  // Children's indices from position k on; the full form also numbers the element children.
  void renumber_from(int k);
  void renumber_all();

  // ---- fields ---------------------------------------------------------------------------------
  tool::array<tool::handle<subscription>> subscriptions;
  uint32_t tag;
  attribute_list attributes;
  element_state state = 0;
  // Every state bit a selector tested on this element, so that a change of one of them restyles it.
  element_state used_states = 0;
  mutable tool::ustring lang_cache;
  mutable tool::ustring theme_cache;
  uint32_t flags = 0;
  uint32_t flags2 = 0;
  mutable int32_t element_index_ = 0;
  int32_t layout_index = 0;
  tool::weak_handle<element> positioning_parent;
  tool::array<tool::handle<node>> children;
  tool::handle<layout_data> layout;
  tool::handle<style> used_style;
  tool::handle<style> computed_style;
  tool::handle<style> previous_style;
  tool::handle<style_prop_map> runtime_styles;
  tool::handle<style> transition_style;
  tool::handle<animation> animations;  // non-null while animating
  tool::handle<ctl> behaviors;         // head of the chain of attached controls
  tool::handle<airborn_ctx> airborn;
  tool::handle<css_content> content;
  tool::array<element_variable> variables;
  tool::array<tool::handle<tool::resource>> holders;
  tool::handle<style_set_holder> style_set;
  tool::weak_handle<element> logical_owner;

 private:
  bool refuses_child(const node* n) const;
  tool::ustring inherited(tool::ustring& cache, uint32_t attribute, tool::ustring (element::*of)() const) const;
  void number_element_children() const;
};

// The element of a node, or null.
inline element* as_element(node* n) { return n && n->is_element() ? static_cast<element*>(n) : nullptr; }
inline const element* as_element(const node* n) {
  return n && n->is_element() ? static_cast<const element*>(n) : nullptr;
}

}  // namespace html
