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
#include <memory>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/attribute_list.h"
#include "dom/element_state.h"
#include "dom/layout_data.h"
#include "dom/node.h"
#include "dom/ports/animation.h"
#include "dom/ports/control.h"
#include "dom/ports/style.h"
#include "dom/ports/text_positions.h"
#include "dom/ports/view.h"
#include "graphics/geom.h"

namespace html {

// How an element answers its used style for a view.
class style_provider {
 public:
  virtual style_port* used_style_for(view* v) = 0;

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

class element_style_set;
class request;

using element_visitor = std::function<bool(element*)>;

// A run-time CSS variable of an element.
struct element_variable {
  uint32_t symbol = 0;
  tool::value value;
};

// The fields few elements ever set, kept in a block of their own that the first write makes: a
// document holds elements by the hundred thousand and most of them never use these.
struct element_extras {
  // Set by layout on positioned elements: the element whose dependants list holds this one.
  tool::weak_handle<element> positioning_parent;
  // Set on generated boxes: the element they stand for.
  tool::weak_handle<element> logical_owner;
  tool::array<tool::handle<subscription>> subscriptions;
  // Run-time CSS variables.
  tool::array<element_variable> variables;
};

class element : public node, public tool::weakable, public style_provider, public state_provider {
 public:
  HALVIR_TYPE_TOKEN(element, node)

  explicit element(uint32_t tag_id);
  ~element() override;
  // An engine-made box (generated content): flagged synthetic, element index -2.
  static tool::handle<element> make_synthetic(uint32_t tag_id);

  // ---- lifetime -------------------------------------------------------------------------------
  // Drops the layout state and cuts the children loose before the node rules apply.
  void on_last_release() override;
  void ext_finalize() override;

  // ---- identity -------------------------------------------------------------------------------
  tool::chars class_name() const override { return tool::chars("html::element"); }
  int node_type() const override { return NODE_ELEMENT; }
  tool::string tag_name() const override;
  // Element(TAG#id.class1.class2)
  tool::string debug_text() const override;
  // TAG#id.whole class value
  tool::ustring descriptor() const;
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

  // ---- writing as HTML ------------------------------------------------------------------------
  // Engine-made elements write their content only.
  void emit(ostream& os, const emit_range* range) const override;
  // False for a void element, which the start tag closes.
  virtual bool emit_start_tag(ostream& os) const;
  virtual void emit_end_tag(ostream& os) const;
  // Raw-text elements write their text unescaped.
  virtual void emit_content(ostream& os, const emit_range* range) const;
  tool::ustring language() const override;
  tool::ustring theme() const override;
  // The "lang" value lower-cased; empty when absent.
  tool::ustring lang_attribute() const;
  // The name that "aria-label" gives, else the trimmed texts of the "aria-labelledby" elements
  // joined by a space (a document's title comes first).
  virtual tool::ustring accessible_name() const;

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
  // (E, 0, before) and (E, max(count - 1, 0), after).
  bookmark end_position() const override;
  bool is_at_start(const bookmark& pos) const override;
  bool is_at_end(const bookmark& pos) const override;
  // A disabled element, and an editable one laid out as an inline block, is crossed as one unit,
  // from its start to its end.
  bool step_forward(bookmark& pos, char16_t& passed) const override;
  bool step_backward(bookmark& pos, char16_t& passed) const override;
  // Crossed as one unit by the steps above.
  bool is_stepped_as_unit() const;
  // Laid out as one unit (images, inputs and the like).
  virtual bool is_atomic() const;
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
  // The next element in document order inside root, or after this one's subtree; null at the end.
  element* next_in_subtree(const element* root) const;
  element* next_after_subtree(const element* root) const;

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
  element* marker_element() const { return content ? content->marker_box() : nullptr; }
  element* shade_element() const { return content ? content->shade_box() : nullptr; }

  // ---- generated content (element_generated_content.cpp) ---------------------------------------
  // Makes the generated boxes and the content text follow the computed style: boxes the rules ask
  // for are made, the others unbound and dropped; the layout is dropped when anything changed.
  void update_generated_content(view* v, style_port* computed);
  // The text of a "content" value for the element: a string, attr(name) and parent-attr(name)
  // (a generated box reads its owner's attributes); anything else gives the empty text.
  static tool::ustring content_text(view* v, const element* e, const tool::value& content);
  // What layout lays out for the element, appended to the list: the before box, the content text
  // or else the children, the after box; elements with display contents give their children.
  void layout_children(view* v, tool::array<tool::handle<node>>& out);
  static void append_layout_nodes(view* v, tool::slice<tool::handle<node>> nodes,
                                  tool::array<tool::handle<node>>& out, int depth = 0);
  static tool::handle<element> make_shade_box(element* owner);

  // ---- rendered children ----------------------------------------------------------------------
  // The element children with the generated boxes; text and comments are never offered. Forward:
  // before, children first to last, after, marker, shade. Backward: marker, shade, after,
  // children last to first, before. Both stop at the first true.
  virtual bool visit_rendered_children(const element_visitor& fn) const;
  virtual bool visit_rendered_children_backward(const element_visitor& fn) const;
  element* first_rendered_child() const;
  element* last_rendered_child() const;
  // Every element in the subtree below, in document order, until fn answers true.
  virtual bool for_each_element(const element_visitor& fn) const;
  bool has_child_with_tag(uint32_t tag_id) const;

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
  // Laid out by a layout class of its own (table rows lay out their cells for their table).
  virtual bool is_block() const { return layout && layout->flow && layout->flow->flow_kind() != 11; }
  // Laid out as lines of text.
  virtual bool is_text_block() const { return layout && layout->flow && layout->flow->flow_kind() == 10; }
  // Laid out in a row: a horizontal flow or lines of text.
  virtual bool is_horizontal_layout() const;
  // Laid out by a block layout class (not lines of text), or a document.
  virtual bool is_block_layout() const;
  virtual bool is_popup() const;
  virtual bool is_image_block() const { return false; }
  // The kind of the layout class in charge; 14 (null layout) while none took the element.
  virtual int flow_kind() const { return layout && layout->flow ? layout->flow->flow_kind() : 14; }

  // ---- display and position tests (the used style is resolved first) ------------------------
  bool is_visible(view* v);
  bool is_inline(view* v);
  bool is_inline_block(view* v);
  bool is_rendered(view* v);
  bool is_not_rendered(view* v) { return !is_rendered(v); }
  bool is_collapsed(view* v);
  bool is_inline_level(view* v);
  bool is_inline_block_in_view();
  bool in_text_block() const;
  // Display block, list-item, table or table cell.
  virtual bool is_block_container(view* v);
  bool is_block_level(view* v);
  bool is_table_row(view* v);
  bool is_table(view* v);
  bool is_inline_table(view* v);
  bool is_table_cell_display(view* v);
  bool is_visible_box(view* v);
  bool is_absolute(view* v);
  bool is_relative(view* v);
  bool is_fixed(view* v);
  bool is_out_of_flow(view* v);
  bool is_positioned(view* v);
  bool floats(view* v);
  // Left and top, or right and bottom, given on an absolute, fixed or popup element.
  bool has_position_anchors(view* v);
  // 0 none, 1 left, 2 right; exchanged for right-to-left.
  int32_t float_side(view* v);
  bool is_clip_root(view* v);
  bool is_stacking_root(view* v);
  // Reads the stored used style without resolving it.
  bool is_hidden() const;
  bool is_atomic(view* v);
  // Walks up through the parent elements: the stop element, a popup or the top answer true.
  bool is_visible_up_to(view* v, const element* stop);
  bool is_visible_box_up_to(view* v, const element* stop);
  bool is_rendered_up_to(view* v, const element* stop);

  // ---- text positions and the caret (element_positions.cpp, element_caret.cpp) ------------------
  // Elements that lay out lines of text answer through the installed text-position services;
  // the rest as the element forms below.
  // The start or end of an atomic element.
  bool is_char_position(view* v, const bookmark& pos) const override;
  bool is_caret_stop(view* v, const bookmark& pos) const override;
  // Kinds 0 to 3 (0 and 1 exchanged for a right-to-left element); other kinds leave the position.
  bool step_position(view* v, bookmark& pos, uint32_t kind, tool::array<char16_t>* text) const override;
  // The first (last) caret stop that caret steps reach from the start (end); the start (end)
  // itself when there is none.
  virtual bookmark first_caret_position(view* v);
  virtual bookmark last_caret_position(view* v);
  // The first (last) caret stop inside in document order; the start (end) when there is none.
  bookmark first_caret_stop_inside(view* v);
  bookmark last_caret_stop_inside(view* v);
  // The position nearest to a point in the element's own box: the innermost block container under
  // the point answers; else before or after the element by the point's side of its middle.
  virtual bookmark position_at_point(view* v, gool::point p);
  // The caret of a position; the element form answers its border box.
  virtual bool caret_metrics(view* v, const bookmark& pos, html::caret_metrics& out);
  // The element form: the border box (x the left edge, x_end the right one); false without layout.
  bool box_caret_metrics(view* v, const bookmark& pos, html::caret_metrics& out) const;
  // Moves the position by a caret movement kind (see element_caret.cpp), staying inside this
  // element; `p` (view coordinates) keeps the caret's x for line moves. False when it cannot go;
  // the position may then have changed (move_caret_in restores it).
  virtual bool move_caret(view* v, bookmark& pos, uint32_t kind, gool::point& p);
  // Marks the misspelt words of the text laid out below (text blocks check their own text once
  // per layout).
  virtual void check_spelling(view* v, tool::spell_checker* checker, uint32_t flags);

  // ---- state, focus, variables ----------------------------------------------------------------
  element_state get_state(bool full) const override;
  bool is_disabled() const;
  bool is_read_only() const;
  bool is_empty() const;
  bool has_class(tool::wchars name) const;
  bool has_classes(tool::wchars a, tool::wchars b) const { return has_class(a) && has_class(b); }
  // 0x80000000 when the element is not in the tab order.
  int32_t tab_index() const;
  bool is_focusable(view* v);
  // The kind of the first control that has one of its own; else 33 for a tooltip popup, 34 for a
  // hidden input, 0 otherwise.
  int control_type() const;
  // The element's text: a control's answer, else its one text child, else the texts below.
  tool::ustring get_text(view* v);

  // ---- accessibility (element_accessibility.cpp) -----------------------------------------------
  // Shown, or a menu or popup (those are exposed while hidden).
  virtual bool is_exposed(view* v);
  // control_type once the used style (and with it the controls) is resolved.
  int control_type_in(view* v);
  // The neighbour in an MSAA direction: 1 up, 2 down (inside block layouts), 3 left, 4 right
  // (inside horizontal ones), 5 next, 6 previous, 7 first child, 8 last child; else null.
  element* accessible_navigate(int direction) const;
  // The accessible name: the labelling attributes, else by control type a link's or button's
  // text, a "for" label's text, or an enclosing label's text. False when there is none.
  virtual bool accessible_name(view* v, tool::ustring& out);
  bool accessible_description(view* v, tool::ustring& out);
  // The trimmed text that names come from.
  tool::ustring accessible_text(view* v);
  // A control's value as text; false without one.
  bool get_accessible_value(view* v, tool::ustring& out);
  // The non-blank texts and exposed element children; false when a control gave the list.
  virtual bool get_accessible_children(tool::array<tool::handle<node>>& out);
  // A control's current item, else the element while it has the focus; null otherwise.
  element* get_focus_item(view* v);
  bool is_accessible_object(view* v);
  // The state word as the controls adjust it; always true.
  bool get_accessible_state(view* v, uint64_t& out);
  // The element under the point (view coordinates) as assistive technology sees it: the nearest
  // accessible object around the innermost element there, else that element.
  element* accessible_hit_test(view* v, gool::point p);
  // Sends the default-action event to the element; the view's answer.
  bool accessible_do_default_action(view* v);
  // "aria-live": 0 off, 1 polite, 2 assertive.
  int accessible_live() const;
  // True when the variable changed.
  bool set_variable(view* v, tool::wchars name, const tool::value& val, bool repaint_only);
  bool set_variables(view* v, const media_variables& vars);
  // Null when the element has no such variable.
  const tool::value* variable(tool::wchars name) const;
  tool::ustring text_content() const;
  void set_text_content(tool::wchars text, view* v);
  // Appends the characters of the texts below, in document order.
  virtual void collect_text(tool::array<char16_t>& out) const;

  // ---- style upkeep ---------------------------------------------------------------------------
  // The used style, resolved for the view first while it is still the null style.
  style_port* used_style_for(view* v) override;
  // Parent's computed style, or the view's default style at the top.
  virtual style_port* base_style(view* v);
  // The style of the element's text that carries the marks (a set of text-mark bits): the rules
  // for those marks over the used style; the used style when no rule is for them.
  tool::handle<style_port> style_for_marks(view* v, uint16_t marks);
  // Drops the used and computed styles (unless fixed) and the theme cache.
  virtual void reset_styles(view* v);
  // reset_styles, the language cache and the layout too, then the same for every rendered
  // child, once each.
  virtual void reset_style(view* v, bool full);
  // The restyle an update request asks for: the resolved styles and the language cache of the
  // element and of its subtree are dropped (each element once; an element still unstyled ends the
  // walk), its layout is kept: the restyle that follows decides from the new styles what to lay
  // out again.
  void request_restyle(view* v);
  style_port* reset_and_resolve_style(view* v);
  // Re-resolves the style; a displayed, visible element re-resolves its resolved children too.
  void restyle(view* v);
  void invalidate_style(view* v);
  void invalidate_area(view* v);
  void on_refresh(view* v, int kind);
  // Takes the element out of the view's hover, focus and capture bookkeeping.
  void forget_view(view* v);
  // The same for the laid-out subtree, children before parents.
  void forget_view_deep(view* v);

  // After the computed style changed: keeps it as the previous style, leaves the positioning
  // parent when no longer positioned, queues the repaint or relayout the change needs (the parent
  // when the element disappears), updates the generated content and marks the element ready.
  // The cascade runs it whenever it resolves a style with changes applied.
  virtual void apply_style_change(view* v, element* doc);

  // ---- style set binding (element_style_set.cpp) ---------------------------------------------
  // Binds the element (and its descendants) to the named set of the style sheet at source; kind 0
  // puts the set's rules before the document's, any other kind after them.
  void set_style_set(const tool::string& name, const tool::string& source, int kind);
  // The binding in force: the element's own, else its nearest ancestor's (kept until the styles
  // are reset); null when there is none.
  element_style_set* style_set_in_force();

  // ---- runtime styles (element_runtime_styles.cpp) ---------------------------------------------
  // Style properties set on the element at run time (scripts, size setters of controls) sit in a
  // map the cascade applies after every other source. A change answers whether it changed the map.
  using runtime_style_change = std::function<bool(style_prop_bag& map)>;
  struct runtime_style_entry {
    int property = 0;
    tool::value value;
  };
  // Applies the map to the computed style in place, copying a shared style first; with
  // apply_changes the style change effects follow, otherwise the used style becomes the computed.
  virtual style_port* apply_runtime_styles(view* v, element* doc, bool apply_changes);
  // Runs the change on the map (made on first need unless only_if_present) and, when the map
  // changed, invalidates the style and queues the element with the map's change class.
  virtual bool update_runtime_styles(view* v, element* doc, const runtime_style_change& change,
                                     bool only_if_present);
  // The setters need the element's document and its view; without them they answer 0 / false.
  // The value text is parsed as the property's value.
  int set_runtime_style_text(int property, tool::wchars text);
  bool set_runtime_style(int property, const tool::value& value);
  // Entries set last to first, so the first entry of a property wins.
  bool set_runtime_styles(view* v, element* doc, tool::slice<runtime_style_entry> entries);

  // ---- script and requests --------------------------------------------------------------------
  // Releases the script objects of the element and its rendered subtree.
  void drop_script_object(view* v) override;
  // Delivery of a finished request made for this element.
  virtual void on_data_arrived(view* v, request* rq);

  // ---- layout state ---------------------------------------------------------------------------
  virtual void drop_layout(view* v);
  virtual void reset_intrinsic_size() { layout->reset_intrinsic(); }
  // A resolved style and a record that was laid out.
  virtual bool has_layout() const;

  // ---- layout hooks (element_layout.cpp) ------------------------------------------------------
  // The passes run through the layout class the element's layout data names; the sizing
  // operations are answered by the installed layout services (nothing happens without them).
  // Measures the element when it is not measured or its layout is no longer valid; answers its
  // flow kind.
  int ensure_layout(view* v);
  // Chooses the layout class and gathers the layout children.
  void measure(view* v);
  // Width -> content height; height -> box width.
  int32_t set_width(view* v, int32_t width);
  int32_t set_height(view* v, int32_t height);
  int32_t layout_width(view* v, int32_t width);
  int32_t layout_height(view* v, int32_t height);
  void calc_intrinsic_widths(view* v);
  // After the passes (element_scrollbars.cpp): creates, updates or drops the scroll bars the
  // overflow asks for, laying the element out again when the room they take changes.
  void update_scrollbars(view* v);

  // ---- rows and columns (element_layout.cpp) ----------------------------------------------------
  // The children of a container as rows and columns, answered by its layout class over the rows
  // and columns it really made; an element without one has none. Extents are in the element's box.
  int32_t row_count(view* v);
  int32_t column_count(view* v);
  tool::array<tool::handle<element>> row_elements(view* v, int32_t row);
  tool::array<tool::handle<element>> column_elements(view* v, int32_t column);
  bool row_extent(view* v, int32_t row, int32_t& top, int32_t& bottom);
  bool column_extent(view* v, int32_t column, int32_t& left, int32_t& right);
  bool row_at(view* v, int32_t y, int32_t& row);
  bool column_at(view* v, int32_t x, int32_t& column);
  element* element_at(view* v, int32_t row, int32_t column);
  // The first (row, column), row by row, whose cell is the given element; false when none is.
  bool find_cell(view* v, const element* cell, int32_t& row, int32_t& column);

  // ---- re-layout in place, pagination, windows (element_relayout.cpp) ---------------------------
  // Lays the element out again at its size after its content changed; true when its intrinsic
  // widths or content heights changed.
  bool relayout_in_place(view* v);
  // Drops and redoes the element's layout; when its size needs changed the container is queued to
  // be laid out again. Always false.
  bool refresh_layout(view* v);
  // Places the element (and its subtree) on page k of the page span {top, bottom} (document
  // coordinates). The break range and the counter of placed elements are updated as elements move
  // the page break to avoid cutting them; answers the number of elements placed.
  struct page_span {
    int32_t top = 0;
    int32_t bottom = 0;
  };
  int32_t paginate(view* v, page_span span, page_span& breaks, int32_t& counter, int32_t page);
  void reset_pagination(view* v);
  // Cuts the element's laid-out content into page ranges {first row, last row} of the page height;
  // answers the number of pages (at most 1000).
  int32_t paginate(view* v, gool::size page, tool::array<page_span>& out);
  // The nearest element (itself with the flag) that scrolls or clips its overflow or is shown as a
  // popup; else the document.
  element* scroll_container(view* v, bool include_self);
  // The nearest element (itself with the flag) that has a window of its own, else the topmost.
  element* window_element(view* v, bool include_self);
  iwindow* owner_window(view* v, bool include_self);
  // Makes the element settled and asks the view to scroll the target's margin box into sight.
  bool scroll_into_view(view* v, element* target, bool to_top, int mode);
  // Whether the margin box fits the client boxes of its layout ancestors up to the floats root.
  bool fits_in_ancestors(view* v);
  // Text cut off by hidden overflow along an axis (tooltips of cut text, ellipses).
  bool has_x_overflow_clip(view* v);
  bool has_y_overflow_clip(view* v);
  bool height_is_content_sized(view* v);

  // ---- scroll position and point transforms (element_scroll.cpp) --------------------------------
  struct scroll_metrics_rec {
    gool::point pos;
    gool::size client;
    gool::rect content;
  };
  // The scroll position: the kept one on an axis the second flag word says, else the content
  // offset the bars show.
  gool::point scroll_position() const;
  // Moves the content to the position, clamped to the scroll range unless `unclamped` (a marquee
  // runs its content past the ends); nothing without layout data.
  void set_scroll_position(view* v, gool::point pos, bool unclamped = false);
  bool has_horizontal_scrollbar() const;
  bool has_vertical_scrollbar() const;
  gool::point view_to_content(view* v, gool::point p) const;
  // The point mapped through the element's transform, or back through its inverse.
  gool::point transform_point(view* v, gool::point p);
  gool::point untransform_point(view* v, gool::point p);
  // Repaints what the nearest sized ancestor paints.
  void refresh_painted(view* v);
  bool scroll_metrics(view* v, scroll_metrics_rec& out);
  // Scrolls now when the element is measured and no earlier request waits, else after layout.
  void scroll_to(view* v, gool::point pos, int mode, bool flag);
  bool scroll_now(view* v, gool::point pos, int mode, bool flag);

  // ---- hit testing and positioning links (element_hit.cpp) --------------------------------------
  // The element when the point (rewritten into its coordinates) is on it: inside its overflow box
  // and accepted by the painted shape, on a positioned dependant, captured, or on a scroll bar;
  // else null when strict, the element itself when not.
  element* contains_point(view* v, gool::point& p, bool strict);
  // The shift of a relatively positioned element and of the run of relatively positioned
  // ancestors below the ancestor.
  gool::point offset_from(view* v, const element* ancestor);
  // The nearest ancestor that clips its content, else the document.
  element* clip_root_ancestor(view* v);
  // The ancestor that positions the element: the registered one, the view's root for a popup,
  // the document for a fixed element, else the nearest positioned, transformed, clipping or top one.
  element* positioning_ancestor(view* v);
  // Registers the element with its positioning ancestor once; answers that ancestor.
  element* attach_to_positioning_parent(view* v);
  // Where the foreground image lies in the element's box for a foreground record (all zero
  // without an image).
  gool::rect foreground_image_rect(view* v);

  // ---- content helpers (element_content.cpp) ----------------------------------------------------
  // Wraps runs of loose inline content between blocks into DIV elements; true when anything was
  // wrapped at this level.
  bool normalize_blocks();
  // Lays the element (or a document) out at exactly the size: windows, frames, images, prints.
  void layout_with_size(view* v, gool::size size);
  int32_t used_width(view* v, int32_t available);
  int32_t used_height(view* v, int32_t available);
  int32_t min_width(view* v, int32_t base);
  int32_t max_width(view* v, int32_t base);
  int32_t min_height(view* v, int32_t base);
  int32_t max_height(view* v, int32_t base);
  int32_t preferred_width(view* v, int32_t base);
  int32_t preferred_height(view* v, int32_t base);
  inset_limits resolve_horizontal_insets(view* v, layout_size base);
  inset_limits resolve_vertical_insets(view* v, layout_size base);
  // Gives an element without a container (the root, a popup) its width and height for an area.
  void fit_into(view* v, layout_size available, layout_size limit);
  void align_content_vertically(view* v);
  void align_content_horizontally(view* v, int32_t inner_height);
  bool has_fixed_size();
  // Used dimensions in device pixels (see used_dimension); 0 without layout services.
  int32_t dimension(view* v, used_dimension which, bool flag = false);
  int32_t horizontal_box_extras(view* v) { return dimension(v, used_dimension::horizontal_box_extras); }
  int32_t horizontal_insets(view* v) { return dimension(v, used_dimension::horizontal_insets); }
  int32_t vertical_box_extras(view* v) { return dimension(v, used_dimension::vertical_box_extras); }
  int32_t vertical_insets(view* v) { return dimension(v, used_dimension::vertical_insets); }
  int32_t horizontal_insets_collapsed(view* v, bool collapsed) {
    return dimension(v, used_dimension::horizontal_insets_collapsed, collapsed);
  }
  int32_t vertical_insets_collapsed(view* v, bool collapsed) {
    return dimension(v, used_dimension::vertical_insets_collapsed, collapsed);
  }
  int32_t outer_width(view* v) { return dimension(v, used_dimension::outer_width); }
  int32_t min_content_width(view* v) { return dimension(v, used_dimension::min_content_width); }
  int32_t max_content_width(view* v) { return dimension(v, used_dimension::max_content_width); }
  int32_t min_content_height(view* v) { return dimension(v, used_dimension::min_content_height); }
  int32_t max_content_height(view* v) { return dimension(v, used_dimension::max_content_height); }
  int32_t min_width_px(view* v) { return dimension(v, used_dimension::min_width_px); }
  int32_t max_width_px(view* v) { return dimension(v, used_dimension::max_width_px); }
  int32_t width_px(view* v) { return dimension(v, used_dimension::width_px); }
  int32_t min_height_px(view* v) { return dimension(v, used_dimension::min_height_px); }
  int32_t max_height_px(view* v) { return dimension(v, used_dimension::max_height_px); }
  int32_t height_px(view* v) { return dimension(v, used_dimension::height_px); }
  // The box as the last passes left it, in the layout parent's box (position) and in pixels.
  gool::point box_position() const { return {layout->x, layout->y}; }
  gool::size box_size() const { return {layout->width, layout->height}; }
  void set_box_position(gool::point p);
  void set_box_size(gool::size s);

  // ---- box metrics (element_box.cpp) ----------------------------------------------------------
  // Frames: 0 the element's own box origin, 1 and 2 the layout parent's box, 3 the document, 4 the
  // view, 6 the layout root; any other as 0.
  gool::rect content_box(view* v, int frame) const;
  gool::rect padding_box(view* v, int frame) const;
  gool::rect border_box(view* v, int frame) const;
  gool::rect margin_box(view* v, int frame) const;
  // Per side (left, top, right, bottom): margins, borders and paddings inner and outer; summed in
  // 32 bits so that large insets do not wrap.
  gool::rect box_insets() const;
  // The same without the margins.
  gool::rect inner_insets() const;
  // The client box: the box less the room its scroll bars take.
  gool::rect client_box(view* v) const;
  gool::point position_in_document(view* v) const;
  gool::point position_in_layout_root(view* v) const;

  // ---- tree changes ---------------------------------------------------------------------------
  // Each refuses (false) a null node and this element or one of its ancestors.
  virtual bool append_child(node* n, view* v);
  virtual bool append_children(tool::slice<tool::handle<node>> nodes, view* v);
  virtual bool insert_child(int k, node* n, view* v);
  virtual bool insert_children(int k, tool::slice<tool::handle<node>> nodes, view* v);
  // Takes the child out of the array; callers renumber.
  virtual void remove_child(node* n);
  virtual tool::handle<element> clone(bool deep, bool with_attributes) const;
  // Out of the parent; with a view the element is also unbound when the caller held the last
  // reference or the flag asks for no keep. A zero low byte keeps the state word for re-insertion.
  bool detach(uint32_t flag, view* v) override;
  // Out of the view: controls, subscriptions, layout and styles dropped, the subtree too. Once.
  virtual void unbind(view* v);
  // Children from the offset on move to a new element after this one (0 < offset < count unless
  // forced); null without a parent or with the offset out of range.
  virtual tool::handle<element> split(view* v, int offset, bool force);
  // Takes in the children of the next sibling, which must be an element of the same tag (throws
  // tool::error otherwise) and leaves the tree; answers the former child count.
  virtual int merge_next(view* v);
  // Children [start, end) out of the tree.
  virtual void remove_children(int start, int end, view* v);
  virtual void remove_all_children(view* v);
  virtual void replace_child(node* old_node, node* new_node, view* v);
  // After the children changed behind the tree operations' back.
  virtual void children_changed(view* v, uint32_t reason, bool full);
  void replace_content_with_clones(view* v, const element* source);
  // True when the element is attached and now the logical owner.
  bool set_logical_owner(element* owner);
  // Offers the generated boxes, then the children, until the function answers true.
  virtual bool for_each_child_node(const std::function<bool(node*)>& fn) const;
  // State bits that follow from the attributes, once per binding.
  virtual void init_state_from_attributes();

  // ---- controls (element_behaviors.cpp) -------------------------------------------------------
  // Walks hold a reference to the current control and take the next before letting it go, so a
  // control may detach itself or others while it is called.
  // Creates the named control through the installed registry and links it: an auxiliary control
  // goes after a built-in head, any other becomes the head; `attach` refusing unlinks it again.
  // False when nothing was attached.
  bool attach_behavior_by_name(view* v, tool::chars name);
  // Appends a control that is not in the chain yet and calls its attach.
  bool attach_behavior(view* v, ctl* c);
  // Unlinks the control and calls its detach; false when it is not in the chain.
  bool detach_behavior(view* v, ctl* c);
  // The first control of that name that is not pinned.
  bool detach_behavior_by_name(view* v, tool::chars name);
  void detach_all_behaviors(view* v);
  ctl* find_behavior(tool::chars name) const;
  // Makes the chain follow a blank-separated list of behavior names (the computed "behavior");
  // controls whose names begin with a blank are left alone.
  void sync_behaviors(view* v, tool::chars names);
  // Offers the call to each control that takes method calls until one handles it.
  bool dispatch_to_behaviors(view* v, call_record& rec);
  // The element that receives children inserted or removed by script: the first control's
  // answer, or the element itself without controls; null forbids the change.
  element* mutation_target();
  // The content width or height the first control that answers gives the element (an editor's
  // "cols" or "size", a scroll bar's thickness); false when no control gives one.
  bool control_intrinsic_width(view* v, int32_t& out);
  // Tells every control that the element's content changed behind it (an editor takes its text
  // from the element again).
  void notify_controls(view* v);
  bool control_intrinsic_height(view* v, int32_t& out);

  // ---- attribute changes (element_attributes.cpp) ----------------------------------------------
  // Stores the value and runs the attribute's hook; on an attached element also restyles,
  // relayouts or repaints as the attribute needs and tells the behaviors. True when it changed.
  bool set_attribute(uint32_t id, const tool::ustring& value, view* v);
  // The same for a removal; true when the attribute was present.
  bool remove_attribute(uint32_t id, view* v);
  // Makes the attributes equal to the list (removals, then settings, each last to first).
  bool set_attributes(const attribute_list& list, view* v);
  // Hooks of particular attributes (state bits, the document's id table, language and theme);
  // true when the id is one they handle. They run whether or not the element is attached, so that
  // state set while detached is right when the element comes back.
  virtual bool on_attribute_set(uint32_t id, const tool::ustring& value, const tool::ustring& old_value);
  virtual bool on_attribute_removed(uint32_t id, const tool::ustring& old_value);
  virtual void on_language_changed(view* v);
  virtual void on_theme_changed(view* v);
  // Offers the change to every behavior of the chain.
  void notify_attribute_change(view* v, uint32_t id);
  void queue_update(view* v);
  // Children's indices from position k on; the full form also numbers the element children.
  void renumber_from(int k);
  void renumber_all();

  // ---- fields ---------------------------------------------------------------------------------
  // The out-of-line fields: an empty set (never written) when the element has none.
  const element_extras& extras() const;
  // The element's own out-of-line fields, made on first use.
  element_extras& edit_extras();
  // The out-of-line fields when the element has them, else null (to clear without making them).
  element_extras* extras_if_any() { return extras_.get(); }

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
  tool::array<tool::handle<node>> children;
  tool::handle<layout_data> layout;
  tool::handle<style_port> used_style;
  tool::handle<style_port> computed_style;
  tool::handle<style_port> previous_style;
  tool::handle<style_prop_bag> runtime_styles;
  tool::handle<style_port> transition_style;
  tool::handle<animation> animations;  // non-null while animating
  tool::handle<ctl> behaviors;         // head of the chain of attached controls
  tool::handle<airborn_ctx> airborn;
  tool::handle<css_content> content;
  tool::array<tool::handle<tool::resource>> holders;
  tool::handle<style_set_holder> style_set;

 private:
  std::unique_ptr<element_extras> extras_;
  // Most elements hold one to three children: the children's block starts with one slot and grows
  // by half, instead of starting with four.
  void reserve_child_slot() {
    if (children.capacity() == 0) children.reserve(1);
  }
  // Deletes the element; its children are released by a loop, not by nested calls.
  void dispose();
  bool refuses_child(const node* n) const;
  tool::ustring inherited(tool::ustring& cache, uint32_t attribute, tool::ustring (element::*of)() const) const;
  void number_element_children() const;
};

// The root the current thread paints from (visibility walks stop there); null when not painting.
element* painting_root();
void set_painting_root(element* e);

// Marks a view painting its document or a popup: the view lays out and places everything first,
// so painting only reads boxes; a debug build asserts when an element of a document is measured
// or positioned boxes are placed inside one.
class view_paint_scope {
 public:
  view_paint_scope();
  ~view_paint_scope();
  view_paint_scope(const view_paint_scope&) = delete;
  view_paint_scope& operator=(const view_paint_scope&) = delete;
  static bool active();
};

// The element of a node, or null.
inline element* as_element(node* n) { return n && n->is_element() ? static_cast<element*>(n) : nullptr; }
inline const element* as_element(const node* n) {
  return n && n->is_element() ? static_cast<const element*>(n) : nullptr;
}

}  // namespace html
