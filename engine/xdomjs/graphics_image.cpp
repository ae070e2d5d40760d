// Graphics.Image: the engine's images to scripts: drawn by a painter function or from an element
// onto a new bitmap, decoded from bytes or loaded from a URL, read pixel by pixel, repainted,
// composited with the Porter-Duff operators and encoded to bytes.
#include <cmath>
#include "base/url.h"
#include "dom/document.h"
#include "dom/ports/request.h"
#include "graphics/image/image_limits.h"
#include "graphics/image/image_reader.h"
#include "graphics/image/image_writer.h"
#include "graphics/ports/application.h"
#include "paint/element_painter.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/promise_settlers.h"

namespace qjs {

namespace {
// Gives scripts reference-counted engine images. A script object holds one reference in its opaque
// slot, taken by wrap_image or construct_image and dropped by the finalizer. The constructor and
// update both open a surface with surface_over and hand it to run_painter, and code that changes
// pixels calls touch once the writing is over. compose works on the pixel rows directly through a
// table of operators, while loading goes through a request whose callback settles a promise. The
// getters accept an object without an image and answer 0 or empty text.
void finalize_image(JSRuntime*, JSValue val);
}

script_class image_class{"Image", &finalize_image};

namespace {

// Gives back the reference the object held; the image lives on while the engine or another script
// object still has one. The null test covers an object whose slot was never set.
void finalize_image(JSRuntime*, JSValue val) {
  if (auto* i = static_cast<gool::image*>(JS_GetOpaque(val, image_class.id))) i->release();
}

gool::image* this_image(JSContext* ctx, JSValueConst t) { return unwrap_image(ctx, t); }

// Runs the painter with a Graphics over the surface; the painter's exception passes on.
void run_painter(JSContext* ctx, gool::graphics* surface, JSValueConst painter) {
  xcontext xc(ctx);
  tool::handle<xgraphics> g(new xgraphics(xc.view(), xc.document(), surface));
  g->on_bitmap = true;
  // The old antialias flag and the depth of the state stack are kept so that the surface can be
  // put back however many saves the painter leaves open.
  bool was = surface->set_antialias(true);
  int depth = surface->save_state();
  g->apply_state(surface);
  JSValue gobj = wrap_graphics(ctx, g);
  // The painter runs with the document as its "this", or undefined when the context has none.
  JSValue self = xc.document() ? wrap_document(ctx, xc.document()) : JS_UNDEFINED;
  // The result is examined only at the end. An exception from the painter must not skip popping
  // its layers and restoring the surface.
  JSValue r = JS_Call(ctx, painter, self, 1, &gobj);
  JS_FreeValue(ctx, self);
  JS_FreeValue(ctx, gobj);
  while (g->layers-- > 0) surface->pop_layer();
  // Comes after the layers the painter left open have been popped, so the state stack is unwound
  // with no layer still pending.
  surface->restore_state_to(depth);
  surface->set_antialias(was);
  // JS_Call does not run promise jobs by itself, so those the painter queued are asked for here,
  // even if it threw.
  request_job_pump(ctx);
  if (JS_IsException(r)) throw om::js_error();
  JS_FreeValue(ctx, r);
}

// A surface over the bitmap starting from `clear` (keep_pixels_color: the present pixels).
tool::handle<gool::graphics> surface_over(gool::bitmap* b, gool::argb clear) {
  gool::application* app = gool::get_application();
  // Answers null when there is no application. Callers test for that and then skip the drawing.
  return app ? app->surface_for(b, clear, false) : nullptr;
}

// Converts at 96 units to the inch: 100 at 144 dpi gives 150. The cap keeps the cast within
// int32_t. Only the top is capped, since construct_image passes numbers above 0.
int32_t device_pixels(double dips, int dpi) { return int32_t(std::fmin(std::trunc(dips * dpi / 96), 1e9)); }

// Draws the element's border box onto the surface's origin, scaled by f (fitting a target size).
void draw_element_image(html::view* v, html::element* el, gool::graphics* s, float f) {
  // The boxes read next come from layout, so layout has to be current first.
  el->ensure_layout(v);
  gool::rect border = html::boxes_of(el, gool::point(0, 0)).border;
  int depth = s->save_state();
  if (f != 1) s->scale(gool::sizef(f, f));
  // The offset moves the border corner to the surface's origin: a border starting at -3 is drawn 3
  // to the right. The scale is set before, so it applies to the offset too.
  html::element_draw(el, v, s, gool::point(-border.left, -border.top));
  s->restore_state_to(depth);
}

// Arguments sorted by kind: up to four numbers (size, then target size, in DIPs), a colour to clear
// to, a painter function and an element; a later one of a kind replaces an earlier one.
JSValue construct_image(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // The first pair is the size, where 0 means not given; the second is the target size, where -1
    // does.
    double numbers[4] = {0, 0, -1, -1};
    int count = 0;
    tool::color clear;
    JSValueConst painter = JS_UNDEFINED;
    html::element* el = nullptr;
    for (int i = 0; i < argc; ++i) {
      double d;
      // Only the first four numbers are sizes. A fifth falls through to the next test and is read
      // as a colour.
      if (count < 4 && script_number(argv[i], d)) {
        numbers[count++] = d;
        continue;
      }
      if (JS_IsString(argv[i]) || is_color_object(ctx, argv[i]) || script_number(argv[i], d)) {
        clear = script_to_color(ctx, argv[i]);
        continue;
      }
      if (JS_IsFunction(ctx, argv[i])) {
        painter = argv[i];
        continue;
      }
      // Values that are none of the known kinds are ignored and do not clear an element found
      // earlier.
      if (html::element* e = unwrap_any_element(ctx, argv[i])) el = e;
    }
    xcontext xc(ctx);
    html::view* v = xc.view();
    // An element is drawn from its view: one outside every view has no box to draw.
    if (el) v = el->get_view();
    // Dropping the element here makes the checks below treat it as absent, so without a painter
    // the call ends in an error.
    if (el && !v) el = nullptr;
    html::resolution_pair res = v ? v->resolution() : html::resolution_pair();
    // A resolution of 96 makes one DIP one pixel, the fallback when no view tells otherwise.
    if (res.x <= 0) res.x = 96;
    if (res.y <= 0) res.y = 96;
    double w = std::trunc(numbers[0] * res.x / 96), h = std::trunc(numbers[1] * res.y / 96);
    // If either side is missing or below one pixel, both are taken from the element's border box.
    // The negated comparison also catches NaN, which a plain "w < 1" would let through.
    if (el && (!(w >= 1) || !(h >= 1))) {
      el->ensure_layout(v);
      gool::rect border = html::boxes_of(el, gool::point(0, 0)).border;
      w = border.width();
      h = border.height();
    }
    if (!(w >= 1) || !(h >= 1)) throw om::range_error("dimensions are less or equal to zero");
    if (JS_IsUndefined(painter) && !el) throw om::type_error("no element and no painter callback provided");
    // The element fits a target size (whole, keeping its proportions) when one is given.
    float fit = 1;
    if (el && numbers[2] > 0 && numbers[3] > 0) {
      double tw = device_pixels(numbers[2], res.x), th = device_pixels(numbers[3], res.y);
      if ((tw != w || th != h) && tw > 0 && th > 0) {
        // The smaller ratio wins so that both sides fit: 200 by 100 into a target of 100 by 100
        // gives 0.5 and an image of 100 by 50. A thin element can shrink below one pixel, hence
        // the second size check.
        fit = float(std::fmin(tw / w, th / h));
        w = std::trunc(w * fit);
        h = std::trunc(h * fit);
        if (!(w >= 1) || !(h >= 1)) throw om::range_error("dimensions are less or equal to zero");
      }
    }
    // The doubles are cut to 1e12 so that even an infinite size can be cast to int64_t. This check
    // has to pass before the narrower int32_t casts that follow.
    if (!gool::image_size_allowed(int64_t(std::fmin(w, 1e12)), int64_t(std::fmin(h, 1e12)), "script"))
      throw om::range_error("image is too large");
    tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(int32_t(w), int32_t(h)), true, true));
    if (!b->is_valid()) throw om::range_error("image is too large");
    gool::argb pixel = color_pixel(clear);
    // Without a colour argument the bitmap is not filled, and the surface starts from the value 0
    // instead.
    if (!clear.is_null()) b->fill(pixel);
    {
      // The surrounding block ends the surface before touch is called and before the bitmap goes
      // to a script object.
      tool::handle<gool::graphics> s = surface_over(b, clear.is_null() ? gool::argb::from_value(0) : pixel);
      if (s && el && v) draw_element_image(v, el, s, fit);
      // Runs after the element is drawn, so the painter paints on top of it.
      if (s && !JS_IsUndefined(painter)) run_painter(ctx, s, painter);
    }
    b->touch();
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, image_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    // The script object needs a reference of its own, because the handle b drops its one on
    // return. It is added only once the object exists, so a failed creation leaks nothing.
    b->add_ref();
    // The slot is read back as gool::image*, so the pointer is converted to that type before it
    // becomes a void pointer.
    JS_SetOpaque(obj, static_cast<gool::image*>(b.ptr()));
    return obj;
  });
}

JSValue get_width(JSContext* ctx, JSValueConst t) {
  gool::image* i = this_image(ctx, t);
  return JS_NewInt32(ctx, i ? i->size().x : 0);
}
JSValue get_height(JSContext* ctx, JSValueConst t) {
  gool::image* i = this_image(ctx, t);
  return JS_NewInt32(ctx, i ? i->size().y : 0);
}
JSValue get_src(JSContext* ctx, JSValueConst t) {
  gool::image* i = this_image(ctx, t);
  return new_string(ctx, i ? i->url() : tool::chars());
}
JSValue get_packaging(JSContext* ctx, JSValueConst t) {
  gool::image* i = this_image(ctx, t);
  // Types outside 1 to 7, including 0 for no image, have no MIME name and give empty text.
  int32_t type = i ? i->type : 0;
  return new_string(ctx, type >= 1 && type <= 7 ? gool::image_mime_type(type) : tool::chars());
}

// Reads an optional integer. Missing, undefined and unconvertible arguments all give 0 with given
// set to false. The exception of a failed conversion is dropped, since a pending one would
// otherwise surface in a later call.
int32_t int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, bool& given) {
  given = false;
  if (i >= argc || JS_IsUndefined(argv[i])) return 0;
  int32_t n = 0;
  if (JS_ToInt32(ctx, &n, argv[i])) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return 0;
  }
  given = true;
  return n;
}

JSValue color_at(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::image* i = this_image(ctx, t);
    tool::handle<gool::bitmap> b = i ? i->get_bitmap(nullptr, i->size()) : nullptr;
    if (!b) return JS_UNDEFINED;
    bool gx, gy;
    int32_t x = int_arg(ctx, argc, argv, 0, gx), y = int_arg(ctx, argc, argv, 1, gy);
    gool::pixel_view pv = b->view();
    gool::argb p = gool::argb(0, 0, 0, 255);
    // A point outside the image does not throw but answers the default colour set above.
    // Coordinates that are missing count as 0.
    if (pv.pixels && x >= 0 && y >= 0 && x < pv.width && y < pv.height) p = pv.row(y)[x];
    // Pixels hold opacity and tool::color holds transparency, hence the inversion.
    return new_color(ctx, tool::color::rgb(p.red, p.green, p.blue, uint8_t(255 - p.alpha)));
  });
}

JSValue update(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::image* i = this_image(ctx, t);
    if (!i) return JS_FALSE;
    JSValueConst painter = arg(argc, argv, 0);
    if (!JS_IsFunction(ctx, painter)) throw om::type_error("painter is not a function");
    // The static_cast below is valid only for a bitmap, so other kinds of image are refused first.
    if (!i->is_bitmap()) throw om::type_error("image is not a bitmap");
    auto* b = static_cast<gool::bitmap*>(i);
    gool::argb clear = gool::argb::from_value(0x00AFAFAF);
    // A second argument replaces the default value as the colour the surface starts from.
    if (argc > 1 && !JS_IsUndefined(argv[1])) clear = color_pixel(script_to_color(ctx, argv[1]));
    {
      // As in the constructor, the surface ends before touch. If there is no surface the painter
      // is not called, and the answer is still true.
      tool::handle<gool::graphics> s = surface_over(b, clear);
      if (s) run_painter(ctx, s, painter);
    }
    b->touch();
    return JS_TRUE;
  });
}

// ---- compositing ----------------------------------------------------------------------------------

using op_fn = gool::argb (*)(gool::argb d, gool::argb s);

// Multiplies two bytes as fractions of 255 and truncates: 128 by 128 gives 64. A factor of 255
// returns the other operand exactly.
inline uint32_t mul(uint32_t a, uint32_t b) { return a * b / 255; }

// Applies one formula to the three colour channels and another to alpha. The formulas get the
// destination value before the source value and work in 32 bits, so sums are narrowed to a byte
// only at the end.
template <typename C, typename A>
gool::argb per_channel(gool::argb d, gool::argb s, C&& colour, A&& alpha) {
  gool::argb out;
  out.blue = uint8_t(colour(d.blue, s.blue, d.alpha, s.alpha));
  out.green = uint8_t(colour(d.green, s.green, d.alpha, s.alpha));
  out.red = uint8_t(colour(d.red, s.red, d.alpha, s.alpha));
  out.alpha = uint8_t(alpha(d.alpha, s.alpha));
  return out;
}

// The source channel is added without being multiplied by its alpha, so the operators expect
// premultiplied pixels. Black at alpha 128 over opaque white gives 0 + 255 * 127 / 255 = 127 with
// alpha 255 + 128 - 128 = 255.
gool::argb src_over(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t cD, uint32_t cS, uint32_t, uint32_t aS) { return cS + mul(cD, 255 - aS); },
                     [](uint32_t aD, uint32_t aS) { return aD + aS - mul(aD, aS); });
}
// The mirror of src_over: the source shows only through what the destination leaves uncovered.
gool::argb dst_over(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t cD, uint32_t cS, uint32_t aD, uint32_t) { return cD + mul(cS, 255 - aD); },
                     [](uint32_t aD, uint32_t aS) { return aS + aD - mul(aS, aD); });
}

struct named_op {
  const char* name;
  op_fn fn;
};

// Keeps the source in proportion to the destination's alpha. The destination's colour is not used,
// only its coverage.
gool::argb op_src_in(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t, uint32_t cS, uint32_t aD, uint32_t) { return mul(cS, aD); },
                     [](uint32_t aD, uint32_t aS) { return mul(aS, aD); });
}
gool::argb op_dst_in(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t cD, uint32_t, uint32_t, uint32_t aS) { return mul(cD, aS); },
                     [](uint32_t aD, uint32_t aS) { return mul(aD, aS); });
}
// The opposite of op_src_in: the source survives where the destination is transparent and vanishes
// under an opaque one.
gool::argb op_src_out(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t, uint32_t cS, uint32_t aD, uint32_t) { return mul(cS, 255 - aD); },
                     [](uint32_t aD, uint32_t aS) { return mul(aS, 255 - aD); });
}
gool::argb op_dst_out(gool::argb d, gool::argb s) {
  return per_channel(d, s, [](uint32_t cD, uint32_t, uint32_t, uint32_t aS) { return mul(cD, 255 - aS); },
                     [](uint32_t aD, uint32_t aS) { return mul(aD, 255 - aS); });
}
// Paints the source only where the destination has coverage, so the destination's alpha stays as
// it was.
gool::argb op_src_atop(gool::argb d, gool::argb s) {
  return per_channel(d, s,
                     [](uint32_t cD, uint32_t cS, uint32_t aD, uint32_t aS) { return mul(cD, 255 - aS) + mul(cS, aD); },
                     [](uint32_t aD, uint32_t) { return aD; });
}
// The two alpha terms add up to the source's alpha, or one less, because each product truncates:
// 128 and 128 give 63 + 64 = 127.
gool::argb op_dst_atop(gool::argb d, gool::argb s) {
  return per_channel(d, s,
                     [](uint32_t cD, uint32_t cS, uint32_t aD, uint32_t aS) { return mul(cS, 255 - aD) + mul(cD, aS); },
                     [](uint32_t aD, uint32_t aS) { return mul(255 - aD, aS) + mul(aD, aS); });
}
// Each side is kept where the other is transparent. Two opaque pixels cancel out to alpha 255 +
// 255 - 2 * 255 = 0.
gool::argb op_xor(gool::argb d, gool::argb s) {
  return per_channel(d, s,
                     [](uint32_t cD, uint32_t cS, uint32_t aD, uint32_t aS) { return mul(cS, 255 - aD) + mul(cD, 255 - aS); },
                     [](uint32_t aD, uint32_t aS) { return aS + aD - 2 * mul(aS, aD); });
}
gool::argb op_copy(gool::argb, gool::argb s) { return s; }

// compose looks names up here by exact match, so a new operator only needs a function and a row.
const named_op operators[] = {
    {"src-over", src_over}, {"dst-over", dst_over},     {"src-in", op_src_in},   {"dst-in", op_dst_in},
    {"src-out", op_src_out}, {"dst-out", op_dst_out},   {"src-atop", op_src_atop}, {"dst-atop", op_dst_atop},
    {"xor", op_xor},         {"copy", op_copy},
};

JSValue compose(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::image* dst = this_image(ctx, t);
    gool::image* src = unwrap_image(ctx, arg(argc, argv, 0));
    if (!dst || !src) throw om::type_error("not an image");
    if (!dst->is_bitmap() || !src->is_bitmap()) throw om::type_error("not a bitmap");
    // The operator has no default: a missing name becomes empty text, matches no row and throws
    // below.
    tool::string name = argc > 1 && !JS_IsUndefined(argv[1]) ? value_to_string(ctx, argv[1]) : tool::string();
    op_fn op = nullptr;
    for (const auto& o : operators)
      if (name == o.name) op = o.fn;
    if (!op) throw om::type_error("unknown operation");
    bool gdx, gdy, gsx, gsy, gsw, gsh;
    int32_t dx = int_arg(ctx, argc, argv, 2, gdx), dy = int_arg(ctx, argc, argv, 3, gdy);
    int32_t sx = int_arg(ctx, argc, argv, 4, gsx), sy = int_arg(ctx, argc, argv, 5, gsy);
    int32_t sw = int_arg(ctx, argc, argv, 6, gsw), sh = int_arg(ctx, argc, argv, 7, gsh);
    // The destination offset counts only as a pair; with one of the two missing, both are 0.
    if (!gdx || !gdy) dx = dy = 0;
    gool::pixel_view d = static_cast<gool::bitmap*>(dst)->view(), s = static_cast<gool::bitmap*>(src)->view();
    if (!d.pixels || !s.pixels) return wrap_image(ctx, dst);
    // The edges are 64-bit so that sums of two script integers cannot overflow.
    int64_t left = 0, top = 0, right = s.width, bottom = s.height;
    // The source rectangle is used only when its last argument, the height, is given. Without a
    // width it is then empty and nothing is drawn.
    if (gsh) {
      left = sx, top = sy;
      right = left + (gsw ? int64_t(sw) : 0);
      bottom = top + int64_t(sh);
    }
    // Cuts the rectangle to the source's pixels: with a source 100 wide, a left of 80 and a width
    // of 50, the right edge moves from 130 to 100 and 20 columns remain. An empty or reversed
    // rectangle simply gives the loops nothing to do.
    left = std::max<int64_t>(left, 0), top = std::max<int64_t>(top, 0);
    right = std::min<int64_t>(right, s.width), bottom = std::min<int64_t>(bottom, s.height);
    int64_t w = right - left, h = bottom - top;
    // Starts at the first row inside the destination. With dy at -10, row 0 takes source row top +
    // 10, so the part hanging over the edge is skipped.
    for (int64_t y = std::max<int64_t>(0, dy); y < d.height && y < int64_t(dy) + h; ++y) {
      gool::argb* drow = d.row(int32_t(y));
      const gool::argb* srow = s.row(int32_t(top + y - dy));
      for (int64_t x = std::max<int64_t>(0, dx); x < d.width && x < int64_t(dx) + w; ++x)
        drow[x] = op(drow[x], srow[left + x - dx]);
    }
    static_cast<gool::bitmap*>(dst)->touch();
    // The answer is a new script object over the same image, so it does not compare equal to the
    // receiver.
    return wrap_image(ctx, dst);
  });
}

JSValue to_bytes(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::image* i = this_image(ctx, t);
    tool::string packaging = argc > 0 && !JS_IsUndefined(argv[0]) ? value_to_string(ctx, argv[0]) : tool::string();
    bool given;
    int32_t quality = int_arg(ctx, argc, argv, 1, given);
    if (!given) quality = 75;
    // No packaging means PNG. 0 stands for raw pixels, which no encoder handles, and -1 for an
    // unknown name.
    int32_t type = packaging.is_empty() || packaging == "png" ? gool::IMAGE_PNG
                   : packaging == "jpeg"                       ? gool::IMAGE_JPEG
                   : packaging == "webp"                       ? gool::IMAGE_WEBP
                   : packaging == "raw" || packaging == "bgra" ? 0
                                                               : -1;
    if (type < 0) throw om::type_error("unknown packaging");
    tool::array<uint8_t> out;
    if (i && type == 0) {
      // Raw output copies the pixels as one block of four bytes each, which relies on the rows
      // lying one after another without padding. An image without pixels gives its own bytes
      // instead.
      tool::handle<gool::bitmap> b = i->get_bitmap(nullptr, i->size());
      gool::pixel_view pv = b ? b->view() : gool::pixel_view();
      if (pv.pixels)
        out.push(tool::bytes(reinterpret_cast<const uint8_t*>(pv.pixels), size_t(pv.width) * size_t(pv.height) * 4));
      else
        out.push(i->bytes());
    } else if (i) {
      gool::save_image_as(i, out, type, quality);
    }
    // The buffer gets a copy because out ends with this call. An object without an image gives an
    // empty buffer.
    JSValue buf = JS_NewArrayBufferCopy(ctx, out.begin(), size_t(out.length()));
    if (JS_IsException(buf)) throw om::js_error();
    return buf;
  });
}

JSValue from_bytes(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    size_t size = 0;
    // JS_GetArrayBuffer raises an exception for anything but an array buffer, typed arrays
    // included. It is dropped below, so wrong input answers undefined, the same as bytes that
    // cannot be decoded.
    uint8_t* data = argc > 0 ? JS_GetArrayBuffer(ctx, &size, argv[0]) : nullptr;
    if (!data) {
      JS_FreeValue(ctx, JS_GetException(ctx));
      return JS_UNDEFINED;
    }
    tool::handle<gool::image> img = gool::load_image_from_bytes(tool::bytes(data, size), tool::string(), nullptr);
    return img ? wrap_image(ctx, img) : JS_UNDEFINED;
  });
}

// Image.load(url): a promise of the image at the URL (relative to the document), fetched through
// the view's requests and decoded keeping its URL and bytes.
JSValue load_image(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Converted before the promise exists, so a failure here throws at once instead of rejecting.
    tool::string url = value_to_string(ctx, arg(argc, argv, 0));
    JSValue promise;
    std::shared_ptr<settlers> done = new_promise(ctx, promise);
    xcontext xc(ctx);
    html::document* doc = xc.document();
    // Without a document there is no base, and the URL is used as given.
    if (doc) url = tool::combine_url(doc->base_url().compose()(), url());
    tool::handle<html::request> rq = new html::request(url, html::DATA_RAW);
    rq->verb = html::VERB_GET;
    rq->initiator = doc;
    html::view* v = xc.view();
    rq->handling_view = v;
    // The callback holds the document weakly so that it does not keep a closed page alive by
    // itself. If the document is gone, the image is decoded with none.
    tool::weak_handle<html::document> page(doc);
    // The shared settlers travel with the callback and live until the answer comes. A failed
    // request rejects with plain text such as "load failure 404", not with an Error object.
    rq->add_callback([done, page](html::request* r) {
      if (!r->succeeded()) {
        done->settle(false, new_string(done->ctx, tool::string::format("load failure %d", int(r->status()))()));
        return true;
      }
      // A request that succeeded can still carry data no decoder knows; that rejects the promise
      // as well.
      tool::handle<gool::image> img = gool::load_image_keep_bytes(r->data, r->url(), page.lock().ptr());
      if (img)
        done->settle(true, wrap_image(done->ctx, img));
      else
        done->settle(false, JS_NewString(done->ctx, "unknown image format"));
      return true;
    });
    // Started only after the callback is attached, so that an answer arriving at once is not
    // missed.
    start_request(v, rq);
    return promise;
  });
}

const JSCFunctionListEntry image_members[] = {
    string_entry("[Symbol.toStringTag]", "Image"),
    getset_entry("src", get_src, nullptr),
    getset_entry("height", get_height, nullptr),
    getset_entry("width", get_width, nullptr),
    getset_entry("packaging", get_packaging, nullptr),
    function_entry("colorAt", 2, color_at),
    function_entry("update", 2, update),
    function_entry("compose", 8, compose),
    function_entry("toBytes", 2, to_bytes),
};

const JSCFunctionListEntry image_statics[] = {
    function_entry("fromBytes", 1, from_bytes),
    function_entry("load", 1, load_image),
};

}  // namespace

// Each call makes a fresh object with its own reference, so one image can sit behind several
// objects. A null image becomes undefined.
JSValue wrap_image(JSContext* ctx, gool::image* img) {
  if (!img) return JS_UNDEFINED;
  JSValue obj = JS_NewObjectClass(ctx, int(image_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  img->add_ref();
  JS_SetOpaque(obj, img);
  return obj;
}

// Answers null for values of any other class; callers must test before use.
gool::image* unwrap_image(JSContext*, JSValueConst v) { return static_cast<gool::image*>(JS_GetOpaque(v, image_class.id)); }

void define_image_class(JSContext* ctx, JSValueConst ns) {
  if (!define_class(ctx, image_class, image_members, int(std::size(image_members)), construct_image, 2, ns)) return;
  JSValue ctor = JS_GetPropertyStr(ctx, ns, "Image");
  JS_SetPropertyFunctionList(ctx, ctor, image_statics, int(std::size(image_statics)));
  // Frees the reference JS_GetPropertyStr returned; the namespace keeps its own.
  JS_FreeValue(ctx, ctor);
}

}  // namespace qjs
