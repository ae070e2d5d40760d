// console: script text to the engine's debug output, with the severity of the method. Strings go
// as they are; other values are written with their contents (see value_inspect.h).
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/value_inspect.h"

namespace qjs {

namespace {

// The arguments' texts joined by spaces, with a line end.
tool::ustring join_arguments(JSContext* ctx, int argc, JSValueConst* argv) {
  tool::ustring text;
  for (int i = 0; i < argc; ++i) {
    if (i) text += u' ';
    text += inspect_value(ctx, argv[i]);
  }
  text += u'\n';
  return text;
}

JSValue console_write(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int severity) {
  tool::ustring text = join_arguments(ctx, argc, argv);
  debug_output(ctx, unsigned(severity), text());
  return JS_UNDEFINED;
}

// console.assert(condition, ...message): writes only when the condition is false.
JSValue console_assert(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  if (argc > 0 && JS_ToBool(ctx, argv[0]) > 0) return JS_UNDEFINED;
  tool::ustring text(u"Assertion failed");
  if (argc > 1) {
    text += u": ";
    text += join_arguments(ctx, argc - 1, argv + 1);
  } else {
    text += u'\n';
  }
  debug_output(ctx, 2, text());
  (void)this_val;
  return JS_UNDEFINED;
}

const JSCFunctionListEntry console_functions[] = {
    function_entry("log", 0, console_write, 0),   function_entry("info", 0, console_write, 0),
    function_entry("debug", 0, console_write, 0), function_entry("warn", 0, console_write, 1),
    function_entry("error", 0, console_write, 2), function_entry("assert", 1, console_assert),
};

}  // namespace

void define_console(JSContext* ctx, JSValueConst global) {
  JSValue console = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, console, console_functions, int(std::size(console_functions)));
  JS_DefinePropertyValueStr(ctx, global, "console", console, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
