/*
 * Turns a script value into readable UTF-16 text of limited size, naming the accessors it lists
 * instead of calling them. inspect_value makes one inspector, runs value on the root and takes the
 * text. value chooses by tag, and object writes containers through items or entries, which return
 * to value one level deeper by way of property. Output goes through put, which enforces the length
 * limit and sets the flag that stops the loops early. The containers being written are kept on a
 * path, so a cycle ends in a marker.
 */
#include "xdomjs/value_inspect.h"
#include <string>
#include <vector>
#include "base/utf.h"

namespace qjs {

namespace {

// The root is at depth 0, so containers at depths 0 to 3 are opened. In {a:{b:{c:{d:{}}}}} the
// value of d is at depth 4 and prints as [Object].
constexpr int max_depth = 4;             // deeper containers print as [Object] or [Array]
constexpr uint32_t max_entries = 100;    // per array or object; the rest are counted
constexpr size_t max_chars = 64 * 1024;  // the whole text, then an ellipsis

class inspector {
 public:
  explicit inspector(JSContext* ctx) : ctx_(ctx) {}
  ~inspector() { JS_FreeValue(ctx_, object_to_string_); }

  // quote matters for a string at the root, which can be printed raw. Strings inside containers
  // come through property, which asks for quotes.
  void value(JSValueConst v, int depth, bool quote) {
    if (full()) return;
    switch (JS_VALUE_GET_TAG(v)) {
      case JS_TAG_STRING:
        if (quote)
          literal(v);
        else
          text_of(v);
        return;
      case JS_TAG_SYMBOL:
        symbol(v);
        return;
      case JS_TAG_OBJECT:
        object(v, depth);
        return;
      default:
        text_of(v);  // numbers, booleans, null, undefined, big numbers
        return;
    }
  }

  tool::ustring take() {
    // Added directly, since put refuses text once truncated_ is set. The result can thus be one
    // unit longer than max_chars.
    if (truncated_) out_ += u"\u2026";
    return tool::ustring(tool::wchars(out_.data(), out_.size()));
  }

 private:
  bool full() const { return truncated_; }

  void put(std::u16string_view s) {
    if (truncated_) return;
    // The part that still fits is kept: with 65530 units written and 10 more coming, 6 are added
    // and the flag is set. Text that ends exactly at 65536 is not marked as cut.
    if (out_.size() + s.size() > max_chars) {
      out_.append(s.substr(0, max_chars - out_.size()));
      truncated_ = true;
      return;
    }
    out_.append(s);
  }
  // Widens each byte to one code unit, which is right for ASCII alone. UTF-8 text has to go
  // through put_utf8.
  void put_ascii(const char* s) {
    std::u16string w;
    for (; *s; ++s) w += char16_t(static_cast<unsigned char>(*s));
    put(w);
  }
  void put_utf8(const char* s, size_t n) {
    tool::ustring w = tool::utf8_to_ustring(tool::chars(s, n));
    put(std::u16string_view(w.c_str(), size_t(w.length())));
  }

  // A failed script call inside: its exception is dropped, the output goes on.
  void drop_exception() { JS_FreeValue(ctx_, JS_GetException(ctx_)); }

  // String(v) as UTF-16; false (and "[object]" written) when that throws.
  bool string_of(JSValueConst v, tool::ustring& out) {
    size_t n = 0;
    // For an object this can run the script's own toString, which may throw.
    const char* s = JS_ToCStringLen(ctx_, &n, v);
    if (!s) {
      drop_exception();
      put(u"[object]");
      return false;
    }
    out = tool::utf8_to_ustring(tool::chars(s, n));
    JS_FreeCString(ctx_, s);
    return true;
  }

  void text_of(JSValueConst v) {
    tool::ustring w;
    if (string_of(v, w)) put(std::u16string_view(w.c_str(), size_t(w.length())));
  }

  void literal(JSValueConst v) {
    tool::ustring w;
    if (!string_of(v, w)) return;
    std::u16string q = u"\"";
    // Stops once q alone fills the limit, since put would cut the rest anyway and a huge string
    // would be escaped for nothing.
    for (int i = 0; i < w.length() && q.size() < max_chars; ++i) {
      char16_t c = w[i];
      switch (c) {
        case u'"': q += u"\\\""; break;
        case u'\\': q += u"\\\\"; break;
        case u'\n': q += u"\\n"; break;
        case u'\r': q += u"\\r"; break;
        case u'\t': q += u"\\t"; break;
        default:
          if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            q += u"\\u00";
            q += char16_t(hex[c >> 4]);
            q += char16_t(hex[c & 15]);
          } else {
            q += c;
          }
      }
    }
    q += u'"';
    put(q);
  }

  // Symbol(description), through Symbol.prototype.toString: String() refuses symbols.
  void symbol(JSValueConst v) {
    JSValue fn = JS_GetPropertyStr(ctx_, v, "toString");
    JSValue s = JS_IsFunction(ctx_, fn) ? JS_Call(ctx_, fn, v, 0, nullptr) : JS_UNDEFINED;
    JS_FreeValue(ctx_, fn);
    if (JS_IsException(s)) drop_exception();
    if (JS_IsString(s))
      text_of(s);
    else
      put(u"Symbol()");
    JS_FreeValue(ctx_, s);
  }

  // The string value of an own data property, or empty (accessors are not called).
  std::string own_string(JSValueConst obj, const char* name) {
    std::string r;
    JSAtom a = JS_NewAtom(ctx_, name);
    JSPropertyDescriptor d;
    int found = JS_GetOwnProperty(ctx_, &d, obj, a);
    JS_FreeAtom(ctx_, a);
    // A negative answer is an error and 0 means there is no such property. The descriptor is
    // filled in just when the answer is positive, so the other two paths must not free it.
    if (found < 0) drop_exception();
    if (found <= 0) return r;
    if (!(d.flags & JS_PROP_GETSET) && JS_IsString(d.value)) {
      size_t n = 0;
      if (const char* s = JS_ToCStringLen(ctx_, &n, d.value)) {
        r.assign(s, n);
        JS_FreeCString(ctx_, s);
      }
    }
    free_descriptor(d);
    return r;
  }
  void free_descriptor(JSPropertyDescriptor& d) {
    JS_FreeValue(ctx_, d.value);
    JS_FreeValue(ctx_, d.getter);
    JS_FreeValue(ctx_, d.setter);
  }

  // The name of the object's constructor when it is not Object's (class instances), else empty.
  std::string constructor_name(JSValueConst obj) {
    JSValue proto = JS_GetPrototype(ctx_, obj);
    if (JS_IsException(proto)) {
      drop_exception();
      return {};
    }
    std::string name;
    // The constructor is looked up on the prototype itself, so an instance of class Foo gives
    // "Foo". An object with a null prototype has nowhere to look and gives an empty name.
    if (JS_IsObject(proto)) {
      JSAtom a = JS_NewAtom(ctx_, "constructor");
      JSPropertyDescriptor d;
      int found = JS_GetOwnProperty(ctx_, &d, proto, a);
      JS_FreeAtom(ctx_, a);
      if (found < 0) drop_exception();
      if (found > 0) {
        if (!(d.flags & JS_PROP_GETSET) && JS_IsFunction(ctx_, d.value)) name = own_string(d.value, "name");
        free_descriptor(d);
      }
    }
    JS_FreeValue(ctx_, proto);
    return name == "Object" ? std::string() : name;
  }

  // An object whose class gives it its own text (dates, URLs, regular expressions).
  bool has_own_text(JSValueConst obj) {
    // Looked up once per inspector. Undefined means not yet tried and null means the lookup
    // failed, so a failure is not repeated; objects are then listed by their properties.
    if (JS_IsUndefined(object_to_string_)) {
      JSValue global = JS_GetGlobalObject(ctx_);
      JSValue object = JS_GetPropertyStr(ctx_, global, "Object");
      JSValue proto = JS_IsObject(object) ? JS_GetPropertyStr(ctx_, object, "prototype") : JS_UNDEFINED;
      object_to_string_ = JS_IsObject(proto) ? JS_GetPropertyStr(ctx_, proto, "toString") : JS_NULL;
      if (JS_IsException(object_to_string_)) {
        drop_exception();
        object_to_string_ = JS_NULL;
      }
      JS_FreeValue(ctx_, proto);
      JS_FreeValue(ctx_, object);
      JS_FreeValue(ctx_, global);
    }
    JSValue fn = JS_GetPropertyStr(ctx_, obj, "toString");
    if (JS_IsException(fn)) {
      drop_exception();
      return false;
    }
    // Plain objects inherit the very function held in object_to_string_, so a different pointer
    // means that the object or its class brings its own toString.
    bool own = JS_IsFunction(ctx_, fn) && JS_IsObject(object_to_string_) &&
               JS_VALUE_GET_PTR(fn) != JS_VALUE_GET_PTR(object_to_string_);
    JS_FreeValue(ctx_, fn);
    return own;
  }

  // Holds the open ancestors, not all objects seen: one object under two sibling keys is printed
  // twice, and one inside itself becomes [Circular]. The depth limit keeps the search to four
  // entries at most.
  bool on_path(JSValueConst v) const {
    for (void* p : path_)
      if (p == JS_VALUE_GET_PTR(v)) return true;
    return false;
  }

  void object(JSValueConst v, int depth) {
    if (JS_IsFunction(ctx_, v)) {
      std::string name = own_string(v, "name");
      put_ascii(name.empty() ? "[Function (anonymous)]" : "[Function: ");
      if (!name.empty()) {
        put_utf8(name.data(), name.size());
        put(u"]");
      }
      return;
    }
    // Errors print as their string form, ahead of the depth test, so they stay readable at the
    // limit.
    if (JS_IsError(ctx_, v)) return text_of(v);
    int is_array = JS_IsArray(ctx_, v);
    if (is_array < 0) {
      drop_exception();
      is_array = 0;
    }
    // Tested before the depth, so a cycle that closes right at the limit still prints as
    // [Circular].
    if (on_path(v)) return put(u"[Circular]");
    if (depth >= max_depth) return put(is_array ? u"[Array]" : u"[Object]");
    size_t buffer_size = 0;
    // The engine offers this as a probe that throws for other objects. The exception dropped below
    // is therefore the usual case, as is the one from the typed array probe after it.
    if (JS_GetArrayBuffer(ctx_, &buffer_size, v)) {
      put_ascii(("ArrayBuffer { byteLength: " + std::to_string(buffer_size) + " }").c_str());
      return;
    }
    drop_exception();
    size_t offset = 0, bytes = 0, element = 0;
    JSValue buffer = JS_GetTypedArrayBuffer(ctx_, v, &offset, &bytes, &element);
    bool typed = !JS_IsException(buffer);
    if (typed)
      JS_FreeValue(ctx_, buffer);
    else
      drop_exception();
    // Must be matched by the pop at the end, so the branches between them must not return early.
    path_.push_back(JS_VALUE_GET_PTR(v));
    if (is_array || typed) {
      std::string name = typed ? constructor_name(v) : std::string();
      uint32_t length = 0;
      if (typed) {
        // The count comes from the view's byte size: 16 bytes with 4-byte elements give 4, printed
        // as in Uint32Array(4).
        length = element ? uint32_t(bytes / element) : 0;
        put_ascii((name + "(" + std::to_string(length) + ") ").c_str());
      } else {
        JSValue n = JS_GetPropertyStr(ctx_, v, "length");
        if (JS_IsException(n) || JS_ToUint32(ctx_, &length, n) < 0) drop_exception();
        JS_FreeValue(ctx_, n);
      }
      items(v, length, depth);
    } else if (has_own_text(v)) {
      text_of(v);
    } else {
      std::string name = constructor_name(v);
      if (!name.empty()) {
        put_utf8(name.data(), name.size());
        put(u" ");
      }
      entries(v, depth);
    }
    path_.pop_back();
  }

  void items(JSValueConst v, uint32_t length, int depth) {
    put(u"[");
    uint32_t shown = length < max_entries ? length : max_entries;
    for (uint32_t i = 0; i < shown && !full(); ++i) {
      if (i) put(u", ");
      // Reading the own property by index shows a hole as <empty>. A normal read would give
      // undefined or a value from the prototype.
      JSAtom a = JS_NewAtomUInt32(ctx_, i);
      JSPropertyDescriptor d;
      int found = JS_GetOwnProperty(ctx_, &d, v, a);
      JS_FreeAtom(ctx_, a);
      if (found < 0) {
        drop_exception();
        put(u"[object]");
      } else if (found == 0) {
        put(u"<empty>");
      } else {
        property(d, depth);
      }
    }
    // An array of 130 prints 100 items and then ", ... 30 more items".
    if (length > shown) put_ascii((", ... " + std::to_string(length - shown) + " more items").c_str());
    put(u"]");
  }

  void entries(JSValueConst v, int depth) {
    JSPropertyEnum* tab = nullptr;
    uint32_t count = 0;
    // Lists enumerable string keys; symbol keys and hidden properties are left out.
    if (JS_GetOwnPropertyNames(ctx_, &tab, &count, v, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
      drop_exception();
      put(u"{}");
      return;
    }
    if (count == 0) {
      put(u"{}");
    } else {
      put(u"{");
      uint32_t shown = count < max_entries ? count : max_entries;
      for (uint32_t i = 0; i < shown && !full(); ++i) {
        put(i ? u", " : u"");
        key(tab[i].atom);
        put(u": ");
        JSPropertyDescriptor d;
        int found = JS_GetOwnProperty(ctx_, &d, v, tab[i].atom);
        // A listed key can still fail or be gone by now, for instance on a proxy, and then prints
        // as undefined.
        if (found < 0) drop_exception();
        if (found <= 0)
          put(u"undefined");
        else
          property(d, depth);
      }
      if (count > shown) put_ascii((", ... " + std::to_string(count - shown) + " more").c_str());
      put(u"}");
    }
    // The engine hands over the table and its atoms. All count atoms are released, including those
    // beyond the shown ones.
    for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx_, tab[i].atom);
    js_free(ctx_, tab);
  }

  // A property's value; an accessor is named, not called.
  void property(JSPropertyDescriptor& d, int depth) {
    if (d.flags & JS_PROP_GETSET) {
      bool get = JS_IsFunction(ctx_, d.getter), set = JS_IsFunction(ctx_, d.setter);
      put(get && set ? u"[Getter/Setter]" : get ? u"[Getter]" : u"[Setter]");
    } else {
      value(d.value, depth + 1, true);
    }
    // The descriptor is used up here, so items and entries must not free it again.
    free_descriptor(d);
  }

  void key(JSAtom a) {
    const char* s = JS_AtomToCString(ctx_, a);
    if (!s) {
      drop_exception();
      put(u"?");
      return;
    }
    // A key made of ASCII letters, digits, _ and $ is written bare. Others, including the empty
    // key and names like a-b, are quoted.
    bool bare = *s != 0;
    for (const char* p = s; *p && bare; ++p) {
      char c = *p;
      bare = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    }
    if (bare) {
      put_utf8(s, std::char_traits<char>::length(s));
    } else {
      // Goes through a script string so that literal can apply the same escapes as for values.
      JSValue text = JS_NewString(ctx_, s);
      literal(text);
      JS_FreeValue(ctx_, text);
    }
    JS_FreeCString(ctx_, s);
  }

  JSContext* ctx_;
  std::u16string out_;
  bool truncated_ = false;
  std::vector<void*> path_;  // the containers being written, for cycles
  JSValue object_to_string_ = JS_UNDEFINED;
};

}  // namespace

// quote_strings applies to v itself; strings nested in it are quoted either way.
tool::ustring inspect_value(JSContext* ctx, JSValueConst v, bool quote_strings) {
  inspector in(ctx);
  in.value(v, 0, quote_strings);
  return in.take();
}

}  // namespace qjs
