// The "@sys" module object, its loop, error codes, promise records and conversions.
#include "xdomjs/uv/sys_core.h"
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cstring>
#include <iterator>
#include "base/async/dispatch.h"
#include "base/url.h"
#include "dom/document.h"
#include "dom/ports/view.h"
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/uv/sys_module.h"

namespace qjs {

namespace sys {

namespace {

// libuv's error codes in the order scripts list them, with their Windows numbers.
struct code_entry {
  const char* name;
  int local;
  int script;
};
// Pairs the script-visible name with libuv's constant for this platform and the fixed number given
// to scripts, so a script sees the same errno wherever it runs.
#define SYS_CODE(name, win) {"UV_" #name, UV_##name, win}
const code_entry codes[] = {
    SYS_CODE(E2BIG, -4093),          SYS_CODE(EACCES, -4092),        SYS_CODE(EADDRINUSE, -4091),
    SYS_CODE(EADDRNOTAVAIL, -4090),  SYS_CODE(EAFNOSUPPORT, -4089),  SYS_CODE(EAGAIN, -4088),
    SYS_CODE(EAI_ADDRFAMILY, -3000), SYS_CODE(EAI_AGAIN, -3001),     SYS_CODE(EAI_BADFLAGS, -3002),
    SYS_CODE(EAI_BADHINTS, -3013),   SYS_CODE(EAI_CANCELED, -3003),  SYS_CODE(EAI_FAIL, -3004),
    SYS_CODE(EAI_FAMILY, -3005),     SYS_CODE(EAI_MEMORY, -3006),    SYS_CODE(EAI_NODATA, -3007),
    SYS_CODE(EAI_NONAME, -3008),     SYS_CODE(EAI_OVERFLOW, -3009),  SYS_CODE(EAI_PROTOCOL, -3014),
    SYS_CODE(EAI_SERVICE, -3010),    SYS_CODE(EAI_SOCKTYPE, -3011),  SYS_CODE(EALREADY, -4084),
    SYS_CODE(EBADF, -4083),          SYS_CODE(EBUSY, -4082),         SYS_CODE(ECANCELED, -4081),
    SYS_CODE(ECHARSET, -4080),       SYS_CODE(ECONNABORTED, -4079),  SYS_CODE(ECONNREFUSED, -4078),
    SYS_CODE(ECONNRESET, -4077),     SYS_CODE(EDESTADDRREQ, -4076),  SYS_CODE(EEXIST, -4075),
    SYS_CODE(EFAULT, -4074),         SYS_CODE(EFBIG, -4036),         SYS_CODE(EHOSTUNREACH, -4073),
    SYS_CODE(EINTR, -4072),          SYS_CODE(EINVAL, -4071),        SYS_CODE(EIO, -4070),
    SYS_CODE(EISCONN, -4069),        SYS_CODE(EISDIR, -4068),        SYS_CODE(ELOOP, -4067),
    SYS_CODE(EMFILE, -4066),         SYS_CODE(EMSGSIZE, -4065),      SYS_CODE(ENAMETOOLONG, -4064),
    SYS_CODE(ENETDOWN, -4063),       SYS_CODE(ENETUNREACH, -4062),   SYS_CODE(ENFILE, -4061),
    SYS_CODE(ENOBUFS, -4060),        SYS_CODE(ENODEV, -4059),        SYS_CODE(ENOENT, -4058),
    SYS_CODE(ENOMEM, -4057),         SYS_CODE(ENONET, -4056),        SYS_CODE(ENOPROTOOPT, -4035),
    SYS_CODE(ENOSPC, -4055),         SYS_CODE(ENOSYS, -4054),        SYS_CODE(ENOTCONN, -4053),
    SYS_CODE(ENOTDIR, -4052),        SYS_CODE(ENOTEMPTY, -4051),     SYS_CODE(ENOTSOCK, -4050),
    SYS_CODE(ENOTSUP, -4049),        SYS_CODE(EOVERFLOW, -4026),     SYS_CODE(EPERM, -4048),
    SYS_CODE(EPIPE, -4047),          SYS_CODE(EPROTO, -4046),        SYS_CODE(EPROTONOSUPPORT, -4045),
    SYS_CODE(EPROTOTYPE, -4044),     SYS_CODE(ERANGE, -4034),        SYS_CODE(EROFS, -4043),
    SYS_CODE(ESHUTDOWN, -4042),      SYS_CODE(ESPIPE, -4041),        SYS_CODE(ESRCH, -4040),
    SYS_CODE(ETIMEDOUT, -4039),      SYS_CODE(ETXTBSY, -4038),       SYS_CODE(EXDEV, -4037),
    SYS_CODE(UNKNOWN, -4094),        SYS_CODE(EOF, -4095),           SYS_CODE(ENXIO, -4033),
    SYS_CODE(EMLINK, -4032),         SYS_CODE(EHOSTDOWN, -4031),     SYS_CODE(EREMOTEIO, -4030),
    SYS_CODE(ENOTTY, -4029),         SYS_CODE(EFTYPE, -4028),        SYS_CODE(EILSEQ, -4027),
    SYS_CODE(ESOCKTNOSUPPORT, -4025),
};
#undef SYS_CODE

// The natives alive on this thread, newest first.
thread_local tracked* live = nullptr;

}  // namespace

uv_loop_t* current_uv_loop() { return static_cast<uv_loop_t*>(tool::async::dispatch::current(true)->loop()); }

// Without a context or a view nothing is posted. The posted function is empty because its arrival
// alone does the work.
void wake_loop(JSContext* ctx) {
  // The view pumps the thread's dispatch while it has work; a posted call makes it look.
  if (context* c = context::of(ctx))
    if (html::view* v = c->view()) v->post_to_view_thread([] {});
}

// On Linux UV_EACCES is -13 and becomes -4092. Zero and codes absent from the table pass through
// unchanged.
int script_code(int uv_code) {
  for (const auto& c : codes)
    if (c.local == uv_code) return c.script;
  return uv_code;
}

// The reverse of script_code. A code already in local form, such as -13 on Linux, matches no
// script number and comes back as it is, so callers may pass either form.
int local_code(int code) {
  for (const auto& c : codes)
    if (c.script == code) return c.local;
  return code;
}

// The numeric value of AF_INET6 differs between platforms, so scripts get one fixed constant. The
// other families pass through unchanged in both directions.
int script_family(int af) { return af == AF_INET6 ? script_af_inet6 : af; }
int local_family(int family) { return family == script_af_inet6 ? AF_INET6 : family; }

// Expects a local libuv code, since uv_strerror knows only those; the number stored in errno is
// the script one. The flags leave out enumerable, as for the message of an ordinary Error. If the
// error object cannot be made, the exception value is returned instead.
JSValue new_sys_error(JSContext* ctx, int uv_code) {
  JSValue e = JS_NewError(ctx);
  if (JS_IsException(e)) return e;
  int flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  JS_DefinePropertyValueStr(ctx, e, "message", JS_NewString(ctx, uv_strerror(uv_code)), flags);
  JS_DefinePropertyValueStr(ctx, e, "errno", JS_NewInt32(ctx, script_code(uv_code)), flags);
  return e;
}

JSValue throw_sys_error(JSContext* ctx, int uv_code) {
  JSValue e = new_sys_error(ctx, uv_code);
  // If no error object could be made, null is thrown in its place, so the caller still finds an
  // exception pending.
  return JS_Throw(ctx, JS_IsException(e) ? JS_NULL : e);
}

// The record p takes over the promise and both functions, and the caller gets a second reference
// to hand to the script. The record must later be settled or freed, or its three references leak.
// On failure p is left untouched.
JSValue new_sys_promise(JSContext* ctx, sys_promise& p) {
  JSValue funcs[2];
  JSValue promise = JS_NewPromiseCapability(ctx, funcs);
  if (JS_IsException(promise)) throw om::js_error();
  p.promise = promise;
  p.resolve = funcs[0];
  p.reject = funcs[1];
  return JS_DupValue(ctx, promise);
}

// Consumes value and empties the record, so a record settles once. The order matters: the function
// is called while p still holds it, and only then released.
void settle_sys_promise(JSContext* ctx, sys_promise& p, bool is_reject, JSValue value) {
  JSValue fn = is_reject ? p.reject : p.resolve;
  JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 1, &value);
  JS_FreeValue(ctx, value);
  JS_FreeValue(ctx, r);
  free_sys_promise(JS_GetRuntime(ctx), p);
  // Settling only queues the promise's reactions as jobs; without this request they would wait
  // until something else ran the queue.
  if (context* c = context::of(ctx)) c->request_job_pump();
}

// Turns a libuv result into a settled promise. The caller gives up value in both cases: with a
// negative status such as UV_ENOENT it is freed unused and the promise rejects with errno -4058,
// while zero or more resolves with it.
void settle_with(JSContext* ctx, sys_promise& p, int status, JSValue value) {
  if (status < 0) {
    JS_FreeValue(ctx, value);
    settle_sys_promise(ctx, p, true, new_sys_error(ctx, status));
  } else {
    settle_sys_promise(ctx, p, false, value);
  }
}

void free_sys_promise(JSRuntime* rt, sys_promise& p) {
  // Emptied first: freeing the values may finalize the record's owner.
  sys_promise old = p;
  p = sys_promise();
  JS_FreeValueRT(rt, old.promise);
  JS_FreeValueRT(rt, old.resolve);
  JS_FreeValueRT(rt, old.reject);
}

// For the gc_mark hook of an object that holds a record: the collector must learn of these
// references to break cycles, such as a promise reaction that refers back to the record's owner.
void mark_sys_promise(JSRuntime* rt, const sys_promise& p, JS_MarkFunc* mark) {
  JS_MarkValue(rt, p.promise, mark);
  JS_MarkValue(rt, p.resolve, mark);
  JS_MarkValue(rt, p.reject, mark);
}

// Gives a promise for a result already at hand. The value is consumed even when the promise cannot
// be made, so callers never free it. The local record is empty again by the time it goes out of
// scope.
JSValue resolved_sys_promise(JSContext* ctx, JSValue value) {
  sys_promise p;
  JSValue promise;
  try {
    promise = new_sys_promise(ctx, p);
  } catch (...) {
    JS_FreeValue(ctx, value);
    throw;
  }
  settle_sys_promise(ctx, p, false, value);
  return promise;
}

// Puts the new native at the head of this thread's list. The list is thread local, so a native
// must be destroyed on the thread that made it.
tracked::tracked(JSContext* c) : ctx(c) {
  next = live;
  if (live) live->prev = this;
  live = this;
}

// A node without a predecessor moves the head only if it really is the head, so the list is not
// cut short by a node that is not in it.
tracked::~tracked() {
  if (prev)
    prev->next = next;
  else if (live == this)
    live = next;
  if (next) next->prev = prev;
}

// A C path ends at its first zero byte, so "a\0b" would silently name "a". Such text is refused
// with EINVAL before it reaches a system call.
std::string path_arg(JSContext* ctx, JSValueConst v) {
  std::string s = text_arg(ctx, v);
  if (s.find('\0') != std::string::npos) {
    throw_sys_error(ctx, UV_EINVAL);
    throw om::js_error();
  }
  return s;
}

// Converts as script String() does for most values, which may run the object's own toString. The
// length is kept, so zero bytes inside the text survive.
std::string text_arg(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) throw om::js_error();
  std::string out(s, len);
  JS_FreeCString(ctx, s);
  return out;
}

// Only undefined selects the default; null converts to 0. Values outside 32 bits wrap as in script
// bit operations, so 4294967297 gives 1.
int32_t int_arg(JSContext* ctx, JSValueConst v, int32_t if_undefined) {
  if (JS_IsUndefined(v)) return if_undefined;
  int32_t out = 0;
  if (JS_ToInt32(ctx, &out, v)) throw om::js_error();
  return out;
}

// JS_ToIndex raises a RangeError for negative numbers and for those above the largest exact script
// integer, so neither wraps into a huge offset.
uint64_t index_arg(JSContext* ctx, JSValueConst v, uint64_t if_undefined) {
  if (JS_IsUndefined(v)) return if_undefined;
  uint64_t out = 0;
  if (JS_ToIndex(ctx, &out, v)) throw om::js_error();
  return out;
}

// The Ext form takes a BigInt as well as a number, so values beyond the exact range of a double
// can be passed.
int64_t int64_arg(JSContext* ctx, JSValueConst v, int64_t if_undefined) {
  if (JS_IsUndefined(v)) return if_undefined;
  int64_t out = 0;
  if (JS_ToInt64Ext(ctx, &out, v)) throw om::js_error();
  return out;
}

// Tries a string first, then a bare ArrayBuffer if allowed, then a typed array. The bytes are
// copied, so the result stays valid after the script changes or detaches its buffer.
std::string bytes_arg(JSContext* ctx, JSValueConst v, bool allow_array_buffer) {
  if (JS_IsString(v)) return text_arg(ctx, v);
  size_t size = 0;
  if (allow_array_buffer) {
    uint8_t* data = JS_GetArrayBuffer(ctx, &size, v);
    if (data) return std::string(reinterpret_cast<char*>(data), size);
    // The failed attempt left a TypeError pending. It is dropped because v may still be a typed
    // array, tried next.
    JS_FreeValue(ctx, JS_GetException(ctx));
  }
  size_t offset = 0, length = 0, element = 0;
  JSValue buffer = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &element);
  if (JS_IsException(buffer)) throw om::js_error();
  uint8_t* data = JS_GetArrayBuffer(ctx, &size, buffer);
  // The typed array itself still refers to the buffer, so the data outlives this release.
  JS_FreeValue(ctx, buffer);
  if (!data) throw om::js_error();
  // Written as a subtraction so that offset plus length cannot overflow. With size 16, offset 12
  // and length 8, the test is 8 > 4 and the range is refused.
  if (offset > size || length > size - offset) throw om::range_error("out-of-bound access");
  return std::string(reinterpret_cast<char*>(data) + offset, length);
}

JSValue adopt_block(JSContext* ctx, uint8_t* block, size_t length) {
  // Blocks come from the C heap: libuv's worker threads fill some of them, and a block whose
  // document went must be freed without the runtime.
  JSValue ab = JS_NewArrayBuffer(ctx, block, length, [](JSRuntime*, void*, void* ptr) { free(ptr); }, nullptr, false);
  if (JS_IsException(ab)) {
    // The block belongs to this function from the call on, whatever the outcome, so the caller
    // must not free it again after an exception.
    free(block);
    throw om::js_error();
  }
  return ab;
}

// The object has no prototype, so scripts find on it only the keys set here and no inherited ones
// such as toString.
JSValue new_plain(JSContext* ctx) {
  JSValue o = JS_NewObjectProto(ctx, JS_NULL);
  if (JS_IsException(o)) throw om::js_error();
  return o;
}

// Takes over value, so callers do not free it. Defining the property, unlike assigning it, runs no
// setter.
void set(JSContext* ctx, JSValueConst obj, const char* name, JSValue value) {
  JS_DefinePropertyValueStr(ctx, obj, name, value, JS_PROP_C_W_E);
}

// Ports and flow information are stored in network byte order and are swapped for scripts; the
// scope id is already in host order. A family other than the two internet ones gives undefined.
JSValue sockaddr_to_object(JSContext* ctx, const sockaddr* sa) {
  char ip[INET6_ADDRSTRLEN] = {};
  if (sa->sa_family == AF_INET) {
    auto* in = reinterpret_cast<const sockaddr_in*>(sa);
    uv_ip4_name(in, ip, sizeof ip);
    JSValue o = new_plain(ctx);
    set(ctx, o, "family", JS_NewInt32(ctx, AF_INET));
    set(ctx, o, "ip", JS_NewString(ctx, ip));
    set(ctx, o, "port", JS_NewInt32(ctx, ntohs(in->sin_port)));
    return o;
  }
  if (sa->sa_family == AF_INET6) {
    auto* in6 = reinterpret_cast<const sockaddr_in6*>(sa);
    uv_ip6_name(in6, ip, sizeof ip);
    JSValue o = new_plain(ctx);
    set(ctx, o, "family", JS_NewInt32(ctx, script_af_inet6));
    set(ctx, o, "ip", JS_NewString(ctx, ip));
    set(ctx, o, "port", JS_NewInt32(ctx, ntohs(in6->sin6_port)));
    set(ctx, o, "flowinfo", JS_NewUint32(ctx, ntohl(in6->sin6_flowinfo)));
    set(ctx, o, "scopeId", JS_NewUint32(ctx, in6->sin6_scope_id));
    return o;
  }
  return JS_UNDEFINED;
}

// Returns false with a script exception pending. A missing port means 0, while a missing ip turns
// into the text "undefined", which neither parser accepts. Only ip and port are read, so a
// flowinfo property has no effect.
bool sockaddr_from_object(JSContext* ctx, JSValueConst obj, sockaddr_storage* out) {
  memset(out, 0, sizeof *out);
  JSValue ip_value = JS_GetPropertyStr(ctx, obj, "ip");
  if (JS_IsException(ip_value)) return false;
  JSValue port_value = JS_GetPropertyStr(ctx, obj, "port");
  std::string ip;
  int32_t port = 0;
  try {
    ip = text_arg(ctx, ip_value);
    port = int_arg(ctx, port_value, 0);
  } catch (const om::js_error&) {
    JS_FreeValue(ctx, ip_value);
    JS_FreeValue(ctx, port_value);
    return false;
  }
  JS_FreeValue(ctx, ip_value);
  JS_FreeValue(ctx, port_value);
  if (uv_ip4_addr(ip.c_str(), port, reinterpret_cast<sockaddr_in*>(out)) == 0) return true;
  if (uv_ip6_addr(ip.c_str(), port, reinterpret_cast<sockaddr_in6*>(out)) == 0) return true;
  throw_sys_error(ctx, UV_EAFNOSUPPORT);
  return false;
}

// For classes that get no script constructor, so their instances come from native code. The
// prototype belongs to this context, and JS_SetClassProto takes over the reference to it.
void define_native_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count) {
  register_class(JS_GetRuntime(ctx), c);
  JSValue proto = JS_NewObject(ctx);
  if (JS_IsException(proto)) throw om::js_error();
  JS_SetPropertyFunctionList(ctx, proto, members, count);
  JS_SetClassProto(ctx, c.id, proto);
}

// define_class puts the constructor on the object it is given, so a temporary holder receives it,
// it is read back by the class name, and the holder is dropped. The caller owns the returned
// function and nothing reaches the global object.
JSValue define_exported_class(JSContext* ctx, script_class& c, const JSCFunctionListEntry* members, int count,
                              JSCFunction* ctor, const JSCFunctionListEntry* statics, int static_count) {
  JSValue holder = JS_NewObject(ctx);
  if (JS_IsException(holder)) throw om::js_error();
  if (!define_class(ctx, c, members, count, ctor, 1, holder)) {
    JS_FreeValue(ctx, holder);
    throw om::js_error();
  }
  JSValue fn = JS_GetPropertyStr(ctx, holder, c.name);
  JS_FreeValue(ctx, holder);
  if (statics && static_count) JS_SetPropertyFunctionList(ctx, fn, statics, static_count);
  return fn;
}

// Flags of 0 make the constant read-only, hidden from enumeration and impossible to redefine.
JSCFunctionListEntry constant_entry(const char* name, int32_t value) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = 0;
  e.def_type = JS_DEF_PROP_INT32;
  e.u.i32 = value;
  return e;
}

// An empty XDG_RUNTIME_DIR counts as unset. The fallback ends in the user id, for example 1000, so
// that users sharing /tmp get different folders. mkdir fails with EEXIST once the folder is there,
// so its result is not used.
static std::string pipe_folder() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? std::string(runtime) + "/halvir-pipes"
                                           : "/tmp/halvir-pipes-" + std::to_string(getuid());
  mkdir(folder.c_str(), 0700);
  return folder;
}

constexpr const char pipe_prefix[] = "\\\\.\\pipe\\";

// Accepts a name with or without the Windows prefix: both "\\.\pipe\app" and "app" give the entry
// "app", and "a/b" gives "a_b". The sizeof minus one leaves out the terminating zero, which the
// name would not contain.
std::string pipe_path(const std::string& name) {
  std::string n = name.compare(0, sizeof pipe_prefix - 1, pipe_prefix) == 0 ? name.substr(sizeof pipe_prefix - 1) : name;
  // A name is one entry of the folder: separators would reach outside it.
  for (char& c : n)
    if (c == '/') c = '_';
  if (n.size() > 502) n.resize(502);
  return pipe_folder() + "/" + n;
}

// Goes back from a socket path to the name scripts see by putting the prefix before the last path
// component. A slash replaced by pipe_path stays an underscore, and an empty path gives the bare
// prefix.
std::string pipe_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return pipe_prefix + (slash == std::string::npos ? path : path.substr(slash + 1));
}

namespace {

// ---- Error ----------------------------------------------------------------------------------------

JSValue error_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t code = 0;
  if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  return new_sys_error(ctx, local_code(code));
}

// On Linux -4058 is turned into -2 first, because uv_strerror would not know the script number.
JSValue error_strerror(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int32_t code = 0;
  if (JS_ToInt32(ctx, &code, argc > 0 ? argv[0] : JS_UNDEFINED)) return JS_EXCEPTION;
  return JS_NewString(ctx, uv_strerror(local_code(code)));
}

JSValue make_error_constructor(JSContext* ctx) {
  JSValue fn = JS_NewCFunction2(ctx, &error_ctor, "Error", 1, JS_CFUNC_constructor, 0);
  if (JS_IsException(fn)) throw om::js_error();
  // The engine keeps pointers into a function list for its lazily made entries: it lives as long
  // as the process.
  struct error_members {
    // One slot more than the codes, for strerror at index 0; that is why the codes start at i + 1.
    JSCFunctionListEntry list[std::size(codes) + 1];
    error_members() {
      list[0] = function_entry("strerror", 1, &error_strerror);
      for (size_t i = 0; i < std::size(codes); ++i) list[i + 1] = constant_entry(codes[i].name, codes[i].script);
    }
  };
  // Built on the first call and then shared by later contexts, which only read it.
  static const error_members members;
  JS_SetPropertyFunctionList(ctx, fn, members.list, int(std::size(members.list)));
  return fn;
}

// ---- the module -----------------------------------------------------------------------------------

const char* const export_names[] = {"dns",      "Error",     "fs",     "AF_INET", "AF_INET6", "AF_UNSPEC",
                                    "hrtime",   "gettimeofday", "uname", "isatty", "environ", "getenv",
                                    "setenv",   "unsetenv",  "cwd",    "homedir", "tmpdir",   "exepath",
                                    "random",   "spawn",     "TCP",    "TTY",     "Pipe",     "UDP"};

// The engine calls this when the module is evaluated. The values are gathered on a plain object
// first, so the helpers can add several exports each, and are then copied to the module by name. A
// name no helper has set is exported as undefined.
int sys_module_init(JSContext* ctx, JSModuleDef* m) {
  JSValue exports = JS_NewObject(ctx);
  if (JS_IsException(exports)) return -1;
  // The helpers report failure by C++ exceptions, which must not cross the engine's C frames;
  // guarded turns them into a pending script exception and the status below becomes -1.
  JSValue r = om::guarded(ctx, [&] {
    set(ctx, exports, "dns", make_dns_object(ctx));
    set(ctx, exports, "Error", make_error_constructor(ctx));
    set(ctx, exports, "fs", make_fs_object(ctx));
    set(ctx, exports, "AF_INET", JS_NewInt32(ctx, AF_INET));
    set(ctx, exports, "AF_INET6", JS_NewInt32(ctx, script_af_inet6));
    set(ctx, exports, "AF_UNSPEC", JS_NewInt32(ctx, AF_UNSPEC));
    define_system_functions(ctx, exports);
    define_process_exports(ctx, exports);
    define_stream_exports(ctx, exports);
    return JS_UNDEFINED;
  });
  int status = 0;
  if (JS_IsException(r)) status = -1;
  for (const char* name : export_names) {
    if (status < 0) break;
    JSValue v = JS_GetPropertyStr(ctx, exports, name);
    // JS_SetModuleExport takes over v, even on failure, so only the holder object is freed
    // afterwards.
    if (JS_SetModuleExport(ctx, m, name, v) < 0) status = -1;
  }
  JS_FreeValue(ctx, exports);
  return status;
}

// One setting for the whole process, atomic because contexts on different threads may read it
// while it is changed.
std::atomic<bool> network_documents_allowed{false};

// A document that came from a network host: a host name and a port.
bool from_network_host(JSContext* ctx) {
  context* c = context::of(ctx);
  html::document* d = c ? c->document() : nullptr;
  // A context without a document has no origin to judge and does not count as coming from a
  // network host.
  if (!d) return false;
  const tool::url& u = d->url();
  return u.hostname.length() != 0 && u.port > 0;
}

}  // namespace

}  // namespace sys

void set_sys_module_for_network_documents(bool allowed) { sys::network_documents_allowed = allowed; }
bool sys_module_for_network_documents() { return sys::network_documents_allowed; }

// The setting is read at each call, so a change affects later checks but not modules already made.
bool sys_module_refused(JSContext* ctx) { return !sys::network_documents_allowed && sys::from_network_host(ctx); }

// Only declares the names; the values come when sys_module_init runs. Both walk export_names,
// because an export can be set only if it was declared here.
JSModuleDef* make_sys_module(JSContext* ctx, const char* name) {
  JSModuleDef* m = JS_NewCModule(ctx, name, &sys::sys_module_init);
  if (!m) return nullptr;
  for (const char* export_name : sys::export_names) JS_AddModuleExport(ctx, m, export_name);
  return m;
}

// Must run on the context's own thread, since the list is thread local. Other contexts may share
// the thread, so only natives whose ctx matches are told to forget.
void close_sys_handles(JSContext* ctx) {
  // What forget() releases may finalize other natives of the list: the search starts over after
  // each one (forget() clears the native's context, so each is met once).
  for (;;) {
    sys::tracked* t = sys::live;
    while (t && t->ctx != ctx) t = t->next;
    // The loop ends only because each forget() clears ctx; one that left it set would be found
    // again without end.
    if (!t) break;
    t->forget();
  }
}

}  // namespace qjs
