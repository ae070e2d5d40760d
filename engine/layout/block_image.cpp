/*
 * Loads the image an element's "src" names and sizes the element's box from it. The natural size
 * comes from block_image_foreground, which starts the load on first need, so measuring an element
 * can itself begin a request. Both sizing passes work from that size, and block_image_arrived
 * clears the measured widths so that they run again once the record has its picture.
 */
#include "layout/block_image.h"
#include <algorithm>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "layout/layout_style.h"

namespace html {

namespace {

bool content_sized(const length_triple& l) {
  return is_keyword(l, LK_MIN_CONTENT) || is_keyword(l, LK_MAX_CONTENT);
}

bool auto_like(const length_triple& l) { return l.is_undefined() || is_auto(l) || is_keyword(l, LK_NONE); }

resolution_pair dpi_of(view* v) { return v ? v->resolution() : resolution_pair(); }

// The image's size in device pixels; (fallback, fallback) without an image.
gool::size natural_size(view* v, element* el, int32_t fallback) {
  gool::image* img = block_image_foreground(el);
  gool::size s = img ? img->size() : gool::size(fallback, fallback);
  if (s.x <= 0 || s.y <= 0) s = gool::size(fallback, fallback);
  resolution_pair r = dpi_of(v);
  // Natural sizes are taken at 96 per inch: 200 image pixels at 144 become 300. The product is
  // formed in 64 bits, so a large image does not overflow before the division.
  return gool::size(int32_t(int64_t(s.x) * r.x / 96), int32_t(int64_t(s.y) * r.y / 96));
}

// Returns the record to the document it was taken from. The weak handle yields nothing once that
// document is gone, and then the use is only cleared.
void give_up(block_image_data* d) {
  if (tool::handle<element> doc = d->doc.lock()) release_image(as_document(doc), d->use);
  d->use = image_use();
}

void queue_update(view* v, element* el) {
  if (v) v->queue_element_update(el, size_depends_on_content(style_of(v, el)) ? 3 : 1);
}

}  // namespace

block_image_data::~block_image_data() { give_up(this); }

const block_image_class* block_image_class::instance() {
  static const block_image_class c;
  return &c;
}

bool is_replaced_image(const style& s) { return kw_or(s.flow, 0) == FLOW_IMAGE; }

block_image_data* image_data_of(element* el) {
  return el ? tool::type_cast<block_image_data>(el->layout.ptr()) : nullptr;
}

bool size_depends_on_content(const style& s) {
  return content_sized(s.width) || content_sized(s.min_width) || content_sized(s.max_width) ||
         auto_like(s.height) || content_sized(s.height) || content_sized(s.min_height) ||
         content_sized(s.max_height);
}

void block_image_load_src(view* v, element* el) {
  block_image_data* d = image_data_of(el);
  document* doc = as_document(el->get_document());
  if (!d || !doc) return;
  tool::ustring attr = el->attributes.find(ATTR_SRC);
  tool::string src = attr.is_empty() ? tool::string() : absolute_url(doc, tool::ustring_to_utf8(attr())());
  // An unchanged URL is loaded again only when it has no record.
  if (src == d->src && (d->use.rec || src.is_empty())) return;
  d->src = src;
  if (src.is_empty()) {
    give_up(d);
    return;
  }
  if (d->use.rec && d->use.rec->image && d->use.rec->url == src) return;
  give_up(d);
  d->use = image_for_url(doc, src());
  // Remembered so that give_up releases the record to this same document, even if the element has
  // moved since.
  d->doc = doc;
  bool loading = resolve_image(doc, d->use, v, el);
  element_state bits = 0;
  if (!d->use.rec->image) bits |= state_bits::INCOMPLETE;
  if (loading) bits |= state_bits::BUSY;
  if (bits)
    el->state |= bits;
  else
    queue_update(v, el);
}

gool::image* block_image_foreground(element* el) {
  block_image_data* d = image_data_of(el);
  if (!d) return nullptr;
  if (d->image) return d->image;
  // Loads on demand, so the "src" need not have been read before the first layout or painting.
  if (!d->use.rec) block_image_load_src(el->get_view(), el);
  return d->use.rec && d->use.rec->image ? d->use.rec->image.ptr() : nullptr;
}

void block_image_arrived(view* v, element* el, image_rec* rec) {
  block_image_data* d = image_data_of(el);
  // Ignores arrivals that cannot change what is shown: the element has an image of its own, or its
  // "src" has moved on to another record.
  if (!d || d->image || !rec || d->use.rec.ptr() != rec) return;
  if (rec->image)
    el->state &= ~(state_bits::INCOMPLETE | state_bits::BUSY);
  else
    el->state &= ~state_bits::BUSY;
  // The natural size may have changed: intrinsic sizes are measured again.
  el->layout->min_width = el->layout->max_width = UNDEFINED_SIZE;
  if (v) v->queue_element_update(el, 3);
}

void block_image_class::calc_intrinsic_widths(view* v, element* el) const {
  layout_data& d = *el->layout;
  gool::size n = natural_size(v, el, 0);
  const style& s = style_of(v, el);
  int32_t w = n.x;
  // An auto width keeps the aspect ratio of a given height.
  if (auto_like(s.width) && !auto_like(s.height) && !is_flex(s.height) && s.height.unit() != tool::percent &&
      s.height.unit() != tool::keyword && n.y > 0)
    w = int32_t(int64_t(n.x) * to_px(v, el, s.height, {}, false) / n.y);
  // A 200 x 100 image with a height of 50 and an auto width gives 200 * 50 / 100 = 100. The
  // minimum equals the maximum because an image cannot wrap.
  d.min_width = d.max_width = std::max(w, 0);
  d.min_height = UNDEFINED_SIZE;
  d.max_height = n.y;
}

int32_t block_image_class::layout_width(view* v, element* el, int32_t width) const {
  layout_data& d = *el->layout;
  d.width = std::max(width, 0);
  d.box_width = el->client_box(v).width();
  gool::size n = natural_size(v, el, 0);
  // An auto height keeps the aspect ratio of the width laid out.
  int32_t h = n.x > 0 ? int32_t(int64_t(n.y) * d.box_width / n.x) : n.y;
  // A 200 x 100 image laid out 50 wide gets 100 * 50 / 200 = 25. An image without a width keeps
  // its natural height, which avoids dividing by zero.
  d.min_height = d.max_height = h;
  return h;
}

}  // namespace html
