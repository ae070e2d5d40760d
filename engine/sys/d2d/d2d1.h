// Direct2D as the engine uses it: the factory, render targets drawing into memory (a plain memory
// target, compatible bitmap targets and targets bound to a device context's DIB), solid, gradient
// and bitmap brushes, bitmaps, stroke styles, path geometries with their sinks, layers and
// drawing-state blocks. Drawing is done by cairo over image surfaces; geometry combination by
// Clipper. Only the calls the engine makes are declared; enumerator values and record layouts are
// the documented ones. Bitmaps and brushes are not tied to the target that made them.
#pragma once

#include <vector>

#include "sys/d3d11/d3d11.h"
#include "sys/dwrite/dwrite.h"
#include "sys/gdi/gdi.h"
#include "sys/ole/com.h"

enum D2D1_ALPHA_MODE : UINT32 {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3
};
enum D2D1_ANTIALIAS_MODE : UINT32 { D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0, D2D1_ANTIALIAS_MODE_ALIASED = 1 };
enum D2D1_TEXT_ANTIALIAS_MODE : UINT32 {
  D2D1_TEXT_ANTIALIAS_MODE_DEFAULT = 0,
  D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE = 1,
  D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE = 2,
  D2D1_TEXT_ANTIALIAS_MODE_ALIASED = 3
};
enum D2D1_CAP_STYLE : UINT32 {
  D2D1_CAP_STYLE_FLAT = 0,
  D2D1_CAP_STYLE_SQUARE = 1,
  D2D1_CAP_STYLE_ROUND = 2,
  D2D1_CAP_STYLE_TRIANGLE = 3
};
enum D2D1_LINE_JOIN : UINT32 {
  D2D1_LINE_JOIN_MITER = 0,
  D2D1_LINE_JOIN_BEVEL = 1,
  D2D1_LINE_JOIN_ROUND = 2,
  D2D1_LINE_JOIN_MITER_OR_BEVEL = 3
};
enum D2D1_DASH_STYLE : UINT32 {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  D2D1_DASH_STYLE_CUSTOM = 5
};
enum D2D1_EXTEND_MODE : UINT32 {
  D2D1_EXTEND_MODE_CLAMP = 0,
  D2D1_EXTEND_MODE_WRAP = 1,
  D2D1_EXTEND_MODE_MIRROR = 2
};
enum D2D1_GAMMA : UINT32 { D2D1_GAMMA_2_2 = 0, D2D1_GAMMA_1_0 = 1 };
enum D2D1_BITMAP_INTERPOLATION_MODE : UINT32 {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1
};
enum D2D1_INTERPOLATION_MODE : UINT32 {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5
};
enum D2D1_SWEEP_DIRECTION : UINT32 {
  D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE = 0,
  D2D1_SWEEP_DIRECTION_CLOCKWISE = 1
};
enum D2D1_ARC_SIZE : UINT32 { D2D1_ARC_SIZE_SMALL = 0, D2D1_ARC_SIZE_LARGE = 1 };
enum D2D1_COMBINE_MODE : UINT32 {
  D2D1_COMBINE_MODE_UNION = 0,
  D2D1_COMBINE_MODE_INTERSECT = 1,
  D2D1_COMBINE_MODE_XOR = 2,
  D2D1_COMBINE_MODE_EXCLUDE = 3
};
enum D2D1_LAYER_OPTIONS : UINT32 {
  D2D1_LAYER_OPTIONS_NONE = 0,
  D2D1_LAYER_OPTIONS_INITIALIZE_FOR_CLEARTYPE = 1
};
enum D2D1_RENDER_TARGET_TYPE : UINT32 {
  D2D1_RENDER_TARGET_TYPE_DEFAULT = 0,
  D2D1_RENDER_TARGET_TYPE_SOFTWARE = 1,
  D2D1_RENDER_TARGET_TYPE_HARDWARE = 2
};
enum D2D1_RENDER_TARGET_USAGE : UINT32 {
  D2D1_RENDER_TARGET_USAGE_NONE = 0,
  D2D1_RENDER_TARGET_USAGE_FORCE_BITMAP_REMOTING = 1,
  D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE = 2
};
enum D2D1_FEATURE_LEVEL : UINT32 { D2D1_FEATURE_LEVEL_DEFAULT = 0 };
enum D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS : UINT32 {
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE = 0,
  D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE = 1
};
enum D2D1_FACTORY_TYPE : UINT32 {
  D2D1_FACTORY_TYPE_SINGLE_THREADED = 0,
  D2D1_FACTORY_TYPE_MULTI_THREADED = 1
};
typedef UINT64 D2D1_TAG;

#define D2DERR_WRONG_STATE (static_cast<HRESULT>(0x88990001))
#define D2DERR_NOT_INITIALIZED (static_cast<HRESULT>(0x88990002))
#define D2DERR_RECREATE_TARGET (static_cast<HRESULT>(0x8899000C))
#define D2DERR_MAX_TEXTURE_SIZE_EXCEEDED (static_cast<HRESULT>(0x8899000F))
#define D2DERR_PUSH_POP_UNBALANCED (static_cast<HRESULT>(0x88990016))

struct D2D1_PIXEL_FORMAT {
  DXGI_FORMAT format;
  D2D1_ALPHA_MODE alphaMode;
};
struct D2D1_RENDER_TARGET_PROPERTIES {
  D2D1_RENDER_TARGET_TYPE type;
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
  D2D1_RENDER_TARGET_USAGE usage;
  D2D1_FEATURE_LEVEL minLevel;
};
struct D2D1_BITMAP_PROPERTIES {
  D2D1_PIXEL_FORMAT pixelFormat;
  FLOAT dpiX;
  FLOAT dpiY;
};
struct D2D1_BRUSH_PROPERTIES {
  FLOAT opacity;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES {
  D2D1_EXTEND_MODE extendModeX;
  D2D1_EXTEND_MODE extendModeY;
  D2D1_BITMAP_INTERPOLATION_MODE interpolationMode;
};
struct D2D1_GRADIENT_STOP {
  FLOAT position;
  D2D1_COLOR_F color;
};
struct D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F startPoint;
  D2D1_POINT_2F endPoint;
};
struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F center;
  D2D1_POINT_2F gradientOriginOffset;
  FLOAT radiusX;
  FLOAT radiusY;
};
struct D2D1_ELLIPSE {
  D2D1_POINT_2F point;
  FLOAT radiusX;
  FLOAT radiusY;
};
struct D2D1_ROUNDED_RECT {
  D2D1_RECT_F rect;
  FLOAT radiusX;
  FLOAT radiusY;
};
struct D2D1_QUADRATIC_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
};
struct D2D1_ARC_SEGMENT {
  D2D1_POINT_2F point;
  D2D1_SIZE_F size;
  FLOAT rotationAngle;  // degrees
  D2D1_SWEEP_DIRECTION sweepDirection;
  D2D1_ARC_SIZE arcSize;
};
struct D2D1_STROKE_STYLE_PROPERTIES {
  D2D1_CAP_STYLE startCap;
  D2D1_CAP_STYLE endCap;
  D2D1_CAP_STYLE dashCap;
  D2D1_LINE_JOIN lineJoin;
  FLOAT miterLimit;
  D2D1_DASH_STYLE dashStyle;
  FLOAT dashOffset;
};
struct D2D1_DRAWING_STATE_DESCRIPTION {
  D2D1_ANTIALIAS_MODE antialiasMode;
  D2D1_TEXT_ANTIALIAS_MODE textAntialiasMode;
  D2D1_TAG tag1;
  D2D1_TAG tag2;
  D2D1_MATRIX_3X2_F transform;
};

struct ID2D1Factory;

struct ID2D1Brush : IUnknown {
  virtual void WINAPI SetOpacity(FLOAT opacity) = 0;
  virtual FLOAT WINAPI GetOpacity() = 0;
  virtual void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void WINAPI GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;

 protected:
  ~ID2D1Brush() = default;
};

struct ID2D1SolidColorBrush : ID2D1Brush {
  virtual void WINAPI SetColor(const D2D1_COLOR_F* color) = 0;
  virtual D2D1_COLOR_F WINAPI GetColor() = 0;

 protected:
  ~ID2D1SolidColorBrush() = default;
};

struct ID2D1GradientStopCollection : IUnknown {
  virtual UINT32 WINAPI GetGradientStopCount() = 0;
  virtual void WINAPI GetGradientStops(D2D1_GRADIENT_STOP* stops, UINT32 count) = 0;
  virtual D2D1_GAMMA WINAPI GetColorInterpolationGamma() = 0;
  virtual D2D1_EXTEND_MODE WINAPI GetExtendMode() = 0;

 protected:
  ~ID2D1GradientStopCollection() = default;
};

struct ID2D1LinearGradientBrush : ID2D1Brush {
  virtual void WINAPI SetStartPoint(D2D1_POINT_2F point) = 0;
  virtual void WINAPI SetEndPoint(D2D1_POINT_2F point) = 0;
  virtual D2D1_POINT_2F WINAPI GetStartPoint() = 0;
  virtual D2D1_POINT_2F WINAPI GetEndPoint() = 0;
  virtual void WINAPI GetGradientStopCollection(ID2D1GradientStopCollection** stops) = 0;

 protected:
  ~ID2D1LinearGradientBrush() = default;
};

struct ID2D1RadialGradientBrush : ID2D1Brush {
  virtual D2D1_POINT_2F WINAPI GetCenter() = 0;
  virtual D2D1_POINT_2F WINAPI GetGradientOriginOffset() = 0;
  virtual FLOAT WINAPI GetRadiusX() = 0;
  virtual FLOAT WINAPI GetRadiusY() = 0;
  virtual void WINAPI GetGradientStopCollection(ID2D1GradientStopCollection** stops) = 0;

 protected:
  ~ID2D1RadialGradientBrush() = default;
};

// What effects take and give: a bitmap, or the output of an effect.
struct ID2D1Image : IUnknown {
 protected:
  ~ID2D1Image() = default;
};

// A recording of drawing calls: a device context drawing into it (SetTarget) records them until it
// is closed; a print control then replays it onto a page.
struct ID2D1CommandList : ID2D1Image {
  // Ends the recording; a second Close answers D2DERR_WRONG_STATE.
  virtual HRESULT WINAPI Close() = 0;

 protected:
  ~ID2D1CommandList() = default;
};

struct ID2D1Bitmap : ID2D1Image {
  virtual D2D1_SIZE_F WINAPI GetSize() = 0;
  virtual D2D1_SIZE_U WINAPI GetPixelSize() = 0;
  virtual D2D1_PIXEL_FORMAT WINAPI GetPixelFormat() = 0;
  virtual void WINAPI GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  virtual HRESULT WINAPI CopyFromBitmap(const D2D1_POINT_2U* destPoint, ID2D1Bitmap* bitmap,
                                        const D2D1_RECT_U* srcRect) = 0;
  virtual HRESULT WINAPI CopyFromMemory(const D2D1_RECT_U* dstRect, const void* srcData, UINT32 pitch) = 0;

 protected:
  ~ID2D1Bitmap() = default;
};

struct ID2D1BitmapBrush : ID2D1Brush {
  virtual void WINAPI SetExtendModeX(D2D1_EXTEND_MODE mode) = 0;
  virtual void WINAPI SetExtendModeY(D2D1_EXTEND_MODE mode) = 0;
  virtual void WINAPI SetInterpolationMode(D2D1_BITMAP_INTERPOLATION_MODE mode) = 0;
  virtual void WINAPI SetBitmap(ID2D1Bitmap* bitmap) = 0;
  virtual void WINAPI GetBitmap(ID2D1Bitmap** bitmap) = 0;

 protected:
  ~ID2D1BitmapBrush() = default;
};

struct ID2D1StrokeStyle : IUnknown {
  virtual D2D1_CAP_STYLE WINAPI GetStartCap() = 0;
  virtual D2D1_CAP_STYLE WINAPI GetEndCap() = 0;
  virtual D2D1_CAP_STYLE WINAPI GetDashCap() = 0;
  virtual FLOAT WINAPI GetMiterLimit() = 0;
  virtual D2D1_LINE_JOIN WINAPI GetLineJoin() = 0;
  virtual FLOAT WINAPI GetDashOffset() = 0;
  virtual D2D1_DASH_STYLE WINAPI GetDashStyle() = 0;
  virtual UINT32 WINAPI GetDashesCount() = 0;
  virtual void WINAPI GetDashes(FLOAT* dashes, UINT32 count) = 0;

 protected:
  ~ID2D1StrokeStyle() = default;
};

struct ID2D1Geometry : IUnknown {
  // An empty geometry answers {+inf, +inf, -inf, -inf}.
  virtual HRESULT WINAPI GetBounds(const D2D1_MATRIX_3X2_F* transform, D2D1_RECT_F* bounds) = 0;
  virtual HRESULT WINAPI FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* transform,
                                           FLOAT tolerance, BOOL* contains) = 0;
  virtual HRESULT WINAPI CombineWithGeometry(ID2D1Geometry* input, D2D1_COMBINE_MODE mode,
                                             const D2D1_MATRIX_3X2_F* inputTransform, FLOAT tolerance,
                                             ID2D1SimplifiedGeometrySink* sink) = 0;

 protected:
  ~ID2D1Geometry() = default;
};

struct ID2D1GeometrySink : ID2D1SimplifiedGeometrySink {
  virtual void WINAPI AddLine(D2D1_POINT_2F point) = 0;
  virtual void WINAPI AddBezier(const D2D1_BEZIER_SEGMENT* bezier) = 0;
  virtual void WINAPI AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT* bezier) = 0;
  virtual void WINAPI AddArc(const D2D1_ARC_SEGMENT* arc) = 0;

 protected:
  ~ID2D1GeometrySink() = default;
};

struct ID2D1PathGeometry : ID2D1Geometry {
  // One sink per geometry: a second Open answers D2DERR_WRONG_STATE.
  virtual HRESULT WINAPI Open(ID2D1GeometrySink** sink) = 0;
  virtual HRESULT WINAPI Stream(ID2D1GeometrySink* sink) = 0;
  virtual HRESULT WINAPI GetSegmentCount(UINT32* count) = 0;
  virtual HRESULT WINAPI GetFigureCount(UINT32* count) = 0;

 protected:
  ~ID2D1PathGeometry() = default;
};

// A geometry seen through a transform (the source stays as it is).
struct ID2D1TransformedGeometry : ID2D1Geometry {
  virtual void WINAPI GetSourceGeometry(ID2D1Geometry** source) = 0;
  virtual void WINAPI GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;

 protected:
  ~ID2D1TransformedGeometry() = default;
};

struct ID2D1DrawingStateBlock : IUnknown {
  virtual void WINAPI GetDescription(D2D1_DRAWING_STATE_DESCRIPTION* description) = 0;
  virtual void WINAPI SetDescription(const D2D1_DRAWING_STATE_DESCRIPTION* description) = 0;

 protected:
  ~ID2D1DrawingStateBlock() = default;
};

struct ID2D1Layer : IUnknown {
  virtual D2D1_SIZE_F WINAPI GetSize() = 0;

 protected:
  ~ID2D1Layer() = default;
};

struct D2D1_LAYER_PARAMETERS {
  D2D1_RECT_F contentBounds;
  ID2D1Geometry* geometricMask;
  D2D1_ANTIALIAS_MODE maskAntialiasMode;
  D2D1_MATRIX_3X2_F maskTransform;
  FLOAT opacity;
  ID2D1Brush* opacityBrush;
  D2D1_LAYER_OPTIONS layerOptions;
};

struct ID2D1BitmapRenderTarget;
struct ID2D1Effect;

enum D2D1_COMPOSITE_MODE : UINT32 {
  D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
  D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
  D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
  D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
  D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
  D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
  D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
  D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
  D2D1_COMPOSITE_MODE_XOR = 8,
  D2D1_COMPOSITE_MODE_PLUS = 9,
  D2D1_COMPOSITE_MODE_SOURCE_COPY = 10
};

struct ID2D1RenderTarget : IUnknown {
  virtual HRESULT WINAPI CreateBitmap(D2D1_SIZE_U size, const void* srcData, UINT32 pitch,
                                      const D2D1_BITMAP_PROPERTIES* properties, ID2D1Bitmap** bitmap) = 0;
  virtual HRESULT WINAPI CreateBitmapBrush(ID2D1Bitmap* bitmap,
                                           const D2D1_BITMAP_BRUSH_PROPERTIES* bitmapProperties,
                                           const D2D1_BRUSH_PROPERTIES* brushProperties,
                                           ID2D1BitmapBrush** brush) = 0;
  virtual HRESULT WINAPI CreateSolidColorBrush(const D2D1_COLOR_F* color,
                                               const D2D1_BRUSH_PROPERTIES* properties,
                                               ID2D1SolidColorBrush** brush) = 0;
  virtual HRESULT WINAPI CreateGradientStopCollection(const D2D1_GRADIENT_STOP* stops, UINT32 count,
                                                      D2D1_GAMMA gamma, D2D1_EXTEND_MODE extendMode,
                                                      ID2D1GradientStopCollection** collection) = 0;
  virtual HRESULT WINAPI CreateLinearGradientBrush(const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES* gradient,
                                                   const D2D1_BRUSH_PROPERTIES* properties,
                                                   ID2D1GradientStopCollection* stops,
                                                   ID2D1LinearGradientBrush** brush) = 0;
  virtual HRESULT WINAPI CreateRadialGradientBrush(const D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES* gradient,
                                                   const D2D1_BRUSH_PROPERTIES* properties,
                                                   ID2D1GradientStopCollection* stops,
                                                   ID2D1RadialGradientBrush** brush) = 0;
  virtual HRESULT WINAPI CreateCompatibleRenderTarget(const D2D1_SIZE_F* desiredSize,
                                                      const D2D1_SIZE_U* desiredPixelSize,
                                                      const D2D1_PIXEL_FORMAT* desiredFormat,
                                                      D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS options,
                                                      ID2D1BitmapRenderTarget** target) = 0;
  virtual HRESULT WINAPI CreateLayer(const D2D1_SIZE_F* size, ID2D1Layer** layer) = 0;
  virtual void WINAPI DrawLine(D2D1_POINT_2F p0, D2D1_POINT_2F p1, ID2D1Brush* brush, FLOAT strokeWidth,
                               ID2D1StrokeStyle* style) = 0;
  virtual void WINAPI DrawRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush, FLOAT strokeWidth,
                                    ID2D1StrokeStyle* style) = 0;
  virtual void WINAPI FillRectangle(const D2D1_RECT_F* rect, ID2D1Brush* brush) = 0;
  virtual void WINAPI DrawRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush,
                                           FLOAT strokeWidth, ID2D1StrokeStyle* style) = 0;
  virtual void WINAPI FillRoundedRectangle(const D2D1_ROUNDED_RECT* rect, ID2D1Brush* brush) = 0;
  virtual void WINAPI DrawEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush, FLOAT strokeWidth,
                                  ID2D1StrokeStyle* style) = 0;
  virtual void WINAPI FillEllipse(const D2D1_ELLIPSE* ellipse, ID2D1Brush* brush) = 0;
  virtual void WINAPI DrawGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, FLOAT strokeWidth,
                                   ID2D1StrokeStyle* style) = 0;
  virtual void WINAPI FillGeometry(ID2D1Geometry* geometry, ID2D1Brush* brush, ID2D1Brush* opacityBrush) = 0;
  virtual void WINAPI DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                                 D2D1_BITMAP_INTERPOLATION_MODE mode, const D2D1_RECT_F* source) = 0;
  virtual void WINAPI DrawGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                   ID2D1Brush* brush, DWRITE_MEASURING_MODE measuringMode) = 0;
  virtual void WINAPI SetTransform(const D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void WINAPI GetTransform(D2D1_MATRIX_3X2_F* transform) = 0;
  virtual void WINAPI SetAntialiasMode(D2D1_ANTIALIAS_MODE mode) = 0;
  virtual D2D1_ANTIALIAS_MODE WINAPI GetAntialiasMode() = 0;
  virtual void WINAPI SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE mode) = 0;
  virtual D2D1_TEXT_ANTIALIAS_MODE WINAPI GetTextAntialiasMode() = 0;
  virtual void WINAPI SetTags(D2D1_TAG tag1, D2D1_TAG tag2) = 0;
  virtual void WINAPI GetTags(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  virtual void WINAPI PushLayer(const D2D1_LAYER_PARAMETERS* parameters, ID2D1Layer* layer) = 0;
  virtual void WINAPI PopLayer() = 0;
  virtual void WINAPI SaveDrawingState(ID2D1DrawingStateBlock* block) = 0;
  virtual void WINAPI RestoreDrawingState(ID2D1DrawingStateBlock* block) = 0;
  virtual void WINAPI PushAxisAlignedClip(const D2D1_RECT_F* rect, D2D1_ANTIALIAS_MODE mode) = 0;
  virtual void WINAPI PopAxisAlignedClip() = 0;
  virtual void WINAPI Clear(const D2D1_COLOR_F* color) = 0;
  virtual void WINAPI BeginDraw() = 0;
  // Reports the first failure since BeginDraw; clips and layers left open answer
  // D2DERR_PUSH_POP_UNBALANCED (and are closed).
  virtual HRESULT WINAPI EndDraw(D2D1_TAG* tag1, D2D1_TAG* tag2) = 0;
  virtual D2D1_PIXEL_FORMAT WINAPI GetPixelFormat() = 0;
  virtual void WINAPI SetDpi(FLOAT dpiX, FLOAT dpiY) = 0;
  virtual void WINAPI GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  virtual D2D1_SIZE_F WINAPI GetSize() = 0;
  virtual D2D1_SIZE_U WINAPI GetPixelSize() = 0;
  virtual UINT32 WINAPI GetMaximumBitmapSize() = 0;
  virtual BOOL WINAPI IsSupported(const D2D1_RENDER_TARGET_PROPERTIES* properties) = 0;

 protected:
  ~ID2D1RenderTarget() = default;
};

struct ID2D1BitmapRenderTarget : ID2D1RenderTarget {
  virtual HRESULT WINAPI GetBitmap(ID2D1Bitmap** bitmap) = 0;

 protected:
  ~ID2D1BitmapRenderTarget() = default;
};

struct ID2D1DCRenderTarget : ID2D1RenderTarget {
  // Draws into the 32-bit DIB section selected into the device context, within the rectangle; on a
  // printer's device context, onto the page being printed.
  virtual HRESULT WINAPI BindDC(HDC dc, const RECT* subRect) = 0;

 protected:
  ~ID2D1DCRenderTarget() = default;
};

// The Direct2D 1.1 target: the memory targets and the compatible targets answer it, with the
// bitmap drawing that takes an interpolation mode, effects (sys/d2d/d2d1_effects.h) and images.
struct ID2D1DeviceContext : ID2D1RenderTarget {
  // Effects by class id; E_NOINTERFACE (or a failure armed with sys::fail_next("CreateEffect")) when
  // none can be made.
  virtual HRESULT WINAPI CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  // The bitmap drawn into (a compatible target's); null for targets over other memory.
  virtual void WINAPI GetTarget(ID2D1Image** image) = 0;
  // Draws the image (an effect's output is computed now) with its origin at the offset, in the
  // current transform; `imageRectangle` limits the part drawn, in the image's space.
  virtual void WINAPI DrawImage(ID2D1Image* image, const D2D1_POINT_2F* targetOffset,
                                const D2D1_RECT_F* imageRectangle, D2D1_INTERPOLATION_MODE interpolationMode,
                                D2D1_COMPOSITE_MODE compositeMode) = 0;
  using ID2D1RenderTarget::DrawBitmap;
  using ID2D1RenderTarget::DrawGlyphRun;
  virtual void WINAPI DrawBitmap(ID2D1Bitmap* bitmap, const D2D1_RECT_F* destination, FLOAT opacity,
                                 D2D1_INTERPOLATION_MODE mode, const D2D1_RECT_F* source,
                                 const void* perspectiveTransform) = 0;
  virtual void WINAPI DrawGlyphRun(D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                   const DWRITE_GLYPH_RUN_DESCRIPTION* glyphRunDescription, ID2D1Brush* brush,
                                   DWRITE_MEASURING_MODE measuringMode) = 0;
  // A new, open command list (consults the failure injection as "CreateCommandList").
  virtual HRESULT WINAPI CreateCommandList(ID2D1CommandList** commandList) = 0;
  // Draws into the image from now on: an open command list records, a bitmap takes the pixels.
  // Anything else (a closed list, an effect's output) is ignored, as Direct2D reports it at EndDraw.
  virtual void WINAPI SetTarget(ID2D1Image* image) = 0;

 protected:
  ~ID2D1DeviceContext() = default;
};

enum D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION : UINT32 {
  D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DEFAULT = 0,
  D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DISABLE = 1
};

// The device context that draws colour glyphs: bitmap glyph images in their own colours (the
// memory targets answer it).
struct ID2D1DeviceContext4 : ID2D1DeviceContext {
  virtual void WINAPI DrawColorBitmapGlyphRun(DWRITE_GLYPH_IMAGE_FORMATS glyphImageFormat,
                                              D2D1_POINT_2F baselineOrigin, const DWRITE_GLYPH_RUN* glyphRun,
                                              DWRITE_MEASURING_MODE measuringMode,
                                              D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION bitmapSnapOption) = 0;

 protected:
  ~ID2D1DeviceContext4() = default;
};

struct ID2D1Factory : IUnknown {
  virtual HRESULT WINAPI CreatePathGeometry(ID2D1PathGeometry** geometry) = 0;
  virtual HRESULT WINAPI CreateStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES* properties, const FLOAT* dashes,
                                           UINT32 dashesCount, ID2D1StrokeStyle** style) = 0;
  virtual HRESULT WINAPI CreateDrawingStateBlock(const D2D1_DRAWING_STATE_DESCRIPTION* description,
                                                 IUnknown* textRenderingParams,
                                                 ID2D1DrawingStateBlock** block) = 0;
  virtual HRESULT WINAPI CreateDCRenderTarget(const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                              ID2D1DCRenderTarget** target) = 0;
  virtual HRESULT WINAPI CreateTransformedGeometry(ID2D1Geometry* source, const D2D1_MATRIX_3X2_F* transform,
                                                   ID2D1TransformedGeometry** geometry) = 0;
  // A target drawing into the surface's memory (B8G8R8A8, premultiplied); the target holds the
  // surface.
  virtual HRESULT WINAPI CreateDxgiSurfaceRenderTarget(IDXGISurface* surface,
                                                       const D2D1_RENDER_TARGET_PROPERTIES* properties,
                                                       ID2D1RenderTarget** target) = 0;

 protected:
  ~ID2D1Factory() = default;
};

inline constexpr IID IID_ID2D1Factory = {
    0x06152247, 0x6f50, 0x465a, {0x92, 0x45, 0x11, 0x8b, 0xfd, 0x3b, 0x60, 0x07}};
inline constexpr IID IID_ID2D1Brush = {
    0x2cd906a8, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1SolidColorBrush = {
    0x2cd906a9, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1RenderTarget = {
    0x2cd90694, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1BitmapRenderTarget = {
    0x2cd90695, 0x12e2, 0x11dc, {0x9f, 0xed, 0x00, 0x11, 0x43, 0xa0, 0x55, 0xf9}};
inline constexpr IID IID_ID2D1DCRenderTarget = {
    0x1c51bc64, 0xde61, 0x46fd, {0x98, 0x99, 0x63, 0xa5, 0xd8, 0xf0, 0x39, 0x50}};
inline constexpr IID IID_ID2D1DeviceContext = {
    0xe8f7fe7a, 0x191c, 0x466d, {0xad, 0x95, 0x97, 0x56, 0x78, 0xbd, 0xa9, 0x98}};
inline constexpr IID IID_ID2D1CommandList = {
    0xb4f34a19, 0x2383, 0x4d76, {0x94, 0xf6, 0xec, 0x34, 0x36, 0x57, 0xc3, 0xdc}};
inline constexpr IID IID_ID2D1Image = {
    0x65019f75, 0x8da2, 0x497c, {0xb3, 0x2c, 0xdf, 0xa3, 0x4e, 0x48, 0xed, 0xe6}};
inline constexpr IID IID_ID2D1Bitmap = {
    0xa2296057, 0xea42, 0x4099, {0x98, 0x3b, 0x53, 0x9f, 0xb6, 0x50, 0x54, 0x26}};
inline constexpr IID IID_ID2D1DeviceContext4 = {
    0x8c427831, 0x3d90, 0x4476, {0xb6, 0x47, 0xc4, 0xfa, 0xe3, 0x49, 0xe4, 0xdb}};

HRESULT WINAPI D2D1CreateFactory(D2D1_FACTORY_TYPE type, REFIID riid, const void* options, void** factory);
// The matrix helpers of d2d1.dll. Angles are degrees.
void WINAPI D2D1MakeRotateMatrix(FLOAT angle, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
void WINAPI D2D1MakeSkewMatrix(FLOAT angleX, FLOAT angleY, D2D1_POINT_2F center, D2D1_MATRIX_3X2_F* matrix);
BOOL WINAPI D2D1InvertMatrix(D2D1_MATRIX_3X2_F* matrix);

namespace sys::d2d {

// A render target drawing into memory: width x height pixels of premultiplied BGRA at 96 DPI.
HRESULT create_memory_render_target(UINT width, UINT height, ID2D1RenderTarget** target);
// The pixels of a memory, compatible or bound DC render target (rows of `stride` bytes), or null.
const uint8_t* memory_target_pixels(ID2D1RenderTarget* target, UINT* stride);
// Writes such a render target as a PNG file (fixtures and checks by eye).
HRESULT write_png(ID2D1RenderTarget* target, const char* path);
// Reads a PNG file as premultiplied BGRA pixels, rows top-down (fixtures).
HRESULT read_png(const char* path, UINT* width, UINT* height, std::vector<uint32_t>* pixels);

// Test seams. EndDraw and IsSupported consult sys::fail_next: an armed "EndDraw" answers the
// failure's error value as its HRESULT (D2DERR_RECREATE_TARGET for a lost device), an armed
// "IsSupported" answers false, an armed "CreateBitmap" fails with E_OUTOFMEMORY, an armed "cairo"
// makes cairo refuse the next drawing call (which is then dropped). The largest bitmap side the
// targets accept (16384 unless set);
// returns the previous value, 0 restores the default.
UINT32 set_maximum_bitmap_size(UINT32 size);

}  // namespace sys::d2d
