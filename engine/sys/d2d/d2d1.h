// Direct2D render targets, as far as text drawing needs them so far: solid brushes, Clear,
// FillRectangle, DrawGlyphRun and the transform, with a memory render target over a cairo image
// surface. The window and DC targets, geometries, layers and effects extend this family later.
#pragma once

#include "sys/dwrite/dwrite.h"

enum D2D1_ALPHA_MODE : UINT32 {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3
};
typedef UINT64 D2D1_TAG;

#define D2DERR_WRONG_STATE (static_cast<HRESULT>(0x88990001))
#define D2DERR_NOT_INITIALIZED (static_cast<HRESULT>(0x88990002))
#define D2DERR_RECREATE_TARGET (static_cast<HRESULT>(0x8899000C))

struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
};

struct ID2D1Brush : IUnknown {
  virtual void WINAPI SetOpacity(FLOAT opacity) = 0;
  virtual FLOAT WINAPI GetOpacity() = 0;

 protected:
  ~ID2D1Brush() = default;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  virtual void WINAPI SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F WINAPI GetColor() = 0;

 protected:
  ~ID2D1SolidColorBrush() = default;
};

struct ID2D1RenderTarget : IUnknown {
  virtual HRESULT WINAPI CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                               const D2D1_BRUSH_PROPERTIES* properties,
                                               ID2D1SolidColorBrush** brush) = 0;
  virtual void WINAPI FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
  virtual void WINAPI DrawGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                   ID2D1Brush* brush, DWRITE_MEASURING_MODE measuringMode) = 0;
  virtual void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void WINAPI GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void WINAPI Clear(const D2D1_COLOR_F* color) = 0;
  virtual void WINAPI BeginDraw() = 0;
  virtual HRESULT WINAPI EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  virtual void WINAPI SetDpi(FLOAT dpiX, FLOAT dpiY) = 0;
  virtual void WINAPI GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  virtual D2D1_SIZE_F WINAPI GetSize() = 0;

 protected:
  ~ID2D1RenderTarget() = default;
};

inline constexpr IID IID_ID2D1Brush = {
    0x2cd906a8, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1SolidColorBrush = {
    0x2cd906a9, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1RenderTarget = {
    0x2cd90694, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};

namespace sys::d2d {

// A render target drawing into memory: width x height pixels of premultiplied BGRA at 96 DPI.
HRESULT create_memory_render_target(UINT width, UINT height, ID2D1RenderTarget** target);
// The pixels of a memory render target (rows of `stride` bytes), or null for other targets.
const uint8_t* memory_target_pixels(ID2D1RenderTarget* target, UINT* stride);
// Writes a memory render target as a PNG file (fixtures and checks by eye).
HRESULT write_png(ID2D1RenderTarget* target, const char* path);

}  // namespace sys::d2d
