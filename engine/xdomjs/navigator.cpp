// `navigator`: what the script may know of the engine it runs in: the user agent text, the language
// of the context's view (the system's without a view) and the platform.
#include "base/utf.h"
#include "dom/ports/view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"

#ifndef HALVIR_VERSION_TEXT
#define HALVIR_VERSION_TEXT "0"
#endif

namespace qjs {

namespace {

JSValue get_user_agent(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, user_agent()); }

JSValue get_language(JSContext* ctx, JSValueConst) {
  xcontext xc(ctx);
  tool::ustring lang;
  if (html::view* v = xc.view()) lang = v->default_language();
  if (!lang.length()) lang = u"en-US";
  return new_string_from_wide(ctx, lang());
}

JSValue get_platform(JSContext* ctx, JSValueConst) { return JS_NewString(ctx, "Linux"); }

const JSCFunctionListEntry navigator_functions[] = {
    getset_entry("userAgent", get_user_agent, nullptr),
    getset_entry("language", get_language, nullptr),
    getset_entry("platform", get_platform, nullptr),
};

}  // namespace

const char* user_agent() { return "Mozilla/5.0 (X11; Linux) Halvir/" HALVIR_VERSION_TEXT; }

void define_navigator(JSContext* ctx, JSValueConst global) {
  JSValue nav = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, nav, navigator_functions, int(std::size(navigator_functions)));
  JS_DefinePropertyValueStr(ctx, global, "navigator", nav, JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
