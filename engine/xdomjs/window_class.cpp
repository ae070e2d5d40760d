// The script class Window: registration, the link to the view, the constructor, the members that
// place, show and decorate windows, dialogs, events between windows and the static members.
#include "xdomjs/window_class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include "base/url.h"
#include "base/utf.h"
#include "dom/markup/istream.h"
#include "dom/ports/builtin_resources.h"
#include "platform/windows/application.h"
#include "platform/windows/file_dialogs.h"
#include "platform/windows/monitors.h"
#include "platform/windows/window.h"
#include "sys/kernel/clock.h"
#include "sys/user/input.h"
#include "sys/user/message.h"
#include "sys/user/window.h"
#include "sys/user/flash.h"
#include "view/event_dispatch.h"
#include "view/focus_navigation.h"
#include "xdomjs/clipboard_data.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_members.h"
#include "xdomjs/event_proxy.h"
#include "xdomjs/event_subscriptions.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/script_url.h"
#include "xdomjs/xview.h"

namespace qjs {

namespace {

using view_ref = tool::weak_handle<html::host_view>;

// The object owns a small heap-allocated weak handle, not the view, so collecting a Window object
// leaves its window open.
void finalize_window(JSRuntime*, JSValue val) { delete static_cast<view_ref*>(JS_GetOpaque(val, window_class.id)); }

// Set through set_window_maker. While it is null, the constructor and `modal` throw instead of
// making a window.
window_maker maker = nullptr;

// The view of the object while it is alive and its window not destroyed.
tool::handle<html::host_view> live_view(JSContext* ctx, JSValueConst v) {
  (void)ctx;
  // Null for a value that is not a Window object. Together with an expired weak handle and a
  // destroyed view this gives three ways to be "not alive", which callers see as one empty handle.
  auto* ref = static_cast<view_ref*>(JS_GetOpaque(v, window_class.id));
  if (!ref) return {};
  tool::handle<html::host_view> hv = ref->lock();
  if (!hv || hv->is_destroyed()) return {};
  return hv;
}

// A null view gives a null window. A live view can give one too, so callers test the result before
// use.
tool::handle<mswin::window> native_of(html::host_view* v) {
  return v ? mswin::window::from_hwnd(reinterpret_cast<HWND>(uintptr_t(v->window_handle()))) : nullptr;
}

// The native window of a view that is a window or dialog (kinds 5 and 6 of its parameters, 1 and
// 2 as scripts count them).
tool::handle<mswin::window> top_level_of(html::host_view* v) {
  if (!v) return nullptr;
  // Views of other kinds may sit inside a native window they do not own; filtering them here keeps
  // move, moveTo and close from acting on that window.
  int32_t k = v->window_kind();
  if (k != html::FRAME_WINDOW && k != html::DIALOG_WINDOW) return nullptr;
  return native_of(v);
}

html::host_view* view_of_context(JSContext* ctx) {
  // The cast gives null both when the context has no view and when the view is of another type;
  // callers handle the two alike.
  return dynamic_cast<html::host_view*>(xcontext(ctx).view());
}

// ---- argument readers ----------------------------------------------------------------------------

constexpr int32_t not_given = int32_t(0x80000000);

// Undefined alone selects the default. Null is converted like any other value, so move(null, 10)
// uses x = 0.
int32_t int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, int32_t def) {
  JSValueConst v = arg(argc, argv, i);
  if (JS_IsUndefined(v)) return def;
  int32_t n = 0;
  if (JS_ToInt32(ctx, &n, v)) throw om::js_error();
  return n;
}

// Unlike int_arg this lets NaN and the infinities through; window_move_to relies on that and tests
// with isfinite.
double number_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, double def) {
  JSValueConst v = arg(argc, argv, i);
  if (JS_IsUndefined(v)) return def;
  double d = 0;
  if (JS_ToFloat64(ctx, &d, v)) throw om::js_error();
  return d;
}

bool bool_arg(JSContext* ctx, int argc, JSValueConst* argv, int i, bool def) {
  JSValueConst v = arg(argc, argv, i);
  // JS_ToBool answers -1 on failure; comparing with 0 turns that into false.
  return JS_IsUndefined(v) ? def : JS_ToBool(ctx, v) > 0;
}

// An omitted argument reads as the empty string rather than the text "undefined", so comparisons
// with option names simply fail.
tool::string text_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  JSValueConst v = arg(argc, argv, i);
  return JS_IsUndefined(v) ? tool::string() : value_to_string(ctx, v);
}

// A property of the parameters object: undefined when absent; a getter's exception ends the call.
JSValue prop(JSContext* ctx, JSValueConst obj, const char* name) {
  // The caller owns the returned value and has to free it, usually by putting it straight into an
  // `owned`.
  JSValue v = JS_GetPropertyStr(ctx, obj, name);
  if (JS_IsException(v)) throw om::js_error();
  return v;
}

// Frees a script value at the end of its scope, also when an exception leaves the function early.
// Many reads below can throw between taking a value and using it, so a bare JSValue would leak.
struct owned {
  JSContext* ctx;
  JSValue v;
  ~owned() { JS_FreeValue(ctx, v); }
};

// An integer property; `def` when absent or not convertible.
int32_t int_prop(JSContext* ctx, JSValueConst obj, const char* name, int32_t def) {
  // Text that is no number still converts, to 0, so {width: "abc"} gives 0 and not `def`. The
  // default covers an absent property and a conversion that throws; in that second case the
  // pending exception is cleared so that the caller can go on.
  owned v{ctx, prop(ctx, obj, name)};
  if (JS_IsUndefined(v.v)) return def;
  int32_t n = 0;
  if (JS_ToInt32(ctx, &n, v.v)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return def;
  }
  return n;
}

bool bool_prop(JSContext* ctx, JSValueConst obj, const char* name, bool def) {
  owned v{ctx, prop(ctx, obj, name)};
  // Any present value is judged by script truthiness, so null and 0 are false even when `def` is
  // true.
  return JS_IsUndefined(v.v) ? def : JS_ToBool(ctx, v.v) > 0;
}

// ---- results ------------------------------------------------------------------------------------

JSValue rect_result(JSContext* ctx, gool::rect r, const tool::string& type) {
  // Answers either one number or an array, depending on the name asked for. For edges 10, 20, 110,
  // 70, "position" gives [10, 20] and "right" gives 110.
  auto num = [&](int32_t n) { return JS_NewFloat64(ctx, double(n)); };
  auto list = [&](std::initializer_list<int32_t> items) {
    JSValue a = JS_NewArray(ctx);
    uint32_t i = 0;
    for (int32_t n : items) JS_SetPropertyUint32(ctx, a, i++, num(n));
    return a;
  };
  const tool::string& t = type;
  if (t == "xywh" || t == "rectw" || t == "ltwh") return list({r.left, r.top, r.width(), r.height()});
  if (t == "position") return list({r.left, r.top});
  if (t == "dimension") return list({r.width(), r.height()});
  if (t == "left") return num(r.left);
  if (t == "top") return num(r.top);
  if (t == "right") return num(r.right);
  if (t == "bottom") return num(r.bottom);
  if (t == "width") return num(r.width());
  if (t == "height") return num(r.height());
  // An empty or unknown name ends here and gives the four edges, so a misspelt type does not
  // throw.
  return list({r.left, r.top, r.right, r.bottom});
}

// Device pixels to DIPs with a resolution (integer arithmetic, as the view converts).
gool::rect to_dips(gool::rect r, int32_t dpi_x, int32_t dpi_y) {
  // A resolution of zero or less counts as 96, which also keeps the divisions below from dividing
  // by zero. At 144 DPI a left edge of 150 becomes 150 * 96 / 144 = 100, and 101 becomes 67, as
  // integer division drops the fraction.
  if (dpi_x <= 0) dpi_x = 96;
  if (dpi_y <= 0) dpi_y = 96;
  return gool::rect(r.left * 96 / dpi_x, r.top * 96 / dpi_y, r.right * 96 / dpi_x, r.bottom * 96 / dpi_y);
}

gool::rect of_rect(const RECT& r) { return gool::rect(r.left, r.top, r.right, r.bottom); }

// ---- construction ---------------------------------------------------------------------------------

// Binds a script object to a new view before its document loads: Window.this and "parameters"
// are then ready for the document's first script.
void bind_to_view(JSContext* ctx, html::host_view* v, JSValueConst obj, JSValueConst parameters) {
  // Without script-side data for the view there is nowhere to store the objects, and nothing is
  // bound.
  xview* side = xview::of(v, true);
  if (!side) return;
  auto* ref = static_cast<view_ref*>(JS_GetOpaque(obj, window_class.id));
  // From here on the script object counts as alive, since its weak handle was empty until now.
  if (ref) *ref = v;
  // The slot gets a reference of its own. wrap_window looks in this slot first, so the document's
  // Window.this is the very object the opener received.
  side->set_slot(side->window_object, JS_DupValue(ctx, obj));
  side->set_slot(side->parameters, JS_DupValue(ctx, parameters));
}

// Parameters of a new window read from the script object; `url` and `html` are what it loads.
struct window_source {
  tool::string url;
  tool::string html;
};

void load_into(html::host_view* v, const window_source& src, bool debug) {
  // Markup takes precedence over the address. When both are given, url is not loaded but passed
  // along as the address of the markup. With neither, the view stays without a document.
  if (!src.html.is_empty()) {
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(src.html.c_str()), size_t(src.html.length())),
                     src.url, debug);
    v->load_document(in);
  } else if (!src.url.is_empty()) {
    v->load_url_sync(src.url);
  }
}

// The address of the calling script's document, against which relative URLs in window parameters
// are resolved; empty when the context has no document.
tool::string document_url_of(JSContext* ctx) {
  html::document* d = xcontext(ctx).document();
  return d ? d->document_url() : tool::string();
}

// Works in a fixed order: read every parameter, make the native window, bind the script object,
// load the document, then apply the state. Because the reads come first, a throwing getter in the
// parameters object ends the call before any window exists.
JSValue construct_window(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    if (argc < 1 || !JS_IsObject(argv[0])) throw om::type_error("invalid window creation parameters");
    JSValueConst params = argv[0];
    // Read from new_target so that a script class extending Window gets its own prototype.
    owned proto{ctx, JS_GetPropertyStr(ctx, new_target, "prototype")};
    if (JS_IsException(proto.v)) throw om::js_error();
    owned obj{ctx, JS_NewObjectProtoClass(ctx, proto.v, window_class.id)};
    if (JS_IsException(obj.v)) throw om::js_error();
    // Starts as an empty weak handle, so the object counts as not alive until bind_to_view fills
    // it. If the constructor throws before that, the finalizer has just this handle to delete.
    JS_SetOpaque(obj.v, new view_ref());

    // Kind 5 is the number scripts know as Window.FRAME_WINDOW; "type" may replace it.
    mswin::window_params p(5);
    {
      owned type{ctx, prop(ctx, params, "type")};
      if (!JS_IsUndefined(type.v)) {
        int32_t k = 0;
        // A type that cannot be converted ends the call, whereas int_prop would quietly use a
        // default.
        if (JS_ToInt32(ctx, &k, type.v)) throw om::js_error();
        p.set_kind(k);
      }
    }
    // A handle rather than a pointer, because the getters read below run script that could close
    // the parent.
    tool::handle<html::host_view> parent;
    bool detached = false;
    {
      owned par{ctx, prop(ctx, params, "parent")};
      if (!JS_IsUndefined(par.v)) {
        // Undefined alone means "no parent". A null or an already closed window given as parent
        // makes unwrap_window throw.
        parent = unwrap_window(ctx, par.v);
      } else {
        // Opened without a parent: the opener is recorded, but the new window is not owned by it.
        parent = view_of_context(ctx);
        detached = true;
      }
    }
    // The native parent is set for an explicitly given parent alone; a window opened without one
    // gets no native owner, though its opener is recorded further down.
    if (tool::handle<mswin::window> pw = native_of(parent); pw && !detached) {
      p.parent = pw.ptr();
      p.parent_hwnd = pw->hwnd();
    }
    // Debug mode is inherited from the parent or opener, and load_into later uses the same setting
    // for the new document.
    if (parent) p.debug = parent->debug_mode() ? 1 : 0;

    window_source src;
    {
      owned url{ctx, prop(ctx, params, "url")};
      if (!JS_IsUndefined(url.v)) src.url = value_to_string(ctx, url.v);
      owned html{ctx, prop(ctx, params, "html")};
      if (!JS_IsUndefined(html.v)) src.html = value_to_string(ctx, html.v);
    }
    // With markup present the url is optional and kept as written. Without markup it is required,
    // escaped, and then resolved against the opener's document, so a relative name is looked up
    // beside that document.
    if (src.html.is_empty()) {
      if (src.url.is_empty()) throw om::type_error("either url or html are required");
      src.url = resolve_script_url(document_url_of(ctx)(), tool::url::escape(src.url())());
    }
    p.caption = std::u16string(get_wstring_property(ctx, params, "caption", u"(no caption)").c_str());
    // not_given tells an absent coordinate from a real 0, which is a valid position.
    p.left = int_prop(ctx, params, "x", not_given);
    p.top = int_prop(ctx, params, "y", not_given);
    p.width = int_prop(ctx, params, "width", not_given);
    p.height = int_prop(ctx, params, "height", not_given);
    p.client_size = bool_prop(ctx, params, "client", false);
    // The default 1 is WINDOW_SHOWN. A 0, WINDOW_STATE_NA, skips the state change at the end.
    int32_t state = int_prop(ctx, params, "state", 1);
    owned parameters{ctx, prop(ctx, params, "parameters")};

    if (!maker) throw om::type_error("no window can be made");
    tool::handle<html::host_view> v = maker(p);
    if (!v) throw om::error("the window could not be made");
    if (parent) {
      // The owner is recorded in both cases, which is what `parent` answers later; survives_owner
      // is true just for a window opened without an explicit parent.
      v->set_owner(parent);
      v->set_survives_owner(detached);
    }
    bind_to_view(ctx, v, obj.v, parameters.v);
    // Loading comes before the state change below, so the document is requested before the window
    // is shown, maximized or hidden as asked.
    load_into(v, src, p.debug == 1);
    if (tool::handle<mswin::window> w = native_of(v))
      if (state != 0 && state != w->window_state()) w->set_window_state(state);
    // `obj` frees its own reference on leaving, so the caller is given another.
    return JS_DupValue(ctx, obj.v);
  });
}

// ---- members: the window itself ---------------------------------------------------------------------

using getter_fn = JSValue (*)(JSContext*, JSValueConst);
using setter_fn = JSValue (*)(JSContext*, JSValueConst, JSValueConst);

// Uses live_view instead of unwrap_window, so asking a closed window gives false where the other
// getters throw.
JSValue get_is_alive(JSContext* ctx, JSValueConst this_val) { return JS_NewBool(ctx, bool(live_view(ctx, this_val))); }

JSValue get_parameters(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    xview* side = xview::of(v, false);
    // Null stands for "no parameters", both when there is no script-side data and when the opener
    // passed none.
    if (!side || JS_IsUndefined(side->parameters)) return JS_NULL;
    return JS_DupValue(ctx, side->parameters);
  });
}

JSValue get_caption(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // A view without a native window gives an empty caption rather than an error.
    return new_string_from_wide(ctx, w ? w->caption()() : tool::wchars());
  });
}

JSValue set_caption(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // Converted before the window is tested, so a value that cannot become text throws whether or
    // not there is a window.
    tool::ustring text = value_to_wstring(ctx, val);
    if (w) w->set_caption(text);
    return JS_UNDEFINED;
  });
}

JSValue get_state(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // 0 is WINDOW_STATE_NA, the answer for a view that has no native window.
    return JS_NewInt32(ctx, w ? w->window_state() : 0);
  });
}

JSValue set_state(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    int32_t s = 0;
    if (JS_ToInt32(ctx, &s, val)) throw om::js_error();
    // Accepts the states 1 to 5, WINDOW_SHOWN to WINDOW_FULL_SCREEN; other numbers are ignored
    // without an error. Setting the present state again is skipped, so it causes no native call.
    if (w && s >= 1 && s <= 5 && s != w->window_state()) w->set_window_state(s);
    return JS_UNDEFINED;
  });
}

// The position of a name is the frame type's number in both getter and setter, so the order must
// match the numbers the native window uses.
constexpr const char* frame_type_names[] = {"standard", "transparent", "solid", "solid-with-shadow", "extended"};

JSValue get_frame_type(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    int t = w ? w->frame_type() : 0;
    // Numbers outside 1 to 4 read as "standard", which also keeps the index inside the table.
    return JS_NewString(ctx, frame_type_names[t >= 1 && t <= 4 ? t : 0]);
  });
}

JSValue set_frame_type(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    tool::string name = value_to_string(ctx, val);
    // An unknown name matches nothing and leaves the frame as it is; set_blur_behind, in contrast,
    // throws.
    for (int i = 0; i < 5; ++i)
      if (name == frame_type_names[i] && w) w->set_frame_type(i);
    return JS_UNDEFINED;
  });
}

// Indexed by the native backdrop number, so entries cannot be reordered without changing what the
// getter and setter mean.
constexpr const char* backdrop_names[] = {"none", "ultra-dark", "dark", "light", "ultra-light", "custom"};

JSValue get_blur_behind(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    int b = w ? w->backdrop() : 0;
    // A backdrop number without a name gives an empty string instead of reading past the table.
    return JS_NewString(ctx, b >= 0 && b <= 5 ? backdrop_names[b] : "");
  });
}

JSValue set_blur_behind(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    tool::string name = value_to_string(ctx, val);
    // A valid name is accepted even without a native window, where it has no effect; falling out
    // of the loop means the name was not in the table.
    for (int i = 0; i < 6; ++i)
      if (name == backdrop_names[i]) {
        if (w) w->set_backdrop(i);
        return JS_UNDEFINED;
      }
    throw om::type_error("invalid blurbehind value");
  });
}

JSValue get_icon(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    gool::image* img = w ? w->icon() : nullptr;
    // Null covers both a missing native window and a window without an icon.
    return img ? wrap_image(ctx, img) : JS_NULL;
  });
}

JSValue set_icon(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    if (w) w->set_icon(unwrap_image(ctx, val));
    return JS_UNDEFINED;
  });
}

// "info..." flashes the task bar button, "alert" the caption too; anything else stops.
JSValue window_request_attention(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    JSValueConst mode = arg(argc, argv, 0);
    tool::string m = JS_IsUndefined(mode) ? tool::string() : value_to_string(ctx, mode);
    // Starting from FLASHW_STOP means a call without a mode, or with an unknown one, ends flashing
    // that an earlier call began. FLASHW_TIMER in the other modes keeps the window flashing until
    // such a stop.
    DWORD flags = FLASHW_STOP;
    // The length test comes first because the comparison looks at exactly four characters. Any
    // text beginning with "info", such as "informational", is accepted.
    if (m.length() >= 4 && tool::chars(m.c_str(), 4) == tool::chars("info"))
      flags = FLASHW_TRAY | FLASHW_TIMER;
    else if (m == "alert")
      flags = FLASHW_ALL | FLASHW_TIMER;
    return JS_NewBool(ctx, w && w->flash(flags, flags == FLASHW_STOP ? 0 : 1000));
  });
}

// The argument's type selects the action: a string is a command ("remove" or "place"), an object
// describes the icon to show, and other values give null.
JSValue window_tray_icon(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    JSValueConst a = arg(argc, argv, 0);
    if (JS_IsString(a)) {
      tool::string what = value_to_string(ctx, a);
      if (what == "remove") {
        if (w) w->remove_tray_icon();
        return JS_TRUE;
      }
      gool::rect place;
      // When there is no window or the icon has no known place, this falls through to null.
      // Otherwise the answer is an array of left, top, width and height.
      if (what == "place" && w && w->tray_icon_place(place)) {
        tool::array<int32_t> xywh;
        for (int32_t n : {place.left, place.top, place.width(), place.height()}) xywh.push(n);
        return int_array_to_script(ctx, xywh);
      }
      return JS_NULL;
    }
    if (!JS_IsObject(a)) return JS_NULL;
    // Kept in an `owned` until the end, so the image stays alive while the tray icon is being set
    // from it.
    owned image{ctx, prop(ctx, a, "image")};
    tool::ustring text = get_wstring_property(ctx, a, "text", u"");
    gool::image* img = unwrap_image(ctx, image.v);
    // At least one of image and text is needed; with neither, null is returned and the present
    // icon is left alone.
    if (!img && text.is_empty()) return JS_NULL;
    return JS_NewBool(ctx, w && w->set_tray_icon(img, text()));
  });
}

JSValue window_focusable(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    // Holds the view while the tab order is walked.
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    tool::string command = text_arg(ctx, argc, argv, 0);
    int32_t kind = command == "next"    ? html::NAVIGATE_NEXT
                   : command == "prior" ? html::NAVIGATE_PRIOR
                   : command == "first" ? html::NAVIGATE_HOME
                   : command == "last"  ? html::NAVIGATE_END
                                        : -1;
    // -1 marks a command that matched none of the names, and this is checked before the second
    // argument is looked at.
    if (kind < 0) throw om::type_error("unknown command");
    html::element* from = nullptr;
    // Null and undefined both mean that no starting element is given.
    if (argc > 1 && !JS_IsNull(argv[1]) && !JS_IsUndefined(argv[1])) from = unwrap_element(ctx, argv[1]);
    // Required by traverse_tab_order, but the script is not told whether the search went round the
    // end.
    bool wrapped = false;
    html::element* found = html::traverse_tab_order(v, kind, from, wrapped);
    return found ? wrap_node(ctx, found) : JS_NULL;
  });
}

// Shared by minSize and maxSize. An empty array, rather than null, says that there is no limit or
// no native window.
JSValue size_limit(JSContext* ctx, JSValueConst this_val, bool max) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    gool::size s;
    tool::array<int32_t> out;
    if (w && (max ? w->max_size(s) : w->min_size(s))) {
      out.push(s.x);
      out.push(s.y);
    }
    return int_array_to_script(ctx, out);
  });
}

JSValue set_size_limit(JSContext* ctx, JSValueConst this_val, JSValueConst val, bool max) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    tool::array<int32_t> items = script_to_int_array(ctx, val);
    // Exactly two numbers make a size. An array of any other length is passed on as 0 by 0.
    gool::size s = items.length() == 2 ? gool::size(items[0], items[1]) : gool::size(0, 0);
    if (w) max ? w->set_max_size(s) : w->set_min_size(s);
    return JS_UNDEFINED;
  });
}

// Property accessors have no room for an extra argument, so these four wrappers fix `max` for the
// shared functions above.
JSValue get_min_size(JSContext* ctx, JSValueConst t) { return size_limit(ctx, t, false); }
JSValue get_max_size(JSContext* ctx, JSValueConst t) { return size_limit(ctx, t, true); }
JSValue put_min_size(JSContext* ctx, JSValueConst t, JSValueConst v) { return set_size_limit(ctx, t, v, false); }
JSValue put_max_size(JSContext* ctx, JSValueConst t, JSValueConst v) { return set_size_limit(ctx, t, v, true); }

JSValue get_aspect_ratio(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // Infinity is the internal sign for "no fixed ratio", and scripts see it as null.
    float r = w ? w->aspect_ratio() : std::numeric_limits<float>::infinity();
    return std::isinf(r) ? JS_NULL : JS_NewFloat64(ctx, double(r));
  });
}

JSValue set_aspect_ratio(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    double d = std::numeric_limits<double>::infinity();
    // Written as !(d > 0) so that NaN is caught together with zero and negative numbers; all of
    // them, like a value that is no number, become infinity and so read back as null. A ratio of
    // 1.5 is stored as it is.
    if (!script_number(val, d) || !(d > 0)) d = std::numeric_limits<double>::infinity();
    if (w) w->set_aspect_ratio(float(d));
    return JS_UNDEFINED;
  });
}

// The window flags, by number.
enum window_flag { RESIZABLE, MAXIMIZABLE, MINIMIZABLE, TOPMOST, ENABLED, ACTIVE };

JSValue get_flag(JSContext* ctx, JSValueConst this_val, int which) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // Without a native window every flag reads false.
    if (!w) return JS_FALSE;
    switch (which) {
      case RESIZABLE:
        return JS_NewBool(ctx, w->is_resizable());
      case MAXIMIZABLE:
        return JS_NewBool(ctx, w->is_maximizable());
      case MINIMIZABLE:
        return JS_NewBool(ctx, w->is_minimizable());
      case TOPMOST:
        return JS_NewBool(ctx, w->is_topmost());
      case ENABLED:
        // The enabled state is asked of Windows directly and not from the window object, matching
        // EnableWindow in set_flag.
        return JS_NewBool(ctx, IsWindowEnabled(w->hwnd()) != FALSE);
      default:
        return JS_NewBool(ctx, w->is_active());
    }
  });
}

JSValue set_flag(JSContext* ctx, JSValueConst this_val, JSValueConst val, int which) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // Converted by truthiness before the window is tested, so isTopmost = 1 works like true.
    bool on = JS_ToBool(ctx, val) > 0;
    if (w) switch (which) {
        case RESIZABLE:
          w->set_resizable(on);
          break;
        case MAXIMIZABLE:
          w->set_maximizable(on);
          break;
        case MINIMIZABLE:
          w->set_minimizable(on);
          break;
        case TOPMOST:
          w->set_topmost(on);
          break;
        case ENABLED:
          EnableWindow(w->hwnd(), on ? TRUE : FALSE);
          break;
        // ACTIVE lands here and changes nothing. Its table entry has no setter either; `activate`
        // is the way to bring a window to the front.
        default:
          break;
      }
    return JS_UNDEFINED;
  });
}

// Builds a property whose flag number travels in the `magic` field, so one getter and one setter
// serve all six flags. The number is handed back as the last argument of each accessor call.
JSCFunctionListEntry flag_entry(const char* name, int which, bool writable) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE;
  e.def_type = JS_DEF_CGETSET_MAGIC;
  e.magic = int16_t(which);
  // A lambda without captures converts to the plain function pointer the table entry needs; it
  // could not capture `which`, hence the detour through magic.
  e.u.getset.get.getter_magic = [](JSContext* ctx, JSValueConst t, int m) { return get_flag(ctx, t, m); };
  // Leaving the setter null makes the property read-only to scripts.
  if (writable)
    e.u.getset.set.setter_magic = [](JSContext* ctx, JSValueConst t, JSValueConst v, int m) {
      return set_flag(ctx, t, v, m);
    };
  return e;
}

JSValue get_document(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    html::element* d = v->document();
    // The view hands out its root as a plain element; it is a document, and the cast restores that
    // type for wrap_document.
    return d ? wrap_document(ctx, static_cast<html::document*>(d)) : JS_NULL;
  });
}

JSValue get_parent(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    tool::handle<html::view> o = v->owner();
    // A missing owner, or one that is not a host view, becomes null in the cast, and wrap_window
    // turns that into a script null. A window opened without "parent" answers with its opener
    // here, because construct_window records it as owner.
    return wrap_window(ctx, dynamic_cast<html::host_view*>(o.ptr()));
  });
}

JSValue get_screen(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    // -1 stands for "no native window" and cannot be mistaken for the first monitor, which is 0.
    return JS_NewInt32(ctx, w ? w->monitor_index() : -1);
  });
}

JSValue get_graphics_backend(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    int layer = w ? w->graphics_layer() : 0;
    // Layers outside the three named ones, including the 0 used when there is no native window,
    // all read "{unknown}".
    const char* name = layer == mswin::GFX_D2D            ? "direct2d"
                       : layer == mswin::GFX_D2D_WARP     ? "direct2d-warp"
                       : layer == mswin::GFX_GDIPLUS      ? "gdi+"
                                                          : "{unknown}";
    return JS_NewString(ctx, name);
  });
}

JSValue get_focus(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    html::element* el = v->focus_element();
    // Null when nothing in the window has the focus.
    return el ? wrap_node(ctx, el) : JS_NULL;
  });
}

JSValue set_focus(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    html::element* el = unwrap_element(ctx, val);
    v->set_focus(el);
    return JS_UNDEFINED;
  });
}

JSValue get_events_root(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    html::element* el = v->events_root();
    // Null means that no element has been set as the root for events.
    return el ? wrap_node(ctx, el) : JS_NULL;
  });
}

JSValue set_events_root(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    v->set_events_root(unwrap_element(ctx, val));
    return JS_UNDEFINED;
  });
}

// ---- members: placement ------------------------------------------------------------------------------

JSValue window_move(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // Position and size are taken as device pixels and passed on unscaled, unlike moveTo, which
  // works in DIPs relative to a monitor.
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    int32_t x = int_arg(ctx, argc, argv, 0, 0), y = int_arg(ctx, argc, argv, 1, 0);
    int32_t width = int_arg(ctx, argc, argv, 2, not_given), height = int_arg(ctx, argc, argv, 3, not_given);
    bool client = bool_arg(ctx, argc, argv, 4, false);
    // Frame and dialog windows can be moved; for other views the answer is false.
    tool::handle<mswin::window> w = top_level_of(v);
    if (!w) return JS_FALSE;
    // Width and height count as a pair: move(10, 20, 300) lacks a height, so the 300 is dropped as
    // well and the present size is kept. Which size is read, client or outer, follows `client`, so
    // that it fits what move_to is told below.
    if (width == not_given || height == not_given) {
      gool::size s = client ? w->client_size() : w->window_size();
      width = s.x;
      height = s.y;
    }
    w->move_to(RECT{x, y, x + width, y + height}, client);
    return JS_TRUE;
  });
}

// Places the window by DIPs counted from the top left corner of the chosen monitor, and keeps it
// inside that monitor's work area. The result tells whether the monitor number was valid, not
// whether the window moved.
JSValue window_move_to(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    int32_t monitor = int_arg(ctx, argc, argv, 0, 0);
    double x = number_arg(ctx, argc, argv, 1, 0), y = number_arg(ctx, argc, argv, 2, 0);
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Infinity is the default and so means "size not given"; a script passing NaN or Infinity gets
    // the same treatment.
    double width = number_arg(ctx, argc, argv, 3, inf), height = number_arg(ctx, argc, argv, 4, inf);
    bool client = bool_arg(ctx, argc, argv, 5, false);
    // A position has no such fallback, so it is refused before anything is looked up or moved.
    if (!std::isfinite(x) || !std::isfinite(y)) throw om::range_error("coordinates must be finite numbers");
    mswin::monitor_info m;
    bool known = mswin::get_monitor_info(monitor, m);
    // An unknown monitor number falls back to monitor 0: the window is still moved there, but
    // false is returned at the end. With no monitor 0 either, nothing happens.
    if (!known && !mswin::get_monitor_info(0, m)) return JS_FALSE;
    tool::handle<mswin::window> w = top_level_of(v);
    if (w) {
      if (!std::isfinite(width) || !std::isfinite(height)) {
        gool::size s = client ? w->client_size() : w->window_size();
        html::resolution_pair res = v->resolution();
        // The present size is turned into DIPs with the view's own resolution, then into pixels
        // with the target monitor's DPI below. A window 1200 pixels wide at 144 DPI is 800 DIPs,
        // and so becomes 800 pixels wide on a 96 DPI monitor.
        width = double(s.x) * 96 / (res.x > 0 ? res.x : 96);
        height = double(s.y) * 96 / (res.y > 0 ? res.y : 96);
      }
      double dx = m.dpi_x ? m.dpi_x : 96, dy = m.dpi_y ? m.dpi_y : 96;
      // Scales and drops the fraction, then limits the result to a thousand million either way.
      // Without the limit, a huge finite argument would overflow the conversion to int32_t or the
      // addition of the monitor's origin.
      auto device = [](double d, double dpi) {
        double px = std::trunc(d * dpi / 96);
        return int32_t(std::fmax(std::fmin(px, 1e9), -1e9));
      };
      int32_t left = m.monitor.left + device(x, dx), top = m.monitor.top + device(y, dy);
      // A negative width or height is treated as zero.
      int32_t w_px = std::max(0, device(width, dx)), h_px = std::max(0, device(height, dy));
      const RECT& work = m.work;
      // The size is limited before the position, so that the window can fit and the corrections
      // below do not work against each other.
      w_px = std::min(w_px, int32_t(work.right - work.left));
      h_px = std::min(h_px, int32_t(work.bottom - work.top));
      // Pushes the window back inside the work area. With a work area from 0 to 1920, a width of
      // 800 and left = 1500, the right edge would be 2300, so left becomes 1120.
      if (left < work.left) left = work.left;
      if (left + w_px > work.right) left = work.right - w_px;
      if (top < work.top) top = work.top;
      if (top + h_px > work.bottom) top = work.bottom - h_px;
      w->move_to(RECT{left, top, left + w_px, top + h_px}, client);
    }
    return JS_NewBool(ctx, known);
  });
}

JSValue window_box(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    tool::string type = text_arg(ctx, argc, argv, 0), area = text_arg(ctx, argc, argv, 1),
                 relative = text_arg(ctx, argc, argv, 2);
    JSValueConst ppx = arg(argc, argv, 3);
    // Here an omitted flag means DIPs, whereas screenBox returns device pixels when its flag is
    // omitted.
    bool as_ppx = !JS_IsUndefined(ppx) && JS_ToBool(ctx, ppx) > 0;
    tool::handle<mswin::window> w = native_of(v);
    if (!w) return JS_UNDEFINED;
    gool::size cs = w->client_size();
    // The client area at (0, 0) is the answer when `area` is empty or unknown, whatever `relative`
    // says.
    gool::rect r(0, 0, cs.x, cs.y);
    gool::point client = w->client_origin(), origin = w->window_position();
    mswin::monitor_info m;
    int mon = w->monitor_index();
    bool has_monitor = mon >= 0 && mswin::get_monitor_info(mon, m);
    // Without a known monitor the origin is (0, 0), so "monitor" coordinates then equal screen
    // coordinates.
    gool::point mon_origin = has_monitor ? gool::point(m.monitor.left, m.monitor.top) : gool::point(0, 0);
    // Any other text for `relative` measures from the window's own client origin.
    bool screen = relative == "screen" || relative == "desktop", on_monitor = relative == "monitor";
    if (area == "client") {
      // Measured from itself, the client area begins at (0, 0); the other two forms give its place
      // on the desktop or on its monitor.
      gool::point at = screen ? client : on_monitor ? client - mon_origin : gool::point(0, 0);
      r = gool::rect(at.x, at.y, at.x + cs.x, at.y + cs.y);
    } else if (area == "border") {
      gool::size ws = w->window_size();
      // Relative to the client area the border usually starts at negative coordinates: a window at
      // (100, 100) whose client area begins at (108, 131) gives (-8, -31).
      gool::point at = screen ? origin : on_monitor ? origin - mon_origin : origin - client;
      r = gool::rect(at.x, at.y, at.x + ws.x, at.y + ws.y);
    } else if (area == "cursor") {
      POINT c{0, 0};
      GetCursorPos(&c);
      gool::point at(c.x, c.y);
      at = screen ? at : on_monitor ? at - mon_origin : at - client;
      // The cursor is returned as a rectangle without extent, so the same result types can be used
      // for it.
      r = gool::rect(at.x, at.y, at.x, at.y);
    }
    // Coordinates on a monitor are scaled with that monitor's own DPI. Setting as_ppx afterwards
    // keeps the general conversion below from scaling the same rectangle a second time.
    if ((area == "client" || area == "border" || area == "cursor") && on_monitor && !as_ppx) {
      r = to_dips(r, int32_t(m.dpi_x), int32_t(m.dpi_y));
      as_ppx = true;
    }
    if (!as_ppx) {
      html::resolution_pair res = v->resolution();
      r = to_dips(r, res.x, res.y);
    }
    return rect_result(ctx, r, type);
  });
}

// screenBox of monitor n: `own_dpi` converts frame and work area with the monitor's DPI (the
// static form), else with the view's resolution.
JSValue screen_box(JSContext* ctx, html::host_view* v, int monitor, int argc, JSValueConst* argv, int first,
                   bool static_form) {
  // `first` is the index of the first option: 0 for the window's method, 1 for the static one,
  // whose argument 0 is the monitor number.
  tool::string what = text_arg(ctx, argc, argv, first), type = text_arg(ctx, argc, argv, first + 1);
  JSValueConst ppx = arg(argc, argv, first + 2);
  // Omitting the flag means device pixels here, the reverse of window_box.
  bool as_ppx = JS_IsUndefined(ppx) || JS_ToBool(ctx, ppx) > 0;
  // The option is checked before the monitor, so a misspelt one throws even when the monitor does
  // not exist. "devicePixelRatio" is accepted in the static form alone.
  bool known_option = what == "frame" || what == "workarea" || what == "device" || what == "isPrimary" ||
                      what == "snapshot" || (static_form && what == "devicePixelRatio");
  if (!known_option) throw om::type_error("unknown option");
  mswin::monitor_info m;
  m.dpi_x = m.dpi_y = 96;
  // A monitor number that does not exist gives undefined; window_screen_box passes -1 to get here
  // when it has no native window.
  if (monitor < 0 || !mswin::get_monitor_info(monitor, m)) return JS_UNDEFINED;
  if (what == "device") return new_string_from_wide(ctx, tool::wchars(m.name.data(), m.name.size()));
  if (what == "isPrimary") return JS_NewBool(ctx, m.primary);
  // The ratio is the DPI over 96, so 144 DPI gives 1.5; a reported DPI of zero counts as 96.
  if (what == "devicePixelRatio") return JS_NewFloat64(ctx, double(m.dpi_x ? m.dpi_x : 96) / 96.0);
  if (what == "snapshot") {
    // The handle keeps the picture alive until the script object for it has been made. A failed
    // capture gives null.
    tool::handle<gool::bitmap> shot = mswin::capture_monitor_image(monitor);
    return shot ? wrap_image(ctx, shot.ptr()) : JS_NULL;
  }
  // The other options have returned by now, so what is left is "frame" or "workarea".
  gool::rect r = of_rect(what == "frame" ? m.monitor : m.work);
  if (!as_ppx) {
    if (static_form) {
      r = to_dips(r, int32_t(m.dpi_x), int32_t(m.dpi_y));
    } else if (v) {
      html::resolution_pair res = v->resolution();
      r = to_dips(r, res.x, res.y);
    }
  }
  return rect_result(ctx, r, type);
}

JSValue window_screen_box(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    tool::handle<mswin::window> w = native_of(v);
    return screen_box(ctx, v, w ? w->monitor_index() : -1, argc, argv, 0, false);
  });
}

JSValue static_screen_box(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Monitor 0 is the default, and the remaining options start at argument 1.
    return screen_box(ctx, view_of_context(ctx), int_arg(ctx, argc, argv, 0, 0), argc, argv, 1, true);
  });
}

JSValue static_screens(JSContext* ctx, JSValueConst) {
  return member(ctx, [&] {
    // Counts by asking for 0, 1, 2 and so on until a number is refused; this relies on monitors
    // being numbered without gaps.
    int n = 0;
    mswin::monitor_info m;
    while (mswin::get_monitor_info(n, m)) ++n;
    return JS_NewInt32(ctx, n);
  });
}

JSValue window_activate(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    if (w) {
      // With true the window is asked to come to the foreground across applications, which Windows
      // may decline. Otherwise SetActiveWindow activates it among the windows of the calling
      // thread.
      if (bool_arg(ctx, argc, argv, 0, false))
        SetForegroundWindow(w->hwnd());
      else
        SetActiveWindow(w->hwnd());
    }
    return JS_TRUE;
  });
}

JSValue window_update(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    tool::handle<mswin::window> w = native_of(unwrap_window(ctx, this_val));
    if (w) w->update_now();
    return JS_TRUE;
  });
}

// ---- members: documents, dialogs and closing -----------------------------------------------------------

JSValue window_close(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Closing an already closed window gives false; unwrap_window would throw instead, which is
    // awkward for clean-up code that may run twice.
    tool::handle<html::host_view> v = live_view(ctx, this_val);
    if (!v) return JS_FALSE;
    // A view that is not a frame or dialog window is left open, though the answer is still true.
    if (tool::handle<mswin::window> w = top_level_of(v)) {
      // Stored before the close is requested, because window_modal picks this value up once its
      // loop has ended.
      if (xview* side = xview::of(v, true)) side->set_slot(side->return_value, JS_DupValue(ctx, arg(argc, argv, 0)));
      w->request_close(false);
    }
    return JS_TRUE;
  });
}

JSValue window_load(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Held for the whole call, since the synchronous request and the new document can run code
    // that closes the window.
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    tool::string url = text_arg(ctx, argc, argv, 0);
    html::element* root = v->document();
    // Relative addresses are resolved against the document shown in this window. If it has none
    // yet, the calling script's document serves as the base.
    tool::string base = root ? static_cast<html::document*>(root)->document_url() : document_url_of(ctx);
    url = resolve_script_url(base(), tool::url::escape(url())());
    // A document that fails to load leaves the current one and its Window object in place.
    tool::handle<html::request> rq = new html::request(url, html::DATA_HTML);
    // Makes the request finish before v->request returns, so its outcome can be tested on the next
    // line.
    rq->sync = true;
    v->request(rq);
    // An empty answer counts as a failure too, so false is returned and the current document
    // stays.
    if (!rq->is_complete() || rq->data.length() == 0 || !rq->succeeded()) return JS_FALSE;
    // Emptying the slot makes wrap_window create a fresh Window object for the new document's
    // scripts. Objects made earlier still reach the view through their own weak handle.
    if (xview* side = xview::of(v, false)) side->set_slot(side->window_object, JS_UNDEFINED);
    // Loads from the completed request, so the data is not fetched twice.
    return JS_NewBool(ctx, v->load_document_stream(rq));
  });
}

// The destroyed test comes first, so the native window is not asked on behalf of a view that is
// gone.
bool dialog_closing(html::host_view* v) { return v->is_destroyed() || v->window()->is_closing(); }

// The message box takes the size its document wants (its widest line, within the work area) and
// is centred on the window that opened it.
void fit_message_box(html::host_view* box, mswin::window* owner) {
  tool::handle<mswin::window> w = native_of(box);
  // The box fills itself in on "ready": let it, so that what it shows is measured.
  box->call_in_view_scope();
  html::element* root = box->document();
  // Script run by the line above may have closed the box, which is why this is tested here and not
  // on entry.
  if (!w || !root || box->is_destroyed()) return;
  gool::point at = w->window_position();
  gool::size outer = w->window_size();
  gool::rect area = w->work_area(gool::rect(at.x, at.y, at.x + outer.x, at.y + outer.y));
  // Without a usable work area the limits below would make no sense, and the box keeps its size.
  if (area.width() <= 0 || area.height() <= 0) return;
  root->calc_intrinsic_widths(box);
  // The value 0x80000000 marks a width that was not computed; it is replaced by 0, which the limit
  // below then raises to 1.
  int32_t wanted = root->layout->max_width == int32_t(0x80000000) ? 0 : root->layout->max_width;
  // At most half the work area in each direction. The inner max keeps the upper limit at 1 or
  // more, because std::clamp requires its upper bound not to be below the lower one.
  int32_t cw = std::clamp(wanted, 1, std::max(area.width() / 2, 1));
  // Height depends on width, since narrower text wraps into more lines, so the document is laid
  // out at the width just chosen to obtain it.
  int32_t ch = std::clamp(root->layout_width(box, cw), 1, std::max(area.height() / 2, 1));
  // Sizes the client area first and leaves the position alone. The frame adds an amount known just
  // afterwards, so the outer size is read back before centring.
  w->move_to(RECT{at.x, at.y, at.x + cw, at.y + ch}, true);
  outer = w->window_size();
  gool::rect ref = area;
  if (owner) {
    gool::point o = owner->window_position();
    gool::size os = owner->window_size();
    ref = gool::rect(o.x, o.y, o.x + os.x, o.y + os.y);
  }
  // Centres on the owner, or on the work area without one. An owner from 100 to 900 and a box 300
  // wide give (100 + 900) / 2 - 150 = 350.
  int32_t left = (ref.left + ref.right) / 2 - outer.x / 2, top = (ref.top + ref.bottom) / 2 - outer.y / 2;
  // The max is applied last, so a box larger than the work area is aligned to its left and top
  // edge. std::clamp would not do here, as its bounds could then be the wrong way round.
  left = std::max(area.left, std::min(left, area.right - outer.x));
  top = std::max(area.top, std::min(top, area.bottom - outer.y));
  w->move_to(RECT{left, top, left + outer.x, top + outer.y}, false);
}

// Makes a dialog owned by this window, runs it until it closes, and returns the value given to its
// `close`. The content comes from "html", from "url", or, with neither, from the built-in message
// box.
JSValue window_modal(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    tool::handle<html::host_view> owner(unwrap_window(ctx, this_val));
    // Refused early, because a dialog owned by a closing window would lose its owner while its
    // loop runs.
    if (dialog_closing(owner)) throw om::type_error("parent window is closing");
    JSValueConst params = arg(argc, argv, 0);
    // Kind 6 is what scripts know as Window.DIALOG_WINDOW.
    mswin::window_params p(6);
    if (tool::handle<mswin::window> ow = native_of(owner)) {
      p.parent = ow.ptr();
      p.parent_hwnd = ow->hwnd();
    }
    p.debug = owner->debug_mode() ? 1 : 0;
    window_source src;
    JSValue parameters = JS_UNDEFINED;
    bool has_url = false, has_html = false;
    // An argument that is not an object, such as a plain string, leaves both flags false and so
    // leads to the message box.
    if (JS_IsObject(params)) {
      owned url{ctx, prop(ctx, params, "url")};
      owned html{ctx, prop(ctx, params, "html")};
      // Judged by truthiness, so an empty string or null counts as not given.
      has_url = JS_ToBool(ctx, url.v) > 0;
      has_html = JS_ToBool(ctx, html.v) > 0;
      if (has_url) src.url = value_to_string(ctx, url.v);
      if (has_html) src.html = value_to_string(ctx, html.v);
    }
    if (!has_url && !has_html) {
      // The built-in message box reads what to show from its parameters.
      tool::bytes box = html::builtin_resource(u"msgbox.htm");
      // Without the built-in page there is nothing to show, and the call returns as if the dialog
      // had been dismissed.
      if (!box.length) return JS_UNDEFINED;
      src.html = tool::string(tool::chars(reinterpret_cast<const char*>(box.start), box.length));
      src.url = "halvir:msgbox.htm";
      parameters = JS_DupValue(ctx, params);
    } else {
      if (has_url) src.url = resolve_script_url(document_url_of(ctx)(), tool::url::escape(src.url())());
      // The page is fetched before the dialog is made, so a missing file throws without a window
      // appearing. Its text then goes through src.html, and load_into uses src.url as its address.
      if (src.html.is_empty()) {
        tool::handle<html::request> rq = new html::request(src.url, html::DATA_HTML);
        rq->sync = true;
        // The owner performs the request, as the dialog's own view does not exist yet.
        owner->request(rq);
        if (!rq->is_complete() || rq->data.length() == 0 || !rq->succeeded())
          throw om::type_error(tool::string::format("file not found: %s", src.url.c_str()).c_str());
        src.html = tool::string(tool::chars(reinterpret_cast<const char*>(rq->data().start), rq->data().length));
      }
      p.caption = std::u16string(get_wstring_property(ctx, params, "caption", u"").c_str());
      p.left = int_prop(ctx, params, "x", not_given);
      p.top = int_prop(ctx, params, "y", not_given);
      p.width = int_prop(ctx, params, "width", not_given);
      p.height = int_prop(ctx, params, "height", not_given);
      p.client_size = bool_prop(ctx, params, "client", false);
      // For a dialog with its own page just the "parameters" property is passed on; the message
      // box above gets the whole argument.
      parameters = prop(ctx, params, "parameters");
    }
    // Takes over the reference from either branch, so it is freed on every way out from here,
    // exceptions included.
    owned hold_parameters{ctx, parameters};
    if (!maker) throw om::type_error("no window can be made");
    tool::handle<html::host_view> dialog = maker(p);
    if (!dialog) throw om::error("the dialog could not be made");
    dialog->set_owner(owner);
    owned obj{ctx, JS_NewObjectClass(ctx, int(window_class.id))};
    // An empty weak handle again, which bind_to_view points at the dialog before its first script
    // runs.
    JS_SetOpaque(obj.v, new view_ref());
    bind_to_view(ctx, dialog, obj.v, parameters);
    load_into(dialog, src, p.debug == 1);
    // Measuring needs the loaded document and must come before the loop below, so that the box is
    // already in place while the user sees it.
    if (!has_url && !has_html) fit_message_box(dialog, native_of(owner).ptr());
    tool::handle<mswin::window> w = native_of(dialog);
    // The script side keeps the value `close` left after the dialog's view let go of it.
    tool::handle<xview> side(xview::of(dialog, true));
    // Blocks here while the dialog is open. Its result says whether the loop ended with an answer;
    // the value itself comes from the script side.
    bool got = w && w->run_modal_loop();
    JSValue result = JS_UNDEFINED;
    if (side) {
      // The reference moves from the slot to `result`; setting the slot to undefined keeps it from
      // being freed twice.
      result = side->return_value;
      side->return_value = JS_UNDEFINED;
    }
    // A value passed to `close` counts even when the loop itself reports none. If neither is
    // there, the script receives undefined.
    if (!got && !JS_IsUndefined(result)) got = true;
    if (!got) {
      JS_FreeValue(ctx, result);
      return JS_UNDEFINED;
    }
    return result;
  });
}

// Gives the file dialogs their owner; null when the view has no native window.
HWND hwnd_of(html::host_view* v) {
  tool::handle<mswin::window> w = native_of(v);
  return w ? w->hwnd() : nullptr;
}

// A start path given as a URL or a path, as a local path.
tool::ustring local_path(const tool::ustring& text) {
  // An empty text stays empty, so "no start path" is not run through the URL conversion.
  return text.is_empty() ? text : tool::url::file_url_to_path(text());
}

JSValue window_select_file(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    html::host_view* v = unwrap_window(ctx, this_val);
    JSValueConst params = arg(argc, argv, 0);
    tool::ustring filter = get_wstring_property(ctx, params, "filter", u"All Files (*.*)|*.*");
    tool::ustring extension = get_wstring_property(ctx, params, "extension", u"html");
    tool::ustring path = local_path(get_wstring_property(ctx, params, "path", u""));
    tool::ustring mode = get_wstring_property(ctx, params, "mode", u"open");
    tool::ustring caption = get_wstring_property(ctx, params, "caption", u"Select file:");
    // A missing or unknown mode opens a single file.
    mswin::file_dialog_mode m = mode == u"save"            ? mswin::DIALOG_SAVE
                                : mode == u"open-multiple" ? mswin::DIALOG_OPEN_MULTIPLE
                                                           : mswin::DIALOG_OPEN;
    tool::array<tool::ustring> chosen = mswin::select_file(hwnd_of(v), m, caption(), filter(), extension(), path());
    // Nothing chosen, as when the user cancels, gives null in all modes.
    if (chosen.length() == 0) return JS_NULL;
    // The result's shape follows the mode and not the number of files: "open-multiple" gives an
    // array even for one file, the other modes a single string. Local paths are turned into URLs
    // either way.
    if (m != mswin::DIALOG_OPEN_MULTIPLE) return new_string(ctx, tool::url::path_to_url(chosen[0]())());
    JSValue list = JS_NewArray(ctx);
    if (JS_IsException(list)) throw om::js_error();
    for (uint32_t i = 0; i < uint32_t(chosen.length()); ++i)
      JS_SetPropertyUint32(ctx, list, i, new_string(ctx, tool::url::path_to_url(chosen[i]())()));
    return list;
  });
}

JSValue window_select_folder(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    html::host_view* v = unwrap_window(ctx, this_val);
    JSValueConst params = arg(argc, argv, 0);
    tool::ustring caption = get_wstring_property(ctx, params, "caption", u"Select folder:");
    tool::ustring path = local_path(get_wstring_property(ctx, params, "path", u""));
    tool::ustring chosen = mswin::select_folder(hwnd_of(v), caption(), path());
    // Cancelling gives an empty string here, whereas selectFile gives null.
    if (chosen.is_empty()) return JS_NewString(ctx, "");
    return new_string(ctx, tool::url::path_to_url(chosen())());
  });
}

JSValue window_do_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // Processing messages can close this very window; the handle keeps the view object valid until
    // the call is done.
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    tool::string mode = text_arg(ctx, argc, argv, 0);
    // Translates the mode names to the numbers the native window expects. An omitted or unknown
    // name becomes 0.
    int m = mode == "noWait" ? 1 : mode == "untilQuit" ? 2 : mode == "untilMouseUp" ? 3 : mode == "I/O" ? 4 : 0;
    tool::handle<mswin::window> w = native_of(v);
    // For a closing window no messages are processed, and the answer is true, the same as "not
    // cancelled".
    if (!w || dialog_closing(v)) return JS_TRUE;
    bool not_cancelled = true;
    w->process_pending_messages(m, not_cancelled);
    return JS_NewBool(ctx, not_cancelled);
  });
}

// With a second argument this sets one media variable, without it reads one. Null counts as a
// value to set, since undefined alone selects reading.
JSValue window_media_var(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    tool::ustring name = value_to_wstring(ctx, arg(argc, argv, 0));
    JSValueConst val = arg(argc, argv, 1);
    if (!JS_IsUndefined(val)) {
      tool::value map = tool::value::make_map();
      // A map with a single entry, so that setting one variable goes through the same call as
      // setting many.
      map.set_prop(name, script_to_value(ctx, val));
      v->set_media_vars(map, false, true);
      return JS_UNDEFINED;
    }
    tool::value out;
    // Reading an unknown name also enters it with an empty value; the script gets that empty value
    // as the answer.
    if (!v->media_vars().find(name, out)) {
      tool::value map = tool::value::make_map();
      map.set_prop(name, tool::value());
      v->set_media_vars(map, false, false);
    }
    return value_to_script(ctx, out);
  });
}

JSValue window_media_vars(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = unwrap_window(ctx, this_val);
    JSValueConst vals = arg(argc, argv, 0);
    // An object sets the variables it contains. Without one, a new map of all current names and
    // values is returned, so changing that result does not change the window's variables.
    if (JS_IsObject(vals)) {
      v->set_media_vars(script_to_value(ctx, vals), false, true);
      return JS_UNDEFINED;
    }
    tool::value map = tool::value::make_map();
    const html::media_variables& vars = v->media_vars();
    for (int i = 0; i < vars.size(); ++i) map.set_prop(vars.key(i), vars.value(i));
    return value_to_script(ctx, map);
  });
}

// ---- members: events -----------------------------------------------------------------------------------

xview* side_for(JSContext* ctx, JSValueConst this_val) {
  html::host_view* v = unwrap_window(ctx, this_val);
  xview* side = xview::of(v, true);
  if (!side) throw om::type_error("Window was deleted");
  return side;
}

JSValue window_add_event_listener(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xview* side = side_for(ctx, this_val);
    JSValueConst handler = arg(argc, argv, 1);
    // Checked before anything is stored, so a bad handler leaves the subscriptions unchanged.
    require_event_handler(ctx, handler);
    tool::ustring names = value_to_wstring(ctx, arg(argc, argv, 0));
    add_event_subscriptions(ctx, side->global_subscriptions, nullptr, handler, names,
                            read_listener_options(ctx, argc, argv, 2));
    // Returning the window itself lets calls be chained.
    return JS_DupValue(ctx, this_val);
  });
}

// The native window hears of each event name subscribed to (without its namespace).
void tell_window_of_subscriptions(html::host_view* v, const tool::ustring& names) {
  html::iwindow* w = v ? v->native_window() : nullptr;
  if (!w) return;
  const char16_t* p = names.c_str();
  size_t n = names.length();
  // Names are separated by one or more spaces. "move.tag  size" reports "move" and then "size".
  for (size_t i = 0; i < n;) {
    while (i < n && p[i] == u' ') ++i;
    size_t start = i;
    while (i < n && p[i] != u' ') ++i;
    size_t end = start;
    while (end < i && p[end] != u'.') ++end;
    // A piece that begins with the dot, such as ".tag", has an empty name and is skipped.
    if (end > start) w->on_event_subscribed(tool::ustring(tool::wchars(p + start, end - start)));
  }
}

JSValue window_on(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xview* side = side_for(ctx, this_val);
    JSValueConst handler = arg(argc, argv, 1);
    // Tested here so that the message can quote the value that was passed instead of a function.
    if (!JS_IsFunction(ctx, handler)) {
      tool::string text = value_to_string(ctx, handler);
      throw om::type_error(tool::string::format("%s is not a function", text.c_str()).c_str());
    }
    tool::ustring names = value_to_wstring(ctx, arg(argc, argv, 0));
    add_event_subscriptions(ctx, side->global_subscriptions, nullptr, handler, names, {});
    // Comes after the subscription, so the handler is already in place if the native window reacts
    // at once.
    tell_window_of_subscriptions(unwrap_window(ctx, this_val), names);
    return JS_DupValue(ctx, this_val);
  });
}

JSValue window_off(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    xview* side = side_for(ctx, this_val);
    // The first argument is passed on unconverted, leaving it to remove_event_subscriptions to
    // decide by its type what to remove.
    remove_event_subscriptions(ctx, side->global_subscriptions, arg(argc, argv, 0));
    return JS_DupValue(ctx, this_val);
  });
}

// Stops handlers that dispatch the same kind of event again from exhausting the stack.
constexpr int max_window_dispatch_depth = 32;

// Sends the event to the view's window-level handlers now; whether one handled it.
bool send_to_view(html::host_view* v, html::event_behavior* b) {
  // A handler may close the window, and the handled state is read after the event has run.
  tool::handle<html::view> hold(v);
  // An event used before may still name an element; clearing the target makes it a window-level
  // event again.
  b->target = nullptr;
  v->send_event(b);
  return b->is_handled();
}

JSValue window_dispatch_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    auto* b = tool::type_cast<html::event_behavior>(unwrap_event(ctx, arg(argc, argv, 0)));
    if (!b) throw om::type_error("Event was deleted");
    // Keeps the event alive even if a handler drops the last script reference to it, or, when
    // posted, until this call ends.
    tool::handle<html::event> hold(b);
    // True as the second argument posts the event and returns at once with true, as nobody has had
    // a chance to handle it.
    if (bool_arg(ctx, argc, argv, 1, false)) {
      b->target = nullptr;
      v->post_event(b, false);
      return JS_TRUE;
    }
    xview* side = xview::of(v, true);
    // The depth is tested before it is raised, so values 0 to 32 pass: 33 dispatches may be nested
    // in one window, and the 34th throws.
    if (side->dispatch_depth > max_window_dispatch_depth) throw om::range_error("cyclic event");
    ++side->dispatch_depth;
    bool handled = send_to_view(v, b);
    --side->dispatch_depth;
    // Inverted as in the DOM: false tells the sender that a handler took the event.
    return JS_NewBool(ctx, !handled);
  });
}

JSValue window_xcall(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    html::script_call_record rec;
    rec.name = text_arg(ctx, argc, argv, 0);
    // Index 0 is the function's name, so the arguments start at 1. They are converted once, before
    // the first handler is tried.
    for (int i = 1; i < argc; ++i) rec.argv.push(script_to_value(ctx, argv[i]));
    // The window-level handlers in their order; the first that takes the call answers it.
    for (tool::handle<html::ctl> c = v->attached_controls(); c; c = c->next)
      if (c->dispatch_call(v, nullptr, rec)) return value_to_script(ctx, rec.result);
    // Reached when no attached handler took the call, so a misspelt name shows up as an error
    // instead of an undefined result.
    throw om::type_error(tool::string::format("unknown name '%s'", rec.name.c_str()).c_str());
  });
}

// ---- statics --------------------------------------------------------------------------------------------

JSValue static_this(JSContext* ctx, JSValueConst) {
  // Null when the script's context has no host view.
  return member(ctx, [&] { return wrap_window(ctx, view_of_context(ctx)); });
}

JSValue static_share(JSContext* ctx, JSValueConst) {
  return member(ctx, [&] {
    runtime* rt = runtime_of(ctx);
    // Made on first use and kept in the runtime, not in a window. All contexts of that runtime
    // therefore get the same object, which is how windows share data.
    if (JS_IsUndefined(rt->shared_object)) rt->shared_object = JS_NewObject(ctx);
    return JS_DupValue(ctx, rt->shared_object);
  });
}

JSValue static_all(JSContext* ctx, JSValueConst) {
  return member(ctx, [&] {
    JSValue out = JS_NewArray(ctx);
    tool::array<tool::handle<html::host_view>> views = html::host_view::registered_views();
    uint32_t n = 0;
    // Goes backwards through the registered views and skips destroyed ones and those that are not
    // frame or dialog windows. The separate counter keeps the script array free of gaps.
    for (int i = views.length(); i-- > 0;) {
      html::host_view* v = views[i];
      if (v->is_destroyed() || !top_level_of(v)) continue;
      JS_SetPropertyUint32(ctx, out, n++, wrap_window(ctx, v));
    }
    return out;
  });
}

JSValue static_ticks(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  // Set on the first call, so the count starts near 0 there and not at system start. The clock
  // runs in units of 100 ns, and 10000 of them make a millisecond: 25000000 units give 2500.
  static const uint64_t first = sys::now_100ns();
  return JS_NewInt32(ctx, int32_t((sys::now_100ns() - first) / 10000));
}

// Has two forms: a function is queued for the calling document, while an event is posted to each
// registered view that is still alive. Both return true at once, without waiting for handlers.
JSValue static_post(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValueConst what = arg(argc, argv, 0);
    if (JS_IsFunction(ctx, what)) {
      html::host_view* v = view_of_context(ctx);
      html::element* doc = xcontext(ctx).document();
      // Without a view or document there is nowhere to queue the function, and it is dropped
      // without an error.
      if (v && doc) v->post_script_function(doc, script_to_value(ctx, what), bool_arg(ctx, argc, argv, 1, true));
      return JS_TRUE;
    }
    auto* b = tool::type_cast<html::event_behavior>(unwrap_event(ctx, what));
    if (!b) throw om::type_error("Event was deleted");
    tool::handle<html::event> hold(b);
    tool::array<tool::handle<html::host_view>> views = html::host_view::registered_views();
    for (int i = views.length(); i-- > 0;)
      if (!views[i]->is_destroyed()) {
        b->target = nullptr;
        views[i]->post_event(b, false);
      }
    return JS_TRUE;
  });
}

JSValue static_send(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    auto* b = tool::type_cast<html::event_behavior>(unwrap_event(ctx, arg(argc, argv, 0)));
    if (!b) throw om::type_error("Event was deleted");
    tool::handle<html::event> hold(b);
    // The array holds a handle to each view, so handlers may close windows during the loop;
    // is_destroyed is tested again at each step for that reason.
    tool::array<tool::handle<html::host_view>> views = html::host_view::registered_views();
    for (int i = views.length(); i-- > 0;)
      if (!views[i]->is_destroyed() && send_to_view(views[i], b)) return JS_TRUE;
    return JS_FALSE;
  });
}

JSValue static_element_at(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    html::host_view* v = view_of_context(ctx);
    if (!v) return JS_NULL;
    // Omitted coordinates count as 0, and the numbers are handed to the hit test unscaled.
    html::element* el = v->hit_test(gool::point(int_arg(ctx, argc, argv, 0, 0), int_arg(ctx, argc, argv, 1, 0)));
    return el ? wrap_node(ctx, el) : JS_NULL;
  });
}

// performDrag(data, mode, source, x, y): drags the data from an element (its picture follows the
// pointer) or with a Graphics.Image held at (x, y); answers the effect the drop chose.
JSValue window_perform_drag(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::handle<html::host_view> v(unwrap_window(ctx, this_val));
    tool::handle<html::clipboard::data> data = script_to_clipboard_data(ctx, arg(argc, argv, 0));
    tool::string mode = text_arg(ctx, argc, argv, 1);
    // The allowed effects are bits: 1 copy, 2 move, 3 both. An omitted or unknown mode allows
    // copying alone.
    uint32_t effects = mode == "move" ? 2u : mode == "any" ? 3u : 1u;
    JSValueConst source = arg(argc, argv, 2);
    uint32_t chosen = 0;
    bool ran = false;
    // An element is tried first and an image second. A source that is neither starts no drag, and
    // the answer is null.
    if (html::element* el = JS_IsObject(source) ? unwrap_any_element(ctx, source) : nullptr) {
      ran = v->drag_element(el, data.ptr(), effects, &chosen);
    } else if (gool::image* img = JS_IsObject(source) ? unwrap_image(ctx, source) : nullptr) {
      gool::point at(int_arg(ctx, argc, argv, 3, 0), int_arg(ctx, argc, argv, 4, 0));
      ran = v->drag_with_image(img, at, data.ptr(), effects, &chosen);
    }
    if (!ran) return JS_NULL;
    // The drop reports one of the same bits. Anything other than 1 or 2, such as 0 for a cancelled
    // drag, gives null.
    return chosen == 1 ? JS_NewString(ctx, "copy") : chosen == 2 ? JS_NewString(ctx, "move") : JS_NULL;
  });
}

// ---- tables ----------------------------------------------------------------------------------------------

JSCFunctionListEntry method(const char* name, JSCFunction* fn, int length) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CFUNC;
  e.u.func.length = uint8_t(length);
  e.u.func.cproto = JS_CFUNC_generic;
  e.u.func.cfunc.generic = fn;
  return e;
}

JSCFunctionListEntry getter(const char* name, getter_fn fn) { return accessor(name, fn, nullptr); }

// Shared by all Window objects through their prototype. "screen" and "monitor" are two names for
// one getter. A new member needs its entry here, with the flags that are writable marked by the
// last argument of flag_entry.
const JSCFunctionListEntry window_members[] = {
    method("move", window_move, 5),
    method("moveTo", window_move_to, 6),
    method("close", window_close, 1),
    method("mediaVar", window_media_var, 2),
    method("mediaVars", window_media_vars, 1),
    getter("graphicsBackend", get_graphics_backend),
    getter("parameters", get_parameters),
    method("addEventListener", window_add_event_listener, 3),
    method("dispatchEvent", window_dispatch_event, 2),
    method("on", window_on, 2),
    method("off", window_off, 1),
    method("activate", window_activate, 1),
    method("box", window_box, 4),
    method("xcall", window_xcall, 2),
    method("performDrag", window_perform_drag, 5),
    method("load", window_load, 1),
    getter("isAlive", get_is_alive),
    accessor("state", get_state, set_state),
    accessor("frameType", get_frame_type, set_frame_type),
    accessor("caption", get_caption, set_caption),
    accessor("minSize", get_min_size, put_min_size),
    accessor("maxSize", get_max_size, put_max_size),
    flag_entry("isResizable", RESIZABLE, true),
    flag_entry("isMaximizable", MAXIMIZABLE, true),
    flag_entry("isMinimizable", MINIMIZABLE, true),
    flag_entry("isTopmost", TOPMOST, true),
    flag_entry("isEnabled", ENABLED, true),
    flag_entry("isActive", ACTIVE, false),
    accessor("aspectRatio", get_aspect_ratio, set_aspect_ratio),
    getter("document", get_document),
    method("screenBox", window_screen_box, 3),
    getter("screen", get_screen),
    getter("monitor", get_screen),
    method("modal", window_modal, 1),
    method("doEvent", window_do_event, 1),
    method("selectFile", window_select_file, 1),
    method("selectFolder", window_select_folder, 1),
    accessor("blurBehind", get_blur_behind, set_blur_behind),
    accessor("icon", get_icon, set_icon),
    method("requestAttention", window_request_attention, 1),
    method("trayIcon", window_tray_icon, 1),
    method("focusable", window_focusable, 2),
    accessor("eventsRoot", get_events_root, set_events_root),
    getter("parent", get_parent),
    accessor("focus", get_focus, set_focus),
    method("update", window_update, 0),
};

// These go on the constructor and not on the prototype, so scripts write Window.this or
// Window.all. "screens" and "monitors" give the same count.
const JSCFunctionListEntry window_statics[] = {
    getter("this", static_this),
    getter("share", static_share),
    getter("all", static_all),
    getter("screens", static_screens),
    getter("monitors", static_screens),
    method("screenBox", static_screen_box, 4),
    method("ticks", static_ticks, 0),
    method("post", static_post, 2),
    method("send", static_send, 2),
    method("elementAt", static_element_at, 2),
};

// Named window assets: a window-level handler whose script class is named like the property
// answers it with its asset (a new Asset object each time, null without one).
int window_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  tool::handle<html::host_view> v = live_view(ctx, obj);
  // The quick way out for a closed window or one without handlers, which leaves the lookup to the
  // prototype.
  if (!v || !v->attached_controls()) return FALSE;
  const char* name = nullptr;
  int found = FALSE;
  for (tool::handle<html::ctl> c = v->attached_controls(); c && !found; c = c->next) {
    const hom_class_record* rec = c->script_class();
    if (!rec || !rec->name) continue;
    // The name is converted when the first named handler is met, and then reused. Returning -1
    // here frees nothing, as there is no string yet.
    if (!name && !(name = JS_AtomToCString(ctx, prop))) return -1;
    if (std::strcmp(rec->name, name) != 0) continue;
    found = TRUE;
    // The engine passes no descriptor when it asks merely whether the property exists, so no asset
    // object is made in that case.
    if (desc) {
      desc->flags = JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE;
      desc->getter = JS_UNDEFINED;
      desc->setter = JS_UNDEFINED;
      desc->value = wrap_asset(ctx, c->asset());
    }
  }
  if (name) JS_FreeCString(ctx, name);
  return found;
}

// Setting just this one hook leaves the others null, which keeps the engine's normal behaviour for
// writing, deleting and listing properties.
JSClassExoticMethods window_exotic = [] {
  JSClassExoticMethods m{};
  m.get_own_property = &window_own_property;
  return m;
}();

}  // namespace

// Defined outside the unnamed namespace so that code elsewhere can refer to the class;
// finalize_window and window_exotic have to come before it.
script_class window_class{"Window", &finalize_window, &window_exotic};

void set_window_maker(window_maker fn) { maker = fn; }

JSValue wrap_window(JSContext* ctx, html::host_view* v) {
  // No view and a destroyed one both become null, so callers need not test before wrapping.
  if (!v || v->is_destroyed()) return JS_NULL;
  xview* side = xview::of(v, true);
  if (!side) return JS_NULL;
  // One view keeps one object while its slot is filled, so comparing two results with === works
  // and properties a script adds are found again.
  if (JS_IsObject(side->window_object)) return JS_DupValue(ctx, side->window_object);
  JSValue obj = JS_NewObjectClass(ctx, int(window_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  // The link is weak, so a Window object held by a script does not keep a closed window's view
  // alive.
  JS_SetOpaque(obj, new view_ref(v));
  // The slot gets a second reference; the first goes to the caller.
  side->set_slot(side->window_object, JS_DupValue(ctx, obj));
  return obj;
}

html::host_view* unwrap_window(JSContext* ctx, JSValueConst v) {
  tool::handle<html::host_view> hv = live_view(ctx, v);
  // Members that use this function get the liveness check from it and do not repeat it.
  if (!hv) throw om::type_error("Window was deleted");
  return hv.ptr();  // the caller's view holds it: views die only from their own message loop
}

void define_window_class(JSContext* ctx, JSValueConst global) {
  // Stops when the class could not be defined, as the constructor fetched on the next line would
  // then be missing.
  if (!define_class(ctx, window_class, window_members, int(std::size(window_members)), construct_window, 2, global)) return;
  JSValue ctor = JS_GetPropertyStr(ctx, global, "Window");
  static const struct {
    const char* name;
    int value;
  } constants[] = {{"WINDOW_STATE_NA", 0}, {"WINDOW_SHOWN", 1},     {"WINDOW_MINIMIZED", 2},
                   {"WINDOW_MAXIMIZED", 3}, {"WINDOW_HIDDEN", 4},   {"WINDOW_FULL_SCREEN", 5},
                   {"FRAME_WINDOW", 5},     {"DIALOG_WINDOW", 6},   {"POPUP_WINDOW", 2},
                   {"TOOL_WINDOW", 3}};
  // Just the enumerable flag is given, so scripts can list these constants but neither change nor
  // delete them. The numbers are the ones that `state` and the constructor's "type" work with, so
  // both places have to stay in step.
  for (const auto& c : constants)
    JS_DefinePropertyValueStr(ctx, ctor, c.name, JS_NewInt32(ctx, c.value), JS_PROP_ENUMERABLE);
  JS_SetPropertyFunctionList(ctx, ctor, window_statics, int(std::size(window_statics)));
  // Gives back the reference taken by JS_GetPropertyStr; the global object still holds the
  // constructor.
  JS_FreeValue(ctx, ctor);
}

}  // namespace qjs
