// The built-in modules: "@env" (launch), "@debug" (the unhandled-exception handler),
// "@storage" (storage_module.h) and "@sys" (uv/sys_module.h).
#include <cstring>
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/storage_module.h"
#include "xdomjs/uv/sys_module.h"

namespace qjs {

namespace {

env_launcher launcher = nullptr;

// launch(target): converts the argument to text (empty without one) and hands it to the launcher.
JSValue env_launch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    tool::ustring target = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
    bool ok = launcher && launcher(target.c_str(), target.length());
    return JS_NewBool(ctx, ok);
  });
}

const JSCFunctionListEntry env_exports[] = {
    function_entry("launch", 1, env_launch),
};

// setUnhandledExceptionHandler(fn): exceptions nobody caught go to fn instead of the debug output;
// anything but a function removes the handler.
JSValue set_unhandled_exception_handler(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (context* c = context::of(ctx)) c->set_unhandled_exception_handler(argc > 0 ? argv[0] : JS_UNDEFINED);
  return JS_UNDEFINED;
}

const JSCFunctionListEntry debug_exports[] = {
    function_entry("setUnhandledExceptionHandler", 1, set_unhandled_exception_handler),
};

template <const JSCFunctionListEntry* list, int count>
int init_module(JSContext* ctx, JSModuleDef* m) {
  return JS_SetModuleExportList(ctx, m, list, count);
}

template <const JSCFunctionListEntry* list, int count>
JSModuleDef* make_module(JSContext* ctx, const char* name) {
  JSModuleDef* m = JS_NewCModule(ctx, name, &init_module<list, count>);
  if (m) JS_AddModuleExportList(ctx, m, list, count);
  return m;
}

}  // namespace

void set_env_launcher(env_launcher fn) { launcher = fn; }

const char* refused_builtin_module(JSContext* ctx, const char* name) {
  if (!strcmp(name, "@sys") && sys_module_refused(ctx)) return "is not available to documents from network hosts";
  return nullptr;
}

JSModuleDef* builtin_module(JSContext* ctx, const char* name) {
  if (!strcmp(name, "@env")) return make_module<env_exports, int(std::size(env_exports))>(ctx, name);
  if (!strcmp(name, "@storage")) return make_storage_module(ctx, name);
  if (!strcmp(name, "@sys")) return make_sys_module(ctx, name);
  if (!strcmp(name, "@debug")) return make_module<debug_exports, int(std::size(debug_exports))>(ctx, name);
  return nullptr;
}

}  // namespace qjs
