// "@sys" child processes (spawn and Process), name resolution ("dns") and the system functions.
#include <netdb.h>
#include <signal.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/uv/sys_core.h"

// Gives scripts child processes, address lookup and small queries about the machine and its
// environment, each backed by libuv. spawn turns script arguments into libuv options and returns a
// Process object. The struct behind it is shared by script and libuv, so it is freed only once
// both have let go. Lookups and waits hand out a promise that a loop callback settles later, while
// the system functions answer at once. Script entry points that can throw run inside om::guarded,
// where a failure is first made pending in the engine and then unwinds as a C++ exception. The
// classes must be defined before spawn is called.
extern char** environ;

namespace qjs::sys {

namespace {

// A missing argument reads as undefined, so callers need no count check. The value is borrowed
// from argv and must not be freed.
JSValue process_arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }

// Call this only beneath om::guarded: the first step leaves the script exception pending, the
// second merely unwinds the C++ frames to the guard.
[[noreturn]] void fail(JSContext* ctx, int code) {
  throw_sys_error(ctx, code);
  throw om::js_error();
}

// ---- Process --------------------------------------------------------------------------------------

void process_finalizer(JSRuntime* rt, JSValue val);
void process_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark);
script_class process_class{"Process", &process_finalizer, nullptr, &process_mark};

// Owned jointly by the script object and the libuv handle. The handle lives inside the struct, so
// the memory must outlast uv_close until on_closed has run, even when the script object is long
// gone.
struct sys_process : tracked {
  explicit sys_process(JSContext* c) : tracked(c) { handle.data = this; }
  void forget() override {
    // The runtime has to be read before ctx is cleared. With ctx null, a later exit callback
    // touches no script state. The struct itself is not deleted here, because the object's
    // finalizer and the close callback still need it.
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    close_handle();
    release_values(rt);
  }
  // May run twice, from forget and again from the finalizer. The streams are moved out and the
  // fields set to undefined before anything is freed, so a finalizer triggered by the frees, or a
  // second call, finds no stale reference.
  void release_values(JSRuntime* rt) {
    JSValue taken[3] = {streams[0], streams[1], streams[2]};
    for (JSValue& s : streams) s = JS_UNDEFINED;
    free_sys_promise(rt, wait);
    for (JSValue s : taken) JS_FreeValueRT(rt, s);
  }
  // Can be called repeatedly: a handle that was never spawned, is closing or is closed is left
  // alone. Closing only stops libuv from watching the child; it does not end a child that is still
  // running.
  void close_handle() {
    if (spawned && !closed && !uv_is_closing(reinterpret_cast<uv_handle_t*>(&handle)))
      uv_close(reinterpret_cast<uv_handle_t*>(&handle), &on_closed);
  }
  // Freed when both the handle is closed and the object is finalized.
  static void on_closed(uv_handle_t* h) {
    auto* p = static_cast<sys_process*>(h->data);
    p->closed = true;
    // If the object is still alive, the struct stays so that scripts can read the exit result, and
    // the finalizer deletes it later.
    if (p->finalized) delete p;
  }
  uv_process_t handle{};
  // spawned means libuv knows the handle and it must be closed before the memory goes; it is also
  // set after a failed uv_spawn. closed and finalized are the two halves of the release condition,
  // and whichever becomes true last deletes the struct.
  bool spawned = false, closed = false, finalized = false, exited = false;
  int64_t exit_status = 0;
  int32_t term_signal = 0;
  int32_t last_signal = 0;
  // Indexed 0 for stdin, 1 for stdout and 2 for stderr. An entry holds an owned pipe object only
  // where the spawn options asked for "pipe", otherwise undefined.
  JSValue streams[3] = {JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED};
  sys_promise wait;
};

// Runs when the engine frees the object, with only the runtime at hand. A struct whose handle was
// never started or has already closed is deleted here; otherwise the deletion is left to
// on_closed, and finalized must be set first for it to know.
void process_finalizer(JSRuntime* rt, JSValue val) {
  auto* p = static_cast<sys_process*>(JS_GetOpaque(val, process_class.id));
  if (!p) return;
  p->release_values(rt);
  p->finalized = true;
  if (!p->spawned || p->closed) {
    delete p;
    return;
  }
  p->close_handle();
}

// Reports the references the struct holds to the cycle collector. Any further script value stored
// in the struct must be marked here and freed in release_values, or cycles through it could not be
// collected correctly.
void process_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
  auto* p = static_cast<sys_process*>(JS_GetOpaque(val, process_class.id));
  if (!p) return;
  mark_sys_promise(rt, p->wait, mark);
  for (JSValue s : p->streams) JS_MarkValue(rt, s, mark);
}

// Each number is given under two property names. The 64-bit status is narrowed to 32 bits, which
// leaves the POSIX exit codes 0 to 255 unchanged.
JSValue exit_object(JSContext* ctx, const sys_process* p) {
  JSValue o = new_plain(ctx);
  set(ctx, o, "exit_status", JS_NewInt32(ctx, int32_t(p->exit_status)));
  set(ctx, o, "exitCode", JS_NewInt32(ctx, int32_t(p->exit_status)));
  set(ctx, o, "term_signal", JS_NewInt32(ctx, p->term_signal));
  set(ctx, o, "terminationSignal", JS_NewInt32(ctx, p->term_signal));
  return o;
}

// The result is stored before the promise is settled, so a wait made from then on is answered from
// the fields. Without a context or a pending wait, only the fields are filled.
void process_exit_callback(uv_process_t* h, int64_t exit_status, int term_signal) {
  auto* p = static_cast<sys_process*>(h->data);
  p->exited = true;
  p->exit_status = exit_status;
  p->term_signal = term_signal;
  if (p->ctx && p->wait.is_pending()) {
    JSValue value = om::guarded(p->ctx, [&] { return exit_object(p->ctx, p); });
    if (JS_IsException(value)) value = JS_GetException(p->ctx);
    settle_sys_promise(p->ctx, p->wait, false, value);
  }
  // Needed even when nobody waits, since the struct cannot be freed while its handle is open. p is
  // still valid if settling released the object: libuv calls on_closed from a later step of the
  // loop, not from within uv_close.
  p->close_handle();
}

// A receiver of another class leaves a pending type error from JS_GetOpaque2, which the throw
// carries to the enclosing guard.
sys_process* process_of(JSContext* ctx, JSValueConst obj) {
  auto* p = static_cast<sys_process*>(JS_GetOpaque2(ctx, obj, process_class.id));
  if (!p) throw om::js_error();
  return p;
}

JSValue process_kill(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_process* p = process_of(ctx, this_val);
    int32_t signal = int_arg(ctx, process_arg(argc, argv, 0), SIGTERM);
    // Once the child has been reaped, the system may give its pid to an unrelated process, so an
    // exited or closed handle is refused with UV_EINVAL instead of being signalled.
    if (!p->spawned || p->closed || p->exited) fail(ctx, UV_EINVAL);
    int status = uv_process_kill(&p->handle, signal);
    if (status < 0) fail(ctx, status);
    p->last_signal = signal;
    return JS_UNDEFINED;
  });
}

// After the exit the stored status yields an already resolved promise, however often it is asked
// for. Before it, the promise is kept in the struct for process_exit_callback to settle.
JSValue process_wait(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_process* p = process_of(ctx, this_val);
    if (p->exited) return resolved_sys_promise(ctx, exit_object(ctx, p));
    if (p->closed) return JS_UNDEFINED;
    free_sys_promise(JS_GetRuntime(ctx), p->wait);
    return new_sys_promise(ctx, p->wait);
  });
}

JSValue process_pid(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_NewInt32(ctx, process_of(ctx, this_val)->handle.pid); });
}

// which is the magic number from the member table and indexes streams directly. The getter returns
// its own reference, so the struct keeps the one it holds.
JSValue process_stream(JSContext* ctx, JSValueConst this_val, int which) {
  return om::guarded(ctx, [&] { return JS_DupValue(ctx, process_of(ctx, this_val)->streams[which]); });
}

const JSCFunctionListEntry process_members[] = {
    function_entry("kill", 1, &process_kill),
    function_entry("wait", 0, &process_wait),
    getset_entry("pid", &process_pid, nullptr),
    magic_accessor("stdin", &process_stream, nullptr, 0),
    magic_accessor("stdout", &process_stream, nullptr, 1),
    magic_accessor("stderr", &process_stream, nullptr, 2),
    string_entry("[Symbol.toStringTag]", "Process"),
};

JSValue spawn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    JSValueConst args = process_arg(argc, argv, 0), options = process_arg(argc, argv, 1);
    std::vector<std::string> words;
    // A string is a single word, not a command line: "ls -l" names a program of exactly that name,
    // while ["ls", "-l"] runs ls with one argument. Word 0 serves both as the file to run and as
    // the child's argv[0].
    if (JS_IsString(args)) {
      words.push_back(path_arg(ctx, args));
    } else if (JS_IsArray(ctx, args)) {
      int64_t n = 0;
      JSValue len = JS_GetPropertyStr(ctx, args, "length");
      JS_ToInt64(ctx, &n, len);
      JS_FreeValue(ctx, len);
      for (int64_t i = 0; i < n; ++i) {
        JSValue w = JS_GetPropertyUint32(ctx, args, uint32_t(i));
        // path_arg may throw, and the element is an owned reference that no destructor releases,
        // so it is freed on both paths.
        try {
          words.push_back(path_arg(ctx, w));
        } catch (...) {
          JS_FreeValue(ctx, w);
          throw;
        }
        JS_FreeValue(ctx, w);
      }
      if (words.empty()) fail(ctx, UV_EINVAL);
    } else {
      throw om::type_error("only string and array are allowed");
    }

    JSValue obj = JS_NewObjectClass(ctx, int(process_class.id));
    if (JS_IsException(obj)) throw om::js_error();
    // From JS_SetOpaque on the object owns the struct. Leaving early before uv_spawn therefore
    // deletes it through the finalizer, with spawned still false and no handle to close.
    auto* p = new sys_process(ctx);
    JS_SetOpaque(obj, p);
    // The object (and with it the streams made so far) goes with any failure below.
    struct guard {
      JSContext* ctx;
      JSValue obj;
      ~guard() { JS_FreeValue(ctx, obj); }
    } hold{ctx, obj};

    uv_stdio_container_t stdio[3];
    // Each descriptor starts out inherited, which is what remains when an option is absent or its
    // text is none of the known words. "inherit" can later set the flag alone because the
    // descriptor number is already in place.
    for (int i = 0; i < 3; ++i) {
      stdio[i].flags = UV_INHERIT_FD;
      stdio[i].data.fd = i == 2 ? fileno(stderr) : i;
    }
    std::vector<std::string> env;
    std::string cwd;
    bool has_env = false, has_cwd = false;
    unsigned flags = UV_PROCESS_WINDOWS_HIDE;
    uv_uid_t uid = 0;
    uv_gid_t gid = 0;
    // Returns an owned value that the caller must free. A getter that throws ends the spawn.
    auto option = [&](const char* name) {
      JSValue v = JS_GetPropertyStr(ctx, options, name);
      if (JS_IsException(v)) throw om::js_error();
      return v;
    };
    if (JS_IsObject(options)) {
      JSValue e = option("env");
      if (JS_IsObject(e)) {
        // Set even for an object without properties, so an empty env gives the child an empty
        // environment, whereas leaving env out lets it inherit this process's. For example, {A: 1,
        // B: "x"} becomes "A=1" and "B=x"; symbol keys and non-enumerable properties are not
        // listed.
        has_env = true;
        JSPropertyEnum* props = nullptr;
        uint32_t count = 0;
        if (JS_GetOwnPropertyNames(ctx, &props, &count, e, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) == 0) {
          for (uint32_t i = 0; i < count; ++i) {
            const char* name = JS_AtomToCString(ctx, props[i].atom);
            JSValue value = JS_GetProperty(ctx, e, props[i].atom);
            const char* text = JS_ToCString(ctx, value);
            if (name && text) env.push_back(std::string(name) + "=" + text);
            JS_FreeCString(ctx, name);
            JS_FreeCString(ctx, text);
            JS_FreeValue(ctx, value);
            JS_FreeAtom(ctx, props[i].atom);
          }
          js_free(ctx, props);
        }
      }
      JS_FreeValue(ctx, e);
      JSValue c = option("cwd");
      if (!JS_IsUndefined(c)) {
        has_cwd = true;
        try {
          cwd = path_arg(ctx, c);
        } catch (...) {
          JS_FreeValue(ctx, c);
          throw;
        }
      }
      JS_FreeValue(ctx, c);
      JSValue u = option("uid");
      if (!JS_IsUndefined(u)) flags |= UV_PROCESS_SETUID, uid = uv_uid_t(int_arg(ctx, u, 0));
      JS_FreeValue(ctx, u);
      JSValue g = option("gid");
      if (!JS_IsUndefined(g)) flags |= UV_PROCESS_SETGID, gid = uv_gid_t(int_arg(ctx, g, 0));
      JS_FreeValue(ctx, g);
      static const char* const names[3] = {"stdin", "stdout", "stderr"};
      for (int i = 0; i < 3; ++i) {
        JSValue s = option(names[i]);
        if (JS_IsUndefined(s)) continue;
        const char* text = JS_ToCString(ctx, s);
        JS_FreeValue(ctx, s);
        if (!text) {
          JS_FreeValue(ctx, JS_GetException(ctx));
          continue;
        }
        std::string how = text;
        JS_FreeCString(ctx, text);
        if (how == "inherit") {
          stdio[i].flags = UV_INHERIT_FD;
        } else if (how == "pipe") {
          uv_pipe_t* pipe = nullptr;
          JSValue pipe_obj = new_pipe_object(ctx, &pipe);
          JS_FreeValue(ctx, p->streams[i]);
          p->streams[i] = pipe_obj;
          // The direction is seen from the child: it reads from its stdin and writes to the other
          // two. libuv gets only a raw pointer to the pipe, which the reference in streams keeps
          // alive during the call.
          stdio[i].flags = uv_stdio_flags(UV_CREATE_PIPE | (i == 0 ? UV_READABLE_PIPE : UV_WRITABLE_PIPE));
          stdio[i].data.stream = reinterpret_cast<uv_stream_t*>(pipe);
        } else if (how == "ignore") {
          stdio[i].flags = UV_IGNORE;
        }
      }
    }
    // libuv refuses user and group changes on the platform the module was designed for; the
    // module keeps that answer everywhere.
    if (flags & (UV_PROCESS_SETUID | UV_PROCESS_SETGID)) fail(ctx, UV_ENOTSUP);

    // These arrays point into the strings of words and env, so neither vector may be changed
    // between here and uv_spawn. libuv finds the end of each list by its closing null.
    std::vector<char*> argv_list;
    for (auto& w : words) argv_list.push_back(w.data());
    argv_list.push_back(nullptr);
    std::vector<char*> env_list;
    for (auto& e : env) env_list.push_back(e.data());
    env_list.push_back(nullptr);

    uv_process_options_t o{};
    o.exit_cb = &process_exit_callback;
    o.file = words[0].c_str();
    o.args = argv_list.data();
    o.env = has_env ? env_list.data() : nullptr;
    o.cwd = has_cwd ? cwd.c_str() : nullptr;
    o.flags = flags;
    o.stdio_count = 3;
    o.stdio = stdio;
    o.uid = uid;
    o.gid = gid;
    int status = uv_spawn(current_uv_loop(), &p->handle, &o);
    if (status < 0) {
      // libuv keeps a failed process handle open until it is closed.
      p->spawned = true;
      // close_handle acts only with spawned set. The throw then drops the object, whose finalizer
      // sees a handle that is closing but not closed, so the struct survives until on_closed
      // deletes it.
      p->close_handle();
      fail(ctx, status);
    }
    p->spawned = true;
    wake_loop(ctx);
    // The duplicate is the caller's reference; the guard then releases the original, leaving
    // exactly one.
    return JS_DupValue(ctx, obj);
  });
}

// ---- dns ------------------------------------------------------------------------------------------

struct resolution : tracked {
  explicit resolution(JSContext* c) : tracked(c) { req.data = this; }
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    free_sys_promise(rt, promise);
  }
  uv_getaddrinfo_t req{};
  sys_promise promise;
};

// Scripts give the resolver's flags in their Windows numbering.
int local_ai_flags(int flags) {
  // Each pair is a script bit and the local flag for it. Script flags 1026, which is 1024 + 2,
  // become AI_ADDRCONFIG | AI_CANONNAME; bits without a pair are dropped. The left column must
  // agree with the constants in make_dns_object.
  static const int pairs[][2] = {{1, AI_PASSIVE},   {2, AI_CANONNAME},   {4, AI_NUMERICHOST},
                                 {2048, AI_V4MAPPED}, {256, AI_ALL},     {1024, AI_ADDRCONFIG},
                                 {8, AI_NUMERICSERV}};
  int out = 0;
  for (const auto& p : pairs)
    if (flags & p[0]) out |= p[1];
  return out;
}

// Runs once for an accepted request and owns both the address list and the struct, so it frees
// them even if the context has gone. The script array has to be built before uv_freeaddrinfo, as
// it reads from that list.
void resolved(uv_getaddrinfo_t* req, int status, addrinfo* res) {
  auto* r = static_cast<resolution*>(req->data);
  if (JSContext* ctx = r->ctx) {
    JSValue value = JS_UNDEFINED;
    if (status == 0) {
      value = om::guarded(ctx, [&] {
        JSValue list = JS_NewArray(ctx);
        uint32_t n = 0;
        for (addrinfo* a = res; a; a = a->ai_next) {
          // Entries without an address are passed over, and n advances only for kept ones, so the
          // array has no holes.
          if (!a->ai_addrlen) continue;
          JSValue e = new_plain(ctx);
          set(ctx, e, "addr", sockaddr_to_object(ctx, a->ai_addr));
          set(ctx, e, "socktype", JS_NewInt32(ctx, a->ai_socktype));
          set(ctx, e, "protocol", JS_NewInt32(ctx, a->ai_protocol));
          set(ctx, e, "canonname", a->ai_canonname ? JS_NewString(ctx, a->ai_canonname) : JS_UNDEFINED);
          JS_SetPropertyUint32(ctx, list, n++, e);
        }
        return list;
      });
      if (JS_IsException(value)) value = JS_GetException(ctx);
    }
    settle_with(ctx, r->promise, status, value);
  }
  uv_freeaddrinfo(res);
  delete r;
}

JSValue getaddrinfo(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string node = path_arg(ctx, process_arg(argc, argv, 0));
    addrinfo hints{};
    std::string service;
    bool has_service = false;
    JSValueConst h = process_arg(argc, argv, 1);
    if (JS_IsObject(h)) {
      // Reads one numeric hint with 0 as the fallback, which for getaddrinfo means no restriction.
      // The property value is freed whether or not the conversion throws.
      auto field = [&](const char* name) {
        JSValue v = JS_GetPropertyStr(ctx, h, name);
        int32_t out = 0;
        try {
          out = int_arg(ctx, v, 0);
        } catch (...) {
          JS_FreeValue(ctx, v);
          throw;
        }
        JS_FreeValue(ctx, v);
        return out;
      };
      hints.ai_family = local_family(field("family"));
      hints.ai_socktype = field("socktype");
      hints.ai_protocol = field("protocol");
      hints.ai_flags = local_ai_flags(field("flags"));
      JSValue s = JS_GetPropertyStr(ctx, h, "service");
      if (!JS_IsUndefined(s)) {
        has_service = true;
        try {
          service = path_arg(ctx, s);
        } catch (...) {
          JS_FreeValue(ctx, s);
          throw;
        }
      }
      JS_FreeValue(ctx, s);
    }
    auto* r = new resolution(ctx);
    // libuv copies the names and hints into the request, so these locals may end with this
    // function. The callback comes from the loop and not from inside this call, which leaves time
    // to create the promise below.
    int status = uv_getaddrinfo(current_uv_loop(), &r->req, &resolved, node.c_str(),
                                has_service ? service.c_str() : nullptr, &hints);
    // A refused request gets no callback, so the struct must be deleted here.
    if (status < 0) {
      r->ctx = nullptr;
      delete r;
      fail(ctx, status);
    }
    wake_loop(ctx);
    return new_sys_promise(ctx, r->promise);
  });
}

// ---- system functions -----------------------------------------------------------------------------

JSValue hrtime(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewBigInt64(ctx, int64_t(uv_hrtime())); }

JSValue gettimeofday(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  uv_timeval64_t tv;
  if (int status = uv_gettimeofday(&tv); status < 0) return throw_sys_error(ctx, status);
  // Whole milliseconds, with the rest cut off: 5 s and 250999 us give 5250.
  return JS_NewInt64(ctx, tv.tv_sec * 1000 + tv.tv_usec / 1000);
}

JSValue uname(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    uv_utsname_t u;
    if (int status = uv_os_uname(&u); status < 0) fail(ctx, status);
    JSValue o = new_plain(ctx);
    set(ctx, o, "sysname", JS_NewString(ctx, u.sysname));
    set(ctx, o, "release", JS_NewString(ctx, u.release));
    set(ctx, o, "version", JS_NewString(ctx, u.version));
    set(ctx, o, "machine", JS_NewString(ctx, u.machine));
    return o;
  });
}

JSValue isatty_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    // A missing descriptor becomes -1 and answers false without asking libuv.
    int32_t fd = int_arg(ctx, process_arg(argc, argv, 0), -1);
    return JS_NewBool(ctx, fd >= 0 && uv_guess_handle(fd) == UV_TTY);
  });
}

JSValue environ_fn(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    JSValue o = new_plain(ctx);
    for (char** e = environ; e && *e; ++e) {
      // The search starts at the second character, so a leading "=" counts as part of the name.
      // Only the first "=" after that splits: "A=b=c" gives name "A" and value "b=c". Entries
      // without a separator are skipped.
      const char* eq = *e[0] ? strchr(*e + 1, '=') : nullptr;
      if (!eq) continue;
      std::string name(*e, size_t(eq - *e));
      set(ctx, o, name.c_str(), JS_NewString(ctx, eq + 1));
    }
    return o;
  });
}

// A string query of libuv with its buffer grown once when libuv asks for more.
template <typename Query>
JSValue string_query(JSContext* ctx, Query&& query) {
  std::string buf(1024, '\0');
  size_t size = buf.size();
  int status = query(buf.data(), &size);
  if (status == UV_ENOBUFS) {
    buf.resize(size + 1);
    size = buf.size();
    status = query(buf.data(), &size);
  }
  if (status < 0) fail(ctx, status);
  return JS_NewStringLen(ctx, buf.data(), size);
}

// An unset variable throws UV_ENOENT rather than giving undefined, while one set to nothing gives
// an empty string.
JSValue getenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string name = path_arg(ctx, process_arg(argc, argv, 0));
    return string_query(ctx, [&](char* b, size_t* s) { return uv_os_getenv(name.c_str(), b, s); });
  });
}

// Changes the environment of the whole process, so it also shows in environ and in children
// spawned later without an env option.
JSValue setenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string name = path_arg(ctx, process_arg(argc, argv, 0));
    std::string value = path_arg(ctx, process_arg(argc, argv, 1));
    if (int status = uv_os_setenv(name.c_str(), value.c_str()); status < 0) fail(ctx, status);
    return JS_UNDEFINED;
  });
}

JSValue unsetenv_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string name = path_arg(ctx, process_arg(argc, argv, 0));
    if (int status = uv_os_unsetenv(name.c_str()); status < 0) fail(ctx, status);
    return JS_UNDEFINED;
  });
}

// These values travel as the magic number of the function table entries, which lets one function
// serve four exports.
enum folder_query { q_cwd, q_homedir, q_tmpdir, q_exepath };

JSValue folder_fn(JSContext* ctx, JSValueConst, int, JSValueConst*, int which) {
  return om::guarded(ctx, [&] {
    return string_query(ctx, [&](char* b, size_t* s) {
      switch (which) {
        case q_cwd: return uv_cwd(b, s);
        case q_homedir: return uv_os_homedir(b, s);
        case q_tmpdir: return uv_os_tmpdir(b, s);
        default: return uv_exepath(b, s);
      }
    });
  });
}

JSValue random_fn(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    size_t size = 0;
    uint8_t* data = JS_GetArrayBuffer(ctx, &size, process_arg(argc, argv, 0));
    if (!data) throw om::js_error();
    uint64_t offset = index_arg(ctx, process_arg(argc, argv, 1), 0);
    uint64_t length = index_arg(ctx, process_arg(argc, argv, 2), size);
    // Subtracting after the first test avoids the overflow that offset + length could have. With
    // size 16 and offset 10, a length of 6 passes and 8 is a range error.
    if (offset > size || length > size - offset) throw om::range_error("array buffer overflow");
    if (length >= (uint64_t(1) << 31)) fail(ctx, UV_E2BIG);
    // Without a loop, request and callback, uv_random fills the memory before it returns, so the
    // buffer need not be kept alive afterwards.
    if (int status = uv_random(nullptr, nullptr, data + offset, size_t(length), 0, nullptr); status < 0)
      fail(ctx, status);
    return JS_UNDEFINED;
  });
}

}  // namespace

void define_system_functions(JSContext* ctx, JSValueConst exports) {
  // The table must be static: QuickJS may create the functions on first access and reads the
  // entries then.
  static const JSCFunctionListEntry functions[] = {
      function_entry("hrtime", 0, &hrtime),
      function_entry("gettimeofday", 0, &gettimeofday),
      function_entry("uname", 0, &uname),
      function_entry("isatty", 1, &isatty_fn),
      function_entry("environ", 0, &environ_fn),
      function_entry("getenv", 0, &getenv_fn),
      function_entry("setenv", 2, &setenv_fn),
      function_entry("unsetenv", 1, &unsetenv_fn),
      function_entry("cwd", 0, &folder_fn, q_cwd),
      function_entry("homedir", 0, &folder_fn, q_homedir),
      function_entry("tmpdir", 0, &folder_fn, q_tmpdir),
      function_entry("exepath", 0, &folder_fn, q_exepath),
      function_entry("random", 3, &random_fn),
  };
  JS_SetPropertyFunctionList(ctx, exports, functions, int(std::size(functions)));
}

void define_process_exports(JSContext* ctx, JSValueConst exports) {
  // Registered before spawn is exported, because spawn creates its objects from this class id.
  define_native_class(ctx, process_class, process_members, int(std::size(process_members)));
  static const JSCFunctionListEntry functions[] = {function_entry("spawn", 2, &spawn)};
  JS_SetPropertyFunctionList(ctx, exports, functions, 1);
}

// Returns a new object that the caller owns. The constants are the script-side numbers that
// local_ai_flags translates, not the values of the local netdb.h.
JSValue make_dns_object(JSContext* ctx) {
  static const JSCFunctionListEntry functions[] = {
      function_entry("getaddrinfo", 2, &getaddrinfo), constant_entry("AI_PASSIVE", 1),
      constant_entry("AI_CANONNAME", 2),               constant_entry("AI_NUMERICHOST", 4),
      constant_entry("AI_V4MAPPED", 2048),             constant_entry("AI_ALL", 256),
      constant_entry("AI_ADDRCONFIG", 1024),           constant_entry("AI_NUMERICSERV", 8),
  };
  JSValue dns = JS_NewObject(ctx);
  if (JS_IsException(dns)) throw om::js_error();
  JS_SetPropertyFunctionList(ctx, dns, functions, int(std::size(functions)));
  return dns;
}

}  // namespace qjs::sys
