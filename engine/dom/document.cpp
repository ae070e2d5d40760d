// The document record: construction, copying, unloading, the link to its view, its detached
// elements, debug mode and the delivery of the requests made on its behalf.
#include "dom/document.h"
#include "base/os.h"
#include "base/utf.h"
#include "dom/ports/request.h"
#include "dom/svg_document.h"

namespace html {

namespace {

tool::handle<style_bag_port> new_style_bag() {
  style_services* ss = installed_style_services();
  return ss ? ss->make_style_bag() : tool::handle<style_bag_port>();
}

document_data_handler* data_handler = nullptr;

// Counters treat 0x80000000 and 0x80000001 as undefined, which counts as 0.
int32_t counted(int32_t v) { return is_set(v) ? v : 0; }

// A page named by a local path gets an absolute "file://" URL, a relative path being taken from the
// working folder at once: relative references then resolve beside the page instead of at the root,
// and whatever is loaded from them later does not depend on where the working folder has moved.
void parse_page_url(tool::url& u, tool::chars text) {
  u.clear();
  u.parse_url(text);
  if (!u.protocol.is_empty() || u.authority || u.path.is_empty()) return;
  if (u.path[0] != '/') {
    tool::ustring full = tool::path::full(tool::u8::to_ustring(u.path())());
    if (full.is_empty() || full[0] != u'/') return;  // no working folder: left as given
    u.path = tool::u8::from_utf16(full());
  }
  u.protocol = "file";
  u.authority = 1;
  u.href = u.compose();
}

}  // namespace

document* as_document(element* e) { return tool::type_cast<document>(e); }

void install_document_data_handler(document_data_handler* h) { data_handler = h; }

document::document(tool::chars url_text, uint32_t tag_id)
    : block_vertical(tag_id),
      functions(32),
      style_store(new_style_bag()),
      image_maps(32),
      cursors(32),
      entities(32),
      ids(32) {
  parse_page_url(doc_url, url_text);
}

document::document(const document& src, copy_of)
    : block_vertical(src.tag),
      functions(32),
      style_store(new_style_bag()),
      doc_url(src.doc_url),
      owner_view(src.owner_view),
      media_vars(src.media_vars),
      is_copy(true),
      images(src.images),
      image_maps(src.image_maps.bucket_count()),
      cursors(32),
      entities(src.entities.bucket_count()),
      ids(32),
      style_unit_counter(src.style_unit_counter),
      application(src.application) {
  src.image_maps.each(
      [this](const tool::ustring& k, const tool::handle<image_map>& m) { image_maps.get_or_add(k) = m; });
  src.entities.each([this](const tool::string& k, const tool::ustring& t) { entities.get_or_add(k) = t; });
  copy_tree_from(src);
}

// Children are copied in order and installed at their own index; then the copy keeps only the
// lasting states and no layout.
void document::copy_tree_from(const document& src) {
  attributes = src.attributes;
  for (int i = 0, n = src.children.length(); i < n; ++i) {
    if (!src.children[i]) continue;
    tool::handle<node> c = src.children[i]->clone_node();
    c->set_parent(this, children.length());
    children.push(c);
  }
  flags = (src.flags & element_flags::SYNTHETIC) | element_flags::STATE_INITIALISED;
  flags &= ~element_flags::ELEMENT_INDEX_VALID;
  state = src.state & state_bits::CLONED;
  drop_layout(nullptr);
}

// Members go in the reverse of their declaration order: the debug peer and the application
// first, the pools last, then the element part.
document::~document() = default;

tool::handle<document> document::make_copy() const {
  return tool::handle<document>(new document(*this, copy_of{}));
}

tool::handle<element> document::clone(bool, bool) const { return make_copy(); }

// ---- view ---------------------------------------------------------------------------------------

view* document::live_view() const {
  tool::weak::proxy* p = owner_view.proxy_ptr();
  return p ? static_cast<view*>(p->owner()) : nullptr;
}

view* document::get_view() const {
  if (element* frame = parent_ptr()) return frame->get_view();
  return live_view();
}

bool document::is_attached() const {
  if (parent_ptr()) return index != -1;
  return live_view() != nullptr;
}

bool document::is_view_root() const { return !parent_ptr() && live_view(); }

bool document::is_detached_synthetic() const { return !parent_ptr() && (flags & element_flags::SYNTHETIC); }

document* document::containing_document() const {
  element* frame = parent_ptr();
  return frame ? as_document(frame->get_document()) : nullptr;
}

void document::set_view(view* v) {
  owner_view = v;
  if (v) {
    application = v->application();
  } else {
    script.release();
  }
}

bool document::inherited_flag() const {
  if (debug) return true;
  if (parent_ptr()) {
    document* outer = containing_document();
    return outer && outer->inherited_flag();
  }
  view* v = live_view();
  return v && v->debug_mode();
}

// ---- URLs ---------------------------------------------------------------------------------------

void document::set_url(tool::chars text) { parse_page_url(doc_url, text); }

const tool::url& document::base_url() const { return doc_base_url.href.is_empty() ? doc_url : doc_base_url; }

void document::set_base_url(tool::chars text) { parse_page_url(doc_base_url, text); }

tool::string document::resolve_url(tool::chars relative) const {
  tool::url u;
  u.parse_url(relative);
  u.combine(base_url());
  return u.compose();
}

// ---- detached elements and caches ---------------------------------------------------------------

void document::adopt_detached(element* e) {
  if (!e) return;
  detached.push(tool::handle<element>(e));
  e->index = -2;
  if (!e->parent_ptr()) {
    e->parent = this;
    e->layout_parent = this;
  }
}

bool document::for_each_element(const element_visitor& fn) const {
  if (element::for_each_element(fn)) return true;
  for (int i = detached.length(); i-- > 0;) {
    tool::handle<element> e = detached[i];
    if (!e || e->get_document() != this) {
      detached.remove(i);
      continue;
    }
    if (fn(e) || e->for_each_element(fn)) return true;
  }
  return false;
}

void document::drop_device_caches() {
  for (const auto& entry : images.entries())
    if (entry.value) entry.value->drop_device_caches();
  if (style_store) style_store->drop_render_handles();
}

void document::reset_style(view* v, bool full) {
  if (full) drop_device_caches();
  block_vertical::reset_style(v, full);
}

// Unloading: the view runs this on its root document before replacing it. Entities and ids stay.
void document::drop_script_object(view* v) {
  load_state = DOC_UNLOADED;
  for (int i = detached.length(); i-- > 0;)
    if (tool::handle<element> e = detached[i]) e->drop_script_object(v);
  detached.clear();
  media_vars = nullptr;
  if (style_store) style_store->clear();
  conduits.clear();
  evaluations.clear();
  images.clear();
  if (!image_maps.is_empty()) image_maps.clear();
  if (!cursors.is_empty()) cursors.clear();
  block_vertical::drop_script_object(v);
  script.release();
}

// ---- requests -----------------------------------------------------------------------------------

void document::request_started(int data_type) {
  if (data_type < DATA_IMAGE || data_type > DATA_SCRIPT) return;
  pending_requests = counted(pending_requests) + 1;
  if (data_type == DATA_STYLE) pending_style_requests = counted(pending_style_requests) + 1;
}

bool document::is_loading() const { return is_set(pending_requests) && pending_requests != 0; }

void document::on_data_arrived(view* v, request* rq) {
  if (!rq) return;
  int32_t delivery = rq->delivery_state;
  bool undelivered = delivery == 255 || delivery == -1 || delivery == 0;
  int type = rq->data_type();
  if (undelivered && type >= DATA_IMAGE && type <= DATA_CURSOR) {
    // The handler gets a reference of its own.
    tool::handle<request> own(rq);
    if (data_handler) {
      if (type == DATA_IMAGE)
        data_handler->on_image_data(this, v, own);
      else if (type == DATA_STYLE)
        data_handler->on_style_data(this, v, own);
      else
        data_handler->on_cursor_data(this, v, own);
    }
    rq->delivery_state = 1;
    // An undefined count becomes -1, which never announces completion.
    pending_requests = counted(pending_requests) - 1;
    if (pending_requests == 0 && v) v->document_complete(this, doc_url.compose());
  }
  block_vertical::on_data_arrived(v, rq);
}

// ---- SVG documents ------------------------------------------------------------------------------

svg_document::svg_document(tool::chars url_text, uint32_t tag_id) : document(url_text, tag_id) {
  layout = new svg_document_layout_data();
}

tool::handle<document> svg_document::make_copy() const {
  tool::handle<svg_document> copy(new svg_document(*this, copy_of{}));
  copy->layout = new svg_document_layout_data();
  return copy;
}

style_port* svg_document::base_style(view* v) {
  if (root_style) return root_style;
  if (element* p = parent_ptr()) return p->used_style_for(v);
  return v ? v->default_style() : null_style();
}

}  // namespace html
