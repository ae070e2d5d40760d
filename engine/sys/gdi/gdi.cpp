/*
 * Implements bitmaps, brushes, icons and device contexts as heap objects whose addresses serve as
 * handles. Creating functions enter the object in one mutex-guarded registry, and later calls look
 * the handle up there together with the kind they expect. A device context holds the handles
 * SelectObject stored in it, and fill_dc and dc_dib_bits resolve the selected bitmap again on each
 * call. Icons own private copies of their bitmaps, which are registered objects too and are
 * deleted with the icon.
 */
#include "sys/gdi/gdi.h"
#include "sys/gdi/gdi_objects.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include "sys/fail.h"
#include "sys/kernel/error.h"
#include "sys/user/dpi.h"
#include "sys/user/metrics.h"
#include "sys/user/syscolor.h"

namespace sys::gdi_objects {

std::mutex& registry_lock() {
  static std::mutex m;
  return m;
}
// Allocated once and never deleted, so the map has no destructor to run at exit. Hold
// registry_lock() while using the reference.
std::unordered_map<void*, gdi_object*>& registry() {
  static auto* r = new std::unordered_map<void*, gdi_object*>();
  return *r;
}

// The object's own address becomes its handle. From here on the registry owns it, and destroy() is
// the way to free it.
void* enlist(gdi_object* o) {
  std::lock_guard<std::mutex> g(registry_lock());
  registry()[o] = o;
  return o;
}

// A handle that is unknown or of another kind answers false and stays untouched, which lets
// DeleteObject try one kind after another.
bool destroy(void* h, kind k) {
  gdi_object* o = nullptr;
  {
    std::lock_guard<std::mutex> g(registry_lock());
    auto it = registry().find(h);
    if (it == registry().end() || it->second->k != k) return false;
    o = it->second;
    registry().erase(it);
  }
  // Deleted after the lock is released: the mutex is not recursive, so a destructor that used the
  // registry would deadlock under it.
  delete o;
  return true;
}

}  // namespace sys::gdi_objects

namespace {

using namespace sys::gdi_objects;

struct bitmap_object : gdi_object {
  LONG width = 0, height = 0, stride = 0;
  WORD bits_per_pixel = 0;
  // Set for DIB sections: copies keep their DWORD row alignment, and GetObjectW gives out their
  // pixel address.
  bool dib = false;
  uint8_t* bits = nullptr;  // rows top-down
  bitmap_object() : gdi_object(kind::bitmap) {}
  ~bitmap_object() override { std::free(bits); }
};

struct brush_object : gdi_object {
  COLORREF color = 0;
  brush_object() : gdi_object(kind::brush) {}
};

struct icon_object : gdi_object {
  // The two bitmap handles belong to the icon; DestroyIcon deletes them, not this object's
  // destructor.
  ICONINFO info{};
  icon_object() : gdi_object(kind::icon) {}
};

// Row sizes in bytes: DIB rows are DWORD aligned, device-dependent bitmap rows WORD aligned.
LONG row_bytes(LONG width, WORD bpp, int align) {
  // A 1-bit row of 33 pixels takes (33 + 31) / 32 * 4 = 8 bytes at align 4, but (33 + 15) / 16 * 2
  // = 6 at align 2.
  int64_t bits = int64_t(width) * bpp;
  int64_t a = align * 8;
  return LONG((bits + a - 1) / a * align);
}

bitmap_object* make_bitmap(LONG width, LONG height, WORD bpp, int align) {
  if (width <= 0 || height <= 0 || (bpp != 1 && bpp != 24 && bpp != 32)) return nullptr;
  // Computed in 64 bits because the product can pass 32: 100,000,000 pixels at 32 bits make 3.2
  // billion bits, which is refused here.
  if (int64_t(width) * bpp > INT32_MAX - 64) return nullptr;
  LONG stride = row_bytes(width, bpp, align);
  if (uint64_t(stride) * uint64_t(height) > (uint64_t(1) << 31)) return nullptr;  // as GDI: below 2 GB
  auto* b = new bitmap_object();
  b->bits = static_cast<uint8_t*>(std::calloc(size_t(stride) * size_t(height), 1));
  if (!b->bits) {
    delete b;
    return nullptr;
  }
  b->width = width;
  b->height = height;
  b->stride = stride;
  b->bits_per_pixel = bpp;
  return b;
}

// Null passes through, so callers can hand in a failed lookup. Using the source's own alignment
// gives the copy the same stride, which is why the pixels can move as one block.
bitmap_object* copy_bitmap(bitmap_object* src) {
  if (!src) return nullptr;
  bitmap_object* b = make_bitmap(src->width, src->height, src->bits_per_pixel, src->dib ? 4 : 2);
  if (!b) return nullptr;
  b->dib = src->dib;
  std::memcpy(b->bits, src->bits, size_t(src->stride) * size_t(src->height));
  return b;
}

}  // namespace

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD) {
  // Cleared before any check, so each failure leaves the caller with a null pixel pointer.
  if (bits) *bits = nullptr;
  if (sys::injected_failure("CreateDIBSection")) return nullptr;
  if (!info || usage != DIB_RGB_COLORS || section) {
    SetLastError(87);  // ERROR_INVALID_PARAMETER
    return nullptr;
  }
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // Both headers begin with the same 40 bytes of fields, so a V5 header can be read through the
  // shorter type.
  bool header_ok = h.biSize == sizeof(BITMAPINFOHEADER) || h.biSize == sizeof(BITMAPV5HEADER);
  bool format_ok = h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && h.biBitCount == 32);
  // INT32_MIN is refused because the negation below would overflow on it.
  if (!header_ok || !format_ok || h.biPlanes != 1 || h.biHeight == INT32_MIN) {
    SetLastError(87);
    return nullptr;
  }
  bitmap_object* b = make_bitmap(h.biWidth, h.biHeight < 0 ? -h.biHeight : h.biHeight, h.biBitCount, 4);
  if (!b) {
    SetLastError(8);  // ERROR_NOT_ENOUGH_MEMORY
    return nullptr;
  }
  b->dib = true;
  if (bits) *bits = b->bits;
  return HBITMAP(enlist(b));
}

HBITMAP WINAPI CreateBitmap(int width, int height, UINT planes, UINT bpp, const void* bits) {
  // Tested before the cast to WORD, which would turn 65568 into 32.
  if (planes != 1 || (bpp != 1 && bpp != 32)) return nullptr;
  bitmap_object* b = make_bitmap(width, height, WORD(bpp), 2);
  if (!b) return nullptr;
  // The caller's rows must be WORD aligned as well: a 20 by 20 mask has 4-byte rows, so 80 bytes
  // are read.
  if (bits) std::memcpy(b->bits, bits, size_t(b->stride) * size_t(b->height));
  return HBITMAP(enlist(b));
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  // At most one of these frees the object, since the kind must match. Device contexts and icons
  // are refused here; they have their own calls.
  return destroy(object, kind::bitmap) || destroy(object, kind::brush) || destroy(object, kind::font) ? 1 : 0;
}

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  if (auto* f = find<font_object>(object, kind::font)) return copy_logical_font(*f, size, out, false);
  auto* b = find<bitmap_object>(object, kind::bitmap);
  if (!b) return 0;
  if (!out) return int(sizeof(BITMAP));
  if (size < int(sizeof(BITMAP))) return 0;
  BITMAP r{};
  r.bmWidth = b->width;
  r.bmHeight = b->height;
  // A DIB section reports its row rounded to a WORD, not the stored step between rows: 3 pixels at
  // 24 bits report 10 bytes and are stored in 12.
  r.bmWidthBytes = b->dib ? row_bytes(b->width, b->bits_per_pixel, 2) : b->stride;
  r.bmPlanes = 1;
  r.bmBitsPixel = b->bits_per_pixel;
  r.bmBits = b->dib ? b->bits : nullptr;
  std::memcpy(out, &r, sizeof r);
  return int(sizeof(BITMAP));
}

int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  auto* b = find<bitmap_object>(bitmap, kind::bitmap);
  if (!b || !find<dc_object>(dc, kind::dc) || !info || usage != DIB_RGB_COLORS) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  // This query ignores start and lines, and its answer of 1 means success, not a row count.
  if (!bits) {  // the caller asks for the format
    h.biWidth = b->width;
    h.biHeight = b->height;
    h.biPlanes = 1;
    h.biBitCount = b->bits_per_pixel;
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(b->stride * b->height);
    return 1;
  }
  // No format is converted, so both sides must have 32 bits and the same width; a row is then
  // exactly width * 4 bytes.
  if (h.biBitCount != 32 || b->bits_per_pixel != 32 || h.biWidth != b->width) return 0;
  bool top_down = h.biHeight < 0;
  LONG rows = top_down ? -h.biHeight : h.biHeight;
  if (rows != b->height || start >= UINT(rows)) return 0;
  UINT n = lines < UINT(rows) - start ? lines : UINT(rows) - start;
  size_t row = size_t(b->width) * 4;
  for (UINT i = 0; i < n; ++i) {
    // Scan line `start + i` counts from the bottom in a bottom-up request.
    UINT dst_line = start + i;
    LONG src_row = top_down ? LONG(dst_line) : rows - 1 - LONG(dst_line);
    std::memcpy(static_cast<uint8_t*>(bits) + size_t(i) * row, b->bits + size_t(src_row) * size_t(b->stride),
                row);
  }
  return int(n);
}

// Screen and memory contexts are the same kind of object, and ReleaseDC and DeleteDC both free it,
// so each GetDC needs its own release.
HDC WINAPI GetDC(HWND) { return HDC(enlist(new dc_object())); }
int WINAPI ReleaseDC(HWND, HDC dc) { return destroy(dc, kind::dc) ? 1 : 0; }
HDC WINAPI CreateCompatibleDC(HDC) { return HDC(enlist(new dc_object())); }
BOOL WINAPI DeleteDC(HDC dc) { return destroy(dc, kind::dc) ? 1 : 0; }

HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  auto* d = find<dc_object>(dc, kind::dc);
  // Fonts and bitmaps have separate slots, so selecting one leaves the other in place.
  if (d && find<font_object>(object, kind::font)) {
    // As with bitmaps, the first font selected answers itself in place of a stock font.
    HGDIOBJ old_font = d->font;
    d->font = object;
    return old_font ? old_font : object;
  }
  if (!d || !find<bitmap_object>(object, kind::bitmap)) return nullptr;
  HGDIOBJ old = d->selected;
  d->selected = object;
  // A fresh memory device context holds a 1x1 monochrome stock bitmap; this layer has no stock
  // objects, so the first selection answers the bitmap itself, which selecting back is harmless.
  return old ? old : object;
}

int WINAPI SetMapMode(HDC dc, int mode) {
  if (!find<dc_object>(dc, kind::dc) || mode != MM_TEXT) return 0;
  return MM_TEXT;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  auto* d = find<dc_object>(dc, kind::dc);
  if (!d) return 0;
  // A context with its own device answers entirely from it; screen values never fill in for an
  // index the device does not know.
  if (d->device) return d->device->caps(index);
  const int dpi = int(GetDpiForSystem());
  auto millimetres = [dpi](int pixels) {
    // An inch is 25.4 mm, hence 254 over dpi * 10, with half the divisor added to round. 1920
    // pixels at 96 dpi give (487680 + 480) / 960 = 508.
    return dpi > 0 ? int((int64_t(pixels) * 254 + dpi * 5) / (dpi * 10)) : 0;
  };
  switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
      return dpi;
    case HORZRES:
      return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return GetSystemMetrics(SM_CYSCREEN);
    case HORZSIZE:
      return millimetres(GetSystemMetrics(SM_CXSCREEN));
    case VERTSIZE:
      return millimetres(GetSystemMetrics(SM_CYSCREEN));
    case BITSPIXEL:
      return 32;
    case COLORRES:
      return 24;
    case RASTERCAPS:
      return RC_BITBLT | RC_DI_BITMAP | RC_STRETCHBLT;
    default:
      return 0;
  }
}

HICON WINAPI CreateIconIndirect(ICONINFO* info) {
  if (!info) return nullptr;
  auto* mask = find<bitmap_object>(info->hbmMask, kind::bitmap);
  auto* color = find<bitmap_object>(info->hbmColor, kind::bitmap);
  if (!mask) return nullptr;  // the mask is required, the colour bitmap optional
  if (color && (color->width != mask->width || color->height != mask->height)) return nullptr;
  auto* icon = new icon_object();
  // Takes over fIcon and the hot spot; the caller's two bitmap handles are replaced below before
  // the icon is registered.
  icon->info = *info;
  bitmap_object* m = copy_bitmap(mask);
  bitmap_object* c = color ? copy_bitmap(color) : nullptr;
  // Nothing is registered until both copies exist, so plain deletes undo everything.
  if (!m || (color && !c)) {
    delete m;
    delete c;
    delete icon;
    return nullptr;
  }
  icon->info.hbmMask = HBITMAP(enlist(m));
  icon->info.hbmColor = c ? HBITMAP(enlist(c)) : nullptr;
  return HICON(enlist(icon));
}

BOOL WINAPI GetIconInfo(HICON icon, ICONINFO* info) {
  auto* i = find<icon_object>(icon, kind::icon);
  if (!i || !info) return 0;
  *info = i->info;
  bitmap_object* m = copy_bitmap(find<bitmap_object>(i->info.hbmMask, kind::bitmap));
  bitmap_object* c =
      i->info.hbmColor ? copy_bitmap(find<bitmap_object>(i->info.hbmColor, kind::bitmap)) : nullptr;
  info->hbmMask = m ? HBITMAP(enlist(m)) : nullptr;
  info->hbmColor = c ? HBITMAP(enlist(c)) : nullptr;
  return 1;
}

BOOL WINAPI DestroyIcon(HICON icon) {
  auto* i = find<icon_object>(icon, kind::icon);
  if (!i) return 0;
  // Saved first, because destroy() frees the object that holds the bitmap handles.
  ICONINFO info = i->info;
  destroy(icon, kind::icon);
  DeleteObject(info.hbmMask);
  if (info.hbmColor) DeleteObject(info.hbmColor);
  return 1;
}

BOOL WINAPI DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

namespace sys {
HDC make_device_dc(dc_device* device) {
  if (!device) return nullptr;
  auto* d = new dc_object();
  d->device = device;
  return HDC(enlist(d));
}

dc_device* device_of_dc(HDC dc) {
  auto* d = find<dc_object>(dc, kind::dc);
  return d ? d->device : nullptr;
}

// The pixel pointer is borrowed and lasts only as long as the selected bitmap. The outputs are
// written only on success.
bool dc_dib_bits(HDC dc, uint8_t** bits, LONG* width, LONG* height, LONG* stride) {
  auto* d = find<dc_object>(dc, kind::dc);
  auto* b = d ? find<bitmap_object>(d->selected, kind::bitmap) : nullptr;
  if (!b || !b->dib || b->bits_per_pixel != 32 || !b->bits) return false;
  *bits = b->bits;
  *width = b->width;
  *height = b->height;
  *stride = b->stride;
  return true;
}

// An icon with a colour bitmap counts as three, since its two copies are registered as well.
// Brushes and fonts count too.
int gdi_object_count() {
  std::lock_guard<std::mutex> g(registry_lock());
  return int(registry().size());
}
}  // namespace sys

HGDIOBJ WINAPI CreateSolidBrush(COLORREF color) {
  auto* b = new brush_object();
  b->color = color & 0x00FFFFFF;
  return HGDIOBJ(enlist(b));
}

namespace sys {

bool brush_color(HGDIOBJ brush, COLORREF* color) {
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  // Such small values are not addresses but a system colour index plus one: 6 means
  // GetSysColor(5). The offset keeps index 0 apart from a null handle.
  if (v >= 1 && v <= 31) {
    *color = GetSysColor(int(v - 1));
    return true;
  }
  auto* b = find<brush_object>(brush, kind::brush);
  if (!b) return false;
  *color = b->color;
  return true;
}

bool fill_dc(HDC dc, LONG left, LONG top, LONG right, LONG bottom, COLORREF color) {
  auto* d = find<dc_object>(dc, kind::dc);
  if (!d) return false;
  auto* b = find<bitmap_object>(d->selected, kind::bitmap);
  if (!b || b->bits_per_pixel != 32) return false;
  // After clipping, a rectangle that is inverted or wholly outside leaves the loops nothing to do,
  // and the call still answers true.
  left = std::max<LONG>(left, 0);
  top = std::max<LONG>(top, 0);
  right = std::min(right, b->width);
  bottom = std::min(bottom, b->height);
  // Pixels are stored blue, green, red, unused: 0x00RRGGBB as a little-endian word.
  uint32_t px = ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF);
  // For pure red, color is 0x000000FF and px is 0x00FF0000. The fourth byte of each filled pixel
  // becomes 0.
  for (LONG y = top; y < bottom; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(b->bits + size_t(y) * size_t(b->stride));
    for (LONG x = left; x < right; ++x) row[x] = px;
  }
  return true;
}

}  // namespace sys
