// DirectWrite's text renderer interfaces: what a text layout calls back for every glyph run,
// underline, strikethrough and inline object it draws, with the records it passes.
#pragma once

#include "sys/dwrite/dwrite.h"

enum DWRITE_FLOW_DIRECTION : UINT32 {
  DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM = 0,
  DWRITE_FLOW_DIRECTION_BOTTOM_TO_TOP = 1,
  DWRITE_FLOW_DIRECTION_LEFT_TO_RIGHT = 2,
  DWRITE_FLOW_DIRECTION_RIGHT_TO_LEFT = 3
};
struct DWRITE_UNDERLINE {
  FLOAT width;
  FLOAT thickness;
  FLOAT offset;
  FLOAT runHeight;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const WCHAR* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};
struct DWRITE_STRIKETHROUGH {
  FLOAT width;
  FLOAT thickness;
  FLOAT offset;
  DWRITE_READING_DIRECTION readingDirection;
  DWRITE_FLOW_DIRECTION flowDirection;
  const WCHAR* localeName;
  DWRITE_MEASURING_MODE measuringMode;
};
// Objects placed inline in a text layout; the engine draws none.
struct IDWriteInlineObject : IUnknown {
 protected:
  ~IDWriteInlineObject() = default;
};

struct IDWritePixelSnapping : IUnknown {
  virtual HRESULT WINAPI IsPixelSnappingDisabled(void* context, BOOL* disabled) = 0;
  virtual HRESULT WINAPI GetCurrentTransform(void* context, DWRITE_MATRIX* transform) = 0;
  virtual HRESULT WINAPI GetPixelsPerDip(void* context, FLOAT* pixelsPerDip) = 0;

 protected:
  ~IDWritePixelSnapping() = default;
};

// Called back by a text layout for what it draws; the drawing effect is the text range's.
struct IDWriteTextRenderer : IDWritePixelSnapping {
  virtual HRESULT WINAPI DrawGlyphRun(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                      DWRITE_MEASURING_MODE measuringMode, const DWRITE_GLYPH_RUN* glyphRun,
                                      const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown* effect) = 0;
  virtual HRESULT WINAPI DrawUnderline(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                       const DWRITE_UNDERLINE* underline, IUnknown* effect) = 0;
  virtual HRESULT WINAPI DrawStrikethrough(void* context, FLOAT baselineOriginX, FLOAT baselineOriginY,
                                           const DWRITE_STRIKETHROUGH* strikethrough, IUnknown* effect) = 0;
  virtual HRESULT WINAPI DrawInlineObject(void* context, FLOAT originX, FLOAT originY,
                                          IDWriteInlineObject* inlineObject, BOOL isSideways,
                                          BOOL isRightToLeft, IUnknown* effect) = 0;

 protected:
  ~IDWriteTextRenderer() = default;
};

inline constexpr IID IID_IDWriteTextRenderer = {
    0xef8a8135, 0x5cc6, 0x45fe, {0x88, 0x25, 0xc5, 0xa0, 0x72, 0x4e, 0xb8, 0x19}};
