// printf and scanf: the engine's formatter over script arguments, written to the debug output, and
// the engine's wide scanf over a script string, its items collected into an array. CSS.supports:
// the style sheets' "supports" condition.
#include "base/debug_output.h"
#include "base/format.h"
#include "base/text/wide_scanf.h"
#include "style/sheets/css_parser.h"
#include "xdomjs/context.h"
#include "base/utf.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"

namespace qjs {

namespace {

// Formats one `conversion` (such as "%-8.3f") with one script argument through the engine's
// formatter, so scripts get the same conversions as native code.
void format_one(JSContext* ctx, tool::string& out, const tool::string& conversion, char conv, JSValueConst arg) {
  char buf[1024];
  switch (conv) {
    case 'd':
    case 'i':
    case 'c': {
      int32_t n = 0;
      if (JS_ToInt32(ctx, &n, arg) < 0) throw om::js_error();
      tool::format_fixed(buf, conversion.c_str(), n);
      break;
    }
    case 'u':
    case 'o':
    case 'x':
    case 'X': {
      uint32_t n = 0;
      if (JS_ToUint32(ctx, &n, arg) < 0) throw om::js_error();
      tool::format_fixed(buf, conversion.c_str(), n);
      break;
    }
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      double d = 0;
      if (JS_ToFloat64(ctx, &d, arg) < 0) throw om::js_error();
      tool::format_fixed(buf, conversion.c_str(), d);
      break;
    }
    default: {  // 's' and anything else: the string form
      tool::string s = value_to_string(ctx, arg);
      tool::string narrow_conversion(conversion().sub(0, conversion.length() - 1));
      narrow_conversion += 's';
      tool::format_fixed(buf, narrow_conversion.c_str(), s.c_str());
      break;
    }
  }
  out += buf;
}

}  // namespace

// The text of printf(format, ...args): conversions d i u o x X c f e E g G s and %%.
tool::string script_format(JSContext* ctx, int argc, JSValueConst* argv) {
  if (argc < 1) return tool::string();
  tool::string fmt = value_to_string(ctx, argv[0]);
  tool::string out;
  int next = 1;
  const char* p = fmt.c_str();
  const char* end = p + fmt.length();
  while (p < end) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p + 1 < end && p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    const char* start = p++;
    while (p < end && strchr("-+ #0", *p)) ++p;
    while (p < end && ((*p >= '0' && *p <= '9') || *p == '.')) ++p;
    if (p >= end) {
      out += tool::chars(start, size_t(end - start));
      break;
    }
    char conv = *p++;
    tool::string conversion(tool::chars(start, size_t(p - start)));
    if (!strchr("diucoxXfeEgGs", conv)) {
      out += conversion;
      continue;
    }
    JSValueConst arg = next < argc ? argv[next] : JS_UNDEFINED;
    ++next;
    format_one(ctx, out, conversion, conv, arg);
  }
  return out;
}

namespace {

JSValue script_printf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    tool::string text = script_format(ctx, argc, argv);
    tool::ustring wide = tool::utf8_to_ustring(text());
    debug_output(ctx, 0, wide());
    return JS_NewInt32(ctx, int32_t(text.length()));
  });
}

// Appends every converted item to a script array: numbers as numbers, text as strings; the %n
// counts are numbers too.
class array_sink : public tool::scanf_sink {
 public:
  array_sink(JSContext* ctx, JSValue array) : ctx_(ctx), array_(array) {}
  void put_chars(const char16_t* chars, size_t count) override {
    push(new_string_from_wide(ctx_, tool::wchars(chars, count)));
  }
  void put_double(double v) override { push(JS_NewFloat64(ctx_, v)); }
  void put_float(float v) override { push(JS_NewFloat64(ctx_, double(v))); }
  void put_long(int32_t v) override { push(JS_NewInt32(ctx_, v)); }
  void put_long_count(int32_t n) override { push(JS_NewInt32(ctx_, n)); }
  void put_int(int32_t v) override { push(JS_NewInt32(ctx_, v)); }
  void put_int_count(int32_t n) override { push(JS_NewInt32(ctx_, n)); }
  void put_short(int16_t v) override { push(JS_NewInt32(ctx_, v)); }
  void put_short_count(int16_t n) override { push(JS_NewInt32(ctx_, n)); }
  bool failed = false;

 private:
  void push(JSValue v) {
    if (JS_IsException(v) || JS_SetPropertyUint32(ctx_, array_, next_++, v) < 0) failed = true;
  }
  JSContext* ctx_;
  JSValue array_;
  uint32_t next_ = 0;
};

// scanf(text, format) -> the converted items in order; the array stops at the first item that does
// not match.
JSValue script_scanf(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 2) throw om::type_error("scanf: text and format expected");
    tool::ustring text = value_to_wstring(ctx, argv[0]);
    tool::ustring format = value_to_wstring(ctx, argv[1]);
    JSValue items = JS_NewArray(ctx);
    if (JS_IsException(items)) throw om::js_error();
    tool::scanf_text_source source(text());
    array_sink sink(ctx, items);
    tool::wide_scanf(source, sink, format.c_str());
    if (sink.failed) {
      JS_FreeValue(ctx, items);
      throw om::js_error();
    }
    return items;
  });
}

// CSS.supports(name, value) or CSS.supports(condition); a condition without its parentheses is
// tried inside a pair, as in browsers.
JSValue css_supports(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 1) throw om::type_error("CSS.supports: condition expected");
    context* c = context::of(ctx);
    html::document* doc = c ? c->document() : nullptr;
    tool::ustring condition;
    if (argc >= 2) {
      condition = u"(";
      condition += value_to_wstring(ctx, argv[0]);
      condition += u":";
      condition += value_to_wstring(ctx, argv[1]);
      condition += u")";
      return JS_NewBool(ctx, html::css_parser::supports(condition(), doc));
    }
    condition = value_to_wstring(ctx, argv[0]);
    if (html::css_parser::supports(condition(), doc)) return JS_NewBool(ctx, true);
    tool::ustring wrapped(u"(");
    wrapped += condition;
    wrapped += u")";
    return JS_NewBool(ctx, html::css_parser::supports(wrapped(), doc));
  });
}

const JSCFunctionListEntry css_functions[] = {
    function_entry("supports", 1, css_supports),
};

const JSCFunctionListEntry misc_functions[] = {
    function_entry("printf", 1, script_printf),
    function_entry("scanf", 2, script_scanf),
};

}  // namespace

void define_misc_globals(JSContext* ctx, JSValueConst global) {
  JS_SetPropertyFunctionList(ctx, global, misc_functions, int(std::size(misc_functions)));
  JSValue css = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, css, css_functions, int(std::size(css_functions)));
  JS_DefinePropertyValueStr(ctx, global, "CSS", css, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
