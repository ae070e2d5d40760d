// The Direct2D surface's images and layers: device bitmaps per (bitmap, surface), the ring of
// bitmap brushes for patterns, and the layer stack.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "backends/direct2d/graphics.h"
#include "backends/direct2d/filter_graph_builder.h"
#include "backends/direct2d/path.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/pixels.h"

namespace d2d {

namespace {

// Bitmaps are shared by surfaces of several threads: making and uploading device copies is locked.
std::recursive_mutex& bitmap_lock() {
  // A function-local static is built on first use, and the language makes that first use
  // thread-safe, so the lock does not depend on the order of static initialization.
  static std::recursive_mutex m;
  return m;
}

// The device bitmap kept in an image's cache node.
class device_bitmap_holder : public tool::resource {
 public:
  // The com_ptr takes its own reference, so the device copy lives as long as the cache node keeps
  // this resource, whatever the code that made it does with its pointer.
  explicit device_bitmap_holder(ID2D1Bitmap* b) : bitmap(b) {}
  sys::com_ptr<ID2D1Bitmap> bitmap;
};

// Pixels are 32-bit BGRA with premultiplied colour. Without alpha the fourth byte is ignored, so
// such a bitmap draws opaque whatever that byte holds. At 96 dpi one bitmap pixel is one unit,
// which lets the draw calls give source rectangles in pixels.
D2D1_BITMAP_PROPERTIES properties_for(bool alpha) {
  return {{DXGI_FORMAT_B8G8R8A8_UNORM, alpha ? D2D1_ALPHA_MODE_PREMULTIPLIED : D2D1_ALPHA_MODE_IGNORE}, 96, 96};
}

D2D1_RECT_F rect_of(const gool::rectf& r) { return {r.left, r.top, r.right, r.bottom}; }

// Opacity is scaled from 0..255 to 0..1, so 51 becomes 0.2. The identity is the mask's own
// transform: the mask is read in the coordinates current when the layer is pushed. A null mask or
// brush puts no limit on the layer.
D2D1_LAYER_PARAMETERS layer_parameters(D2D1_RECT_F bounds, ID2D1Geometry* mask, uint8_t opacity,
                                       ID2D1Brush* brush) {
  return {bounds,           mask,  D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,          {1, 0, 0, 1, 0, 0},
          opacity / 255.0f, brush, D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE};
}

}  // namespace

// Finds the cache node of this bitmap on this surface, then takes one of three ways: return the
// copy as it is, refresh its pixels in place, or create it. The node keeps the reference, so a
// caller that needs the result for longer must take its own.
ID2D1Bitmap* graphics::device_bitmap(gool::bitmap* b) {
  ID2D1RenderTarget* t = target();
  if (!b || !t) return nullptr;
  gool::image_device_cache_node* n = gool::image_device_cache_node_for(b, &bitmap_cache_);
  auto* holder = static_cast<device_bitmap_holder*>(n->device_resource.ptr());
  std::lock_guard<std::recursive_mutex> g(bitmap_lock());
  tool::array<uint32_t>& px = b->pixels();
  if (holder && holder->bitmap) {
    // The generation recorded at the last upload tells whether the pixels have changed since.
    // Refreshing in place keeps the same device object, so brushes already made from it stay
    // valid.
    if (n->uploaded != b->generation()) {
      n->uploaded = b->generation();
      D2D1_SIZE_U s = holder->bitmap->GetPixelSize();
      D2D1_RECT_U r{0, 0, s.width, s.height};
      // The rectangle is the device copy's size, which may be smaller than the bitmap, while the
      // pitch is the full width of an engine row. With a limit of 16384, a bitmap 20000 wide keeps
      // a pitch of 80000 bytes and each row gives its first 16384 pixels.
      if (px.length() > 0) holder->bitmap->CopyFromMemory(&r, px.head(), UINT32(b->width()) * 4);
      ++uploads_;
    }
    return holder->bitmap.get();
  }
  UINT32 m = t->GetMaximumBitmapSize();
  D2D1_SIZE_U size{std::min(m, UINT32(std::max(0, b->width()))), std::min(m, UINT32(std::max(0, b->height())))};
  // Dropped before the attempt, so a failed creation leaves the node empty and the next call tries
  // again.
  n->device_resource = nullptr;
  sys::com_ptr<ID2D1Bitmap> made;
  D2D1_BITMAP_PROPERTIES props = properties_for(b->has_alpha());
  const void* data = px.length() > 0 ? px.head() : nullptr;
  if (FAILED(t->CreateBitmap(size, data, UINT32(b->width()) * 4, &props, made.put())) || !made)
    return nullptr;
  n->device_resource = new device_bitmap_holder(made.get());
  n->uploaded = b->generation();
  ++uploads_;
  return made.get();
}

// Recording the current generation makes the next device_bitmap() call take `device` as up to date
// and upload nothing. Any later change of the pixels is copied into this same object. A copy held
// before is replaced.
void graphics::adopt_device_bitmap(gool::bitmap* b, ID2D1Bitmap* device) {
  if (!b || !device) return;
  gool::image_device_cache_node* n = gool::image_device_cache_node_for(b, &bitmap_cache_);
  std::lock_guard<std::recursive_mutex> g(bitmap_lock());
  n->device_resource = new device_bitmap_holder(device);
  n->uploaded = b->generation();
}

// Each node hangs in two lists, this surface's and its image's. It is taken off both before the
// delete, otherwise the image's list would keep a pointer to freed memory. The surface's list is
// consumed from its head until it is empty.
void graphics::release_bitmap_cache() {
  while (gool::image_device_cache_node* n = bitmap_cache_.first) {
    bitmap_cache_.first = n->next_of_target;
    for (gool::image_device_cache_node** p = &n->img->device_cache; *p; p = &(*p)->next_of_image)
      if (*p == n) {
        *p = n->next_of_image;
        break;
      }
    delete n;
  }
}

// Looks for a brush of the same image and source part, and otherwise makes one and stores it in
// the ring. The brush is shared with later callers, including its transform, so whoever draws with
// it sets the transform first. On false, `out` is left as it was.
bool graphics::image_brush(gool::image* img, const gool::rect& r, sys::com_ptr<ID2D1BitmapBrush>& out) {
  ID2D1RenderTarget* t = target();
  if (!img || !t) return false;
  // Newest first; an entry whose image changed since is emptied on the way.
  for (int k = 0, i = ring_tail_; k < ring_count_; ++k) {
    // ring_tail_ is the next slot to write, so the step back comes before the read. Adding the
    // ring size first keeps the index from going negative: from tail 0 the walk starts at slot
    // 511.
    i = (i + image_ring_size - 1) % image_ring_size;
    image_brush_entry& e = ring_[i];
    if (e.img.ptr() != img) continue;
    // The slot stays counted after it is emptied. With a null image it no longer matches, and it
    // is reused when the tail comes round to it.
    if (e.generation != img->generation()) {
      e.brush.reset();
      e.img = nullptr;
      continue;
    }
    if (e.src == r && e.brush) {
      out = e.brush;
      return true;
    }
  }
  tool::handle<gool::bitmap> bmp = img->get_bitmap(nullptr, r.dimension());
  if (!bmp) return false;
  image_brush_entry entry{img, bmp->generation(), r, {}};
  ID2D1Bitmap* device = device_bitmap(bmp);
  if (!device) return false;
  sys::com_ptr<ID2D1Bitmap> pattern(device);
  gool::size bs = bmp->size();
  // A bitmap brush repeats its whole bitmap, so a source part has to be cut into a bitmap of its
  // own. The copy runs between device bitmaps and needs no new upload from memory.
  if (bs.x != r.width() || bs.y != r.height()) {
    D2D1_BITMAP_PROPERTIES props = properties_for(bmp->has_alpha());
    sys::com_ptr<ID2D1Bitmap> part;
    D2D1_SIZE_U size{UINT32(std::max(0, r.width())), UINT32(std::max(0, r.height()))};
    D2D1_POINT_2U at{0, 0};
    D2D1_RECT_U src{UINT32(std::max(0, r.left)), UINT32(std::max(0, r.top)), UINT32(std::max(0, r.right)),
                    UINT32(std::max(0, r.bottom))};
    if (FAILED(t->CreateBitmap(size, nullptr, 0, &props, part.put())) ||
        FAILED(part->CopyFromBitmap(&at, device, &src)))
      return false;
    pattern = part;
  }
  D2D1_BITMAP_BRUSH_PROPERTIES bp{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
  if (FAILED(t->CreateBitmapBrush(pattern.get(), &bp, nullptr, entry.brush.put())) || !entry.brush)
    return false;
  out = entry.brush;
  // Stored only once the brush exists, so a failure on the way leaves the ring untouched. When the
  // ring is full, this write replaces the oldest entry and the head moves on with the tail, while
  // the count stays at 512. A brush still held elsewhere survives by its own reference.
  ring_[ring_tail_] = std::move(entry);
  ring_tail_ = (ring_tail_ + 1) % image_ring_size;
  if (ring_full_) {
    ring_head_ = (ring_head_ + 1) % image_ring_size;
  } else if (++ring_count_ == image_ring_size) {
    ring_full_ = true;
  }
  return true;
}

void graphics::draw_bitmap_part(gool::image* img, const gool::rectf& dst, const gool::rect& src,
                                uint8_t opacity) {
  if (!img || dst.empty() || src.empty()) return;
  // The image is asked for a bitmap at the size it will be shown, with fractions cut off: a target
  // 40.7 wide asks for 40.
  tool::handle<gool::bitmap> bmp =
      img->get_bitmap(nullptr, gool::size(int32_t(dst.width()), int32_t(dst.height())));
  ID2D1Bitmap* device = bmp ? device_bitmap(bmp) : nullptr;
  if (!device) return;
  D2D1_RECT_F d = rect_of(dst);
  D2D1_RECT_F s{float(src.left), float(src.top), float(src.right), float(src.bottom)};
  // Only the device context takes the surface's interpolation mode. The plain render target's call
  // has a smaller set of modes and gets linear here.
  if (ID2D1DeviceContext* dc = device_context())
    dc->DrawBitmap(device, &d, opacity / 255.0f, interpolation_, &s, nullptr);
  else if (ID2D1RenderTarget* t = render_target())
    t->DrawBitmap(device, &d, opacity / 255.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &s);
}

// Does the lookup and the upload once and returns a function that only draws, for callers that
// paint many parts of one image. The function holds references to the target and the device
// bitmap, so it can outlive this call. It keeps drawing on the target that was current here, even
// after replace_target().
gool::image_part_painter_fn graphics::image_part_painter(gool::image* img, const gool::rect& src) {
  tool::handle<gool::bitmap> bmp = img ? img->get_bitmap(nullptr, img->size()) : nullptr;
  if (!bmp) return gool::graphics::image_part_painter(img, src);
  sys::com_ptr<ID2D1Bitmap> device(device_bitmap(bmp));
  // Without a device copy the caller still gets a function it can call, one that draws nothing.
  if (!device) return [](const gool::rect&, const gool::rect&) {};
  auto f = [](const gool::rect& r) {
    return D2D1_RECT_F{float(r.left), float(r.top), float(r.right), float(r.bottom)};
  };
  if (sys::com_ptr<ID2D1DeviceContext> dc = device_context()) {
    // Copied now: a later change of the surface's interpolation does not reach a painter already
    // made.
    D2D1_INTERPOLATION_MODE mode = interpolation_;
    return [dc, device, mode, f](const gool::rect& d, const gool::rect& s) {
      D2D1_RECT_F df = f(d), sf = f(s);
      dc->DrawBitmap(device.get(), &df, 1.0f, mode, &sf, nullptr);
    };
  }
  sys::com_ptr<ID2D1RenderTarget> t = render_target();
  return [t, device, f](const gool::rect& d, const gool::rect& s) {
    D2D1_RECT_F df = f(d), sf = f(s);
    if (t) t->DrawBitmap(device.get(), &df, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, &sf);
  };
}

// Fills `d` with one rectangle in a wrapping brush when image_brush() can supply it, and otherwise
// draws tile by tile. In the brush case `o` is also an output: it comes back as the pattern's
// origin in the coordinates of `d`.
void graphics::tile_image_part(gool::image* img, const gool::rect& d, const gool::rect& s, gool::point& o,
                               gool::size t) {
  if (!img) return;
  sys::com_ptr<ID2D1BitmapBrush> brush;
  if (image_brush(img, s, brush)) {
    gool::point origin(d.left + o.x, d.top + o.y);
    o = origin;
    float sx = 1, sy = 1;
    if (t.x > 0 && t.y > 0 && !(t == s.dimension())) {
      // The brush repeats at the size of the source part, so another tile size is reached by
      // scaling: a source 32 wide with tiles of 16 gives 0.5.
      sx = float(t.x) / float(s.width());
      sy = float(t.y) / float(s.height());
    }
    D2D1_MATRIX_3X2_F m{sx, 0, 0, sy, float(origin.x), float(origin.y)};
    brush->SetTransform(&m);
    D2D1_RECT_F r{float(d.left), float(d.top), float(d.right), float(d.bottom)};
    target()->FillRectangle(&r, brush.get());
    return;
  }
  // By hand, one tile at a time.
  if (s.empty()) return;
  if (t.x < 1 || t.y < 1) t = s.dimension();
  gool::argb c;
  // Tiles from a source this narrow or low can mean a great many draws, so a part of a single
  // colour is filled at once. The colour is demultiplied because fill_rect_color() takes straight
  // alpha.
  if ((s.width() < 9 || s.height() <= 8) && img->solid_color(s, c)) {
    fill_rect_color(gool::argb_demultiply(c), d);
    return;
  }
  gool::clip_node node;
  push_clip_rect(d, &node);
  // Starting one tile early keeps the left and top edges covered when the offset pushes the tiles
  // on. With d.left 10, tiles of 16 and an offset of 4, the first spans -2 to 14, and the clip
  // cuts what lies outside. The 64-bit counters cannot overflow when `d` lies near the 32-bit
  // limits.
  for (int64_t y = int64_t(d.top) - t.y; y < d.bottom; y += t.y)
    for (int64_t x = int64_t(d.left) - t.x; x < d.right; x += t.x)
      draw_bitmap_part(
          img, gool::rectf(float(x + o.x), float(y + o.y), float(x + t.x + o.x), float(y + t.y + o.y)), s, 255);
  pop_clip();
}

void graphics::fill_path_image(gool::image* img, gool::path* gp) {
  // Only this backend's path class has a Direct2D geometry; another kind, like a null path, draws
  // nothing.
  auto* p = dynamic_cast<path*>(gp);
  if (!img || !p || !p->geometry()) return;
  gool::size s = img->size();
  sys::com_ptr<ID2D1BitmapBrush> brush;
  if (!image_brush(img, gool::rect(0, 0, s.x, s.y), brush)) return;
  static constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  // The brush comes from the ring and may still carry the scale and origin of an earlier
  // tile_image_part() call.
  brush->SetTransform(&identity);
  target()->FillGeometry(p->geometry(), brush.get(), nullptr);
}

// Layers. A push that fails still leaves a record (with nothing pushed on the target), so that
// the caller's matching pop closes it and not the enclosing layer.

void graphics::push_layer_path(gool::path* gp, uint8_t opacity) {
  layer_record rec;
  rec.opacity = opacity;
  auto* p = dynamic_cast<path*>(gp);
  ID2D1RenderTarget* t = target();
  if (p && t) {
    t->CreateLayer(nullptr, rec.layer.put());
    gool::rectf b = p->bounds();
    ID2D1PathGeometry* g = p->geometry();
    D2D1_LAYER_PARAMETERS params = layer_parameters({b.left, b.top, b.right, b.bottom}, g, opacity, nullptr);
    t->PushLayer(&params, rec.layer.get());
    rec.pushed = true;
  }
  layers_.push_back(std::move(rec));
}

void graphics::push_layer_image(gool::bitmap* b, bool as_is, int32_t opacity) {
  layer_record rec;
  rec.opacity = uint8_t(std::clamp(opacity, 0, 255));
  ID2D1RenderTarget* t = target();
  tool::handle<gool::bitmap> mask(b);
  // An inverted mask is built anew on each such push, so it is also uploaded each time. The given
  // bitmap itself is not changed.
  if (b && !as_is) {
    // The mask covers where the bitmap is transparent.
    mask = new gool::bitmap(b->size(), true, true);
    tool::array<uint32_t>& from = b->pixels();
    tool::array<uint32_t>& to = mask->pixels();
    // Only alpha counts in an opacity brush, so colour is left at zero: a source alpha of 64 gives
    // 191.
    if (from.length() == to.length())
      for (int i = 0; i < to.length(); ++i) to[i] = (255 - (from[i] >> 24)) << 24;
    mask->touch();
  }
  sys::com_ptr<ID2D1BitmapBrush> brush;
  ID2D1Bitmap* device = mask && t ? device_bitmap(mask) : nullptr;
  D2D1_BITMAP_BRUSH_PROPERTIES bp{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
  if (device && SUCCEEDED(t->CreateLayer(nullptr, rec.layer.put())) &&
      SUCCEEDED(t->CreateBitmapBrush(device, &bp, nullptr, brush.put()))) {
    // The largest finite float on every side: the layer has no bounds of its own, and only the
    // brush and the opacity limit it.
    constexpr float big = 3.4028235e38f;
    D2D1_LAYER_PARAMETERS params = layer_parameters({-big, -big, big, big}, nullptr, rec.opacity, brush.get());
    t->PushLayer(&params, rec.layer.get());
    rec.pushed = true;
  }
  layers_.push_back(std::move(rec));
}

// Works out the device box, makes an offscreen target of that size, and switches the surface to
// it, so that drawing up to the pop lands there. On false nothing has been switched, and the
// caller goes on with the current target.
bool graphics::push_filter_target(layer_record& rec, const gool::rect& r, gool::layer_filter_fn& filter) {
  ID2D1DeviceContext* context = device_context();
  if (!context) return false;
  // The device box of the layer, within the target: only what can show is filtered.
  D2D1_MATRIX_3X2_F world{1, 0, 0, 1, 0, 0};
  context->GetTransform(&world);
  gool::matrix w = {world._11, world._12, world._21, world._22, world._31, world._32};
  // All four corners are needed, since a rotation or skew can make any of them the outermost.
  gool::pointf c[4] = {w.apply(gool::pointf(float(r.left), float(r.top))),
                       w.apply(gool::pointf(float(r.right), float(r.top))),
                       w.apply(gool::pointf(float(r.left), float(r.bottom))),
                       w.apply(gool::pointf(float(r.right), float(r.bottom)))};
  float l = c[0].x, t = c[0].y, rr = c[0].x, b = c[0].y;
  for (const gool::pointf& p : c)
    l = std::min(l, p.x), t = std::min(t, p.y), rr = std::max(rr, p.x), b = std::max(b, p.y);
  D2D1_SIZE_U px = context->GetPixelSize();
  // Converting an infinity or NaN to an integer is undefined, so this check comes before the box
  // is rounded.
  if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(rr) || !std::isfinite(b)) return false;
  // Rounded outwards so that partly covered pixels are kept: an extent of 15.5 to 31.5 becomes 15
  // to 32.
  gool::rect d(int32_t(std::max(std::floor(l), 0.0f)), int32_t(std::max(std::floor(t), 0.0f)),
               int32_t(std::min(std::ceil(rr), float(px.width))),
               int32_t(std::min(std::ceil(b), float(px.height))));
  if (d.right <= d.left || d.bottom <= d.top) return false;
  D2D1_SIZE_F size{float(d.right - d.left), float(d.bottom - d.top)};
  sys::com_ptr<ID2D1BitmapRenderTarget> offscreen;
  if (FAILED(context->CreateCompatibleRenderTarget(
          &size, nullptr, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, offscreen.put())) ||
      !offscreen)
    return false;
  void* dc = nullptr;
  if (FAILED(offscreen->QueryInterface(IID_ID2D1DeviceContext, &dc)) || !dc) return false;
  sys::com_ptr<ID2D1DeviceContext> off(static_cast<ID2D1DeviceContext*>(dc));
  off->Release();  // the holder took its own reference
  sys::com_ptr<ID2D1Image> image;
  off->GetTarget(image.put());
  // Saved before replace_target() changes target_. This reference also keeps the old target alive
  // until the pop.
  rec.replaced = target_;
  rec.device = d;
  off->SetAntialiasMode(context->GetAntialiasMode());
  off->SetTextAntialiasMode(context->GetTextAntialiasMode());
  replace_target(off.get());
  D2D1_MATRIX_3X2_F moved = world;
  // Shifts the content so that the box's corner falls on pixel 0,0 of the offscreen target: a
  // translation of 100 with the box at 40 becomes 60.
  moved._31 -= float(d.left), moved._32 -= float(d.top);
  off->SetTransform(&moved);
  off->BeginDraw();
  D2D1_COLOR_F clear{1, 1, 1, 0};
  off->Clear(&clear);
  if (filter) {
    // The effects are connected while the target is still empty. Direct2D evaluates them when
    // their output is drawn, so at the pop they see the finished content.
    d2d_filter_graph_builder builder(off.get(), image.get());
    if (filter(&builder)) rec.effect = builder.current();
  }
  return true;
}

// The rectangle and the opacity; with a filter (and a device context to make effects with) the
// content is drawn offscreen and composed through the filter's effects when the layer is popped.
void graphics::push_layer_rect(const gool::rect& r, uint8_t opacity, gool::layer_filter_fn filter) {
  layer_record rec;
  rec.rect = r;
  rec.opacity = opacity;
  // Runs before target() is read below, so the clip or layer is pushed on the offscreen target
  // when there is one. If it fails, rec.replaced stays empty and the content is drawn unfiltered
  // through an ordinary layer.
  if (filter) push_filter_target(rec, r, filter);
  filter = nullptr;
  if (ID2D1RenderTarget* t = target()) {
    D2D1_RECT_F bounds{float(r.left), float(r.top), float(r.right), float(r.bottom)};
    // A fully opaque filter layer needs only a clip. Any other opacity needs a real layer, which
    // is applied to the content before the filter sees it.
    if (opacity == 255 && rec.replaced) {
      t->PushAxisAlignedClip(&bounds, D2D1_ANTIALIAS_MODE_ALIASED);
      rec.clip = true;
    } else {
      t->CreateLayer(nullptr, rec.layer.put());
      D2D1_LAYER_PARAMETERS params = layer_parameters(bounds, nullptr, opacity, nullptr);
      t->PushLayer(&params, rec.layer.get());
    }
    rec.pushed = true;
  }
  layers_.push_back(std::move(rec));
}

// Undoes the push in reverse: close the clip or layer, finish the offscreen drawing, go back to
// the replaced target, and draw the effect's output there. A pop on an empty stack does nothing.
void graphics::pop_layer() {
  if (layers_.empty()) return;
  layer_record rec = std::move(layers_.back());
  layers_.pop_back();
  ID2D1RenderTarget* t = target();
  if (rec.pushed && t) {
    // Direct2D requires each push to be closed by its own kind of pop, and before EndDraw, which
    // is why this comes first.
    if (rec.clip)
      t->PopAxisAlignedClip();
    else
      t->PopLayer();
  }
  if (!rec.replaced) return;
  if (t) t->EndDraw(nullptr, nullptr);
  sys::com_ptr<ID2D1Image> image;
  if (t && rec.effect) {
    // The image is taken before the offscreen target goes: it holds the target's bitmap.
    rec.effect->GetOutput(image.put());
  }
  replace_target(rec.replaced.get());
  ID2D1DeviceContext* context = device_context();
  if (!image || !context) return;
  D2D1_MATRIX_3X2_F world;
  context->GetTransform(&world);
  static constexpr D2D1_MATRIX_3X2_F identity{1, 0, 0, 1, 0, 0};
  // The box is already in device pixels, so the world transform must not apply a second time. It
  // is put back afterwards for the drawing that follows.
  context->SetTransform(&identity);
  D2D1_POINT_2F at{float(rec.device.left), float(rec.device.top)};
  context->DrawImage(image.get(), &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR,
                     D2D1_COMPOSITE_MODE_SOURCE_OVER);
  context->SetTransform(&world);
}

}  // namespace d2d
