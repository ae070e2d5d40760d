// The GDI+ flat API as far as the GDI+ backend calls it: start-up and shut-down, graphics over a
// device context or an image, 32-bit bitmaps (over the caller's memory or their own), clearing,
// clipping to a rectangle, solid brushes, filled rectangles and drawing one image onto another.
// Drawing goes through cairo. Every call made while GDI+ is not started answers
// GdiplusNotInitialized. GdiplusStartup consults sys::fail_next("GdiplusStartup") and then
// answers GenericError.
#pragma once

#include "sys/gdi/gdi.h"
#include "sys/wintypes.h"

enum Status : int {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20
};
using GpStatus = Status;

using ARGB = DWORD;
using PixelFormat = INT;
inline constexpr PixelFormat PixelFormat32bppRGB = 0x00022009;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

enum CombineMode : int {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5
};

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};

// Filled only when the input suppresses the background thread: the caller then runs the hooks.
struct GdiplusStartupOutput {
  Status(WINAPI* NotificationHook)(ULONG_PTR* token);
  void(WINAPI* NotificationUnhook)(ULONG_PTR token);
};

// Versions 1 to 3; a start-up that suppresses the background thread needs an output record.
// Each successful start-up gives its own token; GDI+ stays started until every token is shut down.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
// A token that start-up did not give (or one shut down already) is ignored.
void WINAPI GdiplusShutdown(ULONG_PTR token);

// Handles of the flat API; the objects behind them are the layer's own. A bitmap is an image and a
// solid fill a brush, so they pass where those are asked for.
struct GpGraphics;
struct GpImage {
 protected:
  GpImage() = default;
  ~GpImage() = default;
};
struct GpBitmap : GpImage {
 protected:
  GpBitmap() = default;
  ~GpBitmap() = default;
};
struct GpBrush {
 protected:
  GpBrush() = default;
  ~GpBrush() = default;
};
struct GpSolidFill : GpBrush {
 protected:
  GpSolidFill() = default;
  ~GpSolidFill() = default;
};

// Over the 32-bit DIB section selected into a memory device context (a window's paint DC is one).
GpStatus WINAPI GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
GpStatus WINAPI GdipDeleteGraphics(GpGraphics* graphics);
// Null `scan0`: the bitmap owns zeroed pixels and `stride` is ignored. 32-bit formats only.
GpStatus WINAPI GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                          GpBitmap** bitmap);
// A premultiplied 32-bit bitmap for drawing onto the graphics later.
GpStatus WINAPI GdipCreateBitmapFromGraphics(INT width, INT height, GpGraphics* target, GpBitmap** bitmap);
GpStatus WINAPI GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus WINAPI GdipDisposeImage(GpImage* image);
GpStatus WINAPI GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus WINAPI GdipGetImageHeight(GpImage* image, UINT* height);
// The pixel as straight (not premultiplied) ARGB.
GpStatus WINAPI GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* color);
GpStatus WINAPI GdipGraphicsClear(GpGraphics* graphics, ARGB color);
GpStatus WINAPI GdipSetClipRectI(GpGraphics* graphics, INT x, INT y, INT width, INT height, CombineMode mode);
GpStatus WINAPI GdipResetClip(GpGraphics* graphics);
GpStatus WINAPI GdipCreateSolidFill(ARGB color, GpSolidFill** brush);
GpStatus WINAPI GdipDeleteBrush(GpBrush* brush);
GpStatus WINAPI GdipFillRectangleI(GpGraphics* graphics, GpBrush* brush, INT x, INT y, INT width, INT height);
// At its own size, the top-left corner at (x, y), blended over what is there.
GpStatus WINAPI GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);

namespace sys::gdiplus {

// Whether GDI+ is started (tests check that shut-down happened).
bool started();

}  // namespace sys::gdiplus
