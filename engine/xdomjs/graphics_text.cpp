// Graphics.Text: a block of text styled by the document's style sheets, measured line by line and
// drawn by Graphics.draw. Sizes cross to scripts in DIPs; the layout works in device pixels.
#include <cmath>
#include "paint/script_text_layout.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"

namespace qjs {

namespace {
// Gives scripts a text block object whose state lives in a native xtext: the constructor builds
// the layout and sets its text and class, and make ties the native to a script object that owns
// one reference to it. Setters pass their text on to the layout; class and style texts are also
// kept here, since their getters read them back. Measuring methods multiply DIPs by the view's
// scale on the way in and divide by it on the way out. Several script objects may share one xtext,
// because width(w) and height(h) answer a new object over the same native.
void finalize_text(JSRuntime*, JSValue val);
}

// The id of this class guards the opaque pointer: JS_GetOpaque gives null for a value of another
// class, and that is how native_of turns away foreign values.
script_class graphics_text_class{"GraphicsText", &finalize_text};

// The native: the layout, and the attribute texts scripts set on its element.
class xtext : public tool::resource {
 public:
  // Set by the constructor before any script object exists, so the methods test only the xtext for
  // null and not the layout.
  tool::handle<html::script_text_layout> layout;
  tool::ustring class_text, style_text;
  // Weak, so a text kept by a script does not keep its view alive; scale() then falls back to 1.
  tool::weak_handle<html::view> view;

  // Device pixels per DIP: the view's vertical resolution over 96 (1 without a view).
  float scale() const {
    html::view* v = view.lock().ptr();
    html::resolution_pair r = v ? v->resolution() : html::resolution_pair();
    // A vertical resolution of 192 gives 2, so 10 DIPs are 20 device pixels; a resolution of zero
    // also gives 1, which keeps the divisions by the scale valid.
    return r.y > 0 ? float(r.y) / 96.0f : 1.0f;
  }
};

namespace {

void finalize_text(JSRuntime*, JSValue val) {
  // Pays back the add_ref made in make; other script objects over the same xtext keep their own
  // references.
  if (auto* t = static_cast<xtext*>(JS_GetOpaque(val, graphics_text_class.id))) t->release();
}

xtext* native_of(JSValueConst t) { return static_cast<xtext*>(JS_GetOpaque(t, graphics_text_class.id)); }

// An undefined proto picks the prototype registered for the class; the constructor passes its own,
// to honour derived classes.
JSValue make(JSContext* ctx, JSValueConst proto, xtext* t) {
  JSValue obj = JS_IsUndefined(proto) ? JS_NewObjectClass(ctx, int(graphics_text_class.id))
                                      : JS_NewObjectProtoClass(ctx, proto, graphics_text_class.id);
  if (JS_IsException(obj)) throw om::js_error();
  // The reference is taken only once the object exists, so a failed creation leaves the count as
  // it was.
  t->add_ref();
  JS_SetOpaque(obj, t);
  return obj;
}

JSValue construct_graphics_text(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    bool strings = argc >= 1 && argc <= 2;
    for (int i = 0; strings && i < argc; ++i) strings = JS_IsString(argv[i]);
    if (!strings) throw om::type_error("wrong text initialization parameters");
    xcontext xc(ctx);
    // The handle keeps the native alive through the steps below, and frees it if one of them
    // throws before make has taken a reference.
    tool::handle<xtext> t(new xtext());
    t->view = xc.view();
    t->layout = new html::script_text_layout();
    t->layout->set_text(value_to_wstring(ctx, argv[0])());
    if (argc == 2) t->class_text = value_to_wstring(ctx, argv[1]);
    t->layout->set_class(xc.document(), t->class_text());
    // Reading the prototype from new_target gives an instance of a script subclass the subclass's
    // methods. The value is owned here and must be freed on both the normal and the throwing path.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj;
    try {
      obj = make(ctx, proto, t);
    } catch (...) {
      JS_FreeValue(ctx, proto);
      throw;
    }
    JS_FreeValue(ctx, proto);
    return obj;
  });
}

// Getters and setters of a text without a native read as empty and change nothing.
JSValue get_lines(JSContext* ctx, JSValueConst t) {
  xtext* x = native_of(t);
  return JS_NewInt32(ctx, x ? x->layout->line_count() : 0);
}

JSValue get_chars(JSContext* ctx, JSValueConst t) {
  xtext* x = native_of(t);
  return new_string_from_wide(ctx, x ? x->layout->text()() : tool::wchars());
}

JSValue set_chars(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    // Converted before the native is touched, so a conversion that throws leaves the old text in
    // place.
    tool::ustring s = value_to_wstring(ctx, v);
    if (xtext* x = native_of(t)) x->layout->set_text(s());
    return JS_UNDEFINED;
  });
}

// The font has no storage of its own: it is the style text after a leading "font:". A style of
// "font:12px serif" reads as "12px serif", while "color:red" reads as empty.
JSValue get_font(JSContext* ctx, JSValueConst t) {
  xtext* x = native_of(t);
  tool::wchars style = x ? x->style_text() : tool::wchars();
  tool::wchars prefix = u"font:";
  if (style.starts_with(prefix))
    return new_string_from_wide(ctx, style.sub(prefix.length));
  return JS_NewString(ctx, "");
}

// Replaces the whole style text, so setting the font drops what was set through style, and the
// other way round.
void change_style(xtext* x, const tool::ustring& text) {
  x->style_text = text;
  x->layout->set_style(text());
}

JSValue set_font(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    tool::ustring s = value_to_wstring(ctx, v);
    if (xtext* x = native_of(t)) change_style(x, tool::ustring(u"font:") + s);
    return JS_UNDEFINED;
  });
}

JSValue get_style(JSContext* ctx, JSValueConst t) {
  xtext* x = native_of(t);
  return new_string_from_wide(ctx, x ? x->style_text() : tool::wchars());
}

JSValue set_style(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    tool::ustring s = value_to_wstring(ctx, v);
    if (xtext* x = native_of(t)) change_style(x, s);
    return JS_UNDEFINED;
  });
}

JSValue get_class(JSContext* ctx, JSValueConst t) {
  xtext* x = native_of(t);
  return new_string_from_wide(ctx, x ? x->class_text() : tool::wchars());
}

JSValue set_class(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    tool::ustring s = value_to_wstring(ctx, v);
    if (xtext* x = native_of(t)) {
      x->class_text = s;
      x->layout->change_class(s());
    }
    return JS_UNDEFINED;
  });
}

// JS_SetPropertyUint32 takes over each value, so only the array is left to the caller; an empty
// list gives an empty array.
JSValue numbers(JSContext* ctx, std::initializer_list<double> values) {
  JSValue a = JS_NewArray(ctx);
  if (JS_IsException(a)) throw om::js_error();
  uint32_t i = 0;
  for (double d : values) JS_SetPropertyUint32(ctx, a, i++, JS_NewFloat64(ctx, d));
  return a;
}

// width(w) lays the text out to w DIPs; width() answers [max-content, min-content, current width].
JSValue t_width(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xtext* x = native_of(t);
    if (!x) return JS_UNDEFINED;
    float k = x->scale();
    double w;
    // An argument that is not a number falls through to the query below instead of raising an
    // error.
    if (argc > 0 && script_number(argv[0], w)) {
      // Whole device pixels only: 100.6 DIPs at scale 1.5 are 150.9, set as 150. The clamp keeps
      // huge values within a billion, and fmax turns NaN into the lower bound.
      x->layout->set_width(float(std::trunc(std::fmin(std::fmax(w * k, -1e9), 1e9))));
      return make(ctx, JS_UNDEFINED, x);
    }
    float max = x->layout->max_content_width(), min = x->layout->min_content_width();
    return numbers(ctx, {max / k, min / k, x->layout->box_size().x / k});
  });
}

// height(h) sets the box's height to h DIPs; height() answers [content height, box height].
JSValue t_height(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xtext* x = native_of(t);
    if (!x) return JS_UNDEFINED;
    float k = x->scale();
    double h;
    if (argc > 0 && script_number(argv[0], h)) {
      // As for width, but the lower bound is 0, so a negative height becomes zero.
      x->layout->set_height(float(std::trunc(std::fmin(std::fmax(h * k, 0), 1e9))));
      return make(ctx, JS_UNDEFINED, x);
    }
    float box = x->layout->box_size().y;
    return numbers(ctx, {x->layout->layout_metric() / k, box / k});
  });
}

int32_t line_index(JSContext* ctx, int argc, JSValueConst* argv) {
  int32_t n = 0;
  if (argc > 0 && JS_ToInt32(ctx, &n, argv[0])) throw om::js_error();
  return n;
}

JSValue t_line_metrics(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    int32_t n = line_index(ctx, argc, argv);
    xtext* x = native_of(t);
    if (!x || n < 0 || n >= x->layout->line_count()) return numbers(ctx, {});
    float k = x->scale();
    gool::text_line_metrics m = x->layout->line_metrics(n);
    // The baseline is given from the line's top, not the box's: at scale 2, top 40, height 36 and
    // baseline 68 answer [20, 18, 14].
    return numbers(ctx, {m.top / k, m.height / k, (m.baseline - m.top) / k});
  });
}

JSValue t_line_chars(JSContext* ctx, JSValueConst t, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    int32_t n = line_index(ctx, argc, argv);
    xtext* x = native_of(t);
    if (!x || n < 0 || n >= x->layout->line_count()) return JS_NewString(ctx, "");
    gool::text_line_metrics m = x->layout->line_metrics(n);
    tool::ustring text = x->layout->text();
    int64_t len = int64_t(text.length());
    // The line's range is held inside the text: with 10 characters, a line from 8 with a count of
    // 5 is cut to 2. The second argument of sub is an end position, hence first + count.
    int64_t first = std::min<int64_t>(std::max<int64_t>(m.first_char, 0), len);
    int64_t count = std::min<int64_t>(std::max<int64_t>(m.char_count, 0), len - first);
    return new_string_from_wide(ctx, text().sub(size_t(first), size_t(first + count)));
  });
}

const JSCFunctionListEntry graphics_text_members[] = {
    string_entry("[Symbol.toStringTag]", "Graphics.Text"),
    getset_entry("lines", get_lines, nullptr),
    getset_entry("chars", get_chars, set_chars),
    getset_entry("font", get_font, set_font),
    getset_entry("style", get_style, set_style),
    getset_entry("class", get_class, set_class),
    function_entry("width", 1, t_width),
    function_entry("height", 1, t_height),
    function_entry("lineMetrics", 1, t_line_metrics),
    function_entry("lineChars", 1, t_line_chars),
};

}  // namespace

// The pointer is borrowed from the xtext, so the caller must keep the script value alive while
// using it; a value that is not a Graphics.Text gives null.
gool::text_layout* unwrap_text(JSContext*, JSValueConst v) {
  xtext* x = native_of(v);
  return x ? x->layout.ptr() : nullptr;
}

void define_text_class(JSContext* ctx, JSValueConst ns) {
  // The class is registered under its unique name and shown on the namespace as Text; when the
  // definition fails, there is nothing to rename.
  if (!define_class(ctx, graphics_text_class, graphics_text_members, int(std::size(graphics_text_members)), construct_graphics_text, 2, ns)) return;
  rename_constructor(ctx, ns, "GraphicsText", "Text");
}

}  // namespace qjs
