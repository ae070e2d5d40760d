// Graphics.Path: a vector path scripts build once (from SVG path data or by calls) and then fill,
// stroke, measure or combine.
#include <cmath>
#include <cstring>
#include "graphics/image/path_image.h"
#include "graphics/ports/application.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"

namespace qjs {

namespace {
// Wraps the engine's reference-counted paths for scripts. The constructor gets an empty path from
// the application and may fill it from checked path data. The drawing members share the helper
// building, which converts all numbers before touching the path and answers a new object over the
// same native path, so chained calls extend one path. Queries and combine read the path through
// the opaque slot and treat a receiver without one as an empty case instead of throwing.
void finalize_path(JSRuntime*, JSValue val);
}

script_class path_class{"GraphicsPath", &finalize_path};

namespace {

// Drops this object's reference only. Chained calls leave several objects on one path, which goes
// away with the last reference.
void finalize_path(JSRuntime*, JSValue val) {
  if (auto* p = static_cast<gool::path*>(JS_GetOpaque(val, path_class.id))) p->release();
}

JSValue make(JSContext* ctx, JSValueConst proto, gool::path* p) {
  JSValue obj = JS_IsUndefined(proto) ? JS_NewObjectClass(ctx, int(path_class.id))
                                      : JS_NewObjectProtoClass(ctx, proto, path_class.id);
  if (JS_IsException(obj)) throw om::js_error();
  if (p) {
    // Every object takes its own reference, matching the release in the finalizer.
    p->add_ref();
    JS_SetOpaque(obj, p);
  }
  return obj;
}

tool::handle<gool::path> new_path() {
  gool::application* app = gool::get_application();
  // Null without an application; the constructor turns that into an error.
  return app ? app->create_path() : nullptr;
}

// Path data is commands (letters of the SVG path grammar) and numbers: any other letter, or data
// that does not start with a command, is malformed.
bool check_path_data(tool::chars text) {
  // Only letters and the opening character are checked here. Whether each command has enough
  // numbers is left to the parser.
  static const char commands[] = "MmLlHhVvCcSsQqTtAaZz";
  bool first = true;
  char prev = 0;
  for (char c : text) {
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ',') {
      // Separators are remembered too, so an exponent must directly follow its number: "M1e5 0"
      // passes and "M1 e5 0" does not. They do not count as the first character.
      prev = c;
      continue;
    }
    // The letter test comes first because strchr also finds the terminating zero and would take a
    // zero character for a command.
    bool command = letter && std::strchr(commands, c) != nullptr;
    bool exponent = (c == 'e' || c == 'E') && ((prev >= '0' && prev <= '9') || prev == '.');
    // "M10 20" passes and "10 20" fails here. Text of separators alone never reaches this line and
    // is accepted.
    if (first && !command) return false;
    if (letter && !command && !exponent) return false;
    first = false;
    prev = c;
  }
  return true;
}

JSValue construct_path(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<gool::path> p = new_path();
    if (!p) throw om::type_error("paths cannot be made here");
    // Only a single string is read as path data; other arguments are ignored and leave an empty
    // path.
    if (argc == 1 && JS_IsString(argv[0])) {
      tool::string data = value_to_string(ctx, argv[0]);
      // Checked before parsing, so malformed text throws before anything is added to the path.
      if (!check_path_data(data())) throw om::type_error("wrong path initialization format");
      gool::path_image::parse_path_data(data(), p, gool::size(0, 0));
    }
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_UNDEFINED;
    // The prototype is an owned value and make can throw, so it is freed on both ways out.
    try {
      obj = make(ctx, proto, p);
    } catch (...) {
      JS_FreeValue(ctx, proto);
      throw;
    }
    JS_FreeValue(ctx, proto);
    return obj;
  });
}

gool::path* this_path(JSContext*, JSValueConst t) { return static_cast<gool::path*>(JS_GetOpaque(t, path_class.id)); }

// Missing and undefined arguments are 0, but text that is not a number gives NaN, which the
// callers filter out. A failed conversion throws.
float path_number(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc || JS_IsUndefined(argv[i])) return 0;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, argv[i])) throw om::js_error();
  return float(d);
}

// A building member: the numbers read (a failed conversion throws), nothing added for numbers
// that are not finite, the path answered as a new object over the same native.
template <int count, typename F>
JSValue building(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv, F&& body) {
  return member(ctx, [&] {
    gool::path* p = this_path(ctx, t);
    if (!p) return JS_NULL;
    // The extra element keeps the array from having zero length for p_close, which takes no
    // numbers.
    float v[count + 1] = {};
    bool finite = true;
    // All arguments are converted before body runs, so a conversion that throws leaves the path
    // unchanged. The test for finite numbers is made on the narrowed float, the value the path
    // would get.
    for (int i = 0; i < count; ++i) {
      v[i] = path_number(ctx, argc, argv, i);
      finite = finite && std::isfinite(v[i]);
    }
    if (finite) body(p, v);
    return make(ctx, JS_UNDEFINED, p);
  });
}

JSValue p_move_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return building<2>(ctx, t, argc, argv, [](gool::path* p, float* v) { p->move_to({v[0], v[1]}, false); });
}
JSValue p_line_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return building<2>(ctx, t, argc, argv, [](gool::path* p, float* v) { p->line_to({v[0], v[1]}, false); });
}
JSValue p_quad(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  // Scripts give the control point first and the end point last; the native call takes the end
  // point first.
  return building<4>(ctx, t, argc, argv, [](gool::path* p, float* v) { p->quad_to({v[2], v[3]}, {v[0], v[1]}, false); });
}
JSValue p_cubic(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  // The same reordering as in p_quad: the end point v[4], v[5] moves ahead of the two control
  // points.
  return building<6>(ctx, t, argc, argv,
                     [](gool::path* p, float* v) { p->cubic_to({v[4], v[5]}, {v[0], v[1]}, {v[2], v[3]}, false); });
}
JSValue p_arc_to(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return building<5>(ctx, t, argc, argv, [](gool::path* p, float* v) { p->arc_to({v[0], v[1]}, {v[2], v[3]}, v[4]); });
}
JSValue p_arc(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  bool anticlockwise = argc > 5 && JS_ToBool(ctx, argv[5]) > 0;
  return building<5>(ctx, t, argc, argv, [&](gool::path* p, float* v) {
    // The sweep is the end angle minus the start angle. Going anticlockwise, a positive sweep
    // loses a full turn: from 0 to π/2 it becomes -3π/2, the long way round. A sweep that is
    // already negative is passed on as it is.
    float sweep = v[4] - v[3];
    if (anticlockwise && sweep > 0) sweep -= float(2 * M_PI);
    // The single radius serves both axes.
    p->add_arc({v[0], v[1]}, {v[2], v[2]}, v[3], sweep);
  });
}
JSValue p_ellipse(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  bool anticlockwise = argc > 7 && JS_ToBool(ctx, argv[7]) > 0;
  return building<7>(ctx, t, argc, argv, [&](gool::path* p, float* v) {
    // Same rule as in p_arc, with the start angle in v[5], the end angle in v[6] and a separate
    // radius for each axis.
    float sweep = v[6] - v[5];
    if (anticlockwise && sweep > 0) sweep -= float(2 * M_PI);
    p->add_arc({v[0], v[1]}, {v[2], v[3]}, v[5], sweep);
  });
}
JSValue p_rect(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return building<4>(ctx, t, argc, argv, [](gool::path* p, float* v) { p->add_rect({v[0], v[1]}, {v[2], v[3]}); });
}
JSValue p_close(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return building<0>(ctx, t, argc, argv, [](gool::path* p, float*) { p->close_figure(); });
}

JSValue p_inside(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    gool::path* p = this_path(ctx, t);
    float x = path_number(ctx, argc, argv, 0), y = path_number(ctx, argc, argv, 1);
    // A receiver without a path and a point that is not finite both answer false, before contains
    // is asked.
    return JS_NewBool(ctx, p && std::isfinite(x) && std::isfinite(y) && p->contains({x, y}));
  });
}

JSValue p_bounds(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return member(ctx, [&] {
    gool::path* p = this_path(ctx, t);
    gool::rectf r = p ? p->bounds() : gool::rectf();
    JSValue a = JS_NewArray(ctx);
    // The array holds four edges, left, top, right and bottom, not a width and height.
    float v[4] = {r.left, r.top, r.right, r.bottom};
    for (uint32_t i = 0; i < 4; ++i) JS_SetPropertyUint32(ctx, a, i, JS_NewFloat64(ctx, double(v[i])));
    return a;
  });
}

JSValue p_combine(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::string mode = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    // The position in this list is the code handed to the native combine: "union" is 0 and
    // "exclude" is 3. Reordering the names would change which operation runs.
    static const char* const modes[] = {"union", "intersect", "xor", "exclude"};
    int code = -1;
    for (int i = 0; i < 4; ++i)
      if (mode == modes[i]) code = i;
    if (code < 0) throw om::type_error("wrong path combining mode");
    gool::path* p = this_path(ctx, t);
    gool::path* other = unwrap_path(ctx, arg(argc, argv, 1));
    // An unknown mode throws above, but an operand that is not a path only answers null.
    if (!p || !other) return JS_NULL;
    tool::handle<gool::path> made = p->combine(other, code);
    return made ? make(ctx, JS_UNDEFINED, made) : JS_NULL;
  });
}

// The getter for fillEvenOdd: the property can be set but always reads as undefined.
JSValue get_undefined(JSContext*, JSValueConst) { return JS_UNDEFINED; }
JSValue set_even_odd(JSContext* ctx, JSValueConst t, JSValueConst v) {
  // JS_ToBool answers a negative number on failure, so the comparison counts that as false.
  if (gool::path* p = this_path(ctx, t)) p->set_even_odd(JS_ToBool(ctx, v) > 0);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry path_members[] = {
    string_entry("[Symbol.toStringTag]", "Graphics.Path"),
    function_entry("moveTo", 2, p_move_to),
    function_entry("lineTo", 2, p_line_to),
    function_entry("quadraticCurveTo", 4, p_quad),
    function_entry("bezierCurveTo", 6, p_cubic),
    function_entry("arc", 6, p_arc),
    function_entry("arcTo", 5, p_arc_to),
    function_entry("ellipse", 8, p_ellipse),
    function_entry("rect", 4, p_rect),
    function_entry("close", 0, p_close),
    function_entry("closePath", 0, p_close),
    function_entry("isPointInside", 2, p_inside),
    function_entry("bounds", 0, p_bounds),
    function_entry("combine", 2, p_combine),
    getset_entry("fillEvenOdd", get_undefined, set_even_odd),
};

}  // namespace

gool::path* unwrap_path(JSContext*, JSValueConst v) { return static_cast<gool::path*>(JS_GetOpaque(v, path_class.id)); }

void define_path_class(JSContext* ctx, JSValueConst ns) {
  if (!define_class(ctx, path_class, path_members, int(std::size(path_members)), construct_path, 2, ns)) return;
  // The class is registered under the name "GraphicsPath" that path_class carries, and this step
  // comes after define_class because it works on the constructor placed in ns.
  rename_constructor(ctx, ns, "GraphicsPath", "Path");
}

}  // namespace qjs
