// GDI+ over cairo (see gdiplus.h). Graphics, images and brushes are checked against the sets of
// live objects, so a stale or foreign pointer is refused instead of being written through.
#include "sys/gdiplus/gdiplus.h"
#include "sys/gdiplus/gdiplus_objects.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "sys/fail.h"
#include "sys/gdi/gdi.h"

namespace sys::gdiplus {
namespace {
// Writes a fixed token of 1, which unhook ignores; the pair starts and stops nothing.
Status WINAPI hook(ULONG_PTR* token) {
  if (!token) return InvalidParameter;
  *token = 1;
  return Ok;
}
void WINAPI unhook(ULONG_PTR) {}

// Enlisting the object in st().graphics is what lets later calls pass their live() check.
// cairo_create takes its own reference to the surface, so the caller keeps, and must still
// release, whatever reference it held.
GpGraphics* graphics_on(cairo_surface_t* surface) {
  auto* g = new GpGraphics();
  g->cr = cairo_create(surface);
  st().graphics.insert(g);
  return g;
}

// Pixels are kept premultiplied whatever the format asked for; they are read back straight.
GpBitmap* bitmap_of(cairo_surface_t* surface) {
  // cairo reports a failed creation through the surface's status, not a null pointer, and a failed
  // surface still has to be destroyed. Ownership passes in either way: the bitmap keeps the
  // surface or it is released here.
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  auto* b = new bitmap_data();
  b->surface = surface;
  // Enlisted by its GpImage address, since lookups are made with a GpImage pointer.
  st().images.insert(static_cast<GpImage*>(b));
  return b;
}

}  // namespace

// Allocated once and never deleted, so calls made while other statics are being destroyed still
// find the lock and the sets.
state& st() {
  static auto* s = new state();
  return *s;
}

// Splits 0xAARRGGBB into fractions; cairo takes straight colour here and premultiplies it itself.
// 0x80FF0000 gives red 1.0, green and blue 0, alpha 128/255, about 0.502.
void set_source(cairo_t* cr, ARGB c) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                        ((c >> 24) & 0xFF) / 255.0);
}

bool started() {
  std::lock_guard<std::mutex> g(st().lock);
  return !st().tokens.empty();
}

}  // namespace sys::gdiplus

using sys::gdiplus::data_of;
using sys::gdiplus::live;
using sys::gdiplus::st;

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  *token = 0;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3) return UnsupportedGdiplusVersion;
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  // Consulted after the argument checks, so a bad argument is reported as such even when a failure
  // is injected.
  if (sys::injected_failure("GdiplusStartup")) return GenericError;
  if (output) {
    output->NotificationHook = input->SuppressBackgroundThread ? &sys::gdiplus::hook : nullptr;
    output->NotificationUnhook = input->SuppressBackgroundThread ? &sys::gdiplus::unhook : nullptr;
  }
  std::lock_guard<std::mutex> g(st().lock);
  *token = st().next_token++;
  st().tokens.insert(*token);
  return Ok;
}

void WINAPI GdiplusShutdown(ULONG_PTR token) {
  std::lock_guard<std::mutex> g(st().lock);
  // Takes away just this token; graphics and images made earlier stay enlisted until they are
  // deleted.
  st().tokens.erase(token);
}

GpStatus WINAPI GdipCreateFromHDC(HDC dc, GpGraphics** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  uint8_t* bits = nullptr;
  LONG w = 0, h = 0, stride = 0;
  // Without DIB bits the device context may still be a printer's; with neither bits nor a page the
  // call is refused.
  if (!sys::dc_dib_bits(dc, &bits, &w, &h, &stride)) {
    // A printer: the page being printed, while there is one.
    sys::dc_device* device = sys::device_of_dc(dc);
    cairo_surface_t* page = device ? device->drawing_surface() : nullptr;
    if (!page) return InvalidParameter;
    *out = sys::gdiplus::graphics_on(page);
    return Ok;
  }
  // Wraps the DIB's own memory without copying, so drawing lands in the bitmap directly and the
  // bits must outlive the graphics.
  cairo_surface_t* s =
      cairo_image_surface_create_for_data(bits, CAIRO_FORMAT_ARGB32, int(w), int(h), int(stride));
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return InvalidParameter;
  }
  *out = sys::gdiplus::graphics_on(s);
  cairo_surface_destroy(s);  // the context holds it
  return Ok;
}

// Takes the lock itself and does not ask for a live token, so graphics left over after the last
// shut-down can still be deleted.
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* g) {
  std::lock_guard<std::mutex> held(st().lock);
  if (!live(st().graphics, g)) return InvalidParameter;
  st().graphics.erase(g);
  delete g;
  return Ok;
}

GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                          GpBitmap** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  // The upper limit also keeps the row size in range: 32767 * 4 is 131068, far below what an INT
  // holds.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return InvalidParameter;
  if (format != PixelFormat32bppARGB && format != PixelFormat32bppPARGB && format != PixelFormat32bppRGB)
    return NotImplemented;
  cairo_format_t cf = format == PixelFormat32bppRGB ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32;
  cairo_surface_t* s = nullptr;
  if (scan0) {
    // Straight alpha in the caller's memory would have to be converted on every access.
    if (format == PixelFormat32bppARGB) return NotImplemented;
    // Rows need 4 bytes a pixel, and cairo wants a stride that is a multiple of 4: for width 10,
    // 40 and 44 pass, 42 does not. A negative (bottom-up) stride fails the first test.
    if (stride < width * 4 || stride % 4) return InvalidParameter;
    s = cairo_image_surface_create_for_data(scan0, cf, width, height, stride);
  } else {
    s = cairo_image_surface_create(cf, width, height);
  }
  *out = sys::gdiplus::bitmap_of(s);
  return *out ? Ok : OutOfMemory;
}

GpStatus WINAPI GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* target, GpBitmap** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  if (!live(st().graphics, target) || width <= 0 || height <= 0 || width > 32767 || height > 32767)
    return InvalidParameter;
  *out = sys::gdiplus::bitmap_of(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  return *out ? Ok : OutOfMemory;
}

// The graphics draws into the image's own surface and holds a reference to it, so the pixels seen
// through both are the same.
GpStatus WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** out) {
  if (!out) return InvalidParameter;
  *out = nullptr;
  GDIPLUS_ENTER;
  if (!live(st().images, image)) return InvalidParameter;
  *out = sys::gdiplus::graphics_on(data_of(image)->surface);
  return Ok;
}

GpStatus WINAPI GdipDisposeImage(GpImage* image) {
  std::lock_guard<std::mutex> held(st().lock);
  // A locked bitmap is refused, so its surface is not released while the caller is still using the
  // locked pixels.
  if (!live(st().images, image) || data_of(image)->locked) return InvalidParameter;
  st().images.erase(image);
  // Deleted through data_of because GpImage's destructor is protected and not virtual.
  delete data_of(image);
  return Ok;
}

GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width) {
  GDIPLUS_ENTER;
  if (!live(st().images, image) || !width) return InvalidParameter;
  *width = UINT(cairo_image_surface_get_width(data_of(image)->surface));
  return Ok;
}

GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height) {
  GDIPLUS_ENTER;
  if (!live(st().images, image) || !height) return InvalidParameter;
  *height = UINT(cairo_image_surface_get_height(data_of(image)->surface));
  return Ok;
}

GpStatus WINAPI GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color) {
  GDIPLUS_ENTER;
  GpImage* image = bitmap;
  if (!live(st().images, image) || !color) return InvalidParameter;
  cairo_surface_t* s = data_of(image)->surface;
  if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) || y >= cairo_image_surface_get_height(s))
    return InvalidParameter;
  // Pending drawing must reach memory before the pixels are read directly.
  cairo_surface_flush(s);
  const uint8_t* row = cairo_image_surface_get_data(s) + size_t(y) * size_t(cairo_image_surface_get_stride(s));
  uint32_t p;
  std::memcpy(&p, row + size_t(x) * 4, 4);
  // The top byte of an RGB24 pixel is undefined in cairo, so the pixel is made opaque.
  if (cairo_image_surface_get_format(s) == CAIRO_FORMAT_RGB24) p |= 0xFF000000u;
  uint32_t a = p >> 24;
  if (a && a < 255) {
    // Back from premultiplied.
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    // Each channel is divided by alpha with rounding: at alpha 128, a stored 64 gives (64 * 255 +
    // 64) / 128 = 128. A channel larger than its alpha is capped at 255. Alpha 0 and 255 skip this
    // step.
    p = (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
  }
  *color = p;
  return Ok;
}

GpStatus WINAPI GdipGraphicsClear(GpGraphics* g, ARGB color) {
  GDIPLUS_ENTER;
  if (!live(st().graphics, g)) return InvalidParameter;
  cairo_save(g->cr);
  // SOURCE replaces the pixels, alpha included, where the default operator would blend; clearing
  // with 0 therefore leaves them transparent. The current clip still limits the area.
  cairo_set_operator(g->cr, CAIRO_OPERATOR_SOURCE);
  sys::gdiplus::set_source(g->cr, color);
  cairo_paint(g->cr);
  cairo_restore(g->cr);
  cairo_surface_flush(cairo_get_target(g->cr));
  return Ok;
}

GpStatus WINAPI GdipSetClipRectI(GpGraphics* g, INT x, INT y, INT width, INT height, CombineMode mode) {
  GDIPLUS_ENTER;
  if (!live(st().graphics, g)) return InvalidParameter;
  if (mode != CombineModeReplace && mode != CombineModeIntersect) return NotImplemented;
  if (mode == CombineModeReplace) cairo_reset_clip(g->cr);
  // Set before the rectangle is added, because cairo transforms path points as they arrive.
  sys::gdiplus::use_world(g, false);
  cairo_rectangle(g->cr, x, y, width < 0 ? 0 : width, height < 0 ? 0 : height);
  // cairo_clip intersects with the present clip, so Replace differs just by the reset above. A
  // zero or negative size leaves an empty clip, and nothing is drawn until it is reset or
  // replaced.
  cairo_clip(g->cr);
  return Ok;
}

GpStatus WINAPI GdipResetClip(GpGraphics* g) {
  GDIPLUS_ENTER;
  if (!live(st().graphics, g)) return InvalidParameter;
  cairo_reset_clip(g->cr);
  return Ok;
}

GpStatus WINAPI GdipDrawImageI(GpGraphics* g, GpImage* image, INT x, INT y) {
  GDIPLUS_ENTER;
  if (!live(st().graphics, g) || !live(st().images, image)) return InvalidParameter;
  cairo_surface_flush(data_of(image)->surface);
  sys::gdiplus::use_world(g, false);
  cairo_set_source_surface(g->cr, data_of(image)->surface, x, y);
  // Paints the whole clip, but outside the image the source is transparent, so those pixels stay
  // as they were.
  cairo_paint(g->cr);
  cairo_surface_flush(cairo_get_target(g->cr));
  return Ok;
}

// malloc(0) may return null, which would look like a failure, so a zero size asks for one byte.
void* WINAPI GdipAlloc(size_t size) { return std::malloc(size ? size : 1); }

void WINAPI GdipFree(void* ptr) { std::free(ptr); }
