// The objects behind the GDI+ handles and the registry that tells live handles from stale ones,
// shared by the files of the family.
#pragma once

#include <cairo.h>

#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "sys/gdiplus/gdiplus.h"

struct GpGraphics {
  ~GpGraphics() { cairo_destroy(cr); }
  struct saved {
    UINT id = 0;
    cairo_matrix_t world;
    SmoothingMode smoothing;
    PixelOffsetMode pixel_offset;
    InterpolationMode interpolation;
  };
  cairo_t* cr = nullptr;
  cairo_matrix_t world{1, 0, 0, 1, 0, 0};
  SmoothingMode smoothing = SmoothingModeNone;
  PixelOffsetMode pixel_offset = PixelOffsetModeDefault;
  InterpolationMode interpolation = InterpolationModeBilinear;
  std::vector<saved> saves;
  UINT next_save = 0;
};

struct GpPath {
  std::vector<GpPointF> points;
  std::vector<BYTE> types;
  FillMode mode = FillModeAlternate;
  bool start_new_figure = true;  // the next point begins a figure
};

struct GpMatrix {
  cairo_matrix_t m{1, 0, 0, 1, 0, 0};
};

struct GpImageAttributes {
  bool has_matrix = false;
  ColorMatrix matrix{};
};

namespace sys::gdiplus {

enum brush_type { BRUSH_TYPE_SOLID, BRUSH_TYPE_LINE, BRUSH_TYPE_PATH, BRUSH_TYPE_TEXTURE };

// What any kind of brush paints with; the handle types point at one of these through the registry.
struct brush_body {
  brush_body() = default;
  brush_body(const brush_body& other);
  brush_body& operator=(const brush_body& other);
  ~brush_body();
  brush_type type = BRUSH_TYPE_SOLID;
  ARGB color = 0;
  GpPointF from, to;                         // line: the gradient's ends
  std::vector<ARGB> blend_colors;            // line and path gradients
  std::vector<REAL> blend_positions;
  WrapMode wrap = WrapModeTile;
  cairo_matrix_t transform{1, 0, 0, 1, 0, 0};
  GpRectF ellipse_box;                       // path gradient: the bounds of its path
  GpPointF centre;
  cairo_surface_t* texture = nullptr;        // texture: a reference to the image's pixels
};

struct bitmap_data : GpBitmap {
  ~bitmap_data() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface = nullptr;
  bool locked = false;
};

struct GpPenBody {
  REAL width = 1;
  brush_body brush;
  LineCap start_cap = LineCapFlat, end_cap = LineCapFlat;
  LineJoin join = LineJoinMiter;
  REAL miter_limit = 10;
  DashStyle dash_style = DashStyleSolid;
  std::vector<REAL> dashes;
  REAL dash_offset = 0;
};

struct state {
  std::mutex lock;
  std::set<ULONG_PTR> tokens;
  ULONG_PTR next_token = 0x6d70;
  std::set<const void*> graphics, images, paths, matrices, attributes, fonts, families;
  struct brush_entry {
    brush_body* body = nullptr;
    void (*destroy)(const GpBrush*) = nullptr;
  };
  std::map<const void*, brush_entry> brushes;
  std::map<const void*, GpPenBody*> pens;
};

state& st();
inline bool live(const std::set<const void*>& set, const void* p) { return p && set.count(p); }
inline bitmap_data* data_of(GpImage* image) { return static_cast<bitmap_data*>(static_cast<GpBitmap*>(image)); }
// The brush behind a handle; null when it is not a live brush.
brush_body* body_of(const GpBrush* brush);
// Adds the arc of the ellipse in the box to the path's open figure.
void add_arc_to_path(GpPath* p, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep);
void set_source(cairo_t* cr, ARGB c);
// Points a cairo context's matrix at world space, with the half-pixel shift of the pixel offset
// modes that put pixel centres on whole coordinates when `for_geometry`.
void use_world(GpGraphics* g, bool for_geometry);
void apply_antialias(GpGraphics* g);
// Replays the path's figures into the context.
void trace_path(cairo_t* cr, const GpPath* path);
// The cairo paint of a brush; null when it paints nothing (a singular transform).
cairo_pattern_t* pattern_of(const brush_body& b);

}  // namespace sys::gdiplus

// Every call after this takes the lock and checks that GDI+ runs.
#define GDIPLUS_ENTER                                        \
  std::lock_guard<std::mutex> held(sys::gdiplus::st().lock); \
  if (sys::gdiplus::st().tokens.empty()) return GdiplusNotInitialized
