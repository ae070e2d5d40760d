// Graphics.Color: a value class over one colour value (red in the low byte, transparency on top),
// made from fractions, bytes, HSV or HSL, printed in the usual colour texts.
#include <cmath>
#include "base/color.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"

namespace qjs {

// Keeps a 32-bit colour value directly in the opaque slot of a script object and converts between
// that slot, tool::color and script values. The constructor, the static makers and new_color end
// in make, which packs the value. The members go back through script_to_color, which also takes
// strings and numbers, so they work on whatever receiver it can convert. Scripts speak of opacity
// while the stored value holds transparency, and from_bytes is where the makers flip one into the
// other. The class id that make and is_color_object use belongs to color_class, which
// define_color_class registers.
script_class color_class{"Color"};

namespace {

// The colour value lives in the opaque slot itself: no allocation, nothing to finalize.
uint32_t value_of(tool::color c) { return uint32_t(c.v & 0xFFFFFFFFu); }

// The last byte of tool::color::rgb is transparency, so opacity is inverted here: 255 becomes 0
// and 64 becomes 191.
tool::color from_bytes(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return tool::color::rgb(r, g, b, uint8_t(255 - a)); }

JSValue make(JSContext* ctx, JSValueConst proto, tool::color c) {
  // An undefined prototype selects the one registered for the class. The constructor passes its
  // own so that subclasses keep theirs.
  JSValue obj = JS_IsUndefined(proto) ? JS_NewObjectClass(ctx, int(color_class.id))
                                      : JS_NewObjectProtoClass(ctx, proto, color_class.id);
  if (JS_IsException(obj)) throw om::js_error();
  // Bit 32 is set beside the value because opaque black is 0 and would otherwise be stored as a
  // null pointer, which is_color_object takes for "not a Color". Pure red is stored as
  // 0x1000000FF. The packing needs pointers wider than 32 bits.
  JS_SetOpaque(obj, reinterpret_cast<void*>(uintptr_t(value_of(c)) | (uintptr_t(1) << 32)));
  return obj;
}

// A missing argument counts as 0. An explicit undefined converts to NaN instead, which
// fraction_byte then turns into 0.
double number(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc) return 0;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, argv[i])) throw om::js_error();
  return d;
}

uint8_t fraction_byte(double f, bool round) {
  double v = f * 255 + (round ? 0.5 : 0);
  if (!std::isfinite(v)) return 0;
  return uint8_t(int64_t(std::trunc(std::fmax(std::fmin(v, 1e9), -1e9))) & 0xFF);
}

// Alpha of the makers that take fractions: 255 unless a fourth argument is a number.
uint8_t fraction_alpha(JSValueConst v) {
  // A value that script_number refuses means opaque here, not an error.
  double a = 0;
  return script_number(v, a) ? fraction_byte(a, false) : 255;
}

JSValue construct_color(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    // Frees the prototype on return and on a throw alike. It must outlive the call to make, which
    // still reads it.
    struct drop {
      JSContext* c;
      JSValue v;
      ~drop() { JS_FreeValue(c, v); }
    } hold{ctx, proto};
    tool::color c = tool::color::rgb(0, 0, 0);
    // One argument is any value script_to_color accepts, three or four are fractions, and any
    // other count leaves opaque black.
    if (argc == 1) {
      c = script_to_color(ctx, argv[0]);
    } else if (argc == 3 || argc == 4) {
      uint8_t a = argc == 4 ? fraction_byte(number(ctx, argc, argv, 3), true) : 255;
      c = from_bytes(fraction_byte(number(ctx, argc, argv, 0), true), fraction_byte(number(ctx, argc, argv, 1), true),
                     fraction_byte(number(ctx, argc, argv, 2), true), a);
    }
    return make(ctx, proto, c);
  });
}

JSValue s_rgb(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Truncates where the constructor rounds, so 0.5 gives 127 here and 128 there.
    auto ch = [&](int i) { return fraction_byte(float(number(ctx, argc, argv, i)), false); };
    return make(ctx, JS_UNDEFINED, from_bytes(ch(0), ch(1), ch(2), fraction_alpha(arg(argc, argv, 3))));
  });
}

JSValue s_RGB(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    auto byte = [&](int i) {
      int32_t n = 0;
      if (i < argc && JS_ToInt32(ctx, &n, argv[i])) throw om::js_error();
      return uint8_t(n & 0xFF);
    };
    uint8_t a = 255;
    JSValueConst av = arg(argc, argv, 3);
    int32_t n = 0;
    // Here -1 means opaque and -2 fully transparent; other numbers keep their low byte, so 300
    // gives 44. A failed conversion of alpha is swallowed and leaves 255, whereas a failing
    // channel throws.
    if (!JS_IsUndefined(av) && JS_ToInt32(ctx, &n, av) == 0) a = n == -1 ? 255 : n == -2 ? 0 : uint8_t(n & 0xFF);
    else if (!JS_IsUndefined(av)) JS_FreeValue(ctx, JS_GetException(ctx));
    return make(ctx, JS_UNDEFINED, from_bytes(byte(0), byte(1), byte(2), a));
  });
}

template <bool hsl>
JSValue s_hsx(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // fmod keeps the sign of the hue, so the step below adds a turn: -30 becomes 330. An infinite
    // hue gives NaN and is reset to 0.
    double h = std::fmod(number(ctx, argc, argv, 0), 360.0), s = number(ctx, argc, argv, 1),
           x = number(ctx, argc, argv, 2);
    if (!std::isfinite(h)) h = 0;
    if (h < 0) h += 360;
    uint8_t r = 0, g = 0, b = 0;
    // The HSL helpers are called with blue first, here and in get_hsx, while the HSV helpers take
    // red first. Mixing up the orders would swap red and blue.
    if (hsl)
      tool::hsl_to_rgb(h, s, x, b, g, r);
    else
      tool::hsv_to_rgb(float(h), float(s), float(x), r, g, b);
    return make(ctx, JS_UNDEFINED, from_bytes(r, g, b, fraction_alpha(arg(argc, argv, 3))));
  });
}

JSValue m_to_string(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::color c = script_to_color(ctx, t);
    tool::string fmt = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    // The value from alpha() is used as opacity: 255 selects the short form below. The formats
    // "RGB" and "rgb" drop it, and an unrecognized format leaves the text empty.
    unsigned r = c.red(), g = c.green(), b = c.blue(), a = c.alpha();
    tool::string out;
    if (fmt.is_empty())
      out = a == 255 ? tool::string::format("#%02x%02x%02x", r, g, b) : tool::string::format("#%02x%02x%02x%02x", r, g, b, a);
    else if (fmt == "RGB")
      out = tool::string::format("#%02x%02x%02x", r, g, b);
    else if (fmt == "rgb")
      out = tool::string::format("rgb(%u,%u,%u)", r, g, b);
    else if (fmt == "RGBA")
      out = tool::string::format("#%02x%02x%02x%02x", r, g, b, a);
    else if (fmt == "rgba")
      out = tool::string::format("rgba(%u,%u,%u,%f)", r, g, b, double(a) / 255.0);
    return new_string(ctx, out());
  });
}

JSValue m_value_of(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  // The number is signed, so a transparency of 128 or more makes it negative. script_to_color
  // reads the same bits back from it.
  return member(ctx, [&] { return JS_NewInt32(ctx, int32_t(value_of(script_to_color(ctx, t)))); });
}

template <int which>
JSValue get_channel(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    tool::color c = script_to_color(ctx, t);
    uint8_t v = which == 0 ? c.red() : which == 1 ? c.green() : which == 2 ? c.blue() : c.alpha();
    return JS_NewFloat64(ctx, double(v) / 255.0);
  });
}

template <bool hsl>
JSValue get_hsx(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    tool::color c = script_to_color(ctx, t);
    double x[3];
    if (hsl) {
      tool::rgb_to_hsl(c.blue(), c.green(), c.red(), x[0], x[1], x[2]);
    } else {
      float h, s, v;
      tool::rgb_to_hsv(c.red(), c.green(), c.blue(), h, s, v);
      x[0] = h, x[1] = s, x[2] = v;
    }
    JSValue a = JS_NewArray(ctx);
    // JS_SetPropertyUint32 takes over each new value, so nothing is freed here. Opacity follows as
    // the fourth element.
    for (uint32_t i = 0; i < 3; ++i) JS_SetPropertyUint32(ctx, a, i, JS_NewFloat64(ctx, x[i]));
    JS_SetPropertyUint32(ctx, a, 3, JS_NewFloat64(ctx, double(c.alpha()) / 255.0));
    return a;
  });
}

const JSCFunctionListEntry color_members[] = {
    string_entry("[Symbol.toStringTag]", "Graphics.Color"),
    function_entry("toString", 1, m_to_string),
    function_entry("valueOf", 0, m_value_of),
    getset_entry("r", get_channel<0>, nullptr),
    getset_entry("g", get_channel<1>, nullptr),
    getset_entry("b", get_channel<2>, nullptr),
    getset_entry("a", get_channel<3>, nullptr),
    getset_entry("hsv", get_hsx<false>, nullptr),
    getset_entry("hsl", get_hsx<true>, nullptr),
};

const JSCFunctionListEntry color_statics[] = {
    function_entry("rgb", 4, s_rgb),
    function_entry("RGB", 4, s_RGB),
    function_entry("hsv", 4, s_hsx<false>),
    function_entry("hsl", 4, s_hsx<true>),
};

}  // namespace

// JS_GetOpaque answers null for a value of another class, so this one call tests both the class
// and the slot.
bool is_color_object(JSContext*, JSValueConst v) {
  // Every Color object's slot is non-null: bit 32 marks it above the 32-bit value.
  return JS_GetOpaque(v, color_class.id) != nullptr;
}

JSValue new_color(JSContext* ctx, tool::color c) { return make(ctx, JS_UNDEFINED, c); }

tool::color script_to_color(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) return tool::parse_color(value_to_string(ctx, v)());
  if (is_color_object(ctx, v)) {
    // An object the constructor made without a value reads as opaque black.
    auto word = uintptr_t(JS_GetOpaque(v, color_class.id));
    // Narrowing to 32 bits drops the marker bit that make added.
    return tool::color(uint64_t(uint32_t(word)));
  }
  double d;
  // The double only tells whether this is a number. The colour comes from the conversion modulo
  // 2^32, so 4278190080 and -16777216 name the same one.
  if (script_number(v, d)) {
    int32_t n = 0;
    JS_ToInt32(ctx, &n, v);
    return tool::color(uint64_t(uint32_t(n)));
  }
  throw om::type_error("Cannot coerce value to color");
}

void define_color_class(JSContext* ctx, JSValueConst ns) {
  if (!define_class(ctx, color_class, color_members, int(std::size(color_members)), construct_color, 2, ns)) return;
  JSValue ctor = JS_GetPropertyStr(ctx, ns, "Color");
  JS_SetPropertyFunctionList(ctx, ctor, color_statics, int(std::size(color_statics)));
  JSValue global = JS_GetGlobalObject(ctx);
  // The same constructor becomes a global as well as a member of the namespace. This call takes
  // over the ctor reference, which is why only global is freed.
  JS_DefinePropertyValueStr(ctx, global, "Color", ctor, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  JS_FreeValue(ctx, global);
}

}  // namespace qjs
