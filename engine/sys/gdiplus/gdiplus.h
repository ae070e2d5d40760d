// The GDI+ flat API as far as the GDI+ backend calls it: start-up and shut-down, graphics over a
// device context or an image, 32-bit bitmaps (over the caller's memory or their own, locked for
// direct access), clearing, clipping, world transforms, saved states and containers, rendering
// settings, solid, gradient and texture brushes, pens with caps, joins and dashes, paths of lines,
// Béziers, arcs and ellipses, matrices, image attributes with a colour matrix, fills, strokes and
// images drawn from a part of one image into a rectangle. Drawing goes through cairo (gdiplus.cpp:
// start-up, graphics and bitmaps; gdiplus_paths.cpp: paths and matrices; gdiplus_draw.cpp: brushes,
// pens and drawing). Every call made while GDI+ is not started answers
// GdiplusNotInitialized. GdiplusStartup consults sys::fail_next("GdiplusStartup") and then
// answers GenericError.
#pragma once

#include "sys/gdi/gdi.h"
#include "sys/wintypes.h"

struct GpMatrix;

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

enum Unit : int { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4 };
enum FillMode : int { FillModeAlternate = 0, FillModeWinding = 1 };
enum MatrixOrder : int { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum WrapMode : int { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
enum LineCap : int { LineCapFlat = 0, LineCapSquare = 1, LineCapRound = 2, LineCapTriangle = 3 };
enum LineJoin : int { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum DashStyle : int { DashStyleSolid = 0, DashStyleDash = 1, DashStyleDot = 2, DashStyleDashDot = 3, DashStyleDashDotDot = 4, DashStyleCustom = 5 };
enum SmoothingMode : int {
  SmoothingModeInvalid = -1,
  SmoothingModeDefault = 0,
  SmoothingModeHighSpeed = 1,
  SmoothingModeHighQuality = 2,
  SmoothingModeNone = 3,
  SmoothingModeAntiAlias = 4,
  SmoothingModeAntiAlias8x8 = 5
};
enum CompositingQuality : int {
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2
};
enum PixelOffsetMode : int {
  PixelOffsetModeDefault = 0,
  PixelOffsetModeHighSpeed = 1,
  PixelOffsetModeHighQuality = 2,
  PixelOffsetModeNone = 3,
  PixelOffsetModeHalf = 4
};
enum InterpolationMode : int {
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5
};
enum TextRenderingHint : int { TextRenderingHintSystemDefault = 0, TextRenderingHintAntiAlias = 4 };
enum CoordinateSpace : int { CoordinateSpaceWorld = 0, CoordinateSpacePage = 1, CoordinateSpaceDevice = 2 };
enum ColorAdjustType : int { ColorAdjustTypeDefault = 0, ColorAdjustTypeBitmap = 1 };
enum ColorMatrixFlags : int { ColorMatrixFlagsDefault = 0 };
enum ImageLockMode : int { ImageLockModeRead = 1, ImageLockModeWrite = 2 };
// Point types of a path: a figure's first point, a line's end, a Bézier point; the close flag marks
// the last point of a closed figure.
enum PathPointType : BYTE { PathPointTypeStart = 0, PathPointTypeLine = 1, PathPointTypeBezier = 3, PathPointTypeCloseSubpath = 0x80 };
using GraphicsState = UINT;
using GraphicsContainer = UINT;
using REAL = float;

struct GpPointF {
  REAL X = 0, Y = 0;
};
struct GpRectF {
  REAL X = 0, Y = 0, Width = 0, Height = 0;
};
struct GpRect {
  INT X = 0, Y = 0, Width = 0, Height = 0;
};
using PointF = GpPointF;
using RectF = GpRectF;
using Rect = GpRect;
struct ColorMatrix {
  REAL m[5][5];
};
struct BitmapData {
  UINT Width = 0;
  UINT Height = 0;
  INT Stride = 0;
  ::PixelFormat PixelFormat = 0;
  void* Scan0 = nullptr;
  UINT_PTR Reserved = 0;
};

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

struct GpLineGradient : GpBrush {
 protected:
  GpLineGradient() = default;
  ~GpLineGradient() = default;
};
struct GpPathGradient : GpBrush {
 protected:
  GpPathGradient() = default;
  ~GpPathGradient() = default;
};
struct GpTexture : GpBrush {
 protected:
  GpTexture() = default;
  ~GpTexture() = default;
};
struct GpPen;
struct GpFont;
struct GpPath;
struct GpMatrix;
struct GpImageAttributes;

void* WINAPI GdipAlloc(size_t size);
void WINAPI GdipFree(void* ptr);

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

// Graphics: settings, clipping, transforms, states.
GpStatus WINAPI GdipSetPageUnit(GpGraphics* graphics, Unit unit);
GpStatus WINAPI GdipSetCompositingQuality(GpGraphics* graphics, CompositingQuality quality);
GpStatus WINAPI GdipSetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode mode);
GpStatus WINAPI GdipGetPixelOffsetMode(GpGraphics* graphics, PixelOffsetMode* mode);
GpStatus WINAPI GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus WINAPI GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus WINAPI GdipSetInterpolationMode(GpGraphics* graphics, InterpolationMode mode);
GpStatus WINAPI GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint);
GpStatus WINAPI GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
// The clip's bounds in world coordinates, rounded outwards.
GpStatus WINAPI GdipGetClipBoundsI(GpGraphics* graphics, GpRect* rect);
GpStatus WINAPI GdipSaveGraphics(GpGraphics* graphics, GraphicsState* state);
// Back to the settings, transform and clip of that save; later saves and containers go with it.
GpStatus WINAPI GdipRestoreGraphics(GpGraphics* graphics, GraphicsState state);
GpStatus WINAPI GdipBeginContainer2(GpGraphics* graphics, GraphicsContainer* state);
GpStatus WINAPI GdipEndContainer(GpGraphics* graphics, GraphicsContainer state);
GpStatus WINAPI GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus WINAPI GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus WINAPI GdipResetWorldTransform(GpGraphics* graphics);
GpStatus WINAPI GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
GpStatus WINAPI GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
GpStatus WINAPI GdipTransformPoints(GpGraphics* graphics, CoordinateSpace to, CoordinateSpace from, GpPointF* points,
                                    INT count);

// Matrices.
GpStatus WINAPI GdipCreateMatrix(GpMatrix** matrix);
GpStatus WINAPI GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus WINAPI GdipDeleteMatrix(GpMatrix* matrix);
GpStatus WINAPI GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
GpStatus WINAPI GdipMultiplyMatrix(GpMatrix* matrix, const GpMatrix* by, MatrixOrder order);
GpStatus WINAPI GdipTranslateMatrix(GpMatrix* matrix, REAL dx, REAL dy, MatrixOrder order);
GpStatus WINAPI GdipScaleMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order);
GpStatus WINAPI GdipRotateMatrix(GpMatrix* matrix, REAL degrees, MatrixOrder order);
GpStatus WINAPI GdipShearMatrix(GpMatrix* matrix, REAL sx, REAL sy, MatrixOrder order);

// Paths. Lines, Béziers and arcs join the open figure (a line from its last point to their first
// when they differ); rectangles and ellipses are closed figures of their own.
GpStatus WINAPI GdipCreatePath(FillMode mode, GpPath** path);
GpStatus WINAPI GdipClonePath(GpPath* path, GpPath** clone);
GpStatus WINAPI GdipDeletePath(GpPath* path);
GpStatus WINAPI GdipResetPath(GpPath* path);
GpStatus WINAPI GdipSetPathFillMode(GpPath* path, FillMode mode);
GpStatus WINAPI GdipGetPathFillMode(GpPath* path, FillMode* mode);
GpStatus WINAPI GdipGetPointCount(GpPath* path, INT* count);
// Points and their types (PathPointType), `count` entries each.
GpStatus WINAPI GdipGetPathPoints(GpPath* path, GpPointF* points, INT count);
GpStatus WINAPI GdipGetPathTypes(GpPath* path, BYTE* types, INT count);
GpStatus WINAPI GdipStartPathFigure(GpPath* path);
GpStatus WINAPI GdipClosePathFigure(GpPath* path);
GpStatus WINAPI GdipAddPathLine(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus WINAPI GdipAddPathBezier(GpPath* path, REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4,
                                  REAL y4);
// The arc of the ellipse in the box from `start` over `sweep` degrees (clockwise on screen).
GpStatus WINAPI GdipAddPathArc(GpPath* path, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep);
GpStatus WINAPI GdipAddPathArcI(GpPath* path, INT x, INT y, INT width, INT height, REAL start, REAL sweep);
GpStatus WINAPI GdipAddPathEllipse(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipAddPathRectangle(GpPath* path, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipAddPathRectangleI(GpPath* path, INT x, INT y, INT width, INT height);
// Bounds of the points (Bézier control points included); no matrix and no pen are supported.
GpStatus WINAPI GdipGetPathWorldBounds(GpPath* path, GpRectF* bounds, const GpMatrix* matrix, GpPen* pen);
GpStatus WINAPI GdipIsVisiblePathPoint(GpPath* path, REAL x, REAL y, GpGraphics* graphics, BOOL* result);

// Brushes.
GpStatus WINAPI GdipCloneBrush(GpBrush* brush, GpBrush** clone);
GpStatus WINAPI GdipCreateLineBrush(const GpPointF* from, const GpPointF* to, ARGB color1, ARGB color2, WrapMode wrap,
                                    GpLineGradient** brush);
// Colours at positions from 0 (the start point) to 1 (the end point), `count` of each.
GpStatus WINAPI GdipSetLinePresetBlend(GpLineGradient* brush, const ARGB* colors, const REAL* positions, INT count);
GpStatus WINAPI GdipSetLineWrapMode(GpLineGradient* brush, WrapMode wrap);
GpStatus WINAPI GdipMultiplyLineTransform(GpLineGradient* brush, const GpMatrix* matrix, MatrixOrder order);
// A gradient over the path's area: the boundary colour at its edge, the centre colour at its centre
// point; nothing is painted outside the path.
GpStatus WINAPI GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** brush);
// Position 0 is the boundary, 1 the centre point.
GpStatus WINAPI GdipSetPathGradientPresetBlend(GpPathGradient* brush, const ARGB* colors, const REAL* positions,
                                               INT count);
GpStatus WINAPI GdipSetPathGradientWrapMode(GpPathGradient* brush, WrapMode wrap);
GpStatus WINAPI GdipSetPathGradientCenterPoint(GpPathGradient* brush, GpPointF* point);
GpStatus WINAPI GdipSetPathGradientTransform(GpPathGradient* brush, GpMatrix* matrix);
GpStatus WINAPI GdipCreateTexture(GpImage* image, WrapMode wrap, GpTexture** brush);

// Pens.
GpStatus WINAPI GdipCreatePen1(ARGB color, REAL width, Unit unit, GpPen** pen);
GpStatus WINAPI GdipCreatePen2(GpBrush* brush, REAL width, Unit unit, GpPen** pen);
GpStatus WINAPI GdipDeletePen(GpPen* pen);
GpStatus WINAPI GdipSetPenStartCap(GpPen* pen, LineCap cap);
GpStatus WINAPI GdipSetPenEndCap(GpPen* pen, LineCap cap);
GpStatus WINAPI GdipSetPenLineJoin(GpPen* pen, LineJoin join);
GpStatus WINAPI GdipSetPenMiterLimit(GpPen* pen, REAL limit);
GpStatus WINAPI GdipSetPenDashStyle(GpPen* pen, DashStyle style);
// Dash and gap lengths in pen widths; the offset too.
GpStatus WINAPI GdipSetPenDashArray(GpPen* pen, const REAL* dashes, INT count);
GpStatus WINAPI GdipGetPenDashArray(GpPen* pen, REAL* dashes, INT count);
GpStatus WINAPI GdipGetPenDashCount(GpPen* pen, INT* count);
GpStatus WINAPI GdipSetPenDashOffset(GpPen* pen, REAL offset);
GpStatus WINAPI GdipGetPenDashOffset(GpPen* pen, REAL* offset);

// Image attributes.
GpStatus WINAPI GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus WINAPI GdipDisposeImageAttributes(GpImageAttributes* attributes);
// Only a matrix that scales alpha (the identity elsewhere) changes how images are drawn.
GpStatus WINAPI GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, ColorAdjustType type, BOOL enable,
                                                  const ColorMatrix* matrix, const ColorMatrix* grays,
                                                  ColorMatrixFlags flags);

// Bitmap memory: the pixels of a locked rectangle, 32-bit RGB or premultiplied ARGB, written back
// (if written) by the unlock.
GpStatus WINAPI GdipBitmapLockBits(GpBitmap* bitmap, const GpRect* rect, UINT flags, PixelFormat format,
                                   BitmapData* data);
GpStatus WINAPI GdipBitmapUnlockBits(GpBitmap* bitmap, BitmapData* data);

// Drawing.
GpStatus WINAPI GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipFillRectanglesI(GpGraphics* graphics, GpBrush* brush, const GpRect* rects, INT count);
GpStatus WINAPI GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus WINAPI GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height,
                            REAL start, REAL sweep);
GpStatus WINAPI GdipDrawPath(GpGraphics* graphics, GpPen* pen, GpPath* path);
GpStatus WINAPI GdipDrawLine(GpGraphics* graphics, GpPen* pen, REAL x1, REAL y1, REAL x2, REAL y2);
GpStatus WINAPI GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus WINAPI GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                            REAL sweep);
GpStatus WINAPI GdipDrawPie(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                            REAL sweep);
// The source rectangle of the image into the destination rectangle; attributes may be null.
GpStatus WINAPI GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, REAL dx, REAL dy, REAL dw, REAL dh,
                                      REAL sx, REAL sy, REAL sw, REAL sh, Unit unit,
                                      const GpImageAttributes* attributes, void* callback, void* callback_data);

// Text: glyphs at explicit positions (flags 0: the text is glyph indices, one position per glyph).
enum DriverStringOptions : int { DriverStringOptionsCmapLookup = 1, DriverStringOptionsRealizedAdvance = 4 };
GpStatus WINAPI GdipDeleteFont(GpFont* font);
// Fonts of device-context fonts, sized in pixels: from a LOGFONTA (its face name in the ANSI code
// page) on a device context, or from the font selected into it.
struct GpFontFamily;
enum FontStyle : int { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3 };
GpStatus WINAPI GdipCreateFontFromLogfontA(HDC dc, const LOGFONTA* logical, GpFont** font);
GpStatus WINAPI GdipCreateFontFromDC(HDC dc, GpFont** font);
GpStatus WINAPI GdipGetFamily(GpFont* font, GpFontFamily** family);
GpStatus WINAPI GdipDeleteFontFamily(GpFontFamily* family);
GpStatus WINAPI GdipGetFontSize(GpFont* font, REAL* size);
// Design units of the family's face.
GpStatus WINAPI GdipGetEmHeight(const GpFontFamily* family, INT style, WORD* em_height);
GpStatus WINAPI GdipGetLineSpacing(const GpFontFamily* family, INT style, WORD* line_spacing);
GpStatus WINAPI GdipGetCellAscent(const GpFontFamily* family, INT style, WORD* cell_ascent);
GpStatus WINAPI GdipGetCellDescent(const GpFontFamily* family, INT style, WORD* cell_descent);
GpStatus WINAPI GdipDrawDriverString(GpGraphics* graphics, const uint16_t* text, INT length, const GpFont* font,
                                     const GpBrush* brush, const GpPointF* positions, INT flags,
                                     const GpMatrix* matrix);

struct IDWriteFontFace;

namespace sys::gdiplus {

// A GDI+ font over a face of the layer's DirectWrite at an em size in pixels (deleted with
// GdipDeleteFont); null when GDI+ is not started or the face is not one of the layer's.
GpFont* font_over_face(IDWriteFontFace* face, float em_pixels);

// Whether GDI+ is started (tests check that shut-down happened).
bool started();

}  // namespace sys::gdiplus
