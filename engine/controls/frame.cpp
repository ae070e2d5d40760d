#include "controls/frame.h"
#include <cstdio>
#include "base/mm_file.h"
#include "base/symbol_table.h"
#include "base/url.h"
#include "base/value_text.h"
#include "base/utf.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/markup/html_ostream.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/svg_document.h"
#include "dom/tag_table.h"
#include "paint/effect_animator.h"
#include "style/sheets/document_sheets.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

constexpr uint32_t frame_content_changed = 21;

frame_ctl* frame_of(hom_asset_t* a) { return static_cast<frame_ctl*>(ctl::from_asset(a)); }

// The frame's element while it lives, with the view it is shown in.
struct frame_target {
  tool::handle<element> el;
  host_view* v = nullptr;
};
frame_target target_of(frame_ctl* c) {
  frame_target t;
  if (!c) return t;
  t.el = c->element_.lock();
  if (t.el) t.v = live_view(t.el->get_view());
  return t;
}

document* document_of(const element* el) { return el ? as_document(el->get_document()) : nullptr; }

// The text resolved against the URL of the element's document; "#..." stays a fragment.
tool::string resolve_against(const element* el, const tool::string& text) {
  if (!text.length() || text()[0] == '#') return text;
  document* d = document_of(el);
  return d ? d->resolve_url(text()) : text;
}

tool::string narrow(tool::wchars text) { return tool::ustring_to_utf8(text); }

// How many documents hold the element (0 for an element of the view's own document).
int nesting_of(const element* el) {
  int depth = 0;
  for (document* d = document_of(el); d; d = d->containing_document()) ++depth;
  return depth - 1;
}

// The URL percent-encoded as UTF-8 and resolved against the element's document.
tool::string script_url(const element* el, tool::wchars url) { return resolve_against(el, tool::url::escape_ustring(url)); }

// The bytes of a string (UTF-8) or of a byte value; false for anything else.
bool markup_bytes(const tool::value& v, tool::array<uint8_t>& out) {
  if (v.is_string()) {
    tool::string s = tool::ustring_to_utf8(v.get_chars());
    out = tool::array<uint8_t>(tool::bytes(reinterpret_cast<const uint8_t*>(s.c_str()), s.length()));
    return true;
  }
  if (v.is_bytes()) {
    out = tool::array<uint8_t>(v.get_bytes());
    return true;
  }
  return false;
}

const char blank_markup[] = "<html><body></body></html>";
tool::bytes blank_bytes() { return tool::bytes(reinterpret_cast<const uint8_t*>(blank_markup), sizeof blank_markup - 1); }

bool load_html_text(frame_ctl* c, const tool::value& html, const tool::value& url, bool& ok) {
  frame_target t = target_of(c);
  tool::array<uint8_t> bytes;
  if (!markup_bytes(html, bytes)) return false;
  if (!t.v) {
    ok = false;
    return true;
  }
  ok = c->load_data(t.v, t.el, script_url(t.el, url.get_chars()), bytes(), tool::string());
  return true;
}

// ---- script class -------------------------------------------------------------------------------

bool call_load_html(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  bool ok = false;
  if (argc < 2 || !load_html_text(frame_of(a), argv[0], argv[1], ok)) ok = false;
  result = tool::value(ok);
  return true;
}
bool call_load_file(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  frame_ctl* c = frame_of(a);
  frame_target t = target_of(c);
  bool ok = false;
  if (t.v && argc >= 1)
    ok = issue_document_request(t.v, t.el, resolve_against(t.el, narrow(argv[0].get_chars())), nullptr);
  result = tool::value(ok);
  return true;
}
bool call_load_empty(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  frame_ctl* c = frame_of(a);
  frame_target t = target_of(c);
  result = tool::value(t.v && c->load_data(t.v, t.el, tool::string("about:blank"), blank_bytes(), tool::string()));
  return true;
}
bool call_save_file(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  frame_ctl* c = frame_of(a);
  if (c && argc >= 1 && argv[0].is_string() && c->save_to(argv[0].get_chars()))
    result = tool::value(true);
  else
    result = tool::value::make_error("file I/O failure");
  return true;
}
bool call_save_bytes(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  frame_ctl* c = frame_of(a);
  result = c ? tool::value::make_bytes(c->serialize()) : tool::value();
  return true;
}
bool get_media_vars(hom_asset_t* a, tool::value& out) {
  frame_ctl* c = frame_of(a);
  if (!c) return false;
  out = c->media_vars_map();
  return true;
}
bool put_media_vars(hom_asset_t* a, const tool::value& v) {
  frame_ctl* c = frame_of(a);
  if (!c) return false;
  frame_target t = target_of(c);
  c->set_media_vars(t.v, v, false);
  return true;
}
bool get_url(hom_asset_t* a, tool::value& out) {
  frame_target t = target_of(frame_of(a));
  document* d = frame_ctl::child_document(t.el);
  out = tool::value::make_string(d ? d->url().compose() : tool::string(), tool::string_kind::plain_narrow);
  return true;
}
bool put_url(hom_asset_t* a, const tool::value& v) {
  frame_target t = target_of(frame_of(a));
  document* d = frame_ctl::child_document(t.el);
  if (!d) return false;
  d->set_url(narrow(v.get_chars())());
  return true;
}
bool get_debug_mode(hom_asset_t* a, tool::value& out) {
  frame_ctl* c = frame_of(a);
  if (!c) return false;
  out = tool::value(c->debug_mode);
  return true;
}
bool put_debug_mode(hom_asset_t* a, const tool::value& v) {
  frame_ctl* c = frame_of(a);
  if (!c) return false;
  c->debug_mode = v.get_bool();
  return true;
}
bool get_document(hom_asset_t* a, tool::value& out) {
  frame_target t = target_of(frame_of(a));
  element* first = t.el ? t.el->first_element_child() : nullptr;
  out = first ? tool::value::make_resource(first) : tool::value::make_null();
  return true;
}

// ---- loading ------------------------------------------------------------------------------------

// Empties the frame without unloading its document, which a history keeps as it is: its scripts'
// `document` stays the object the page sees when the document comes back.
void take_out_kept(host_view* v, element* frame) {
  tool::handle<document> doc(frame_ctl::child_document(frame));
  tool::handle<script_ref> wrapper = doc ? doc->script_object : nullptr;
  frame->remove_all_children(nullptr);
  if (doc && !doc->script_object) doc->script_object = wrapper;
  v->queue_element_update(frame, UPDATE_CHILDREN_CHANGED);
}

void add_content_style(host_view* v, document* doc, const tool::string& url) {
  tool::handle<request> rq(new request(url, DATA_STYLE));
  rq->for_element = doc;
  rq->sync = true;
  if (!request_load_sync(rq, v, true) || rq->data.length() == 0) return;
  tool::ustring text = tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(rq->data.begin()), rq->data.length()));
  // Read as the text of an element of the document would be: under a key of its own.
  tool::handle<element> holder(new element(TAG_STYLE));
  holder->attributes.set(ATTR_SRC, tool::utf8_to_ustring(url()));
  add_style_declaration(doc, holder, text());
}

}  // namespace

// ---- shared helpers -------------------------------------------------------------------------------

int request_add_consumer(view* v, element* el, request* rq) {
  if (!rq) return -1;
  const void* party = el;
  for (size_t i = 0; i < rq->request_parties.size(); ++i)
    if (rq->request_parties[i] == party) return int(i);
  if (host_view* hv = live_view(v)) hv->notify_request_party(el, rq);
  for (size_t i = 0; i < rq->request_parties.size(); ++i)
    if (rq->request_parties[i] == party) return int(i);
  rq->request_parties.push_back(party);
  return int(rq->request_parties.size() - 1);
}

bool issue_request(view* v, request* rq) {
  host_view* hv = live_view(v);
  return hv && hv->issue_request(rq);
}

bool issue_document_request(view* v, element* owner, const tool::string& url, element* initiator,
                            tool::handle<request>* out) {
  if (!live_view(v) || !owner) return false;
  tool::handle<request> rq(new request(url, DATA_HTML));
  rq->for_element = owner;
  if (initiator) rq->initiator = initiator;
  if (out) *out = rq;
  return issue_request(v, rq);
}

element* find_navigation_scope(view* v, element* frame) {
  for (element* e = frame; e; e = e->parent_element())
    if (e->find_behavior(tool::chars("history"))) return e;
  for (element* e = frame; e; e = e->parent_element())
    if (e->find_behavior(tool::chars("frame"))) return e;
  host_view* hv = live_view(v);
  return hv ? hv->document() : nullptr;
}

bool unload_document(view* v, element* frame, document* doc) {
  if (!doc) return false;
  tool::handle<document> hold(doc);
  host_view* hv = live_view(v);
  bool pushed = hv && hv->push_update_scope(doc);
  doc->state &= ~state_bits::READY;
  // "close" goes to the document, and its script context goes with it.
  if (hv) hv->on_close(doc);
  doc->load_state = DOC_UNLOADED;
  if (frame && doc->parent_ptr() == frame) frame->remove_all_children(v);
  if (pushed) hv->pop_update_scope();
  return true;
}

// ---- the control ----------------------------------------------------------------------------------

frame_ctl::~frame_ctl() {
  element_ = nullptr;
  loaded_request = nullptr;
  pending_request = nullptr;
  vars.clear();
}

document* frame_ctl::child_document(const element* el) {
  if (!el || el->is_empty()) return nullptr;
  element* first = el->first_element_child();
  return first && first->is_document() ? static_cast<document*>(first) : nullptr;
}

const hom_class_record* frame_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "mediaVars", get_media_vars, put_media_vars},
      {nullptr, "url", get_url, put_url},
      {nullptr, "debugMode", get_debug_mode, put_debug_mode},
      {nullptr, "document", get_document, nullptr},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "loadHtml", 2, call_load_html},   {nullptr, "loadFile", 1, call_load_file},
      {nullptr, "loadEmpty", 0, call_load_empty}, {nullptr, "saveFile", 1, call_save_file},
      {nullptr, "saveBytes", 0, call_save_bytes},
  };
  static const hom_class_record record = make_class_record("frame", properties, methods);
  return &record;
}

bool frame_ctl::attach(view* v, element* el) {
  element_ = el;
  if (!el->get_document()) return false;
  tool::ustring src;
  if (el->attributes.get(ATTR_SRC, src)) {
    if (host_view* hv = live_view(v)) {
      tool::handle<frame_ctl> self(this);
      hv->post_functor(
          [self] {
            frame_target t = target_of(self);
            if (t.v) self->load_src(t.v);
            return true;
          },
          false);
    }
  }
  return true;
}

void frame_ctl::load_src(view* v) {
  tool::handle<element> el = element_.lock();
  if (!el || !el->get_document()) return;
  tool::string url = resolve_against(el, narrow(el->attributes.find(ATTR_SRC)()));
  if (!url.length()) return;
  navigate(v, url);
}

bool frame_ctl::navigate(view* v, const tool::string& url, element* initiator) {
  tool::handle<element> el = element_.lock();
  if (!el || nesting_of(el) >= MAX_FRAME_NESTING) return false;
  tool::handle<request> rq;
  if (!issue_document_request(v, el, url, initiator, &rq)) return false;
  if (!rq->is_consumed()) pending_request = rq;
  return true;
}

bool frame_ctl::on_data_request(view* v, element* el, tool::resource* r) {
  auto* rq = static_cast<request*>(r);
  if (!rq) return false;
  tool::handle<element> owner = rq->for_element.lock();
  if (rq->data_type() == DATA_HTML && owner.ptr() == el) {
    pending_request = rq;
    request_add_consumer(v, el, rq);
    return false;
  }
  document* child = child_document(el);
  if (child && owner && owner->get_document() == child) {
    tool::string url = rq->url();
    if (url.length() > 7 && tool::chars(url).starts_with(tool::chars("parent:"))) {
      document* holder = document_of(el);
      tool::string rest(tool::chars(url).prune(7));
      rq->set_url(holder ? holder->resolve_url(rest()) : rest);
    }
  }
  request_add_consumer(v, el, rq);
  return false;
}

bool frame_ctl::on_data_arrived(view* v, element* el, tool::resource* r) {
  auto* rq = static_cast<request*>(r);
  if (!rq) return false;
  if (host_view* hv = live_view(v)) hv->request_delivered(el, rq);
  int32_t mark = rq->delivery_state;
  bool unconsumed = mark == 0 || mark == -1 || mark == 255;
  if (rq->data_type() != DATA_HTML || !unconsumed || rq != pending_request.ptr()) return false;
  rq->delivery_state = 1;
  loaded_request = rq;
  tool::handle<request> hold(rq);
  // A failed answer (an error status, a refused file) leaves the shown document in place.
  if (!rq->succeeded()) {
    pending_request = nullptr;
    return false;
  }
  tool::array<uint8_t> data = rq->data;
  load_data(v, el, rq->effective_url(), data(), rq->encoding);
  return false;
}

bool frame_ctl::load_data(view* v, element* el, const tool::string& url, tool::bytes data,
                          const tool::string& encoding) {
  host_view* hv = live_view(v);
  if (!hv || !el) return false;
  if (nesting_of(el) >= MAX_FRAME_NESTING) return false;
  auto result = std::make_shared<bool>(false);
  tool::handle<frame_ctl> self(this);
  tool::array<uint8_t> copy(data);
  tool::handle<effect_animator> worker = create_effect_worker(
      el, v,
      [self, url, copy, encoding, result](view* wv, element* we) {
        *result = self->load_document(wv, we, url, copy(), encoding);
        return true;
      },
      nullptr, 0);
  return *result;
}

bool frame_ctl::load_document(view* v, element* el, const tool::string& url, tool::bytes data,
                              const tool::string& encoding) {
  host_view* hv = live_view(v);
  if (!hv || !el) return false;
  tool::handle<element> hold(el);
  tool::handle<frame_ctl> self(this);
  tool::handle<document> old(child_document(el));
  element* focused = hv->focus_element();
  bool refocus = focused && focused->is_inside(el, false);

  if (old) {
    tool::handle<event_behavior> close(new event_behavior(old, old, FRAME_DOCUMENT_CLOSE_REQUEST, 2));
    hv->send_event(close);
    if (close->code & PREVENTED) return true;
  }
  pending_request = nullptr;
  bool had_old = bool(old);
  if (old) {
    tool::handle<event_behavior> replacing(new event_behavior(old, el, DOCUMENT_REPLACING, 0));
    if (hv->send_event(replacing)) {
      // A history keeps the document as it is: out of the frame, not unloaded.
      take_out_kept(hv, el);
    } else {
      unload_document(v, el, old);
    }
    old = nullptr;
  }
  if (data.length == 0) return true;

  istream in(data, url, hv->debug_mode());
  tool::handle<document> doc;
  if (markup::is_svg(in))
    doc = new svg_document(url(), TAG_SVG);
  else
    doc = new document(url(), TAG_HTML);
  in.set_code_page(encoding.length() ? encoding() : tool::chars("utf-8"));
  doc->media_vars = this;
  doc->debug = debug_mode || el->attributes.find(tool::intern_symbol("debug-mode")).length() != 0;
  tool::ustring dir = el->attributes.find(ATTR_DIR);
  if (dir.length()) doc->attributes.set(ATTR_DIR, dir);
  el->append_child(doc, hv);
  // The frame's box is the document's viewport: what does not fit scrolls inside it.
  doc->set_runtime_style_text(css_property::PROP_OVERFLOW, u"auto");
  loaded_request = nullptr;
  hv->init_document_scripting(doc);

  bool pushed = hv->push_update_scope(doc);
  parse_html(hv, in, doc, doc);
  tool::array<tool::weak_handle<element>> sheets;
  std::swap(sheets, doc->style_elements);
  for (const tool::weak_handle<element>& w : sheets)
    if (tool::handle<element> e = w.lock()) add_style_element(doc, e);
  if (pushed) hv->pop_update_scope();
  if (doc->parent_ptr() != el) return false;  // something replaced it meanwhile
  if (doc->is_empty()) return false;

  tool::string style_url = content_style_url(el);
  if (style_url.length()) add_content_style(hv, doc, style_url);

  // Its scripts run, then "ready" is posted; a script may have replaced the document meanwhile.
  hv->on_document_ready(doc, had_old);
  if (doc->parent_ptr() != el) return false;
  tool::handle<event_behavior> loaded(new event_behavior(doc, doc, frame_content_changed, had_old ? 3 : 1));
  hv->post_event(loaded, false);

  el->used_style_for(hv);
  el->ensure_layout(hv);
  gool::rect client = el->client_box(hv);
  if (client.width() > 0 && client.height() > 0) {
    doc->layout_with_size(hv, {client.width(), client.height()});
    hv->refresh(el);
  }
  int32_t pending = doc->pending_requests;
  if (pending == 0 || pending == int32_t(0x80000000) || pending == int32_t(0x80000001)) hv->on_document_complete(doc);
  if (refocus) hv->set_focus(doc);
  doc->load_state = DOC_LOADED;
  return true;
}

tool::string frame_ctl::content_style_url(element* el) {
  tool::string text = narrow(el->attributes.find(tool::intern_symbol("content-style"))());
  return text.length() ? resolve_against(el, text) : text;
}

void frame_ctl::on_size(view* v, element* el) {
  document* doc = child_document(el);
  host_view* hv = live_view(v);
  if (!doc || !hv) return;
  gool::rect client = el->client_box(hv);
  if (client.width() > 0 && client.height() > 0) doc->layout_with_size(hv, {client.width(), client.height()});
}

void frame_ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  ctl::on_attribute_change(v, el, attribute);
  if (attribute == ATTR_SRC) load_src(v);
}

bool frame_ctl::wants_focus(const element* el) const { return !(el->state & state_bits::DISABLED); }

bool frame_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (val.is_string())
    issue_document_request(v, el, resolve_against(el, narrow(val.get_chars())), nullptr);
  else if (val.is_bytes())
    if (document* d = document_of(el)) load_data(v, el, d->url().compose(), val.get_bytes(), tool::string());
  return true;
}

bool frame_ctl::get_value(view*, element* el, tool::value& out) {
  document* d = child_document(el);
  out = d ? tool::value::make_string(d->url().compose(), tool::string_kind::url) : tool::value();
  return true;
}

void frame_ctl::set_media_vars(view* v, const tool::value& map, bool reset) {
  if (reset) vars.clear();
  if (map.is_map() || map.is_object())
    map.each([this](const tool::value& key, const tool::value& val) {
      vars[tool::value_to_text(key)] = val;
      return true;
    });
  tool::handle<element> el = element_.lock();
  if (document* d = child_document(el)) {
    ++d->media_revision;
    if (v) v->queue_element_update(d, UPDATE_REMEASURE);
  }
}

tool::value frame_ctl::media_vars_map() const {
  tool::value m = tool::value::make_map();
  for (int i = 0; i < vars.size(); ++i) m.set_prop(tool::value(vars.key(i)), vars.value(i));
  return m;
}

tool::array<uint8_t> frame_ctl::serialize() const {
  ostream_8 os;
  static const uint8_t bom[] = {0xEF, 0xBB, 0xBF};
  os.output.push(tool::bytes(bom, 3));
  if (tool::handle<element> el = element_.lock()) el->emit_content(os, nullptr);
  return os.output;
}

bool frame_ctl::save_to(tool::wchars path) const {
  tool::string text = narrow(path);
  tool::ustring local = tool::url::file_url_to_path(text());
  tool::array<uint8_t> bytes = serialize();
  FILE* f = std::fopen(tool::ustring_to_utf8(local())().start, "wb");
  if (!f) return false;
  size_t written = std::fwrite(bytes.begin(), 1, size_t(bytes.length()), f);
  bool closed = std::fclose(f) == 0;
  // A short write (a full disk, a quota) is a failure, not a partial success.
  return written == size_t(bytes.length()) && closed;
}

bool frame_ctl::on_method_call(view* v, element* el, call_record& rec) {
  if (rec.code != HISTORY_SWAP_METHOD) return false;
  auto& st = static_cast<history_state&>(rec);
  host_view* hv = live_view(v);
  if (!hv) return false;
  tool::handle<element> hold(el);
  tool::handle<document> current(child_document(el));
  gool::point scroll{0, 0};
  tool::handle<element> focus;
  if (current) {
    scroll = current->scroll_position();
    element* f = hv->focus_element();
    if (f && f->is_inside(current, true)) focus = f;
  }
  gool::rect client = el->client_box(hv);
  if (st.doc && st.doc == current) {
    current->set_scroll_position(hv, {st.scroll_x, st.scroll_y});
  } else {
    take_out_kept(hv, el);
    if (tool::handle<document> shown = st.doc) {
      if (element* p = shown->parent_element()) p->remove_child(shown);
      el->append_child(shown, hv);
      shown->used_style_for(hv);
      shown->layout_with_size(hv, {client.width(), client.height()});
      shown->set_scroll_position(hv, {st.scroll_x, st.scroll_y});
    }
    st.doc = current;
    hv->refresh(el);
  }
  if (st.focus && st.focus->get_view())
    hv->set_focus(st.focus);
  else if (document* shown = child_document(el))
    hv->set_focus(shown);
  else
    hv->set_focus(el);
  st.focus = focus;
  st.scroll_x = scroll.x, st.scroll_y = scroll.y;
  st.width = client.width(), st.height = client.height();
  return true;
}

bool frame_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                               tool::value& result) {
  tool::chars n(name);
  if (n == tool::chars("loadDocument") && argc == 1) {
    if (argv[0].is_string()) {
      issue_document_request(v, el, resolve_against(el, narrow(argv[0].get_chars())), nullptr);
      result = tool::value(true);
    } else if (argv[0].is_bytes()) {
      document* d = document_of(el);
      result = tool::value(load_data(v, el, d ? d->url().compose() : tool::string(), argv[0].get_bytes(), tool::string()));
    } else {
      result = tool::value::make_error("string or bytes expected");
    }
    return true;
  }
  if (n == tool::chars("loadDocument") && argc == 2) {
    if (!argv[1].is_string()) return false;
    tool::array<uint8_t> bytes;
    if (!markup_bytes(argv[0], bytes)) {
      result = tool::value::make_error("string or bytes expected");
      return true;
    }
    result = tool::value(load_data(v, el, script_url(el, argv[1].get_chars()), bytes(), tool::string()));
    return true;
  }
  if (n == tool::chars("saveDocument") && argc == 0) {
    result = tool::value::make_bytes(serialize());
    return true;
  }
  if (n == tool::chars("saveDocument") && argc == 1) {
    if (!argv[0].is_string()) {
      result = tool::value::make_error("path is not a string");
      return true;
    }
    result = tool::value(save_to(argv[0].get_chars()));
    return true;
  }
  if (n == tool::chars("clearDocument") && argc == 0) {
    load_data(v, el, tool::string("about:blank"), blank_bytes(), tool::string());
    return true;
  }
  if (n == tool::chars("mediaVars") && argc == 0) {
    result = media_vars_map();
    return true;
  }
  if (n == tool::chars("mediaVars") && (argc == 1 || argc == 2)) {
    set_media_vars(v, argv[0], argc == 2 && argv[1].get_bool());
    return true;
  }
  return false;
}

bool frame_ctl::on_event(view* v, element* el, event_behavior* e) {
  if (e->is_sinking()) return false;
  document* child = child_document(el);
  if (!child) return false;
  host_view* hv = live_view(v);
  if (!hv) return false;
  uint32_t code = e->type();
  if (code == FRAME_UNLOAD_DOCUMENT && e->target.ptr() == el) return unload_document(v, el, child);
  if (code != HYPERLINK_ACTIVATED || !e->source()) return false;
  tool::handle<element> link = e->target;
  if (!link || !link->is_inside(child, false)) return false;
  tool::handle<element> hold(el);
  tool::handle<document> doc(child);
  tool::ustring href = link->attributes.find(ATTR_HREF);
  tool::string url = href.length() ? (href()[0] == u'#' ? narrow(href()) : doc->resolve_url(narrow(href())())) : tool::string();
  tool::ustring target = link->attributes.find(ATTR_TARGET);
  if (!url.length() || url == tool::string("#")) return false;

  tool::url u;
  u.parse_url(url());
  if (u.hash.length() && u.hostname.is_empty() && u.protocol.is_empty() && u.port <= 0 &&
      (url()[0] == '#')) {
    tool::ustring anchor = tool::utf8_to_ustring(u.hash());
    element* found = first_element_below(doc, [&anchor](element* x) {
      return attribute_is(x, ATTR_ID, anchor()) || attribute_is(x, ATTR_NAME, anchor());
    });
    if (found) {
      tool::handle<element> keep(found);
      tool::handle<event_behavior> step(new event_behavior(doc, el, DOCUMENT_REPLACING, 1));
      hv->send_event(step);
      gool::rect box = found->border_box(hv, 4);
      // The document scrolls the element to its top; it moved when the position changed.
      gool::point before = doc->scroll_position();
      gool::rect doc_box = doc->border_box(hv, 4);
      doc->set_scroll_position(hv, {before.x, before.y + box.top - doc_box.top});
      bool moved = doc->scroll_position() != before;
      if (!moved) {
        tool::handle<event_behavior> undo(new event_behavior(found, el, HISTORY_UNDO_PUSH, 1));
        hv->send_event(undo);
      }
      return true;
    }
  }
  if (target.length()) {
    if (target()[0] == u'_') return false;
    element* scope = find_navigation_scope(v, el);
    element* frame = first_element_below(scope, [&target](element* x) {
      return x->tag == TAG_FRAME && (attribute_is(x, ATTR_ID, target()) || attribute_is(x, ATTR_NAME, target()));
    });
    if (frame) {
      if (auto* fc = static_cast<frame_ctl*>(frame->find_behavior(tool::chars("frame"))))
        fc->navigate(v, url, link);
      else
        issue_document_request(v, frame, url, link);
      return true;
    }
  }
  if (el->parent_element()) {
    navigate(v, url, link);
    return true;
  }
  return false;
}

}  // namespace behavior
}  // namespace html
