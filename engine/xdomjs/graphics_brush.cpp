// Graphics.Brush: the engine's paints for fills and strokes: linear and radial gradients with
// their stops, and solid colours.
#include "graphics/color.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"

namespace qjs {

namespace {
// Declared ahead because brush_class needs the finalizer's address and the finalizer needs
// brush_class.id.
void finalize_brush(JSRuntime*, JSValue val);
}

script_class brush_class{"Brush", &finalize_brush};

namespace {

// Gives back the reference wrap_brush took. The test covers an object collected before a brush was
// set on it.
void finalize_brush(JSRuntime*, JSValue val) {
  if (auto* b = static_cast<gool::brush*>(JS_GetOpaque(val, brush_class.id))) b->release();
}

// Only a missing argument counts as 0; an explicit undefined is converted and gives NaN. A failed
// conversion throws, so callers run inside member().
float brush_number(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc) return 0;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, argv[i])) throw om::js_error();
  return float(d);
}

gool::argb pixel_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc) return gool::argb(0, 0, 0, 255);
  return color_pixel(script_to_color(ctx, argv[i]));
}

// The script passes the offset first and the colour second. The kind is checked before the cast,
// so a solid brush, or a receiver without a brush, ends in a TypeError. The answer is a new object
// over the same brush, which lets calls be chained.
JSValue add_color_stop(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::brush* b = unwrap_brush(ctx, t);
    gool::argb c = pixel_arg(ctx, argc, argv, 1);
    float offset = brush_number(ctx, argc, argv, 0);
    int kind = b ? b->kind() : -1;
    auto* g = kind == gool::BRUSH_GRADIENT_BASE || kind == gool::BRUSH_LINEAR || kind == gool::BRUSH_RADIAL
                  ? static_cast<gool::gradient_brush*>(b)
                  : nullptr;
    if (!g) throw om::type_error("not a gradient brush");
    g->add_stop(c, offset);
    return wrap_brush(ctx, b);
  });
}

// The handle keeps the brush alive until wrap_brush has added the object's own reference, and then
// lets go of its own.
JSValue linear(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<gool::brush> b(new gool::linear_brush(brush_number(ctx, argc, argv, 0), brush_number(ctx, argc, argv, 1),
                                                       brush_number(ctx, argc, argv, 2), brush_number(ctx, argc, argv, 3)));
    return wrap_brush(ctx, b);
  });
}

JSValue radial(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // One radius is read and used for both axes, so the gradient is a circle.
    float r = brush_number(ctx, argc, argv, 2);
    tool::handle<gool::brush> b(new gool::radial_brush(brush_number(ctx, argc, argv, 0), brush_number(ctx, argc, argv, 1), r, r));
    return wrap_brush(ctx, b);
  });
}

JSValue solid(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<gool::brush> b(new gool::solid_brush(pixel_arg(ctx, argc, argv, 0)));
    return wrap_brush(ctx, b);
  });
}

JSValue construct_brush(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "brushes come from Brush.createLinearGradient, createRadialGradient and createSolid");
}

const JSCFunctionListEntry brush_members[] = {
    string_entry("[Symbol.toStringTag]", "Brush"),
    function_entry("addColorStop", 2, add_color_stop),
};

const JSCFunctionListEntry brush_statics[] = {
    function_entry("createLinearGradient", 4, linear),
    function_entry("createRadialGradient", 3, radial),
    function_entry("createSolid", 1, solid),
};

}  // namespace

// Throws when no object can be made, so call it inside member(). The reference is added only after
// the object exists; a failure therefore leaves the count as it was, and finalize_brush balances
// it later.
JSValue wrap_brush(JSContext* ctx, gool::brush* b) {
  if (!b) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(brush_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  b->add_ref();
  JS_SetOpaque(obj, b);
  return obj;
}

// Null for a value of another class, which set_style relies on to tell brushes from colours.
gool::brush* unwrap_brush(JSContext*, JSValueConst v) { return static_cast<gool::brush*>(JS_GetOpaque(v, brush_class.id)); }

// The create functions go on the constructor, not the prototype, so it is read back from ns once
// the class is defined.
void define_brush_class(JSContext* ctx, JSValueConst ns) {
  if (!define_class(ctx, brush_class, brush_members, int(std::size(brush_members)), construct_brush, 2, ns)) return;
  JSValue ctor = JS_GetPropertyStr(ctx, ns, "Brush");
  JS_SetPropertyFunctionList(ctx, ctor, brush_statics, int(std::size(brush_statics)));
  JS_FreeValue(ctx, ctor);
}

}  // namespace qjs
