// The rich-text editor's content: attaching (its own content, or a document loaded from "src"),
// the loader that puts a fresh content document into the editor's element (the content style,
// the selection markers of source text, head and body sorted out), the value in and out, and the
// script class "richtext". Loaded content is data: its document gets no script context, so its
// scripts never run.
#include <cstdio>
#include "base/url.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/markup/html_ostream.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/ports/request.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "style/selectors/selector_query.h"
#include "style/sheets/document_sheets.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

constexpr element_state EDITOR_CONTENT_EDITABLE = element_state(1) << 58;
constexpr element_state EDITOR_CONTENT_NON_EDITABLE = element_state(1) << 57;
constexpr uint32_t EDITOR_DOCUMENT_FLAG = 0x4000;

host_view* editor_view(const element* el) { return el ? dynamic_cast<host_view*>(el->get_view()) : nullptr; }

document* host_document(const element* el) { return el ? as_document(el->get_document()) : nullptr; }

// The text percent-encoded as UTF-8 and resolved against the editor's own document.
tool::string resolve_for_editor(const element* el, tool::wchars text) {
  tool::string escaped = tool::url::escape_ustring(text);
  document* d = host_document(el);
  return d ? d->resolve_url(escaped()) : escaped;
}

tool::bytes bytes_of(const tool::string& s) { return tool::bytes(reinterpret_cast<const uint8_t*>(s.c_str()), s.length()); }

void load_content_style(host_view* v, document* doc, const tool::string& url) {
  tool::handle<request> rq(new request(url, DATA_STYLE));
  rq->for_element = doc;
  rq->sync = true;
  if (!request_load_sync(rq, v, true) || rq->data.length() == 0) return;
  tool::ustring text = tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(rq->data.begin()), rq->data.length()));
  tool::handle<element> holder(new element(TAG_STYLE));
  holder->attributes.set(ATTR_SRC, tool::utf8_to_ustring(url()));
  add_style_declaration(doc, holder, text());
}

// The first element below the root (not inside a nested document) with the tag.
element* first_below_with_tag(element* root, uint32_t tag) {
  for (element* e = root ? root->next_in_subtree(root) : nullptr; e;) {
    if (e->is_document()) {
      e = e->next_after_subtree(root);
      continue;
    }
    if (e->tag == tag) return e;
    e = e->next_in_subtree(root);
  }
  return nullptr;
}

// The editor's element becomes one of the parties the request's answer is handed to.
void add_request_party(host_view* v, element* el, request* rq) {
  for (const void* party : rq->request_parties)
    if (party == el) return;
  v->notify_request_party(el, rq);
  for (const void* party : rq->request_parties)
    if (party == el) return;
  rq->request_parties.push_back(el);
}

bool is_blank_text(const node* n) {
  if (!n || !n->is_text()) return false;
  for (char16_t c : n->chars())
    if (!(c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f')) return false;
  return true;
}

}  // namespace

// ---- head and body -------------------------------------------------------------------------------

bool normalise_head_and_body(element* editor) {
  element* first = editor ? editor->first_element_child() : nullptr;
  if (!first || !first->is_document()) return false;
  element* d = first;
  element* head = first_below_with_tag(d, TAG_HEAD);
  element* body = first_below_with_tag(d, TAG_BODY);
  tool::array<tool::handle<node>> moved;
  for (element* m = d->next_in_subtree(d); m; m = m->next_in_subtree(d)) {
    uint32_t t = m->tag;
    if (!(t == TAG_STYLE || t == TAG_LINK || t == TAG_META || t == TAG_TITLE || t == TAG_BASE)) continue;
    if (head && m->is_inside(head, false)) continue;
    moved.push(tool::handle<node>(m));
    node* next = m->next_sibling();
    if (next && (next->node_type() == NODE_COMMENT || is_blank_text(next))) moved.push(tool::handle<node>(next));
  }
  bool stray = false;
  for (node* c : d->children) {
    if (c == head || c == body || c->node_type() == NODE_COMMENT || is_blank_text(c)) continue;
    stray = true;
    break;
  }
  if (!stray && moved.is_empty() && body) return false;
  tool::handle<element> h(head), b(body);
  for (tool::handle<node>& n : moved) n->detach(1, nullptr);
  if (h) h->detach(1, nullptr);
  if (b) b->detach(1, nullptr);
  tool::array<tool::handle<node>> rest;
  for (node* c : d->children) rest.push(tool::handle<node>(c));
  for (tool::handle<node>& c : rest) c->detach(1, nullptr);
  if (moved.length() && !h) h = new element(TAG_HEAD);
  if (h) {
    d->append_child(h, nullptr);
    for (tool::handle<node>& n : moved) h->append_child(n, nullptr);
  }
  if (!b) b = new element(TAG_BODY);
  d->append_child(b, nullptr);
  for (tool::handle<node>& n : rest) b->append_child(n, nullptr);
  // Texts that came to stand side by side become one.
  for (element* e = d; e; e = e->next_in_subtree(d))
    for (int i = 0; i + 1 < e->children.length();) {
      node* a = e->children[i];
      node* next = e->children[i + 1];
      if (a->is_text() && next->is_text()) {
        auto* ta = static_cast<text*>(a);
        tool::ustring joined(ta->characters());
        joined += tool::ustring(next->chars());
        ta->characters = joined;
        tool::handle<node> gone(next);
        gone->detach(1, nullptr);
      } else {
        ++i;
      }
    }
  return true;
}

// ---- attaching and loading -----------------------------------------------------------------------

bool richtext_ctl::attach(view* v, element* el) {
  htmlarea_ctl::attach(v, el);
  el->state = (el->state | EDITOR_CONTENT_EDITABLE) & ~EDITOR_CONTENT_NON_EDITABLE;
  if (!el->get_document()) return false;
  tool::ustring src;
  host_view* hv = dynamic_cast<host_view*>(v);
  if (el->attributes.get(ATTR_SRC, src) && src.length() && hv) {
    tool::handle<request> rq(new request(resolve_for_editor(el, src()), DATA_HTML));
    rq->for_element = el;
    pending_request = rq;
    if (hv->request(rq) && rq->is_complete() && !rq->is_consumed()) {
      // Answered at once by a local source: delivered from the queue, after attach returns.
      tool::weak_handle<view> weak(hv);
      hv->post_functor(
          [weak, rq] {
            if (tool::handle<view> alive = weak.lock()) static_cast<host_view*>(alive.ptr())->request_done(rq);
            return true;
          },
          false);
    }
    schedule_spellcheck(v);
    return true;
  }
  bookmark start;
  place_caret_at_start(v, start);
  set_selection(v, start, bookmark());
  schedule_spellcheck(v);
  return true;
}

bool richtext_ctl::on_data_request(view* v, element* el, tool::resource* r) {
  auto* rq = static_cast<request*>(r);
  if (!self_ || !rq) return false;
  if (rq->data_type() == DATA_HTML && rq->for_element.lock().ptr() == el) pending_request = rq;
  if (host_view* hv = dynamic_cast<host_view*>(v)) add_request_party(hv, el, rq);
  return false;
}

bool richtext_ctl::on_data_arrived(view* v, element* el, tool::resource* r) {
  auto* rq = static_cast<request*>(r);
  if (!self_ || !rq) return false;
  host_view* hv = dynamic_cast<host_view*>(v);
  if (hv) hv->request_delivered(el, rq);
  int32_t mark = rq->delivery_state;
  bool untaken = mark == 0 || mark == -1 || mark == 255;
  if (rq->data_type() != DATA_HTML || !untaken || rq != pending_request.ptr()) return false;
  tool::handle<request> hold(rq);
  rq->delivery_state = 1;
  pending_request = nullptr;
  // A failed answer leaves the content as it was.
  if (!rq->succeeded()) return false;
  tool::array<uint8_t> data = rq->data;
  load_content(v, el, rq->effective_url(), data(), rq->encoding);
  return false;
}

bool richtext_ctl::load_content(view* v, element* el, const tool::string& url, tool::bytes bytes,
                                const tool::string& encoding) {
  host_view* hv = dynamic_cast<host_view*>(v);
  if (!hv || !el) return false;
  tool::handle<element> hold(el);
  element* focused = hv->focus_element();
  bool refocus = focused && focused->is_inside(el, true);
  pending_request = nullptr;
  set_selection(v, bookmark(), bookmark());
  content_root = nullptr;
  el->remove_all_children(hv);
  tool::handle<document> doc(new document(url(), TAG_HTML));
  doc->flags |= EDITOR_DOCUMENT_FLAG;
  tool::ustring dir = el->attributes.find(ATTR_DIR);
  if (dir.length()) doc->attributes.set(ATTR_DIR, dir);
  el->append_child(doc, hv);
  tool::ustring style = el->attributes.find(tool::intern_symbol("content-style"));
  if (style.length()) load_content_style(hv, doc, resolve_for_editor(el, style()));
  // The content is data: no new-document notice, so no script context is made for it.
  istream in(bytes, url, hv->debug_mode());
  in.set_code_page(encoding.length() ? encoding() : tool::chars("utf-8"));
  bookmark start_marker, end_marker;
  bool pushed = hv->push_update_scope(doc);
  parse_html(hv, in, doc, doc, &start_marker, &end_marker);
  tool::array<tool::weak_handle<element>> sheets;
  std::swap(sheets, doc->style_elements);
  for (const tool::weak_handle<element>& w : sheets)
    if (tool::handle<element> e = w.lock()) add_style_element(doc, e);
  normalise_head_and_body(el);
  if (pushed) hv->pop_update_scope();
  content_root = first_below_with_tag(doc, TAG_BODY);
  doc->state |= state_bits::READY;
  doc->load_state = DOC_LOADED;
  el->used_style_for(hv);
  el->ensure_layout(hv);
  gool::rect client = el->client_box(hv);
  if (client.width() > 0 && client.height() > 0) {
    doc->layout_with_size(hv, {client.width(), client.height()});
    hv->refresh(el);
  }
  hv->update_now(false);
  bookmark start;
  place_caret_at_start(v, start);
  bool has_start = start_marker.valid() && lies_in(start_marker.node, doc);
  bool has_end = end_marker.valid() && lies_in(end_marker.node, doc);
  if (has_start && has_end)
    set_selection(v, start_marker, end_marker);
  else if (has_start || has_end)
    set_selection(v, has_start ? start_marker : end_marker, bookmark());
  else
    set_selection(v, start, bookmark());
  if (refocus) hv->set_focus(doc);
  schedule_spellcheck(v);
  return true;
}

bool richtext_ctl::place_caret_at_start(view* v, bookmark& p) {
  element* r = root();
  if (!r || !self_) return false;
  self_->state = (self_->state | EDITOR_CONTENT_EDITABLE) & ~EDITOR_CONTENT_NON_EDITABLE;
  if (r->children.length()) {
    if (!p.valid()) {
      p = first_text_position(r);
      // A first block without text (an empty paragraph) gets an empty text to hold the caret.
      element* holder = as_element(p.node);
      while (holder && holder->children.length() == 1 && as_element(holder->children[0]))
        holder = as_element(holder->children[0]);
      if (holder && holder->children.is_empty() && tag::content_kind(int(holder->tag)) != tag::KIND_EMPTY &&
          !(holder == r && r->children.length())) {
        tool::handle<node> t(new text(tool::wchars()));
        holder->append_child(t, v);
        p = bookmark(t, 0, false);
      } else if (holder == r && r->children.length() && !p.node->is_text()) {
        element* first = as_element(r->children[0]);
        if (first && first->children.is_empty() && tag::content_kind(int(first->tag)) != tag::KIND_EMPTY) {
          tool::handle<node> t(new text(tool::wchars()));
          first->append_child(t, v);
          p = bookmark(t, 0, false);
        }
      }
      if (r->layout) {
        bookmark c = r->first_caret_position(v);
        if (c.valid()) p = c;
      }
    }
    return false;
  }
  tool::handle<element> t(new element(TAG_TEXT));
  t->append_child(tool::handle<node>(new text(tool::wchars())), nullptr);
  r->append_child(t, v);
  // An engine-made line: it holds the caret but is not written out.
  t->state = (t->state | EDITOR_CONTENT_EDITABLE | state_bits::SYNTHETIC) & ~EDITOR_CONTENT_NON_EDITABLE;
  t->flags |= element_flags::SYNTHETIC;
  p = bookmark(t->children[0], 0, false);
  return true;
}

// ---- value in and out ----------------------------------------------------------------------------

void richtext_ctl::reset_content(view* v, element* el) {
  set_selection(v, bookmark(), bookmark());
  content_root = nullptr;
  el->remove_all_children(v);
  undo_position = 0;
  drop_redo_tail();
}

void richtext_ctl::after_reset(view* v) {
  mark_clean(v);
  bookmark start;
  place_caret_at_start(v, start);
  set_selection(v, start, bookmark());
}

bool richtext_ctl::set_html(view* v, element* el, tool::bytes utf8) {
  host_view* hv = dynamic_cast<host_view*>(v);
  reset_content(v, el);
  if (utf8.length && hv) {
    istream in(utf8, tool::string());
    if (utf8[0] != 0) in.set_code_page(tool::chars("utf-8"));
    tool::handle<element> target(el);
    html::insert_html(hv, in, el->get_document(), as_document(el->get_document()), target, INSERT_CONTENT, 0);
  }
  after_reset(v);
  return true;
}

bool richtext_ctl::set_value(view* v, element* el, const tool::value& val) {
  tool::string utf8 = tool::ustring_to_utf8(val.get_string()());
  return set_html(v, el, bytes_of(utf8));
}

bool richtext_ctl::get_value(view*, element* el, tool::value& out) {
  ostream_w os;
  el->emit_content(os, nullptr);
  out = tool::value(tool::ustring(os.output()));
  return true;
}

bool richtext_ctl::set_text(view* v, element* el, tool::wchars text) {
  reset_content(v, el);
  tool::wchars rest = text;
  while (rest.length) {
    tool::wchars line = tool::next_line(rest);
    tool::handle<element> t(new element(TAG_TEXT));
    t->append_child(tool::handle<node>(new html::text(line)), nullptr);
    el->append_child(t, v);
  }
  if (el->children.is_empty()) {
    tool::handle<element> t(new element(TAG_TEXT));
    t->append_child(tool::handle<node>(new html::text(tool::wchars())), nullptr);
    el->append_child(t, v);
  }
  if (v) v->queue_element_update(el, UPDATE_CHILDREN_CHANGED);
  after_reset(v);
  return true;
}

bool richtext_ctl::get_text(view*, element* el, tool::ustring& out) {
  out = el->text_content();
  return true;
}

// ---- source text ---------------------------------------------------------------------------------

tool::value richtext_ctl::content_to_source() {
  element* first = self_ ? self_->first_element_child() : nullptr;
  const element* from = first && first->is_document() ? first : self_;
  tool::value out = tool::value::make_array_with_room(4);
  if (!from) return out;
  ostream_w os;
  int32_t anchor_at = -1, caret_at = -1;
  emit_range range;
  range.start = sel_->anchor;
  range.end = sel_->caret;
  range.start_marker = [&] { anchor_at = int32_t(os.length()); };
  range.end_marker = [&] { caret_at = int32_t(os.length()); };
  if (from->is_document())
    from->emit(os, &range);
  else
    from->emit_content(os, &range);
  out.push(tool::value(tool::ustring(os.output())));
  out.push(tool::value(tool::utf8_to_ustring(content_url()())));
  out.push(anchor_at >= 0 ? tool::value(anchor_at) : tool::value());
  out.push(caret_at >= 0 ? tool::value(caret_at) : tool::value());
  return out;
}

bool richtext_ctl::source_to_content(view* v, tool::wchars source, tool::wchars url, int32_t a, int32_t b) {
  if (!self_) return false;
  if (a > b) std::swap(a, b);
  tool::array<char16_t> text(source);
  if (a >= 0 && b >= 0 && text.length() && b <= text.length()) {
    text.insert(b, char16_t(0x87));
    text.insert(a, char16_t(0x86));
  }
  content_root = nullptr;
  tool::string utf8("\xEF\xBB\xBF");
  utf8 += tool::ustring_to_utf8(text());
  return load_content(v, self_, resolve_for_editor(self_, url), bytes_of(utf8), tool::string("utf-8"));
}

tool::string richtext_ctl::content_url() const {
  element* first = self_ ? self_->first_element_child() : nullptr;
  document* d = first && first->is_document() ? static_cast<document*>(first) : nullptr;
  return d ? d->url().compose() : tool::string();
}

tool::array<uint8_t> richtext_ctl::content_bytes(bool with_bom) {
  element* first = self_ ? self_->first_element_child() : nullptr;
  ostream_8 os;
  if (with_bom) os.write_ascii(tool::chars("\xEF\xBB\xBF"));
  if (first && first->is_document())
    first->emit(os, nullptr);
  else if (self_)
    self_->emit_content(os, nullptr);
  return tool::array<uint8_t>(os.output());
}

bool richtext_ctl::save(view* v, tool::wchars path) {
  tool::string local = tool::ustring_to_utf8(path);
  tool::chars p = local();
  if (p.starts_with(tool::chars("file://"))) local = tool::url::unescape_bytes(p.prune(7));
  tool::array<uint8_t> bytes = content_bytes(true);
  FILE* f = std::fopen(local.c_str(), "wb");
  if (!f) return false;
  size_t written = std::fwrite(bytes.begin(), 1, size_t(bytes.length()), f);
  bool closed = std::fclose(f) == 0;
  // Only a complete file counts as saved: a short write or a failed close keeps the content
  // modified.
  if (written != size_t(bytes.length()) || !closed) return false;
  mark_clean(v);
  return true;
}

}  // namespace html::behavior
