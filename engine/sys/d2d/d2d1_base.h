// Direct2D's basic value types and the simplified geometry sink, which DirectWrite shares for
// glyph outlines. Layouts and enumerator values are the documented ones.
#pragma once

#include "sys/ole/unknown.h"

// These typedefs repeat the Windows names; C++ accepts a repeated typedef as long as it names the
// same type again.
typedef float FLOAT;
typedef uint32_t UINT32;
typedef uint16_t UINT16;
typedef int32_t INT32;
typedef uint64_t UINT64;

struct D2D1_POINT_2F {
  FLOAT x;
  FLOAT y;
};
struct D2D1_SIZE_F {
  FLOAT width;
  FLOAT height;
};
struct D2D1_RECT_F {
  FLOAT left;
  FLOAT top;
  FLOAT right;
  FLOAT bottom;
};
struct D2D1_COLOR_F {
  FLOAT r;
  FLOAT g;
  FLOAT b;
  FLOAT a;
};
// Points are row vectors: x' = x * _11 + y * _21 + _31 and y' = x * _12 + y * _22 + _32, so the
// last row is the translation.
struct D2D1_MATRIX_3X2_F {
  FLOAT _11, _12;
  FLOAT _21, _22;
  FLOAT _31, _32;
};
struct D2D1_SIZE_U {
  UINT32 width;
  UINT32 height;
};
struct D2D1_POINT_2U {
  UINT32 x;
  UINT32 y;
};
struct D2D1_RECT_U {
  UINT32 left;
  UINT32 top;
  UINT32 right;
  UINT32 bottom;
};
// A cubic segment without its start: the curve begins where the figure currently ends, and point3
// becomes the new end.
struct D2D1_BEZIER_SEGMENT {
  D2D1_POINT_2F point1;
  D2D1_POINT_2F point2;
  D2D1_POINT_2F point3;
};

enum D2D1_FILL_MODE : UINT32 { D2D1_FILL_MODE_ALTERNATE = 0, D2D1_FILL_MODE_WINDING = 1 };
enum D2D1_FIGURE_BEGIN : UINT32 { D2D1_FIGURE_BEGIN_FILLED = 0, D2D1_FIGURE_BEGIN_HOLLOW = 1 };
enum D2D1_FIGURE_END : UINT32 { D2D1_FIGURE_END_OPEN = 0, D2D1_FIGURE_END_CLOSED = 1 };
// The values are bits, so they can be combined.
enum D2D1_PATH_SEGMENT : UINT32 {
  D2D1_PATH_SEGMENT_NONE = 0,
  D2D1_PATH_SEGMENT_FORCE_UNSTROKED = 1,
  D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN = 2
};

// A figure is BeginFigure, then any mix of lines and curves, then EndFigure; Close follows the
// last figure. The protected destructor keeps callers from deleting through the interface, so
// lifetime goes through Release.
struct ID2D1SimplifiedGeometrySink : IUnknown {
  virtual void WINAPI SetFillMode(D2D1_FILL_MODE mode) = 0;
  virtual void WINAPI SetSegmentFlags(D2D1_PATH_SEGMENT flags) = 0;
  virtual void WINAPI BeginFigure(D2D1_POINT_2F start, D2D1_FIGURE_BEGIN begin) = 0;
  virtual void WINAPI AddLines(const D2D1_POINT_2F* points, UINT32 count) = 0;
  virtual void WINAPI AddBeziers(const D2D1_BEZIER_SEGMENT* beziers, UINT32 count) = 0;
  virtual void WINAPI EndFigure(D2D1_FIGURE_END end) = 0;
  virtual HRESULT WINAPI Close() = 0;

 protected:
  ~ID2D1SimplifiedGeometrySink() = default;
};
