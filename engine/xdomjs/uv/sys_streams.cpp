// "@sys" TCP, Pipe and TTY streams and UDP sockets over the thread's loop.
#include <signal.h>
#include <sys/un.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/uv/sys_core.h"

namespace qjs::sys {

namespace {

// A missing argument reads as undefined, so a member can be called with fewer arguments than it
// takes. The value is borrowed from argv and must not be freed.
JSValue stream_arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }

// The system error is raised in ctx first, then the C++ exception unwinds to the enclosing
// om::guarded. Codes are libuv's own negative values, such as UV_EBUSY, whether chosen here or
// returned by a call.
[[noreturn]] void stream_fail(JSContext* ctx, int code) {
  throw_sys_error(ctx, code);
  throw om::js_error();
}

// The values index stream_classes, so both must keep the same order: kind_pipe is 1 and
// stream_classes[1] is "Pipe".
enum stream_kind { kind_tcp, kind_pipe, kind_tty, kind_udp };

void handle_finalizer(JSRuntime* rt, JSValue val);
void handle_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark);

// The four classes share one native type and therefore one finalizer and one mark function, which
// find the right class by trying each id in turn.
script_class stream_classes[] = {
    {"TCP", &handle_finalizer, nullptr, &handle_mark},
    {"Pipe", &handle_finalizer, nullptr, &handle_mark},
    {"TTY", &handle_finalizer, nullptr, &handle_mark},
    {"UDP", &handle_finalizer, nullptr, &handle_mark},
};

// The native of TCP, Pipe, TTY and UDP objects. It lives until both its handle is closed and its
// object is finalized.
struct sys_handle : tracked {
  sys_handle(JSContext* c, stream_kind k) : tracked(c), kind(k) {}
  // bound_path is empty unless pipe_bind succeeded, so a client pipe removes no file when it goes.
  ~sys_handle() override {
    if (!bound_path.empty()) unlink(bound_path.c_str());
  }
  // Cuts the native off from script while the loop may still hold its handle. The runtime is
  // fetched before ctx is cleared because release_values needs it. From then on the null ctx tells
  // read_done, udp_done and on_connection that there is no promise to settle.
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    close_handle();
    release_values(rt);
  }
  // The fields are emptied before the values are freed, so code that runs during the freeing finds
  // no promise here. A later call, such as the finalizer's after forget, then has two empty
  // promises to free.
  void release_values(JSRuntime* rt) {
    sys_promise r = read, a = accept;
    read = accept = sys_promise();
    free_sys_promise(rt, r);
    free_sys_promise(rt, a);
  }
  // libuv's handle types begin with the same fields, so whichever union member is in use can be
  // viewed as uv_handle_t. The view from stream() holds for TCP, pipe and TTY but not for
  // uv_udp_t, hence the kind checks in the members that use it.
  uv_handle_t* h() { return &handle.handle; }
  uv_stream_t* stream() { return &handle.stream; }
  // May be called again and again, by close, by forget and by the finalizer. libuv allows one
  // uv_close per handle, which the tests ensure, and a handle whose init failed must not be closed
  // at all. Requests still in flight end with UV_ECANCELED, so their promises are settled by
  // finish.
  void close_handle() {
    if (initialized && !closed && !uv_is_closing(h())) {
      if (kind == kind_udp)
        uv_udp_recv_stop(&handle.udp);
      else
        uv_read_stop(stream());
      uv_close(h(), &on_closed);
    }
  }
  // libuv uses the handle's memory until this callback, so the native can't be freed sooner. If
  // the script object still exists, the native stays with closed set and the finalizer deletes it
  // later.
  static void on_closed(uv_handle_t* hh) {
    auto* s = static_cast<sys_handle*>(hh->data);
    s->closed = true;
    if (s->finalized) delete s;
  }

  stream_kind kind;
  union {
    uv_handle_t handle;
    uv_stream_t stream;
    uv_tcp_t tcp;
    uv_pipe_t pipe;
    uv_tty_t tty;
    uv_udp_t udp;
  } handle{};
  bool initialized = false, closed = false, finalized = false;
  // The size of the block read_alloc makes. A read or recv sets it just before it starts.
  size_t read_size = 65536;
  int unclaimed = 0;  // connections that came while no accept was pending
  std::string bound_path;
  // Used by stream_read and by udp_recv alike. One can be pending at a time, and a second call
  // meanwhile fails with UV_EBUSY.
  sys_promise read;
  sys_promise accept;
};

void handle_finalizer(JSRuntime* rt, JSValue val) {
  for (auto& c : stream_classes) {
    // JS_GetOpaque gives null when the value is of another class, so at most one pass of the loop
    // finds the native.
    auto* s = static_cast<sys_handle*>(JS_GetOpaque(val, c.id));
    if (!s) continue;
    s->release_values(rt);
    s->finalized = true;
    // With no live handle the native goes now. Otherwise on_closed deletes it, and finalized must
    // be set by then. If a close is already under way, close_handle does nothing and the callback
    // still to come does the deleting.
    if (!s->initialized || s->closed)
      delete s;
    else
      s->close_handle();
    return;
  }
}

// The promises are held in native memory, where the cycle collector can't see them. Without this a
// cycle through a promise and its handle object would not be collected.
void handle_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
  for (auto& c : stream_classes)
    if (auto* s = static_cast<sys_handle*>(JS_GetOpaque(val, c.id))) {
      mark_sys_promise(rt, s->read, mark);
      mark_sys_promise(rt, s->accept, mark);
    }
}

// The native of `this` in a member of the classes given by mask (bit per kind).
sys_handle* handle_of(JSContext* ctx, JSValueConst obj, stream_kind first) {
  // Accepts the single class that first indexes. JS_GetOpaque2 leaves the error for a wrong object
  // pending in ctx, and om::js_error passes it on.
  auto* s = static_cast<sys_handle*>(JS_GetOpaque2(ctx, obj, stream_classes[first].id));
  if (!s) throw om::js_error();
  return s;
}

// For members that several classes share. The kind is not checked here, so a caller that can't
// serve all four must test it, as stream_read does.
sys_handle* any_handle_of(JSContext* ctx, JSValueConst obj) {
  for (auto& c : stream_classes)
    if (auto* s = static_cast<sys_handle*>(JS_GetOpaque(obj, c.id))) return s;
  return handle_of(ctx, obj, kind_tcp);  // throws the engine's wrong-object error
}

// A new object of the kind with its handle made on the loop.
JSValue new_handle_object(JSContext* ctx, stream_kind kind, int family, int fd, sys_handle** out) {
  JSValue o = JS_NewObjectClass(ctx, int(stream_classes[kind].id));
  if (JS_IsException(o)) throw om::js_error();
  // The object owns the native from here on. If init fails, freeing the object runs the finalizer,
  // which sees initialized still false and deletes the native without calling uv_close.
  auto* s = new sys_handle(ctx, kind);
  // The handle callbacks get back to the native through data, so nothing else may store its own
  // pointer there.
  s->handle.handle.data = s;
  JS_SetOpaque(o, s);
  uv_loop_t* loop = current_uv_loop();
  int status = 0;
  switch (kind) {
    case kind_tcp: status = uv_tcp_init_ex(loop, &s->handle.tcp, unsigned(local_family(family))); break;
    case kind_pipe: status = uv_pipe_init(loop, &s->handle.pipe, 0); break;
    case kind_tty: status = uv_tty_init(loop, &s->handle.tty, fd, 0); break;
    case kind_udp: status = uv_udp_init_ex(loop, &s->handle.udp, unsigned(local_family(family))); break;
  }
  if (status < 0) {
    JS_FreeValue(ctx, o);
    std::string text = std::string("couldn't initialize ") + stream_classes[kind].name + " handle";
    throw om::error(text.c_str());
  }
  s->handle.handle.data = s;
  // Set after init has succeeded, because close_handle and the finalizer take it as proof that
  // libuv knows the handle.
  s->initialized = true;
  if (out) *out = s;
  return o;
}

// ---- constructors ---------------------------------------------------------------------------------

JSValue tcp_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] { return new_handle_object(ctx, kind_tcp, int_arg(ctx, stream_arg(argc, argv, 0), 0), -1, nullptr); });
}

JSValue udp_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] { return new_handle_object(ctx, kind_udp, int_arg(ctx, stream_arg(argc, argv, 0), 0), -1, nullptr); });
}

JSValue pipe_ctor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return om::guarded(ctx, [&] { return new_handle_object(ctx, kind_pipe, 0, -1, nullptr); });
}

JSValue tty_ctor(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    int32_t fd = int_arg(ctx, stream_arg(argc, argv, 0), -1);
    if (JS_ToBool(ctx, stream_arg(argc, argv, 1)) < 0) throw om::js_error();
    return new_handle_object(ctx, kind_tty, 0, fd, nullptr);
  });
}

// ---- stream operations ----------------------------------------------------------------------------

void read_alloc(uv_handle_t* hh, size_t, uv_buf_t* buf) {
  // The size libuv suggests is ignored in favour of the one the script asked for. At least one
  // byte is allocated, so a null block means that memory ran out; its length is then 0, and libuv
  // reports UV_ENOBUFS to the read callback. The callback frees the block or hands it to
  // adopt_block.
  auto* s = static_cast<sys_handle*>(hh->data);
  char* block = static_cast<char*>(malloc(s->read_size ? s->read_size : 1));
  *buf = uv_buf_init(block, block ? unsigned(s->read_size) : 0);
}

void read_done(uv_stream_t* st, ssize_t nread, const uv_buf_t* buf) {
  auto* s = static_cast<sys_handle*>(st->data);
  // One call of read takes one block. Stopping here leaves further data in the system's buffer
  // until the script reads again, which also holds back a fast sender.
  uv_read_stop(st);
  if (!s->ctx || !s->read.is_pending()) {
    free(buf->base);
    return;
  }
  JSContext* ctx = s->ctx;
  if (nread < 0) {
    free(buf->base);
    // The end of the stream is no error: the promise resolves with undefined, which tells it apart
    // from a block of data.
    if (nread == UV_EOF)
      settle_sys_promise(ctx, s->read, false, JS_UNDEFINED);
    else
      settle_sys_promise(ctx, s->read, true, new_sys_error(ctx, int(nread)));
    return;
  }
  // The block goes to script without a copy. After this call the function no longer frees it.
  JSValue value = om::guarded(ctx, [&] { return adopt_block(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(nread)); });
  if (JS_IsException(value)) {
    settle_sys_promise(ctx, s->read, true, JS_GetException(ctx));
    return;
  }
  settle_sys_promise(ctx, s->read, false, value);
}

JSValue stream_read(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    // A script can call a member of one class on an object of another, for instance TCP's read on
    // a UDP object, so the member tables alone don't keep UDP handles out.
    if (s->kind == kind_udp) throw om::type_error("TCP, Pipe or TTY object expected");
    // Tested before read_size changes, since a read in progress may still allocate its block with
    // the old size.
    if (s->read.is_pending()) stream_fail(ctx, UV_EBUSY);
    uint64_t size = index_arg(ctx, stream_arg(argc, argv, 0), 65536);
    // The limit is 2147483647, so the later cast to unsigned in read_alloc loses nothing.
    if (size > 0x7FFFFFFF) stream_fail(ctx, UV_EINVAL);
    s->read_size = size_t(size);
    if (s->closed || uv_is_closing(s->h())) stream_fail(ctx, UV_EBADF);
    int status = uv_read_start(s->stream(), &read_alloc, &read_done);
    if (status < 0) stream_fail(ctx, status);
    wake_loop(ctx);
    // The promise can be made after the start because libuv delivers data from the loop, not from
    // inside uv_read_start.
    return new_sys_promise(ctx, s->read);
  });
}

// A write, a send or a connection in flight: holds the object and the promise.
struct stream_request : tracked {
  // The reference to the owner keeps the handle object from being finalized while libuv still
  // works on the request.
  stream_request(JSContext* c, JSValueConst owner_object) : tracked(c), owner(JS_DupValue(c, owner_object)) {}
  // Releases what belongs to script but not the request itself, which libuv may still hold. The
  // owner field is emptied before its value is freed. When the completion comes later, finish sees
  // the null ctx and just deletes.
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    JSValue o = owner;
    owner = JS_UNDEFINED;
    free_sys_promise(rt, promise);
    JS_FreeValueRT(rt, o);
  }
  // Settles and goes.
  void finish(int status) {
    // After forget the promise and the owner are already released, so both steps are skipped and
    // the memory alone goes.
    if (ctx) {
      settle_with(ctx, promise, status, JS_UNDEFINED);
      JS_FreeValue(ctx, owner);
    }
    // The libuv request is a member of this object, so a completion callback must not touch it
    // after finish returns.
    delete this;
  }
  union {
    uv_write_t write;
    uv_shutdown_t shutdown;
    uv_connect_t connect;
    uv_udp_send_t send;
  } req{};
  JSValue owner;
  sys_promise promise;
  // libuv keeps pointers to the bytes, not a copy, so they must stay here unchanged until the
  // completion callback.
  std::string data;
};

// Starts a request: `start` returns libuv's answer; a refusal throws.
template <typename Start>
JSValue start_request(JSContext* ctx, JSValueConst owner, std::string data, Start&& start) {
  auto* r = new stream_request(ctx, owner);
  r->req.write.data = r;  // every request kind starts with its data field
  r->data = std::move(data);
  // start must run libuv's call before it returns: the lambdas passed in refer to locals of their
  // callers, such as an address or a path. Failures returned here are thrown at the script, while
  // later ones reach it through the promise.
  int status = start(r);
  if (status < 0) {
    // No completion callback will come for a refused request, so it is taken apart here. The
    // destructor does not release the owner, hence the forget before the delete.
    r->forget();
    delete r;
    stream_fail(ctx, status);
  }
  wake_loop(ctx);
  // libuv runs completion callbacks from the loop, even for a request that ends at once, so finish
  // can't come before the promise is made.
  return new_sys_promise(ctx, r->promise);
}

template <typename Req>
stream_request* request_of(Req* req) {
  return static_cast<stream_request*>(req->data);
}

JSValue stream_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    if (s->kind == kind_udp) throw om::type_error("TCP, Pipe or TTY object expected");
    std::string bytes = bytes_arg(ctx, stream_arg(argc, argv, 0));
    if (s->closed || uv_is_closing(s->h())) stream_fail(ctx, UV_EBADF);
    uv_buf_t buf = uv_buf_init(bytes.data(), unsigned(bytes.size()));
    // Tries to write without waiting, which spares a request when the system's buffer has room. If
    // earlier writes are still queued libuv answers UV_EAGAIN, so new bytes can't overtake them.
    int written = uv_try_write(s->stream(), &buf, 1);
    if (written >= 0 && size_t(written) == bytes.size()) return resolved_sys_promise(ctx, JS_UNDEFINED);
    // Of 10 bytes with 4 written, the last 6 go on to the request. A negative answer sends all of
    // them there, and a real error then comes out of uv_write or its callback.
    std::string rest = written > 0 ? bytes.substr(size_t(written)) : std::move(bytes);
    return start_request(ctx, this_val, std::move(rest), [&](stream_request* r) {
      // The pointer is taken from r->data, where the bytes finally live: moving a short string can
      // move its characters to a new address.
      uv_buf_t b = uv_buf_init(r->data.data(), unsigned(r->data.size()));
      return uv_write(&r->req.write, s->stream(), &b, 1,
                      [](uv_write_t* w, int status) { request_of(w)->finish(status); });
    });
  });
}

JSValue stream_shutdown(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    // This accepts TCP objects alone, which is why the other member tables have no shutdown.
    sys_handle* s = handle_of(ctx, this_val, kind_tcp);
    // uv_is_writable is false for a socket that isn't connected, so that case fails here with
    // UV_ENOTCONN. Once accepted, uv_shutdown lets pending writes finish before it closes the
    // sending side.
    if (s->closed || uv_is_closing(s->h()) || !uv_is_writable(s->stream())) stream_fail(ctx, UV_ENOTCONN);
    return start_request(ctx, this_val, std::string(), [&](stream_request* r) {
      return uv_shutdown(&r->req.shutdown, s->stream(),
                         [](uv_shutdown_t* q, int status) { request_of(q)->finish(status); });
    });
  });
}

JSValue handle_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    // Once the handle closes no read callback will come, so a waiting read is settled now or it
    // would hang. It ends as at the end of a stream, with undefined; a UDP recv gets an object
    // instead, so that code reading its data still works.
    if (s->read.is_pending()) {
      JSValue value = JS_UNDEFINED;
      if (s->kind == kind_udp) {
        value = new_plain(ctx);
        set(ctx, value, "data", JS_UNDEFINED);
      }
      settle_sys_promise(ctx, s->read, false, value);
    }
    if (s->accept.is_pending()) settle_sys_promise(ctx, s->accept, false, JS_UNDEFINED);
    // The close ends later, in on_closed. Until then uv_is_closing is true, which is why members
    // test it together with closed.
    s->close_handle();
    wake_loop(ctx);
    return JS_UNDEFINED;
  });
}

JSValue handle_fileno(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    uv_os_fd_t fd = -1;
    if (s->closed || uv_is_closing(s->h())) stream_fail(ctx, UV_EBADF);
    if (int status = uv_fileno(s->h(), &fd); status < 0) stream_fail(ctx, status);
    return JS_NewInt32(ctx, fd);
  });
}

// Takes one waiting connection into a new object and settles the accept with it.
void take_connection(sys_handle* server) {
  JSContext* ctx = server->ctx;
  sys_handle* client = nullptr;
  JSValue obj = om::guarded(ctx, [&] {
    // uv_accept needs a client of the server's own handle type on the same loop, so the kind is
    // copied from the server.
    return new_handle_object(ctx, server->kind, 0, -1, &client);
  });
  if (JS_IsException(obj)) {
    settle_sys_promise(ctx, server->accept, true, JS_GetException(ctx));
    return;
  }
  int status = uv_accept(server->stream(), client->stream());
  if (status < 0) {
    // The client's handle is already initialized, so the finalizer run by this closes it and
    // on_closed deletes the native.
    JS_FreeValue(ctx, obj);
    settle_sys_promise(ctx, server->accept, true, new_sys_error(ctx, status));
    return;
  }
  settle_sys_promise(ctx, server->accept, false, obj);
}

void on_connection(uv_stream_t* st, int status) {
  auto* s = static_cast<sys_handle*>(st->data);
  if (!s->ctx) return;
  // A failure is not counted, since it leaves no connection for a later accept to take. With a
  // success unclaimed goes from 0 to 1, and the next accept brings it back to 0 and is settled at
  // once.
  if (!s->accept.is_pending()) {
    // libuv holds the connection until it is accepted; the next accept takes it.
    if (status == 0) ++s->unclaimed;
    return;
  }
  if (status < 0) {
    settle_sys_promise(s->ctx, s->accept, true, new_sys_error(s->ctx, status));
    return;
  }
  take_connection(s);
}

JSValue stream_listen(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    int32_t backlog = int_arg(ctx, stream_arg(argc, argv, 0), 511);
    // TTY and UDP objects pass any_handle_of, so they are turned away here with UV_EINVAL.
    if (s->kind != kind_tcp && s->kind != kind_pipe) stream_fail(ctx, UV_EINVAL);
    if (int status = uv_listen(s->stream(), backlog, &on_connection); status < 0) stream_fail(ctx, status);
    wake_loop(ctx);
    return JS_UNDEFINED;
  });
}

JSValue stream_accept(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    if (s->kind != kind_tcp && s->kind != kind_pipe) stream_fail(ctx, UV_EINVAL);
    if (s->accept.is_pending()) stream_fail(ctx, UV_EBUSY);
    // The promise must exist before take_connection, which settles server->accept. When a
    // connection was waiting, the script gets a promise that is already settled.
    JSValue promise = new_sys_promise(ctx, s->accept);
    if (s->unclaimed > 0) {
      --s->unclaimed;
      take_connection(s);
    }
    return promise;
  });
}

// Serves two script members: the table entries pass peer as 0 for getsockname and 1 for
// getpeername.
JSValue socket_name(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int peer) {
  return om::guarded(ctx, [&] {
    sys_handle* s = any_handle_of(ctx, this_val);
    if (s->kind == kind_pipe) {
      char buf[1024];
      // size goes in as the room in buf and comes back as the length of the name, so the string is
      // built by length and not up to a zero byte.
      size_t size = sizeof buf;
      int status = peer ? uv_pipe_getpeername(&s->handle.pipe, buf, &size)
                        : uv_pipe_getsockname(&s->handle.pipe, buf, &size);
      if (status < 0) stream_fail(ctx, status);
      std::string name = pipe_name(std::string(buf, size));
      return JS_NewStringLen(ctx, name.data(), name.size());
    }
    sockaddr_storage addr{};
    int len = sizeof addr;
    auto* sa = reinterpret_cast<sockaddr*>(&addr);
    // This stays in place for a TTY, which has no address, so the call fails with UV_EINVAL.
    int status = UV_EINVAL;
    if (s->kind == kind_tcp)
      status = peer ? uv_tcp_getpeername(&s->handle.tcp, sa, &len) : uv_tcp_getsockname(&s->handle.tcp, sa, &len);
    else if (s->kind == kind_udp)
      status = peer ? uv_udp_getpeername(&s->handle.udp, sa, &len) : uv_udp_getsockname(&s->handle.udp, sa, &len);
    if (status < 0) stream_fail(ctx, status);
    return sockaddr_to_object(ctx, sa);
  });
}

sockaddr_storage address_arg(JSContext* ctx, JSValueConst v) {
  sockaddr_storage addr;
  // Checked first so that a missing argument gives a clear type error. A false answer from
  // sockaddr_from_object is passed on as the error pending in ctx.
  if (!JS_IsObject(v)) throw om::type_error("address object expected");
  if (!sockaddr_from_object(ctx, v, &addr)) throw om::js_error();
  return addr;
}

JSValue tcp_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_tcp);
    sockaddr_storage addr = address_arg(ctx, stream_arg(argc, argv, 0));
    // addr may live on this stack frame, since uv_tcp_connect uses it before it returns.
    return start_request(ctx, this_val, std::string(), [&](stream_request* r) {
      return uv_tcp_connect(&r->req.connect, &s->handle.tcp, reinterpret_cast<sockaddr*>(&addr),
                            [](uv_connect_t* c, int status) { request_of(c)->finish(status); });
    });
  });
}

JSValue tcp_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_tcp);
    sockaddr_storage addr = address_arg(ctx, stream_arg(argc, argv, 0));
    int32_t flags = int_arg(ctx, stream_arg(argc, argv, 1), 0);
    // Other families are refused before libuv sees them. A port already in use may not show here:
    // libuv can put UV_EADDRINUSE off until listen or connect.
    if (addr.ss_family != AF_INET && addr.ss_family != AF_INET6) stream_fail(ctx, UV_EINVAL);
    if (int status = uv_tcp_bind(&s->handle.tcp, reinterpret_cast<sockaddr*>(&addr), unsigned(flags)); status < 0)
      stream_fail(ctx, status);
    return JS_UNDEFINED;
  });
}

// The socket path of a pipe name; refused when the system would cut it short.
std::string checked_pipe_path(JSContext* ctx, JSValueConst name) {
  std::string path = pipe_path(path_arg(ctx, name));
  // Equal length is refused too, because the terminating zero needs a byte. Where sun_path has 108
  // bytes, a path of 107 passes and one of 108 fails.
  if (path.size() >= sizeof(sockaddr_un::sun_path)) stream_fail(ctx, UV_ENAMETOOLONG);
  return path;
}

JSValue pipe_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_pipe);
    std::string path = checked_pipe_path(ctx, stream_arg(argc, argv, 0));
    return start_request(ctx, this_val, std::string(), [&](stream_request* r) {
      // uv_pipe_connect returns nothing and reports its failures through the callback, so the
      // lambda answers 0 and an unreachable pipe rejects the promise.
      uv_pipe_connect(&r->req.connect, &s->handle.pipe, path.c_str(),
                      [](uv_connect_t* c, int status) { request_of(c)->finish(status); });
      return 0;
    });
  });
}

JSValue pipe_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_pipe);
    std::string path = checked_pipe_path(ctx, stream_arg(argc, argv, 0));
    // The path is remembered after the bind has succeeded. Were it stored earlier, a failed bind
    // to a path in use would make the destructor delete another server's file.
    if (int status = uv_pipe_bind(&s->handle.pipe, path.c_str()); status < 0) stream_fail(ctx, status);
    // A named pipe goes with its server: the socket's file does the same.
    s->bound_path = path;
    return JS_UNDEFINED;
  });
}

JSValue tty_set_mode(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_tty);
    int32_t mode = int_arg(ctx, stream_arg(argc, argv, 0), 0);
    // The script's number goes straight to libuv, whose mode values are the ones exported as
    // MODE_NORMAL, MODE_RAW and MODE_IO.
    if (int status = uv_tty_set_mode(&s->handle.tty, uv_tty_mode_t(mode)); status < 0) stream_fail(ctx, status);
    return JS_UNDEFINED;
  });
}

JSValue tty_win_size(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_tty);
    int width = 0, height = 0;
    if (int status = uv_tty_get_winsize(&s->handle.tty, &width, &height); status < 0) stream_fail(ctx, status);
    JSValue o = new_plain(ctx);
    set(ctx, o, "width", JS_NewInt32(ctx, width));
    set(ctx, o, "height", JS_NewInt32(ctx, height));
    return o;
  });
}

// ---- UDP ------------------------------------------------------------------------------------------

void udp_done(uv_udp_t* u, ssize_t nread, const uv_buf_t* buf, const sockaddr* addr, unsigned flags) {
  auto* s = static_cast<sys_handle*>(u->data);
  // libuv makes this call when there is nothing more to read for now. The recv must go on waiting,
  // so this comes before uv_udp_recv_stop. An empty datagram also has nread 0 but brings an
  // address, and is delivered with empty data.
  if (nread == 0 && !addr) {
    free(buf->base);
    return;
  }
  // One recv takes one datagram; later ones wait in the socket until the next call.
  uv_udp_recv_stop(u);
  if (!s->ctx || !s->read.is_pending()) {
    free(buf->base);
    return;
  }
  JSContext* ctx = s->ctx;
  if (nread < 0) {
    free(buf->base);
    settle_sys_promise(ctx, s->read, true, new_sys_error(ctx, int(nread)));
    return;
  }
  // Making the object can throw, and guarded turns that into an exception value that rejects the
  // promise below. In flags, 2 is the exported PARTIAL: the datagram was longer than the block and
  // was cut.
  JSValue value = om::guarded(ctx, [&] {
    JSValue o = new_plain(ctx);
    set(ctx, o, "data", adopt_block(ctx, reinterpret_cast<uint8_t*>(buf->base), size_t(nread)));
    set(ctx, o, "flags", JS_NewInt32(ctx, int32_t(flags)));
    set(ctx, o, "addr", sockaddr_to_object(ctx, addr));
    return o;
  });
  if (JS_IsException(value)) {
    settle_sys_promise(ctx, s->read, true, JS_GetException(ctx));
    return;
  }
  settle_sys_promise(ctx, s->read, false, value);
}

JSValue udp_recv(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_udp);
    // The same promise, size and allocator serve here as in stream_read, so the busy test again
    // comes before read_size changes.
    if (s->read.is_pending()) stream_fail(ctx, UV_EBUSY);
    uint64_t size = index_arg(ctx, stream_arg(argc, argv, 0), 65536);
    if (size > 0x7FFFFFFF) stream_fail(ctx, UV_EINVAL);
    s->read_size = size_t(size);
    if (s->closed || uv_is_closing(s->h())) stream_fail(ctx, UV_EBADF);
    if (int status = uv_udp_recv_start(&s->handle.udp, &read_alloc, &udp_done); status < 0) stream_fail(ctx, status);
    wake_loop(ctx);
    return new_sys_promise(ctx, s->read);
  });
}

JSValue udp_send(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_udp);
    std::string bytes = bytes_arg(ctx, stream_arg(argc, argv, 0), false);
    JSValueConst address = stream_arg(argc, argv, 1);
    sockaddr_storage addr{};
    bool has_address = !JS_IsUndefined(address);
    if (has_address) addr = address_arg(ctx, address);
    // Without an address libuv gets null and sends to the peer set by udp_connect. libuv copies
    // the address into the request, so addr need not outlive this call.
    const sockaddr* to = has_address ? reinterpret_cast<sockaddr*>(&addr) : nullptr;
    if (s->closed || uv_is_closing(s->h())) stream_fail(ctx, UV_EBADF);
    uv_buf_t buf = uv_buf_init(bytes.data(), unsigned(bytes.size()));
    int sent = uv_udp_try_send(&s->handle.udp, &buf, 1, to);
    if (sent >= 0 && size_t(sent) == bytes.size()) return resolved_sys_promise(ctx, JS_UNDEFINED);
    // UV_EAGAIN means the socket can't take the datagram now and UV_ENOSYS that trying is not
    // supported; both go on to a queued send. Other errors are thrown at once, unlike in
    // stream_write, which leaves them to the request.
    if (sent < 0 && sent != UV_EAGAIN && sent != UV_ENOSYS) stream_fail(ctx, sent);
    std::string rest = sent > 0 ? bytes.substr(size_t(sent)) : std::move(bytes);
    return start_request(ctx, this_val, std::move(rest), [&](stream_request* r) {
      uv_buf_t b = uv_buf_init(r->data.data(), unsigned(r->data.size()));
      return uv_udp_send(&r->req.send, &s->handle.udp, &b, 1, to,
                         [](uv_udp_send_t* q, int status) { request_of(q)->finish(status); });
    });
  });
}

JSValue udp_connect(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_udp);
    sockaddr_storage addr = address_arg(ctx, stream_arg(argc, argv, 0));
    // This sets the default peer and exchanges no packets, so it finishes at once and needs no
    // promise.
    if (int status = uv_udp_connect(&s->handle.udp, reinterpret_cast<sockaddr*>(&addr)); status < 0) stream_fail(ctx, status);
    return JS_UNDEFINED;
  });
}

JSValue udp_bind(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    sys_handle* s = handle_of(ctx, this_val, kind_udp);
    sockaddr_storage addr = address_arg(ctx, stream_arg(argc, argv, 0));
    int32_t flags = int_arg(ctx, stream_arg(argc, argv, 1), 0);
    if (int status = uv_udp_bind(&s->handle.udp, reinterpret_cast<sockaddr*>(&addr), unsigned(flags)); status < 0)
      stream_fail(ctx, status);
    return JS_UNDEFINED;
  });
}

// A member listed here must accept the class of its table: those using handle_of take one class,
// those using any_handle_of test the kind where it matters.
const JSCFunctionListEntry tcp_members[] = {
    function_entry("close", 0, &handle_close),         function_entry("read", 1, &stream_read),
    function_entry("write", 1, &stream_write),         function_entry("shutdown", 0, &stream_shutdown),
    function_entry("fileno", 0, &handle_fileno),       function_entry("listen", 1, &stream_listen),
    function_entry("accept", 0, &stream_accept),       function_entry("getsockname", 0, &socket_name, 0),
    function_entry("getpeername", 0, &socket_name, 1), function_entry("connect", 1, &tcp_connect),
    function_entry("bind", 2, &tcp_bind),              string_entry("[Symbol.toStringTag]", "TCP"),
};

const JSCFunctionListEntry pipe_members[] = {
    function_entry("close", 0, &handle_close),         function_entry("read", 1, &stream_read),
    function_entry("write", 1, &stream_write),         function_entry("fileno", 0, &handle_fileno),
    function_entry("listen", 1, &stream_listen),       function_entry("accept", 0, &stream_accept),
    function_entry("getsockname", 0, &socket_name, 0), function_entry("getpeername", 0, &socket_name, 1),
    function_entry("connect", 1, &pipe_connect),       function_entry("bind", 1, &pipe_bind),
    string_entry("[Symbol.toStringTag]", "Pipe"),
};

const JSCFunctionListEntry tty_members[] = {
    function_entry("close", 0, &handle_close),      function_entry("read", 1, &stream_read),
    function_entry("write", 1, &stream_write),      function_entry("fileno", 0, &handle_fileno),
    function_entry("setMode", 1, &tty_set_mode),    function_entry("getWinSize", 0, &tty_win_size),
    string_entry("[Symbol.toStringTag]", "TTY"),
};

const JSCFunctionListEntry udp_members[] = {
    function_entry("close", 0, &handle_close),         function_entry("fileno", 0, &handle_fileno),
    function_entry("getsockname", 0, &socket_name, 0), function_entry("getpeername", 0, &socket_name, 1),
    function_entry("connect", 1, &udp_connect),        function_entry("bind", 2, &udp_bind),
    function_entry("recv", 1, &udp_recv),              function_entry("send", 2, &udp_send),
    string_entry("[Symbol.toStringTag]", "UDP"),
};

}  // namespace

// Lends the raw pipe to other code. The object keeps ownership: the pointer is good while the
// object lives, its data field must stay as it is, and closing goes through the object. A failure
// leaves as a C++ exception, so the caller needs an om::guarded around it.
JSValue new_pipe_object(JSContext* ctx, uv_pipe_t** handle) {
  sys_handle* s = nullptr;
  JSValue o = new_handle_object(ctx, kind_pipe, 0, -1, &s);
  *handle = &s->handle.pipe;
  return o;
}

void define_stream_exports(JSContext* ctx, JSValueConst exports) {
  // A peer that goes away while data is on its way must fail the write, not end the process.
  static std::once_flag no_broken_pipe_signal;
  // Signal handling belongs to the whole process, so once is enough however many contexts define
  // the exports. With the signal ignored, such a write fails with EPIPE and its promise is
  // rejected.
  std::call_once(no_broken_pipe_signal, [] { signal(SIGPIPE, SIG_IGN); });

  // The constants equal libuv's own flag values, because bind and setMode hand the script's
  // numbers over unchanged.
  static const JSCFunctionListEntry tcp_statics[] = {constant_entry("IPV6ONLY", 1)};
  static const JSCFunctionListEntry tty_statics[] = {constant_entry("MODE_NORMAL", 0), constant_entry("MODE_RAW", 1),
                                                     constant_entry("MODE_IO", 2)};
  static const JSCFunctionListEntry udp_statics[] = {constant_entry("IPV6ONLY", 1), constant_entry("PARTIAL", 2),
                                                     constant_entry("REUSEADDR", 4)};
  set(ctx, exports, "TCP",
      define_exported_class(ctx, stream_classes[kind_tcp], tcp_members, int(std::size(tcp_members)), &tcp_ctor,
                            tcp_statics, int(std::size(tcp_statics))));
  set(ctx, exports, "TTY",
      define_exported_class(ctx, stream_classes[kind_tty], tty_members, int(std::size(tty_members)), &tty_ctor,
                            tty_statics, int(std::size(tty_statics))));
  set(ctx, exports, "Pipe",
      define_exported_class(ctx, stream_classes[kind_pipe], pipe_members, int(std::size(pipe_members)), &pipe_ctor,
                            nullptr, 0));
  set(ctx, exports, "UDP",
      define_exported_class(ctx, stream_classes[kind_udp], udp_members, int(std::size(udp_members)), &udp_ctor,
                            udp_statics, int(std::size(udp_statics))));
}

}  // namespace qjs::sys
