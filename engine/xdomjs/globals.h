// The globals and built-in modules each context defines, one installer per group.
#pragma once
#include "base/string.h"
#include "quickjs.h"

namespace html {
class document;
}

namespace qjs {


// console.log, info, debug, warn, error, assert: text to the debug output.
void define_console(JSContext* ctx, JSValueConst global);
// setTimeout, setInterval, clearTimeout, clearInterval, requestAnimationFrame,
// cancelAnimationFrame.
void define_timers(JSContext* ctx, JSValueConst global);
// The JSX accessor with its default function, making VNodes.
void define_jsx(JSContext* ctx, JSValueConst global);
// printf, scanf and CSS.supports.
void define_misc_globals(JSContext* ctx, JSValueConst global);
// The Tokenizer class: the engine's source tokenizer over a string.
void define_tokenizer(JSContext* ctx, JSValueConst global);
// The URL class: parsed absolute URLs.
void define_url(JSContext* ctx, JSValueConst global);
// `navigator`: userAgent, language and platform.
void define_navigator(JSContext* ctx, JSValueConst global);
// fetch, Request and Response: scripts' loads through the document's view.
void define_fetch(JSContext* ctx, JSValueConst global);
// WebSocket: client connections to "ws:" and "wss:" URLs.
void define_websocket(JSContext* ctx, JSValueConst global);
// Audio: sound clips loaded and played.
void define_audio(JSContext* ctx, JSValueConst global);
// The user agent text scripts and requests name the engine with.
const char* user_agent();

// Length, Angle and Duration: numbers with units, with operators.
void define_unit_values(JSContext* ctx, JSValueConst global);

// The built-in module named `name` ("@env", "@debug"), or null for another name.
JSModuleDef* builtin_module(JSContext* ctx, const char* name);
// A built-in module the context's document may not import ("@sys" for documents from network
// hosts): the import fails with this reason, and nothing else is tried for the name.
const char* refused_builtin_module(JSContext* ctx, const char* name);

}  // namespace qjs

namespace qjs {
// The text printf makes of its arguments (format, ...values).
tool::string script_format(JSContext* ctx, int argc, JSValueConst* argv);
// The callable behind @env.launch: opens a document or program by its path or URL; false when it
// could not. The windows layer installs it; without one launch answers false.
using env_launcher = bool (*)(const char16_t* target, size_t length);
void set_env_launcher(env_launcher fn);
}  // namespace qjs
