#include "dom/document_images.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/image_map.h"
#include "dom/ports/request.h"
#include "graphics/image/image_reader.h"
#include "graphics/image/path_image.h"
#include "graphics/path.h"
#include "graphics/resolution.h"
#include "graphics/image/stock_image.h"

namespace html {

namespace {

image_arrival_hook arrival_hook = nullptr;

bool is_sub_document_in_view(document* d, view* v) {
  return v && d->containing_element() && as_document(v->current_document()) &&
         as_document(v->current_document()) != d;
}

tool::handle<image_rec> new_record(const tool::string& url) {
  tool::handle<image_rec> r(new image_rec());
  r->url = url;
  return r;
}

// The part after the first '#', or empty.
tool::chars fragment_of(const tool::string& url) {
  int hash = url().index_of('#');
  return hash < 0 ? tool::chars() : url().sub(size_t(hash + 1));
}

void set_from_decoded(image_rec* rec, image_rec* base, tool::handle<gool::image> img) {
  if (base) {
    base->image = img;
    base->status = 1;
    rec->image = img ? tool::handle<gool::image>(img->fragment(fragment_of(rec->url))) : nullptr;
  } else {
    rec->image = img;
  }
  rec->status = 1;
}

}  // namespace

tool::string absolute_url(document* d, tool::chars url) {
  // Joined as text: a local document's base has no host to combine with.
  tool::string r = tool::combine_url(d->base_url().compose()(), url);
  if (r.is_empty()) r = tool::string(url);
  r.replace_char('\\', '/');
  return r;
}

image_rec* empty_image_record() {
  static image_rec* shared = [] {
    image_rec* r = new image_rec();
    r->add_ref();  // held until exit
    return r;
  }();
  return shared;
}

void set_image_arrival_hook(image_arrival_hook hook) { arrival_hook = hook; }

tool::handle<image_rec> image_record_of(document* d, tool::chars url) {
  tool::string key(url);
  tool::handle<image_rec> found;
  if (d->images.find(key, found) && found) return found;
  found = new_record(key);
  d->images[key] = found;
  return found;
}

image_use image_for_url(document* d, tool::chars url) {
  image_use use;
  if (!d || url.length == 0) {
    use.rec = empty_image_record();
    return use;
  }
  tool::string full = absolute_url(d, url);
  view* v = d->get_view();
  if (is_sub_document_in_view(d, v)) {
    tool::handle<image_rec> shared;
    if (as_document(v->current_document())->images.find(full, shared) && shared) {
      use.rec = shared;
      return use;
    }
  }
  if (d->images.find(full, use.rec) && use.rec) return use;
  int hash = full().index_of('#');
  if (hash >= 0) use.base = image_record_of(d, full().sub(0, size_t(hash)));
  use.rec = new_record(full);
  d->images[full] = use.rec;
  return use;
}

void release_image(document* d, image_use& use) {
  // The table's reference and the caller's: nobody else uses the record.
  if (d && use.rec && use.rec != empty_image_record() && use.rec->get_ref_count() <= 2) {
    tool::handle<image_rec> in_table;
    if (d->images.find(use.rec->url, in_table) && in_table == use.rec) {
      // The dictionary keeps its keys; an empty entry is made again on the next use.
      d->images[use.rec->url] = nullptr;
    }
  }
  use.rec.release();
  use.base.release();
}

bool resolve_image(document* d, const image_use& use, view* v, element* requester) {
  image_rec* rec = use.rec;
  if (!d || !rec || rec == empty_image_record()) return false;
  // A fragment of a map draws the map's current source: that is what has to load.
  image_map_fragment* f = rec->image ? tool::type_cast<image_map_fragment>(rec->image.ptr()) : nullptr;
  if (image_map_grid* map = f ? f->map.ptr() : nullptr) {
    const image_map_grid::source* s = map->current_source(gool::default_resolution_provider().resolution().x);
    return s && s->rec != rec && resolve_image(d, image_use{s->rec, s->base}, v, requester);
  }
  if (rec->requested() || rec->image) return false;
  rec->status = 1;
  if (use.base) use.base->status = 1;
  if (rec->url.is_empty()) return false;
  tool::url u;
  u.parse_url(rec->url());
  if (u.protocol == "stock") {
    rec->image = gool::get_stock_image(rec->url().sub(6)).ptr();
    return false;
  }
  if (u.protocol == "path") {
    rec->image = new gool::path_image(tool::string(rec->url().sub(5)));
    return false;
  }
  if (use.base && use.base->image) {
    rec->image = use.base->image->fragment(fragment_of(rec->url));
    return false;
  }
  tool::handle<request> rq(new request(rec->url, DATA_IMAGE));
  rq->for_element = requester ? requester : d;
  if (!request_load_sync(rq, v, false)) return false;
  if (v && !rq->is_complete()) {
    // Delivered later on the view's thread.
    tool::weak_handle<element> doc(d);
    rq->add_callback([doc](request* done) {
      tool::handle<element> e = doc.lock();
      document* owner = as_document(e);
      if (!owner) return false;
      take_image_data(owner, done->handling_view.lock(), done);
      return true;
    });
    d->request_started(DATA_IMAGE);
    return true;
  }
  if (rq->data.length() == 0 || (v && !rq->succeeded())) return false;
  set_from_decoded(rec, use.base, gool::load_image_keep_bytes(rq->data, rec->url, requester));
  rq->delivery_state = 1;
  if (requester && v) requester->on_data_arrived(v, rq);
  return false;
}

void take_image_data(document* d, view* v, request* rq) {
  if (!d || !rq) return;
  tool::string url = rq->url();
  tool::handle<image_rec> rec;
  bool known = d->images.find(url, rec) && rec;
  if (!known && is_sub_document_in_view(d, v)) {
    take_image_data(as_document(v->current_document()), v, rq);
    return;
  }
  tool::handle<gool::image> img;
  if (rq->succeeded() && rq->data.length()) img = gool::load_image_keep_bytes(rq->data, url, d);
  if (!known) {
    rec = new_record(url);
    d->images[url] = rec;
  }
  tool::handle<image_rec> base;
  int hash = url().index_of('#');
  if (hash >= 0) d->images.find(url().sub(0, size_t(hash)), base);
  set_from_decoded(rec, base, img);
  if (is_set(d->pending_requests) && d->pending_requests > 0) {
    --d->pending_requests;
    if (d->pending_requests == 0 && v) v->document_complete(d, d->doc_url.compose());
  }
  notify_image_arrived(d, v, rec);
}

void notify_image_arrived(document* d, view* v, image_rec* rec) {
  if (!d) return;
  if (arrival_hook)
    d->for_each_element([&](element* e) {
      arrival_hook(v, e, rec);
      return false;
    });
  if (v) v->refresh(d);
}

bool bind_image(document* d, view* v, tool::chars url, gool::image* img) {
  if (!d || !url.length) return false;
  tool::string full = absolute_url(d, url);
  if (!img) {
    // Unbinding: the entry goes; elements drawing it keep their record until they restyle.
    tool::handle<image_rec> found;
    if (!d->images.find(full, found) || !found || !found->image) return false;
    found->image = nullptr;
    d->images[full] = nullptr;
    return true;
  }
  img->url = full;
  tool::handle<image_rec> rec = image_record_of(d, full());
  rec->image = img;
  rec->status = 1;
  notify_image_arrived(d, v, rec);
  return true;
}

gool::image* bound_image(document* d, tool::chars url) {
  if (!d || !url.length) return nullptr;
  tool::handle<image_rec> found;
  return d->images.find(absolute_url(d, url), found) && found ? found->image.ptr() : nullptr;
}

}  // namespace html

namespace html {

tool::handle<gool::cursor> cursor_for_url(document* d, view* v, tool::chars url, const gool::point* hot_spot) {
  if (!d || !v || url.length == 0) return nullptr;
  tool::string full = absolute_url(d, url);
  tool::handle<gool::cursor> known;
  if (d->cursors.exists(full)) {
    d->cursors.find(full, known);
    return known;
  }
  tool::handle<gool::cursor> made;
  tool::handle<image_rec> shared;
  if (hot_spot && d->images.find(full, shared) && shared && shared->image) {
    // The image table decoded it already: one decode serves pictures and cursor alike.
    made = gool::cursor::from_image(shared->image.ptr(), *hot_spot, tool::utf8_to_ustring(full()));
  } else {
    tool::handle<request> rq(new request(full, hot_spot ? DATA_IMAGE : DATA_CURSOR));
    if (!request_load_sync(rq, v, true) || rq->data.length() == 0 || !rq->succeeded()) return nullptr;
    if (hot_spot) {
      tool::handle<gool::image> img = gool::load_image_keep_bytes(rq->data, full, nullptr);
      if (img && img->is_valid())
        made = gool::cursor::from_image(img.ptr(), *hot_spot, tool::utf8_to_ustring(full()));
    } else {
      made = gool::cursor::from_bytes(tool::bytes(rq->data.head(), size_t(rq->data.length())), full);
    }
  }
  d->cursors.get_or_add(full) = made;
  return made;
}

}  // namespace html
