#include "layout/layout_chooser.h"
#include <vector>
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "layout/block_image.h"
#include "layout/block_layout.h"
#include "layout/grid_flow.h"
#include "layout/horizontal_flow.h"
#include "layout/stack_flow.h"
#include "layout/svg/svg_root.h"
#include "layout/svg/svg_shapes.h"
#include "layout/wrap_flows.h"
#include "layout/layout_style.h"
#include "layout/table_structure.h"
#include "layout/text/text_flow.h"

namespace html {

namespace {

const layout_class* text_class = nullptr;

const layout_class* class_of_kind(int kind) {
  switch (kind) {
    case 1:
      return block_vertical_class::instance();
    case FLOW_HORIZONTAL:
      return horizontal_class::instance();
    case FLOW_HORIZONTAL_WRAP:
      return horizontal_wrap_class::instance();
    case FLOW_VERTICAL_WRAP:
      return vertical_wrap_class::instance();
    case FLOW_STACK:
      return stack_class::instance();
    case 10:
      return text_layout_class();
    case 14:
      return null_layout_class::instance();
    case 5:
      return block_grid_class::instance();
    case 7:
      return table_class::instance();
    case 8:
      return table_fixed_class::instance();
    case 11:
      return table_row_class::instance();
    case 12:
      return table_body_class::instance();
    case FLOW_IMAGE:
      return block_image_class::instance();
    case FLOW_SVG_ROOT:
      return svg_root_class::instance();
    case FLOW_SVG_SHAPE:
      return svg_element_class::instance();
    default:
      return block_class::instance();
  }
}

bool is_hidden_node(view* v, node* n) {
  if (n->is_comment()) return true;
  element* e = as_element(n);
  if (!e) return false;
  const style& s = style_of(v, e);
  return s.display == DISPLAY_NONE || s.visibility == VISIBILITY_NONE;
}

bool is_shown_popup(node* n) {
  element* e = as_element(n);
  return e && (e->state & state_bits::POPUP);
}

bool is_inline_level(view* v, node* n) {
  element* e = as_element(n);
  if (!e) return false;
  int32_t d = style_of(v, e).display;
  return d == DISPLAY_INLINE || d == DISPLAY_INLINE_BLOCK || d == DISPLAY_INLINE_TABLE;
}

bool is_blank_node(node* n) { return n->is_comment() || (n->is_text() && n->is_blank()); }

bool editable_host(element* el) {
  if (!(el->state & state_bits::CONTENT_EDITABLE) || (el->flags & element_flags::SYNTHETIC)) return false;
  switch (el->tag) {
    case TAG_PRE:
    case TAG_DIV:
    case TAG_DD:
    case TAG_DT:
    case TAG_LI:
    case TAG_BODY:
    case TAG_TD:
    case TAG_TH:
      return true;
    default:
      return tag::model(int(el->tag)) == 1;
  }
}

void add_child(view* v, element* container, element* child) {
  container->layout->adopt(v, container, child);
  child->ensure_layout(v);
}

// A new "TEXT" wrapper holding the run; the nodes keep their DOM parent.
void wrap_run(view* v, element* container, const std::vector<tool::handle<node>>& run) {
  tool::handle<element> w = element::make_synthetic(TAG_TEXT);
  for (const auto& n : run) {
    w->children.push(n);
    n->layout_parent = w.ptr();
  }
  // A plain block box that inherits from the container what a child of it would (the alignment,
  // indent and line height of its lines); the text runs read their own properties through their
  // DOM parents.
  tool::handle<style> ws = new_private_style(nullptr);
  ws->display = DISPLAY_BLOCK;
  if (const style* cs = tool::type_cast<style>(container->used_style_for(v))) {
    ws->inherit_from(v, *cs);
    // The container's first line is indented, and only that one.
    auto* before = layout_children_of(container);
    ws->text_indent = before && before->length() ? length_triple() : cs->text_indent;
  }
  w->used_style = ws.ptr();
  container->layout->adopt(v, container, w);
  w->flags |= element_flags::MEASURED | element_flags::LAYOUT_VALID;
  make_text_block(v, w, run);
  w->layout->measured = 1;
}

// The record the layout class of the kind keeps its state in.
block_layout_data* new_layout_data(view* v, element* el, int kind) {
  switch (kind) {
    case 5:
      return new grid_layout_data();
    case 7:
    case 8:
    case 11:
    case 12:
      return make_table_layout_data(v, el, kind);
    case 10:
      return new tflow::text_flow();
    case FLOW_IMAGE:
      return new block_image_data();
    case FLOW_SVG_ROOT:
      if (el->is_svg_root()) return new svg_document_layout_data();
      return new svg_root_layout_data();
    case FLOW_SVG_SHAPE:
      return new svg_element_data();
    case FLOW_HORIZONTAL_WRAP:
    case FLOW_VERTICAL_WRAP:
      return new wrap_layout_data();
    case FLOW_STACK:
      return new stack_layout_data();
    default:
      return new block_layout_data();
  }
}

}  // namespace

void make_text_block(view* v, element* el, const std::vector<tool::handle<node>>& run) {
  block_layout_data* bl = make_layout_class(v, el, 10);
  if (auto* f = tool::type_cast<tflow::text_flow>(bl)) f->reset();
  bl->text_run.clear();
  for (const auto& n : run) {
    bl->text_run.push(n);
    n->layout_parent = el;
  }
}

void gather_layout_nodes(view* v, element* el, std::vector<tool::handle<node>>& out) {
  tool::array<tool::handle<node>> list;
  el->layout_children(v, list);
  out.reserve(out.size() + size_t(list.length()));
  for (tool::handle<node>& n : list) out.emplace_back(std::move(n));
}

void set_text_layout_class(const layout_class* c) { text_class = c; }
const layout_class* text_layout_class() { return text_class ? text_class : null_layout_class::instance(); }

block_layout_data* make_layout_class(view* v, element* el, int kind) {
  const layout_class* c = class_of_kind(kind);
  block_layout_data* bl = tool::type_cast<block_layout_data>(el->layout.ptr());
  el->flags |= element_flags::MEASURED;
  if (bl && bl->flow == c) {
    // A body takes the columns of the table it now sits in.
    if (kind == 12)
      if (auto* b = tool::type_cast<table_body_layout_data>(bl))
        if (auto* t = table_data_of(el->layout_parent_ptr())) b->columns = t->columns;
    return bl;
  }
  // An element that never had a layout class already answers the null kind: it keeps its plain
  // passes (a zero box) and only gets a record for its layout children.
  if (kind == 14 && !el->layout->flow) c = nullptr;
  if (bl && !c && !bl->flow) return bl;
  tool::handle<block_layout_data> fresh(new_layout_data(v, el, kind));
  fresh->flow = c;
  // The old record may still hold the children's layout links.
  if (bl) bl->drop(nullptr);
  el->layout = static_cast<layout_data*>(fresh.ptr());
  return fresh;
}

void measure_element(view* v, element* el) {
  const style& st = style_of(v, el);
  int32_t b = 0;
  bool popup = el->state & state_bits::POPUP;
  if (el->is_document()) {
    b = DISPLAY_BLOCK;
  } else if (is_set(st.display) && st.display != DISPLAY_NONE && st.visibility != VISIBILITY_NONE) {
    if (st.display == DISPLAY_INLINE) {
      element* p = el->parent_ptr();
      // A replaced image is one box in the line, as an inline block.
      if (st.get_float() == 1 || st.get_float() == 2 || position_of(st) >= 1 || is_replaced_image(st))
        b = DISPLAY_INLINE_BLOCK;
      // A document stacks its children whatever its style says (see d below), so an inline element
      // directly in it stands on its own like in any other non-default flow.
      else if ((p && (p->is_document() || kw_or(style_of(v, p).flow, 0) != 0)) || popup)
        b = DISPLAY_BLOCK;
      else
        return;  // part of the parent's inline content
    } else if (st.display == DISPLAY_CONTENTS) {
      return;
    } else {
      b = st.display;
    }
  } else if (popup || el->airborn) {
    b = DISPLAY_BLOCK;
  } else {
    return;
  }
  if (el->flags & element_flags::MEASURING) return;
  el->flags |= element_flags::MEASURING;
  tool::handle<element> hold(el);
  int32_t d = kw_or(st.flow, 0);
  if (el->is_document()) d = el->is_svg_root() ? FLOW_SVG_ROOT : 1;
  // Shapes below an SVG element are SVG elements whatever their tag's flow; an SVG root or element
  // lays out no boxes: its element children are measured for their own geometry (HTML content
  // placed inside SVG is laid out when drawn).
  if (d == FLOW_SVG_SHAPE || d == FLOW_SVG_ROOT) {
    block_layout_data* bl = make_layout_class(v, el, d);
    bl->layout_children.clear();
    bl->text_run.clear();
    for (int i = 0; i < el->children.length(); ++i)
      if (element* c = as_element(el->children[i]))
        if (!is_hidden_node(v, c)) add_child(v, el, c);
    el->flags &= ~element_flags::MEASURING;
    el->flags |= element_flags::MEASURED;
    el->layout->measured = 1;
    return;
  }
  if (d == 0) {
    if (b == DISPLAY_TABLE || b == DISPLAY_INLINE_TABLE)
      d = el->attributes.exist(ATTR_FIXEDLAYOUT) ? 8 : 7;
    else if (b == DISPLAY_ROW_GROUP)
      d = 12;
    else if (b == DISPLAY_TABLE_ROW)
      d = 11;
  }
  // Rows and bodies outside tables stack their cells.
  if (d == 11 || d == 12) {
    element* p = el->parent_ptr();
    if (p) p->ensure_layout(v);
    int32_t pk = p ? p->flow_kind() : 0, pd = p ? style_of(v, p).display : 0;
    bool in_table = pk == 7 || pk == 8 || pd == DISPLAY_TABLE || pd == DISPLAY_INLINE_TABLE;
    if (d == 11 && (in_table || pk == 12 || pd == DISPLAY_ROW_GROUP)) {
      measure_table_row(v, el);
      el->flags &= ~element_flags::MEASURING;
      return;
    }
    // Otherwise they are plain blocks: their inline children make lines.
    if (d == 12 && !in_table) d = 0;
    if (d == 11) d = 0;
  }

  std::vector<tool::handle<node>> nodes;
  gather_layout_nodes(v, el, nodes);
  // An empty editable element gets a layout-only text node to put the caret in; the document
  // itself is not changed by measuring.
  if (editable_host(el)) {
    node* first = nodes.empty() ? nullptr : nodes.front().ptr();
    if (!first)
      nodes.emplace_back(new text(tool::wchars()));
    else if (!first->is_text() && !first->is_comment() && !is_inline_level(v, first))
      nodes.insert(nodes.begin(), tool::handle<node>(new text(tool::wchars(u" ", 1))));
  }

  // Runs of inline content.
  size_t pos = 0;
  auto take_run = [&](bool with_inline_elements) {
    std::vector<tool::handle<node>> run;
    while (pos < nodes.size()) {
      node* n = nodes[pos];
      // A shown popup is out of the flow: it does not end a run of inline content.
      bool in_run = is_hidden_node(v, n) || !n->is_element() ||
                    (with_inline_elements && (is_inline_level(v, n) || is_shown_popup(n)));
      if (!in_run) break;
      run.push_back(nodes[pos++]);
    }
    return run;
  };
  auto run_blank = [&](const std::vector<tool::handle<node>>& run) {
    for (const auto& n : run)
      if (!is_blank_node(n) && !is_hidden_node(v, n)) return false;
    return true;
  };
  std::vector<tool::handle<node>> run = take_run(d == 0 || d == 10);
  int32_t ws = st.white_space;
  if (run.size() > 1 && (!is_set(ws) || ws <= 1) && is_blank_node(run.front())) run.erase(run.begin());

  if (d == 10) {
    make_text_block(v, el, run);
  } else if (pos < nodes.size()) {
    block_layout_data* bl = make_layout_class(v, el, d);
    bl->layout_children.clear();
    bl->text_run.clear();
    auto flush = [&](std::vector<tool::handle<node>>& r) {
      // Popups in the run stay layout children of the block, which lays none of them out.
      for (size_t i = 0; i < r.size();)
        if (is_shown_popup(r[i])) {
          add_child(v, el, as_element(r[i]));
          r.erase(r.begin() + long(i));
        } else {
          ++i;
        }
      if (r.empty() || run_blank(r)) return;
      element* single = r.size() == 1 ? as_element(r.front()) : nullptr;
      if (single && style_of(v, single).display == DISPLAY_INLINE_BLOCK)
        add_child(v, el, single);
      else
        wrap_run(v, el, r);
    };
    flush(run);
    while (pos < nodes.size()) {
      tool::handle<node> n = nodes[pos++];
      if (element* e = as_element(n))
        if (!is_hidden_node(v, e)) add_child(v, el, e);
      std::vector<tool::handle<node>> r = take_run(d == 0);
      flush(r);
    }
  } else if (d != 0) {
    block_layout_data* bl = make_layout_class(v, el, d);
    bl->layout_children.clear();
    if (!run_blank(run)) wrap_run(v, el, run);
  } else if (!run.empty()) {
    make_text_block(v, el, run);
  } else {
    block_layout_data* bl = make_layout_class(v, el, 0);
    bl->layout_children.clear();
  }
  if (d == 7 || d == 8 || d == 12) table_children_complete(v, el);
  el->flags &= ~element_flags::MEASURING;
  el->flags |= element_flags::MEASURED;
  el->layout->measured = 1;
}

}  // namespace html
