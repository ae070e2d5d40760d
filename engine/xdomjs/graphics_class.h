// Script drawing: the Graphics class over one drawing surface with the paint state scripts set on
// it, the classes it publishes (Graphics.Image, Graphics.Color, Graphics.Path, Graphics.Text,
// Graphics.Brush),
// the "graphics" canvas behavior and the element paint handlers.
#pragma once
#include <vector>
#include "base/color.h"
#include "base/resource.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "graphics/brush.h"
#include "graphics/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/path.h"
#include "quickjs.h"
#include "xdomjs/script_class.h"

namespace qjs {

class context;

// The native of a Graphics object: a drawing surface (borrowed from painting, or made over the
// canvas's bitmap on demand) and the paint state kept between surfaces.
class xgraphics : public tool::resource {
 public:
  // Over a surface that paints now (element painting, image painters).
  xgraphics(html::view* v, html::element* el, gool::graphics* surface);
  // For a canvas: a bitmap of the size in device pixels, drawn into through surfaces made on demand.
  xgraphics(html::element* el, gool::size size);

  // The surface to draw on: a canvas makes one over its bitmap (cleared) and asks the element to
  // repaint; null when there is none.
  gool::graphics* surface();
  // The canvas painted: what was drawn is in the bitmap; the next drawing starts a new picture.
  void drop_surface() { surface_ = nullptr; }
  // The canvas control goes: nothing more is drawn.
  void detach_canvas();
  // Pushes the paint state onto the surface: the DIP scale, then stroke and fill paints, width,
  // cap, join and dashes.
  void apply_state(gool::graphics* g);
  gool::bitmap* bitmap() const { return bitmap_.ptr(); }
  bool has_surface() const { return bool(surface_); }
  html::view* view() const;
  html::element* element() const { return element_.lock().ptr(); }
  // The view's resolution in pixels per inch (96 without a view).
  gool::sizef dpi() const;

  tool::handle<gool::path> path;
  // Paint state: colours in the engine's colour value (null: none), the stroke width in DIPs, cap
  // and join (-1: not set), dash lengths (empty: solid).
  tool::color stroke_color, fill_color;
  float stroke_width = 1;
  int32_t line_cap = -1, line_join = -1;
  std::vector<float> dashes;
  tool::ustring font;
  int layers = 0;  // layers pushed by the script on this surface
  // The surface draws into a bitmap (a canvas, an image's painter): the element's boxes are not on it.
  bool on_bitmap = false;

 private:
  tool::handle<gool::bitmap> bitmap_;
  tool::handle<gool::graphics> surface_;
  tool::weak_handle<html::view> view_;
  tool::weak_handle<html::element> element_;
};

extern script_class graphics_class;
extern script_class image_class;
extern script_class color_class;
extern script_class path_class;
extern script_class brush_class;

// A new Graphics object over the native.
JSValue wrap_graphics(JSContext* ctx, xgraphics* g);
// A new Graphics.Image object over the image; undefined for none.
JSValue wrap_image(JSContext* ctx, gool::image* img);
gool::image* unwrap_image(JSContext* ctx, JSValueConst v);
JSValue wrap_brush(JSContext* ctx, gool::brush* b);
gool::brush* unwrap_brush(JSContext* ctx, JSValueConst v);
gool::path* unwrap_path(JSContext* ctx, JSValueConst v);
// The layout of a Graphics.Text; null for anything else.
gool::text_layout* unwrap_text(JSContext* ctx, JSValueConst v);
JSValue new_color(JSContext* ctx, tool::color c);
// A colour from colour text, a Graphics.Color or a number (a colour value); throws TypeError
// "Cannot coerce value to color" for anything else.
tool::color script_to_color(JSContext* ctx, JSValueConst v);
bool is_color_object(JSContext* ctx, JSValueConst v);
// The surface's 32-bit colour of a colour value (the null colour: transparent).
gool::argb color_pixel(tool::color c);

// Registration in a new context: Graphics and, on its constructor, Image, Color, Path and Brush.
void define_graphics_classes(JSContext* ctx, JSValueConst global);
void define_image_class(JSContext* ctx, JSValueConst ns);
void define_color_class(JSContext* ctx, JSValueConst ns);
void define_path_class(JSContext* ctx, JSValueConst ns);
void define_text_class(JSContext* ctx, JSValueConst ns);
// The constructor the class registered on `ns` under its own name moves to the property `alias`.
void rename_constructor(JSContext* ctx, JSValueConst ns, const char* name, const char* alias);
void define_brush_class(JSContext* ctx, JSValueConst ns);

// Calls the paint handler of the layer (0 background ... 3 outline) with a Graphics over the
// surface that paints the element, origin at `at`; true when it drew the layer itself.
bool call_paint_handler(context* cx, html::element* el, int layer, gool::graphics* surface, gool::point at);
// Registers the "graphics" canvas behavior.
void install_canvas_behavior();

}  // namespace qjs
