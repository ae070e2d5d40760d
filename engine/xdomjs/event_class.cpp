// Event (also CustomEvent): the script face of engine event records. Every member reads or
// changes the record through its virtual operations, so one member answers for every kind.
#include "base/utf.h"
#include "graphics/key_tables.h"
#include "sys/user/input.h"
#include "view/event_names.h"
#include "view/host_view.h"
#include "view/key_names.h"
#include "xdomjs/clipboard_data.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/event_proxy.h"
#include "xdomjs/function_list.h"
#include "xdomjs/object_proxy.h"

namespace html {

event_proxy::~event_proxy() {
  // Clears the record's link only while it still names this proxy. Left in place, the link would
  // dangle and wrap_event would reuse a destroyed proxy.
  if (live_ && live_->script_link == this) live_->script_link = nullptr;
}

// Moves the proxy from the engine's record to a copy of its own, so an Event object that script
// has kept can still be read after dispatch. Clearing live_ also stops the destructor from
// touching the ended record.
void event_proxy::live_record_ends(const event& record) {
  if (&record != live_) return;
  own_ = record.clone();
  live_ = nullptr;
}

}  // namespace html

namespace qjs {

namespace {

// Declared ahead because the class entry needs the finalizer's address and the finalizer needs the
// class id.
void finalize_event(JSRuntime* rt, JSValue val);
script_class event_class{"Event", &finalize_event};

void finalize_event(JSRuntime*, JSValue val) {
  // Gives back the reference new_event_object took. The opaque pointer is null for an object that
  // never got its proxy.
  if (auto* p = static_cast<html::event_proxy*>(JS_GetOpaque(val, event_class.id))) p->release();
}

// An undefined proto picks the prototype registered for the class; the constructor passes one so
// that script subclasses keep theirs. The reference is taken only once the object exists, so a
// failed creation leaves the count unchanged.
JSValue new_event_object(JSContext* ctx, JSValueConst proto, html::event_proxy* p) {
  JSValue obj = JS_IsUndefined(proto) ? JS_NewObjectClass(ctx, int(event_class.id))
                                      : JS_NewObjectProtoClass(ctx, proto, event_class.id);
  if (JS_IsException(obj)) return obj;
  p->add_ref();
  JS_SetOpaque(obj, p);
  return obj;
}

// Throws when there is no record, so the members below use the result without a null test.
html::event* rec(JSContext* ctx, JSValueConst this_val) { return unwrap_event(ctx, this_val); }

// The first row is compared with group(), the second with type(). KEY and KEYPRESS are the same
// number, so a type means nothing until the group has been tested.
constexpr uint32_t MOUSE = 0x1, KEY = 0x2, BEHAVIOR = 0x100;
constexpr uint32_t WHEEL = 0x06, KEYPRESS = 0x02;

bool is_wheel(const html::event* e) { return e->group() == MOUSE && e->type() == WHEEL; }
bool is_key_down_up(const html::event* e) { return e->group() == KEY && (e->type() == 0 || e->type() == 1); }

// Device pixels to device-independent pixels of the calling context's view.
double to_dips(JSContext* ctx, int32_t px, bool vertical) {
  // Without a view, or with a resolution of zero or less, the pixels pass through unchanged. At
  // 144 dpi, 150 pixels become 150 * 96 / 144 = 100.
  html::view* v = xcontext(ctx).view();
  if (!v) return px;
  html::resolution_pair r = v->resolution();
  int32_t dpi = vertical ? r.y : r.x;
  return dpi > 0 ? double(px) * 96.0 / double(dpi) : px;
}

JSValue get_bubbles(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewBool(ctx, rec(ctx, t)->bubbles()); });
}
JSValue get_cancelable(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewBool(ctx, rec(ctx, t)->cancelable != 0); });
}
JSValue get_current_target(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return wrap_node(ctx, rec(ctx, t)->current_target); });
}
JSValue get_target(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return wrap_node(ctx, rec(ctx, t)->target); });
}
JSValue get_phase(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    // Uses the DOM numbers: 1 capturing, 2 at target, 3 bubbling. While the event is sinking the
    // answer is 1 even on the target itself; 2 needs the non-sinking pass.
    if (!e->is_sinking() && e->target.ptr() == e->current_target.ptr()) return JS_NewInt32(ctx, 2);
    return JS_NewInt32(ctx, e->is_sinking() ? 1 : 3);
  });
}
JSValue get_type(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    tool::ustring name = rec(ctx, t)->type_name();
    return name.length() ? new_string_from_wide(ctx, name()) : JS_NewString(ctx, "unknown");
  });
}
// A map or an array in the record becomes one script object the first time it is read, and the
// record keeps that object: reading twice gives the same object, and what a handler writes into
// it reaches the engine (a list's "contentrequired" answer, for one).
JSValue get_detail(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    // Drag and drop events carry the data set being dragged.
    if (auto* x = tool::type_cast<html::event_exchange>(e))
      if (auto* set = dynamic_cast<html::clipboard::data*>(x->data_set.ptr()))
        return clipboard_data_to_script(ctx, set);
    tool::value d = e->detail();
    JSValue obj = value_to_script(ctx, d);
    context* c = context::of(ctx);
    // Once stored, the detail is an object and no longer a map or array, so later reads skip this
    // step. Plain values are converted anew at each read, and a failed conversion is not stored.
    if ((d.is_map() || d.is_array()) && c && JS_IsObject(obj))
      e->set_detail(tool::value::make_object(new object_proxy(c, obj)));
    return obj;
  });
}
JSValue set_detail(JSContext* ctx, JSValueConst t, JSValueConst v) {
  tool::value val = script_to_value(ctx, v);
  return member(ctx, [&] {
    rec(ctx, t)->set_detail(val);
    return JS_UNDEFINED;
  });
}
// "data" and "detail" share one getter; only their setters go to different operations of the
// record.
JSValue set_data(JSContext* ctx, JSValueConst t, JSValueConst v) {
  tool::value val = script_to_value(ctx, v);
  return member(ctx, [&] {
    rec(ctx, t)->set_data(val);
    return JS_UNDEFINED;
  });
}
JSValue get_reason(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    int32_t r = rec(ctx, t)->reason();
    // Both negative values -1 and -2 read as 0; any other reason passes through.
    return JS_NewInt32(ctx, r == -1 || r == -2 ? 0 : r);
  });
}
JSValue set_reason(JSContext* ctx, JSValueConst t, JSValueConst v) {
  int32_t r = 0;
  // The conversion can run script and throw. It comes before the record is touched, and the
  // exception is already pending, so JS_EXCEPTION is enough.
  if (JS_ToInt32(ctx, &r, v) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    rec(ctx, t)->set_reason(r);
    return JS_UNDEFINED;
  });
}
JSValue get_source(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return wrap_node(ctx, rec(ctx, t)->source()); });
}
JSValue set_source(JSContext* ctx, JSValueConst t, JSValueConst v) {
  return member(ctx, [&] {
    html::element* el = unwrap_element(ctx, v);
    rec(ctx, t)->set_source(el);
    return JS_UNDEFINED;
  });
}
// The property table needs a separate plain function for each key, hence one instance per bit. The
// state is the one stored in the record, not the keyboard's state at the time of reading.
template <uint32_t Bit>
JSValue get_modifier(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewBool(ctx, (rec(ctx, t)->key_state & Bit) != 0); });
}
JSValue get_button(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    uint32_t b = rec(ctx, t)->button();
    return b == 0x80000000u ? JS_UNDEFINED : JS_NewInt32(ctx, int32_t(b));
  });
}
JSValue get_buttons(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewInt64(ctx, rec(ctx, t)->buttons()); });
}
JSValue get_client(JSContext* ctx, JSValueConst t, int vertical) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    gool::point p = e->view_pos();
    gool::point origin{0, 0};
    // The origin moves only when the target's document has a parent, that is, when it is nested in
    // another one. With view x 300 and the nested document's left edge at 100, clientX is 200 at
    // 96 dpi and 100 at 192 dpi. An event without a target keeps the view's origin.
    if (html::element* doc = e->target ? e->target->get_document() : nullptr)
      if (html::view* v = xcontext(ctx).view(); v && doc->parent_ptr()) {
        gool::rect box = doc->border_box(v, 4);
        origin = {box.left, box.top};
      }
    return JS_NewFloat64(ctx, to_dips(ctx, vertical ? p.y - origin.y : p.x - origin.x, vertical));
  });
}
JSValue get_client_x(JSContext* ctx, JSValueConst t) { return get_client(ctx, t, 0); }
JSValue get_client_y(JSContext* ctx, JSValueConst t) { return get_client(ctx, t, 1); }
JSValue get_screen(JSContext* ctx, JSValueConst t, int vertical) {
  return member(ctx, [&] {
    gool::point p = rec(ctx, t)->view_pos();
    // The window layer does not report the client area's place on the screen: view positions.
    return JS_NewInt32(ctx, vertical ? p.y : p.x);
  });
}
JSValue get_screen_x(JSContext* ctx, JSValueConst t) { return get_screen(ctx, t, 0); }
JSValue get_screen_y(JSContext* ctx, JSValueConst t) { return get_screen(ctx, t, 1); }
JSValue get_window_x(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewFloat64(ctx, to_dips(ctx, rec(ctx, t)->view_pos().x, false)); });
}
JSValue get_window_y(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewFloat64(ctx, to_dips(ctx, rec(ctx, t)->view_pos().y, true)); });
}
JSValue get_x(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewFloat64(ctx, to_dips(ctx, rec(ctx, t)->element_pos().x, false)); });
}
JSValue get_y(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] { return JS_NewFloat64(ctx, to_dips(ctx, rec(ctx, t)->element_pos().y, true)); });
}
JSValue get_on_icon(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    auto* m = tool::type_cast<html::event_mouse>(rec(ctx, t));
    // A record that is not a mouse event gives undefined.
    return m ? wrap_node(ctx, m->icon_element) : JS_UNDEFINED;
  });
}
JSValue get_delta(JSContext* ctx, JSValueConst t, int vertical) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    if (!is_wheel(e)) return JS_UNDEFINED;
    // A wheel record packs two signed 16-bit amounts: vertical in the low half, horizontal in the
    // high half. The casts restore the sign, so 0xFFFF0003 gives v = 3 and h = -1. Without Shift
    // that is deltaX -1 and deltaY -3; with Shift the axes trade places and give 3 and 1.
    int32_t v = int16_t(e->buttons() & 0xFFFF), h = int16_t(e->buttons() >> 16);
    bool shift = (e->key_state & html::SHIFT_KEY_PRESSED) != 0;
    int32_t dx = shift ? v : h, dy = shift ? -h : -v;
    return JS_NewInt32(ctx, vertical ? dy : dx);
  });
}
JSValue get_delta_x(JSContext* ctx, JSValueConst t) { return get_delta(ctx, t, 0); }
JSValue get_delta_y(JSContext* ctx, JSValueConst t) { return get_delta(ctx, t, 1); }
JSValue get_delta_z(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    // Called only for its check, so that an object without a record throws here as in the other
    // members.
    rec(ctx, t);
    return JS_UNDEFINED;
  });
}
JSValue get_delta_mode(JSContext* ctx, JSValueConst t) {
  // In the DOM, mode 1 means that the deltas count lines.
  return member(ctx, [&] { return is_wheel(rec(ctx, t)) ? JS_NewInt32(ctx, 1) : JS_UNDEFINED; });
}
JSValue get_code(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    // Other events give an empty string here, while keyCode gives undefined for them.
    return new_string(ctx, is_key_down_up(e) ? html::key_name_of(e->key_code())() : tool::chars());
  });
}
JSValue get_key_code(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    return is_key_down_up(e) ? JS_NewInt64(ctx, e->key_code()) : JS_UNDEFINED;
  });
}
JSValue get_platform_key_code(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    return is_key_down_up(e) && e->platform_key_code() != -1 ? JS_NewInt32(ctx, e->platform_key_code())
                                                              : JS_UNDEFINED;
  });
}
JSValue get_key(JSContext* ctx, JSValueConst t) {
  return member(ctx, [&] {
    html::event* e = rec(ctx, t);
    // Only a key press carries a character. Key down and key up give an empty string, and script
    // reads "code" for those.
    if (e->group() != KEY || e->type() != KEYPRESS) return JS_NewString(ctx, "");
    uint32_t c = e->key_code();
    char16_t units[2];
    size_t n = 0;
    if (c > 0x10FFFE) {
      n = 0;
    } else if (c >= 0x10000) {
      // Code points above the 16-bit range are split into a surrogate pair. For 0x1F600 the offset
      // is 0xF600; its upper bits, 0x3D, give 0xD83D and its low ten bits, 0x200, give 0xDE00.
      units[0] = char16_t(0xD800 + ((c - 0x10000) >> 10));
      units[1] = char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
      n = 2;
    } else {
      units[0] = char16_t(c);
      n = 1;
    }
    return new_string_from_wide(ctx, tool::wchars(units, n));
  });
}
JSValue prevent_default(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return member(ctx, [&] {
    // Adds the bit to the record's code and keeps the other bits. It is set whatever the event's
    // cancelable value is.
    rec(ctx, t)->code |= html::PREVENTED;
    return JS_TRUE;
  });
}
// Serves both stopPropagation and stopImmediatePropagation, which therefore act alike.
JSValue stop_propagation(JSContext* ctx, JSValueConst t, int, JSValueConst*) {
  return member(ctx, [&] {
    rec(ctx, t)->code |= html::HANDLED;
    return JS_TRUE;
  });
}

// ---- construction ----------------------------------------------------------------------------

bool init_member(JSContext* ctx, JSValueConst init, const char* name, JSValue& out) {
  // Always sets out, so callers free it even after a false answer. A property that holds undefined
  // counts as absent, but null counts as present. A throwing getter ends the construction.
  out = JS_UNDEFINED;
  if (!JS_IsObject(init)) return false;
  out = JS_GetPropertyStr(ctx, init, name);
  if (JS_IsException(out)) throw om::js_error();
  return !JS_IsUndefined(out);
}

bool init_flag(JSContext* ctx, JSValueConst init, const char* name) {
  JSValue v;
  bool present = init_member(ctx, init, name, v);
  bool on = present && JS_ToBool(ctx, v) > 0;
  JS_FreeValue(ctx, v);
  return on;
}

void init_modifiers(JSContext* ctx, JSValueConst init, html::event* e) {
  const std::pair<const char*, uint32_t> bits[] = {{"ctrlKey", html::CONTROL_KEY_PRESSED},
                                                   {"shiftKey", html::SHIFT_KEY_PRESSED},
                                                   {"altKey", html::ALT_KEY_PRESSED},
                                                   {"metaKey", html::META_KEY_PRESSED}};
  // Bits are only added: ctrlKey: false does not clear a bit the record already has.
  for (const auto& b : bits)
    if (init_flag(ctx, init, b.first)) e->key_state |= b.second;
}

// Parses the type as an event subscription and lets the group found choose the record class.
// Groups other than behavior, mouse and key are refused. Script may use names of its own, which
// travel in custom_name.
tool::handle<html::event> make_record(JSContext* ctx, JSValueConst type, JSValueConst init) {
  html::subscription s;
  s.parse(value_to_wstring(ctx, type)());
  tool::handle<html::event> e;
  if (s.group == int32_t(BEHAVIOR)) {
    auto* b = new html::event_behavior(nullptr, nullptr, uint32_t(s.code), 0);
    b->name = s.custom_name;
    b->set_bubbles(0);
    b->cancelable = 0;
    e = b;
  } else if (s.group == int32_t(MOUSE)) {
    auto* m = new html::event_mouse(nullptr, {0, 0}, 0, html::current_key_state);
    m->code = uint32_t(s.code);
    m->cancelable = 0;
    e = m;
    if (JS_IsObject(init)) {
      init_modifiers(ctx, init, m);
      JSValue v;
      if (init_member(ctx, init, "button", v)) {
        int32_t n = 0;
        if (JS_ToInt32(ctx, &n, v) < 0) throw om::js_error();
        // Turns a button number into a bit, so button 1 becomes 2. The mask keeps the shift below
        // 32, where it would be undefined.
        m->button_state = 1u << (uint32_t(n) & 31);
      }
      JS_FreeValue(ctx, v);
      if (init_member(ctx, init, "buttons", v)) {
        uint32_t n = 0;
        if (JS_ToUint32(ctx, &n, v) < 0) throw om::js_error();
        // Read after "button" and replaces it: { button: 0, buttons: 6 } ends with 6.
        m->button_state = n;
      }
      JS_FreeValue(ctx, v);
    }
  } else if (s.group == int32_t(KEY)) {
    auto* k = new html::event_key(nullptr, uint32_t(s.code));
    e = k;
    if (JS_IsObject(init)) {
      init_modifiers(ctx, init, k);
      JSValue v;
      // "key" matters only for a key press and "code" only for key down and up. The value read
      // here is freed after both branches, whichever one runs.
      if (init_member(ctx, init, "key", v) && k->type() == KEYPRESS) {
        tool::string text = value_to_string(ctx, v);
        tool::ustring wide = tool::utf8_to_ustring(text());
        uint32_t c = wide.length() ? uint32_t(wide[0]) : 0;
        // Only the first character of the text is kept. A surrogate pair is joined into one code
        // point: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        if (c >= 0xD800 && c < 0xDC00 && wide.length() > 1)
          c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(wide[1]) - 0xDC00);
        k->key = c;
      } else if (k->type() <= 1) {
        JSValue code;
        if (init_member(ctx, init, "code", code)) {
          tool::string name = value_to_string(ctx, code);
          int32_t kc = html::key_code_of(name());
          // An unknown key name gives a negative code and leaves the record's key as it was.
          if (kc >= 0) k->key = uint32_t(kc);
        }
        JS_FreeValue(ctx, code);
      }
      JS_FreeValue(ctx, v);
    }
  } else {
    throw om::type_error("unsupported event type");
  }
  e->ns = s.ns;
  if (JS_IsObject(init)) {
    // With an init object, a missing flag means false, as in the DOM.
    e->set_bubbles(init_flag(ctx, init, "bubbles") ? 1 : 0);
    e->cancelable = init_flag(ctx, init, "cancelable") ? 1 : 0;
    JSValue v;
    // "detail" wins over "data", even when it is null. When it is absent, the comma expression
    // frees the first value before v is filled again, so the single free below is enough for
    // either path.
    if (init_member(ctx, init, "detail", v) || (JS_FreeValue(ctx, v), init_member(ctx, init, "data", v)))
      e->set_data(script_to_value(ctx, v));
    JS_FreeValue(ctx, v);
  }
  return e;
}

JSValue construct_event(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int) {
  return member(ctx, [&] {
    if (argc < 1 || !JS_IsString(argv[0])) throw om::type_error("expecting event type name");
    // Read from new_target, so for a class that extends Event the object gets the subclass's
    // prototype.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    tool::handle<html::event> e;
    try {
      e = make_record(ctx, argv[0], arg(argc, argv, 1));
    } catch (...) {
      // A JSValue has no destructor, so the prototype must be freed by hand before the error
      // travels on.
      JS_FreeValue(ctx, proto);
      throw;
    }
    tool::handle<html::event_proxy> p(new html::event_proxy(e));
    JSValue obj = new_event_object(ctx, proto, p);
    JS_FreeValue(ctx, proto);
    return obj;
  });
}

// Event.keyState(name): whether the key is down (caps, num and scroll lock: down or toggled on);
// undefined for a name the key table does not have.
JSValue key_state(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::string name = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    int32_t code = html::key_code_of(name());
    if (code < 0) return JS_UNDEFINED;
    // The static initializer builds the key tables once, at the first call that gets this far. It
    // has to run before scan_code_by_key is read.
    static const bool built = (gool::build_key_tables(), true);
    (void)built;
    UINT scan = code < gool::KEY_CODE_COUNT ? UINT(gool::scan_code_by_key[code]) : 0;
    UINT vk = MapVirtualKeyW(scan, MAPVK_VSC_TO_VK);
    SHORT state = GetKeyState(int(vk));
    // These are the Windows virtual keys of Caps Lock, Num Lock and Scroll Lock. In the key state
    // the high bit means down and the low bit toggled, so a state of 0x0001 is true for a lock key
    // and false for any other.
    bool lock = vk == 0x14 || vk == 0x90 || vk == 0x91;
    return JS_NewBool(ctx, lock ? (state & 0x8001) != 0 : (state & 0x8000) != 0);
  });
}

const JSCFunctionListEntry event_members[] = {
    string_entry("[Symbol.toStringTag]", "Event"),
    accessor("bubbles", get_bubbles, nullptr),
    accessor("cancelable", get_cancelable, nullptr),
    accessor("currentTarget", get_current_target, nullptr),
    accessor("eventPhase", get_phase, nullptr),
    accessor("target", get_target, nullptr),
    accessor("type", get_type, nullptr),
    accessor("detail", get_detail, set_detail),
    accessor("data", get_detail, set_data),
    accessor("reason", get_reason, set_reason),
    accessor("source", get_source, set_source),
    accessor("altKey", get_modifier<html::ALT_KEY_PRESSED>, nullptr),
    accessor("ctrlKey", get_modifier<html::CONTROL_KEY_PRESSED>, nullptr),
    accessor("metaKey", get_modifier<html::META_KEY_PRESSED>, nullptr),
    accessor("shiftKey", get_modifier<html::SHIFT_KEY_PRESSED>, nullptr),
    accessor("button", get_button, nullptr),
    accessor("buttons", get_buttons, nullptr),
    accessor("clientX", get_client_x, nullptr),
    accessor("clientY", get_client_y, nullptr),
    accessor("screenX", get_screen_x, nullptr),
    accessor("screenY", get_screen_y, nullptr),
    accessor("windowX", get_window_x, nullptr),
    accessor("windowY", get_window_y, nullptr),
    accessor("x", get_x, nullptr),
    accessor("y", get_y, nullptr),
    accessor("isOnIcon", get_on_icon, nullptr),
    accessor("deltaX", get_delta_x, nullptr),
    accessor("deltaY", get_delta_y, nullptr),
    accessor("deltaZ", get_delta_z, nullptr),
    accessor("deltaMode", get_delta_mode, nullptr),
    accessor("code", get_code, nullptr),
    accessor("keyCode", get_key_code, nullptr),
    accessor("platformKeyCode", get_platform_key_code, nullptr),
    accessor("key", get_key, nullptr),
    function_entry("preventDefault", 0, prevent_default),
    function_entry("stopImmediatePropagation", 0, stop_propagation),
    function_entry("stopPropagation", 0, stop_propagation),
};

const JSCFunctionListEntry event_statics[] = {
    function_entry("keyState", 1, key_state),
};

}  // namespace

JSValue wrap_event(JSContext* ctx, html::event* e) {
  if (!e) return JS_NULL;
  tool::handle<html::event_proxy> p;
  // Each call makes a new script object, but all objects for one record share its proxy. A change
  // to the record shows in all of them, while a property a handler adds to its own object does
  // not. The link holds no reference: the proxy's destructor clears it.
  if (e->script_link) {
    p = static_cast<html::event_proxy*>(e->script_link);
  } else {
    p = new html::event_proxy(e);
    e->script_link = p.ptr();
  }
  return new_event_object(ctx, JS_UNDEFINED, p);
}

html::event* unwrap_event(JSContext*, JSValueConst v) {
  // The id is zero until the class is registered, so it is tested before it is used. A value of
  // another class yields no opaque pointer and ends in the same error as a proxy without a record.
  auto* p = event_class.id ? static_cast<html::event_proxy*>(JS_GetOpaque(v, event_class.id)) : nullptr;
  html::event* e = p ? p->record() : nullptr;
  if (!e) throw om::type_error("Event was deleted");
  return e;
}

void define_event_class(JSContext* ctx, JSValueConst global) {
  JSValue ctor = define_dom_class(ctx, event_class, event_members, int(std::size(event_members)), construct_event, 0,
                                  0, global, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  if (!JS_IsObject(ctor)) return;
  // CustomEvent is the same constructor under a second name, so instanceof cannot tell the two
  // apart. Defining the property consumes a reference, hence the duplicate.
  JS_DefinePropertyValueStr(ctx, global, "CustomEvent", JS_DupValue(ctx, ctor), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_SetPropertyFunctionList(ctx, ctor, event_statics, int(std::size(event_statics)));
}

}  // namespace qjs
