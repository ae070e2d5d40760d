// The rich-text editor's HTML insertion and clipboard: markup put in place of a range, cut, paste
// of text and of HTML.
#include "dom/bookmark.h"
#include "dom/document.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "editing/editing_events.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/table_ops.h"
#include "editing/structure_changes.h"
#include "view/clipboard.h"
#include "view/host_view.h"

namespace html::behavior {

bool richtext_ctl::delete_forward(view* v) {
  // Delete over selected cells takes whole rows or columns out, or merges the rectangle.
  if (selection_spans_cells(v, *this)) return delete_table_cell_range(v, *this);
  if (differs(sel_->caret, sel_->anchor)) return delete_selection(v);
  return sel_->caret.valid() && delete_character(v, sel_->caret, true).valid();
}

bool richtext_ctl::delete_backward(view* v) {
  if (differs(sel_->caret, sel_->anchor)) return delete_selection(v);
  return sel_->caret.valid() && delete_character(v, sel_->caret, false).valid();
}

namespace {

constexpr uint32_t PASTE_IMAGE_EVENT = 141, PASTE_HTML_EVENT = 143;

bool is_list_element(uint32_t t) { return t == TAG_UL || t == TAG_OL || t == TAG_MENU || t == TAG_DIR; }

bool comment_holds(const node* n, tool::wchars what) {
  return n && n->node_type() == NODE_COMMENT && n->chars().index_of(what) >= 0;
}

bool is_inline_node(const node* n) {
  const element* e = as_element(n);
  if (!e) return true;
  int32_t d = tag::type(int(e->tag));
  return d == tag::DISPLAY_INLINE || d == tag::DISPLAY_INLINE_BLOCK;
}

// Up from E: the first block or cell whose content is flow or phrasing; K when reached; null at a
// list or the top.
element* paragraph_container(element* e, element* k) {
  for (; e; e = e->parent_ptr()) {
    if (e == k) return k;
    if (is_list_element(e->tag)) return nullptr;
    int32_t d = tag::type(int(e->tag)), m = tag::model(int(e->tag));
    if ((d == tag::DISPLAY_INLINE_BLOCK || d == tag::DISPLAY_BLOCK || d == tag::DISPLAY_CELL) &&
        (m == tag::MODEL_BLOCK || m == tag::MODEL_INLINE))
      return e;
  }
  return nullptr;
}

// Up from E: the first element whose content is flow (an item's list rather than the item).
element* flow_container(element* e, element* k) {
  for (; e; e = e->parent_ptr()) {
    if (e == k) return k;
    if (tag::model(int(e->tag)) != tag::MODEL_BLOCK) continue;
    if (e->tag == TAG_DD || e->tag == TAG_DT || e->tag == TAG_LI) {
      element* p = e->parent_ptr();
      require(p && p != k, "pel->parent && pel->parent != until");
      return p;
    }
    return e;
  }
  return nullptr;
}

// The nodes of the fragment to insert: those between the fragment markers (only the inline
// content when both lie in one paragraph), else the body's content.
tool::array<tool::handle<node>> fragment_nodes(element* f) {
  node *start = nullptr, *end = nullptr;
  element* body = nullptr;
  for (node* n = f->children.length() ? f->children[0].ptr() : nullptr; n;) {
    if (element* e = as_element(n); e && e->tag == TAG_BODY && !body) body = e;
    if (comment_holds(n, tool::wchars(u"StartFragment"))) {
      if (end) {
        start = n;
        std::swap(start, end);
        break;
      }
      start = n;
    } else if (comment_holds(n, tool::wchars(u"EndFragment"))) {
      end = n;
      if (start) break;
    }
    element* e = as_element(n);
    n = e && e->children.length() ? e->children[0].ptr() : next_node(n, f);
  }
  tool::array<tool::handle<node>> out;
  if (start && end && start->parent_ptr() == end->parent_ptr()) {
    element* parent = start->parent_ptr();
    for (int i = start->index + 1; i < end->index; ++i) out.push(tool::handle<node>(parent->children[i]));
    return out;
  }
  element* from = body ? body : f;
  for (node* c : from->children)
    if (!comment_holds(c, tool::wchars(u"StartFragment")) && !comment_holds(c, tool::wchars(u"EndFragment")))
      out.push(tool::handle<node>(c));
  return out;
}

}  // namespace

bool richtext_ctl::insert_html(view* v, tool::bytes utf8, bookmark at, bool from_clipboard) {
  host_view* hv = dynamic_cast<host_view*>(v);
  if (!self_ || !hv) return false;
  end_composition(v);
  bookmark s = sel_->anchor, e = sel_->caret;
  tool::handle<action> a(new range_action(*this, tool::ustring(u"insert html")));
  // The fragment is parsed into a document of its own that never gets a script context: pasted
  // markup is data.
  tool::handle<document> f(new document(tool::string("about:blank"), TAG_HTML));
  f->flags |= element_flags::SYNTHETIC;
  istream in(utf8, tool::string());
  in.set_code_page(tool::chars("utf-8"));
  parse_html(hv, in, f, f);
  element* t = at.valid() ? at.node->element_or_parent() : self_;
  if (from_clipboard) {
    tool::handle<event_behavior> ev(new event_behavior(t, f, PASTE_HTML_EVENT, 0));
    if (hv->send_event(ev)) return true;
  }
  tool::array<tool::handle<node>> nodes = fragment_nodes(f);
  if (nodes.is_empty()) return false;
  for (tool::handle<node>& n : nodes) n->detach(1, nullptr);
  try {
    bookmark q;
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      q = at.valid() && is_before(at, s) ? at : delete_range_content(v, *a, s, e, false);
    } else {
      q = at.valid() ? at : s;
    }
    if (!q.valid()) return false;
    element* k = block_at_position(v, q);
    int i = 0;
    bookmark last;
    while (i < nodes.length()) {
      bool inline_run = is_inline_node(nodes[i]);
      int j = i;
      while (j < nodes.length() && is_inline_node(nodes[j]) == inline_run) ++j;
      element* d = inline_run ? paragraph_container(container_of(q), k) : flow_container(container_of(q), k);
      require(d != nullptr, "pbc");
      bool made = false;
      bookmark none;
      split_up_to_ancestor(v, *this, *a, q, d, 0, made, none, false);
      require(q.valid() && q.node->is_element(), "bm.valid() && bm.node->is_element()");
      element* into = as_element(q.node);
      int index = q.index() + int(q.after);
      tool::array<tool::handle<node>> run;
      for (int x = i; x < j; ++x) run.push(nodes[x]);
      do_insert_nodes(v, *this, *a, into, index, run());
      q = bookmark(into, index + run.length() - 1, true);
      last = last_text_position(run.last());
      i = j;
    }
    if (v) v->update_now(false);
    set_selection(v, last.valid() ? last : q, bookmark());
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  push_undo_action(v, a);
  return true;
}

bool richtext_ctl::insert_image(view* v, gool::image* picture, bookmark at) {
  host_view* hv = dynamic_cast<host_view*>(v);
  if (!hv || !picture) return false;
  element* t = at.valid() ? at.node->element_or_parent() : self_;
  if (t) {
    tool::handle<event_behavior> ev(new event_behavior(t, t, PASTE_IMAGE_EVENT, 0));
    ev->data = tool::value::make_resource(picture);
    if (hv->send_event(ev)) return true;
  }
  if (!self_) return false;
  tool::string url = picture->data_url();
  if (url.is_empty()) return false;
  tool::string markup("\xEF\xBB\xBF<html><body><!--StartFragment--><img src='");
  markup += url;
  markup += tool::string("' /><!--EndFragment--></body></html>");
  return insert_html(v, tool::bytes(reinterpret_cast<const uint8_t*>(markup.c_str()), markup.length()), at, false);
}

bool richtext_ctl::cut(view* v) {
  if (!can_cut() || !copy_selection(v, self_)) return false;
  return delete_selection(v);
}

bool richtext_ctl::can_paste(view*) {
  if (!self_ || !is_enabled(self_)) return false;
  bool any = false;
  clipboard::clipboard_enum_formats([&any](uint32_t kind) {
    any = any || kind == clipboard::CF_KIND_TEXT || kind == clipboard::CF_KIND_HTML ||
          kind == clipboard::CF_KIND_PICTURE;
    return !any;
  });
  return any;
}

bool richtext_ctl::paste_text(view* v) {
  tool::ustring text;
  if (!clipboard::clipboard_get_text(text)) return false;
  return replace_range_with_text(v, sel_->caret, sel_->anchor, text());
}

bool richtext_ctl::paste(view* v) {
  tool::array<uint8_t> block;
  if (clipboard::clipboard_get_html_block(block))
    if (tool::handle<clipboard::html_item> h = clipboard::html_item::from_data(block())) {
      tool::string markup = h->html;
      return insert_html(v, tool::bytes(reinterpret_cast<const uint8_t*>(markup.c_str()), markup.length()), bookmark(),
                         true);
    }
  // After HTML a picture ranks before text.
  tool::handle<gool::bitmap> picture;
  if (clipboard::clipboard_get_image(picture) && picture && picture->width() > 0 && picture->height() > 0)
    return insert_image(v, picture.ptr(), bookmark());
  return paste_text(v);
}

}  // namespace html::behavior
