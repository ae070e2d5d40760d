/*
 * Makes Direct2D surfaces over targets other than an ordinary window: device contexts, DXGI
 * surfaces, a caller's device context, and engine bitmaps. The factories construct a surface, try
 * to give it a render target, and return null when that fails, so a half-made surface does not
 * reach their callers. The bitmap surfaces and the printer page begin drawing during creation and
 * end it as they go away, which is when bitmap results are delivered. The DXGI and device-context
 * surfaces leave BeginDraw and EndDraw to the caller.
 */
#include "backends/direct2d/surfaces.h"

#include <algorithm>
#include <cstring>

namespace d2d {

dc_graphics::dc_graphics(HDC dc, const RECT& r) : graphics(true) {
  ID2D1Factory* f = d2d_factory();
  D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                  {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  0,
                                  0,
                                  D2D1_RENDER_TARGET_USAGE_NONE,
                                  D2D1_FEATURE_LEVEL_DEFAULT};
  sys::com_ptr<ID2D1DCRenderTarget> t;
  // Leaving early keeps the surface without a render target, which is what
  // print_dc_graphics::create() tests for.
  if (!f || FAILED(f->CreateDCRenderTarget(&p, t.put())) || !t) return;
  set_render_target(t.get());
  t->BindDC(dc, &r);
}

tool::handle<print_dc_graphics> print_dc_graphics::create(HDC dc) {
  sys::dc_device* device = sys::device_of_dc(dc);
  if (!device || !device->drawing_surface()) return {};
  RECT r{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
  tool::handle<print_dc_graphics> s(new print_dc_graphics(dc, r));
  ID2D1RenderTarget* t = s->render_target();
  if (!t) return {};
  // Paired with the EndDraw in the destructor, so the page is finished only when the last handle
  // to the surface goes.
  t->BeginDraw();
  s->clip_ = gool::rect(r.left, r.top, r.right, r.bottom);
  return s;
}

print_dc_graphics::~print_dc_graphics() {
  if (ID2D1RenderTarget* t = render_target()) t->EndDraw(nullptr, nullptr);
}

tool::handle<dx_surface_graphics> dx_surface_graphics::create(IDXGISurface* surface) {
  tool::handle<dx_surface_graphics> s(new dx_surface_graphics());
  return s->make_target(surface) ? s : tool::handle<dx_surface_graphics>();
}

// Only the clip box is set up here, from the given area. The context may still have no target, so
// nothing may be drawn until the caller has set one and called BeginDraw.
tool::handle<dx_surface_graphics> dx_surface_graphics::create_over(ID2D1DeviceContext* context, gool::size area) {
  if (!context) return {};
  tool::handle<dx_surface_graphics> s(new dx_surface_graphics());
  s->set_render_target(context);
  s->clip_ = gool::rect(0, 0, area.x, area.y);
  return s;
}

tool::handle<dx_window_graphics> dx_window_graphics::create(IDXGISwapChain* chain) {
  sys::com_ptr<IDXGISurface> buffer;
  if (!chain || FAILED(chain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(buffer.put()))) || !buffer)
    return {};
  tool::handle<dx_window_graphics> s(new dx_window_graphics());
  return s->make_target(buffer.get()) ? s : tool::handle<dx_window_graphics>();
}

bool dx_surface_graphics::make_target(IDXGISurface* surface) {
  ID2D1Factory* f = d2d_factory();
  DXGI_SURFACE_DESC desc{};
  if (!f || !surface || FAILED(surface->GetDesc(&desc))) return false;
  // An unknown format makes Direct2D take the format of the surface itself. At 96 DPI one drawing
  // unit is one pixel, so the clip box below can use the pixel size directly.
  D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                  {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  96,
                                  96,
                                  D2D1_RENDER_TARGET_USAGE_NONE,
                                  D2D1_FEATURE_LEVEL_DEFAULT};
  sys::com_ptr<ID2D1RenderTarget> t;
  if (FAILED(f->CreateDxgiSurfaceRenderTarget(surface, &p, t.put())) || !t) return false;
  set_render_target(t.get());
  clip_ = gool::rect(0, 0, int32_t(desc.Width), int32_t(desc.Height));
  return true;
}

bitmap_graphics::bitmap_graphics(graphics* parent, gool::bitmap* b, gool::argb clear)
    : graphics(clear.alpha < 255), parent_(parent), bitmap_(b) {
  // The parent's device context is preferred over its plain render target. The new target is made
  // compatible with it, so the finished bitmap can be used there.
  ID2D1RenderTarget* pt =
      parent ? (parent->device_context() ? parent->device_context() : parent->render_target()) : nullptr;
  sys::com_ptr<ID2D1BitmapRenderTarget> t;
  D2D1_SIZE_F size{float(b->width()), float(b->height())};
  if (!pt || FAILED(pt->CreateCompatibleRenderTarget(&size, nullptr, nullptr,
                                                     D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE, t.put())))
    return;
  set_render_target(t.get());
  t->BeginDraw();
  D2D1_COLOR_F c = color_of(clear);
  t->Clear(&c);
  clip_ = gool::rect(0, 0, b->width(), b->height());
  reset_counter();
}

// The rendered bitmap becomes the engine bitmap's device copy for the parent surface.
bitmap_graphics::~bitmap_graphics() {
  // There is no target when the constructor gave up, and then no BeginDraw to match.
  ID2D1RenderTarget* t = render_target();
  if (!t) return;
  t->EndDraw(nullptr, nullptr);
  void* bt = nullptr;
  // QueryInterface adds a reference, which the Release below gives back. The parent is held by a
  // plain pointer, so it must outlive this surface for the result to be handed over.
  if (SUCCEEDED(t->QueryInterface(IID_ID2D1BitmapRenderTarget, &bt)) && bt) {
    auto* target = static_cast<ID2D1BitmapRenderTarget*>(bt);
    sys::com_ptr<ID2D1Bitmap> result;
    if (SUCCEEDED(target->GetBitmap(result.put())) && parent_)
      parent_->adopt_device_bitmap(bitmap_, result.get());
    target->Release();
  }
}

tool::handle<graphics> create_bitmap_graphics(graphics* parent, gool::bitmap* target, gool::argb clear) {
  ID2D1RenderTarget* pt = parent ? parent->render_target() : nullptr;
  if (!pt || !target) return nullptr;
  UINT32 m = pt->GetMaximumBitmapSize();
  // Negative sizes are raised to 0 before the unsigned conversion; otherwise a width of -1 would
  // be compared as 4294967295.
  if (UINT32(std::max(0, target->width())) > m || UINT32(std::max(0, target->height())) > m) return nullptr;
  tool::handle<graphics> g(new bitmap_graphics(parent, target, clear));
  return g->render_target() ? g : nullptr;
}

// The steps run in a fixed order: DIB, render target, optional copy of the old pixels, binding,
// BeginDraw. ready_ is set only at the end, so a surface that stopped at an earlier step is
// refused by the factory and does not touch the bitmap when deleted.
bitmap_bits_graphics::bitmap_bits_graphics(gool::bitmap* b, gool::argb clear)
    : graphics(true), bitmap_(b), dib_(new gool::dib32(b->size())) {
  if (!dib_->is_valid()) return;
  ID2D1Factory* f = d2d_factory();
  D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_SOFTWARE,
                                  {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  96,
                                  96,
                                  D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
                                  D2D1_FEATURE_LEVEL_DEFAULT};
  sys::com_ptr<ID2D1DCRenderTarget> t;
  if (!f || FAILED(f->CreateDCRenderTarget(&p, t.put())) || !t) return;
  set_render_target(t.get());
  bool keep = clear.value() == keep_pixels_color;
  if (keep) {
    tool::array<uint32_t>& px = b->pixels();
    size_t count = size_t(b->width()) * size_t(b->height());
    // Pixels are copied only if the array holds exactly width times height entries. Rows go one by
    // one because the DIB advances by its own stride and the bitmap by its width; a row 3 pixels
    // wide copies 12 bytes.
    if (size_t(px.length()) == count)
      for (int32_t y = 0; y < b->height(); ++y)
        std::memcpy(dib_->bits() + size_t(y) * dib_->stride(), px.head() + size_t(y) * b->width(),
                    size_t(b->width()) * 4);
  }
  RECT r{0, 0, b->width(), b->height()};
  if (FAILED(t->BindDC(dib_->dc(), &r))) return;
  t->BeginDraw();
  if (!keep) {
    D2D1_COLOR_F c = color_of(clear);
    t->Clear(&c);
  }
  clip_ = gool::rect(0, 0, b->width(), b->height());
  reset_counter();
  ready_ = true;
}

void bitmap_bits_graphics::before_delete() {
  // A surface that never began drawing leaves the bitmap alone.
  if (ID2D1RenderTarget* t = ready_ ? render_target() : nullptr) {
    while (layer_depth() > 0) pop_layer();
    t->EndDraw(nullptr, nullptr);  // what it says changes nothing: the pixels are copied all the same
    if (dib_ && dib_->is_valid()) {
      // The render target is let go before the DIB's memory is read back.
      replace_target(nullptr);
      tool::array<uint32_t>& px = bitmap_->pixels();
      size_t count = size_t(bitmap_->width()) * size_t(bitmap_->height());
      // The size is checked again because the bitmap is shared and its array may have changed
      // since construction. On a mismatch nothing is copied and touch() is not called.
      if (size_t(px.length()) == count) {
        for (int32_t y = 0; y < bitmap_->height(); ++y)
          std::memcpy(&px[0] + size_t(y) * bitmap_->width(), dib_->bits() + size_t(y) * dib_->stride(),
                      size_t(bitmap_->width()) * 4);
        bitmap_->touch();
      }
    }
  }
  // The base class cleanup comes last, since the code above still needs the target and the layers.
  graphics::before_delete();
}

bitmap_bits_graphics::~bitmap_bits_graphics() = default;

tool::handle<graphics> create_bitmap_bits_graphics(gool::bitmap* target, gool::argb clear) {
  if (!target) return nullptr;
  auto* g = new bitmap_bits_graphics(target, clear);
  // The handle owns the surface from here on, so returning null also releases a surface that is
  // not ready.
  tool::handle<graphics> h(g);
  return g->ready() ? h : nullptr;
}

}  // namespace d2d
