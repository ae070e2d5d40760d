/*
 * Parses SVG bytes into a document and turns that document into bitmaps on demand. Drawing, tiling
 * and script access all go through bitmap_for_size, which looks in the ring of recent bitmaps and
 * calls render on a miss. Rendering changes the document itself: it takes on the paint of the
 * showing element and is laid out again for the requested size, so a picture depends on both, and
 * both form the cache key. Fragments share the document of the image they came from but keep their
 * own viewport record and their own cache.
 */
#include "paint/svg_image.h"
#include <algorithm>
#include <cmath>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "graphics/graphics.h"
#include "graphics/image/image_limits.h"
#include "graphics/ports/application.h"
#include "layout/layout_style.h"
#include "layout/svg/svg_root.h"
#include "paint/svg_painter.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"

namespace html {

namespace {

// The whole tree styled again (after the document's inherited style changed).
void restyle(element* e, document* d) {
  // The parent is resolved before its children, because they inherit from its result.
  resolve_element_style(e, nullptr, d, false, true);
  for (int i = 0; i < e->children.length(); ++i)
    if (element* c = as_element(e->children[i])) restyle(c, d);
}

// The SVG inherits the style of the element that shows it: its fill, stroke and colour.
void inherit_from(svg_document* doc, const style* s) {
  const style* now = doc->root_style ? as_style_record(doc->root_style) : nullptr;
  // Restyling walks the whole tree, so it is skipped when none of the inherited paint values
  // differ, even if the style object is another one.
  if (s == now || (s && now && s->fill == now->fill && s->stroke == now->stroke && s->color == now->color &&
                   s->fill_ref == now->fill_ref && s->stroke_ref == now->stroke_ref))
    return;
  if (!s && !now) return;
  // A copy of the default style with the element's paint: a copy of the element's whole style
  // could hold this very image (its background) and keep it alive forever.
  tool::handle<style> base;
  if (s) {
    base = new_private_style(default_root_style());
    base->fill = s->fill;
    base->stroke = s->stroke;
    base->color = s->color;
  }
  // Without a style, base is still null here, which drops the paint inherited from an earlier
  // element.
  doc->root_style = base.ptr();
  restyle(doc, doc);
  if (svg_root_data* r = svg_root_record(doc)) r->dirty = 1;
}

class maker : public gool::svg_images {
 public:
  tool::handle<gool::image> make_svg_image(tool::bytes data, const tool::string& url, tool::resource*) override {
    tool::handle<svg_document> doc = svg_document_from_bytes(data, url);
    if (!doc) return nullptr;
    return new svg_image(doc);
  }
};

}  // namespace

// Walks back from the newest entry. Adding capacity keeps the index from going negative: with
// write_ at 0 after a wrap, k = 0 gives slot 7 and k = 7 gives slot 0. The cache owns the result,
// so a caller that keeps it past the next push needs a handle of its own.
gool::bitmap* svg_image_cache::find(gool::size s, uint32_t style_hash) const {
  for (int k = 0; k < count_; ++k) {
    const entry& e = entries_[(write_ - 1 - k + capacity) % capacity];
    if (e.bitmap && e.style_hash == style_hash && e.bitmap->size() == s) return e.bitmap;
  }
  return nullptr;
}

void svg_image_cache::push(gool::bitmap* b, uint32_t style_hash) {
  entries_[write_] = entry{b, style_hash};
  write_ = (write_ + 1) % capacity;
  if (count_ < capacity) ++count_;
}

void svg_image_cache::clear() {
  for (entry& e : entries_) e = entry();
  write_ = count_ = 0;
}

tool::handle<svg_document> svg_document_from_bytes(tool::bytes data, const tool::string& url) {
  // The upper bound keeps the length within a signed 32-bit integer.
  if (!data.length || data.length > 0x7FFFFFFF) return nullptr;
  istream in(data, url);
  if (!markup::is_svg(in)) return nullptr;
  tool::handle<svg_document> doc(new svg_document(url(), TAG_SVG));
  doc->style_store = new doc_style_bag();
  parse_html(nullptr, in, doc, doc.ptr());
  if (doc->tag != TAG_SVG) return nullptr;
  // The order matters: the document's own style sheets must be in place before styles are
  // resolved, and layout works from the resolved styles.
  add_style_elements(doc);
  ensure_child_styles(doc, nullptr, doc);
  doc->ensure_layout(nullptr);
  return doc;
}

svg_image::svg_image(svg_document* d) : doc(d) { type = gool::IMAGE_SVG; }

gool::size svg_image::size() const {
  if (!doc) return gool::size(10, 10);
  int32_t w = svg_natural_width(nullptr, doc), h = svg_natural_height(nullptr, doc);
  return gool::size(defined(w) ? w : 0, defined(h) ? h : 0);
}

// The document keeps the paint and layout of the last call, so both are set again here before
// drawing and nothing may rely on them afterwards. Each failure returns null.
tool::handle<gool::bitmap> svg_image::render(const style* for_style, gool::size s, const svg_root_data* record) {
  if (s.x < 1 || s.y < 1 || !doc) return nullptr;
  // A picture beyond what images may hold in memory is not made.
  if (!gool::image_size_allowed(s.x, s.y, "svg")) return nullptr;
  gool::application* app = gool::get_application();
  if (!app) return nullptr;
  inherit_from(doc, for_style);
  tool::handle<gool::bitmap> b(new gool::bitmap(s, true, true));
  tool::handle<gool::graphics> g = app->surface_for(b, gool::argb::from_value(0), false);
  if (!g) return nullptr;
  if (!installed_layout_services()) return nullptr;
  doc->fit_into(nullptr, {s.x, s.y}, {s.x, s.y});
  svg_root_data* own = svg_root_record(doc);
  if (!own) return nullptr;
  svg_root_update(nullptr, doc, *own);
  // A fragment passes its own record, so the same tree is drawn through a different viewport; a
  // plain image uses the document's.
  svg_draw_with_record(doc, nullptr, g, record ? *record : *own, gool::rect(0, 0, s.x, s.y));
  g = nullptr;  // the pixels reach the bitmap when the surface goes
  return b;
}

tool::handle<gool::bitmap> svg_image::bitmap_for_size(gool::graphics* surface, const element* for_element,
                                                      gool::size s) {
  if (s.x < 1 || s.y < 1) return nullptr;
  // The style the surface is painting with wins over the element's. With neither, the hash is 0
  // and the SVG keeps its own paint.
  const style* st = surface && surface->current_style ? surface->current_style : nullptr;
  if (!st && for_element && for_element->used_style) st = as_style_record(for_element->used_style.ptr());
  uint32_t hash = st ? st->hash() : 0;
  if (gool::bitmap* b = cache.find(s, hash)) return b;
  tool::handle<gool::bitmap> b = render(st, s, own_record());
  // Failures are not cached, so the next request tries again.
  if (b) cache.push(b, hash);
  return b;
}

tool::handle<gool::bitmap> svg_image::get_bitmap(const element* for_element, gool::size s) {
  return bitmap_for_size(nullptr, for_element, s);
}

void svg_image::draw(gool::graphics* surface, const gool::rectf& dst, const gool::rect& src, uint8_t opacity) {
  if (dst.empty() || src.empty()) return;
  // The bitmap is at most 16384 pixels a side and is stretched over the full target: a target
  // 20000 wide is drawn from a bitmap 16384 wide. A side under half a pixel rounds to 0, and
  // nothing is drawn.
  gool::size s(int32_t(std::lround(std::min(dst.right - dst.left, 16384.f))),
               int32_t(std::lround(std::min(dst.bottom - dst.top, 16384.f))));
  tool::handle<gool::bitmap> b = bitmap_for_size(surface, nullptr, s);
  if (b) surface->draw_bitmap_part(b, dst, gool::rect(0, 0, s.x, s.y), opacity);
}

void svg_image::draw_tiled(gool::graphics* surface, const gool::rect& dst, const gool::rect& src,
                           gool::point offset, gool::size tile) {
  if (dst.empty() || tile.x < 1 || tile.y < 1) return;
  // The picture is rendered once at the tile's size, and the bitmap does the repeating.
  tool::handle<gool::bitmap> b = bitmap_for_size(surface, nullptr, tile);
  if (b) b->draw_tiled(surface, dst, gool::rect(0, 0, tile.x, tile.y), offset, tile);
  (void)src;
}

gool::image* svg_image::fragment(tool::chars spec) {
  if (!spec.length || !doc) return this;
  return new svg_image_fragment(doc, spec);
}

// Starts from the document's whole viewport and narrows it to the named element's viewBox. When no
// element has that id, or it has no viewBox, the fragment shows the whole document.
svg_image_fragment::svg_image_fragment(svg_document* d, tool::chars name) : svg_image(d) {
  svg_root_data* own = svg_root_record(doc);
  if (!own) return;
  svg_root_update(nullptr, doc, *own);
  record.width = own->width;
  record.height = own->height;
  std::copy(own->view_box, own->view_box + 4, record.view_box);
  record.dirty = 0;
  tool::ustring id = tool::utf8_to_ustring(name);
  element* e = doc->find_by_id(id(), true, false);
  if (!e) return;
  tool::ustring text;
  float vb[4] = {record.view_box[0], record.view_box[1], record.view_box[2], record.view_box[3]};
  if (e->attributes.get(ATTR_VIEWBOX, text)) {
    svg_read_view_box(text(), vb);
    std::copy(vb, vb + 4, record.view_box);
    if (vb[2] > 0 && vb[3] > 0) record.aspect = svg_aspect_attribute(e);
  }
  // Scales the natural size by the share of the document's viewBox that the fragment covers: 25
  // units of a 100-unit viewBox shown 200 wide give 25 / 100 * 200 = 50. The test also prevents a
  // division by zero.
  if (own->view_box[2] > 0 && own->view_box[3] > 0) {
    record.width = record.view_box[2] / own->view_box[2] * own->width;
    record.height = record.view_box[3] / own->view_box[3] * own->height;
  }
}

gool::size svg_image_fragment::size() const {
  // Clamped before the cast, since converting an out-of-range float to an integer is undefined;
  // infinities and NaN become 0.
  auto whole = [](float f) { return std::isfinite(f) ? int32_t(std::clamp(f, 0.f, 1e6f)) : 0; };
  return gool::size(whole(record.width), whole(record.height));
}

void install_svg_images() {
  static maker m;
  gool::install_svg_images(&m);
}

}  // namespace html
