// What every part of the "@sys" module shares: the loop, the error objects with the codes scripts
// see, promise records, argument conversion and the list of live natives a context leaves behind.
#pragma once
#include <uv.h>
#include <cstdint>
#include <string>
#include "quickjs.h"
#include "xdomjs/script_class.h"

namespace qjs::sys {

// The calling thread's loop (its dispatch is made on first use). Operations started on it call
// wake_loop so that the view pumps the loop until they complete.
uv_loop_t* current_uv_loop();
void wake_loop(JSContext* ctx);

// Scripts see libuv's Windows numbering of error codes and address families; the loop speaks the
// local one. Codes without a Windows value pass unchanged.
int script_code(int uv_code);
int local_code(int script_code);
constexpr int script_af_inet6 = 23;
int script_family(int af);
int local_family(int family);

// An Error with "message" (libuv's text) and "errno" (the script's code) for a local libuv code.
JSValue new_sys_error(JSContext* ctx, int uv_code);
JSValue throw_sys_error(JSContext* ctx, int uv_code);

// A promise with its resolving functions; all three undefined while empty.
struct sys_promise {
  JSValue promise = JS_UNDEFINED;
  JSValue resolve = JS_UNDEFINED;
  JSValue reject = JS_UNDEFINED;
  bool is_pending() const { return !JS_IsUndefined(promise); }
};
JSValue new_sys_promise(JSContext* ctx, sys_promise& p);
// Calls resolve or reject with the value (taken over) and empties the record; then the context's
// pending jobs are asked for.
void settle_sys_promise(JSContext* ctx, sys_promise& p, bool is_reject, JSValue value);
// Settles with the error object of a negative code, or resolves with the value.
void settle_with(JSContext* ctx, sys_promise& p, int status, JSValue value);
void free_sys_promise(JSRuntime* rt, sys_promise& p);
void mark_sys_promise(JSRuntime* rt, const sys_promise& p, JS_MarkFunc* mark);
// A promise already resolved with the value (taken over).
JSValue resolved_sys_promise(JSContext* ctx, JSValue value);

// A native with script values or libuv work in flight. It is listed while it lives; when its context
// goes, forget() sets ctx to null, stops what libuv would call back and drops its script values,
// last, as that may finalize the native's object and with it the native.
struct tracked {
  explicit tracked(JSContext* c);
  virtual ~tracked();
  virtual void forget() = 0;
  JSContext* ctx;
  tracked* next = nullptr;
  tracked* prev = nullptr;
};

// Argument conversion. Each throws the pending exception through om::js_error on failure.
// A path or text as UTF-8; a path holding a NUL byte is refused with UV_EINVAL.
std::string path_arg(JSContext* ctx, JSValueConst v);
std::string text_arg(JSContext* ctx, JSValueConst v);
int32_t int_arg(JSContext* ctx, JSValueConst v, int32_t if_undefined);
uint64_t index_arg(JSContext* ctx, JSValueConst v, uint64_t if_undefined);
int64_t int64_arg(JSContext* ctx, JSValueConst v, int64_t if_undefined);
// The bytes of a string (UTF-8), an ArrayBuffer or a typed array view.
std::string bytes_arg(JSContext* ctx, JSValueConst v, bool allow_array_buffer = true);

// An ArrayBuffer that takes over a block of the C heap.
JSValue adopt_block(JSContext* ctx, uint8_t* block, size_t length);

// A null-prototype object.
JSValue new_plain(JSContext* ctx);
void set(JSContext* ctx, JSValueConst obj, const char* name, JSValue value);

// Address objects of socket addresses, and back (throws UV_EAFNOSUPPORT for a text that is no
// numeric address).
JSValue sockaddr_to_object(JSContext* ctx, const struct sockaddr* sa);
bool sockaddr_from_object(JSContext* ctx, JSValueConst obj, struct sockaddr_storage* out);

// The prototype of a class made only by the module's functions.
void define_native_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count);
// A constructor (callable only with new) of an exported class with its members and constants.
JSValue define_exported_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count,
                              JSCFunction* ctor, const JSCFunctionListEntry* statics, int static_count);

// A read-only integer constant entry.
JSCFunctionListEntry constant_entry(const char* name, int32_t value);

// The parts of the module, each filling its exports on the module object under construction.
JSValue make_fs_object(JSContext* ctx);
void define_process_exports(JSContext* ctx, JSValueConst exports);
JSValue make_dns_object(JSContext* ctx);
void define_system_functions(JSContext* ctx, JSValueConst exports);
void define_stream_exports(JSContext* ctx, JSValueConst exports);
// A new Pipe object (the streams of a child process), with its handle.
JSValue new_pipe_object(JSContext* ctx, uv_pipe_t** handle);

// Pipe names: "\\.\pipe\NAME" (or plain NAME) live as Unix-domain sockets in a folder of the user's.
std::string pipe_path(const std::string& name);
std::string pipe_name(const std::string& path);

}  // namespace qjs::sys
