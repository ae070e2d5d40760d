// The "fs" export of "@sys": File, Dir and WatchFS, stat objects, whole-file reads on libuv's
// worker pool, and the path helpers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
#include "base/string.h"
#include "xdomjs/context.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/uv/sys_core.h"

namespace qjs::sys {

namespace {

// The finalizers and the mark function are declared ahead because the class records below take
// their addresses, while their bodies need the natives defined further down.
void file_finalizer(JSRuntime* rt, JSValue val);
void dir_finalizer(JSRuntime* rt, JSValue val);
void watch_finalizer(JSRuntime* rt, JSValue val);
void watch_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark);

script_class file_class{"File", &file_finalizer};
script_class dir_class{"Directory", &dir_finalizer};
// Only WatchFS gets a mark function: its native holds a script function, which can refer back to
// the object and form a cycle. File and Dir hold just a path string, which cannot refer to
// anything.
script_class watch_class{"WatchFS", &watch_finalizer, nullptr, &watch_mark};

// The native of a File, which owns the descriptor. An fd of -1 means closed; the close paths set
// it together with an undefined path, so the finalizer does not close a number the system may
// already have given to another file.
struct sys_file {
  int fd = -1;
  JSValue path = JS_UNDEFINED;
};

// The native of a Dir, which owns the libuv directory until a close completes and dir becomes
// null. The entry is the one-slot buffer that dir_next lends to libuv, so it has to stay in place
// while a read is in flight. done is set by completion_value once a read returns no entry.
struct sys_dir {
  uv_dir_t* dir = nullptr;
  uv_dirent_t entry{};
  JSValue path = JS_UNDEFINED;
  bool done = false;
};

// The natives of a File or Dir, or the wrong-object error.
template <typename T>
T* native_of(JSContext* ctx, JSValueConst obj, script_class& c) {
  // JS_GetOpaque2 leaves a TypeError pending when the object has another class or no native, and
  // js_error carries that up to om::guarded. A WatchFS that was closed ends here too, as
  // watch_close clears its native. The returned pointer is borrowed from the object.
  auto* n = static_cast<T*>(JS_GetOpaque2(ctx, obj, c.id));
  if (!n) throw om::js_error();
  return n;
}

// ---- requests -------------------------------------------------------------------------------------

// One file-system operation in flight: it holds its owning object and its promise until libuv
// completes it.
struct fs_request : tracked {
  explicit fs_request(JSContext* c, JSValueConst owner_object)
      : tracked(c), owner(JS_DupValue(c, owner_object)) {
    // fs_complete gets only the uv_fs_t and finds its way back to the record through this pointer.
    req.data = this;
  }
  // The block is freed here only if completion_value did not hand it over, as after a failed read
  // or when the context has gone. The owner is not released here, so whoever deletes the record
  // must have released it first.
  ~fs_request() override {
    uv_fs_req_cleanup(&req);
    free(block);
  }
  // The runtime is fetched before ctx is cleared, because the values must be released without a
  // context. A null ctx later tells fs_complete to settle nothing and just dispose of what the
  // operation opened.
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    // The owner is moved out of the field before it is released, so a finalizer run by the release
    // cannot find a stale value in the record.
    JSValue o = owner;
    owner = JS_UNDEFINED;
    free_sys_promise(rt, promise);
    JS_FreeValueRT(rt, o);
  }
  uv_fs_t req{};
  JSValue owner;
  sys_promise promise;
  uint8_t* block = nullptr;  // a read's destination, handed to the ArrayBuffer
  std::string data;          // a write's bytes, or the path a new object keeps
};

JSValue new_file_object(JSContext* ctx, int fd, const char* path);
JSValue new_dir_object(JSContext* ctx, uv_dir_t* dir, const std::string& path);
JSValue stat_object(JSContext* ctx, const uv_stat_t& st);

JSValue dirent_object(JSContext* ctx, const uv_dirent_t& e) {
  // The name is copied into a script string here. libuv owns the text of e.name and frees it when
  // the readdir request is cleaned up, so this has to run before that cleanup.
  JSValue o = new_plain(ctx);
  set(ctx, o, "name", JS_NewString(ctx, e.name));
  set(ctx, o, "type", JS_NewInt32(ctx, e.type));
  return o;
}

// The value an operation that succeeded resolves with.
JSValue completion_value(fs_request* r) {
  JSContext* ctx = r->ctx;
  uv_fs_t& req = r->req;
  switch (req.fs_type) {
    case UV_FS_OPEN: return new_file_object(ctx, int(req.result), r->data.c_str());
    // For mkstemp the path comes from the request, not from r->data: libuv writes the generated
    // name into its own copy, while r->data still holds the template the script passed.
    case UV_FS_MKSTEMP: return new_file_object(ctx, int(req.result), req.path);
    case UV_FS_CLOSE:
      // An asynchronous close marks the File closed only here, after libuv reported success. If
      // the close fails, this code is not reached and the native keeps its fd and path.
      if (auto* f = static_cast<sys_file*>(JS_GetOpaque(r->owner, file_class.id))) {
        f->fd = -1;
        JS_FreeValue(ctx, f->path);
        f->path = JS_UNDEFINED;
      }
      return JS_UNDEFINED;
    case UV_FS_READ: {
      uint8_t* block = r->block;
      // The field is cleared before the hand-over so that the record's destructor does not free
      // memory the ArrayBuffer now owns. The buffer's length is the count actually read: asking
      // for 65536 bytes of a 10-byte file gives a length of 10.
      r->block = nullptr;
      return adopt_block(ctx, block, size_t(req.result));
    }
    case UV_FS_WRITE: return JS_NewInt64(ctx, req.result);
    case UV_FS_STAT:
    case UV_FS_LSTAT:
    case UV_FS_FSTAT: return stat_object(ctx, req.statbuf);
    case UV_FS_MKDTEMP: return JS_NewString(ctx, req.path);
    case UV_FS_REALPATH: return JS_NewString(ctx, static_cast<const char*>(req.ptr));
    case UV_FS_OPENDIR: return new_dir_object(ctx, static_cast<uv_dir_t*>(req.ptr), r->data);
    case UV_FS_READDIR: {
      auto* d = static_cast<sys_dir*>(JS_GetOpaque(r->owner, dir_class.id));
      JSValue o = new_plain(ctx);
      // With a one-entry buffer the result is 1 for an entry and 0 at the end. The script gets an
      // iterator result: done false with a value holding name and type, or done true without a
      // value.
      bool done = req.result == 0;
      set(ctx, o, "done", JS_NewBool(ctx, done));
      if (!done && d) set(ctx, o, "value", dirent_object(ctx, d->entry));
      if (d) d->done = done;
      return o;
    }
    case UV_FS_CLOSEDIR:
      if (auto* d = static_cast<sys_dir*>(JS_GetOpaque(r->owner, dir_class.id))) {
        // Clearing dir keeps dir_finalizer from closing the directory a second time, and makes a
        // later close fail with UV_EBADF.
        d->dir = nullptr;
        JS_FreeValue(ctx, d->path);
        d->path = JS_UNDEFINED;
      }
      return JS_UNDEFINED;
    default: return JS_UNDEFINED;
  }
}

// libuv calls this on the loop's thread for each request started by start_fs. With a live context
// it settles the promise and releases the owner; with none it closes whatever the operation
// opened. Both ways end by deleting the record, whose destructor cleans up the request, so results
// must be copied out before that.
void fs_complete(uv_fs_t* req) {
  auto* r = static_cast<fs_request*>(req->data);
  if (r->ctx) {
    JSContext* ctx = r->ctx;
    JSValue value = JS_UNDEFINED;
    int status = int(req->result);
    if (status >= 0) {
      value = om::guarded(ctx, [&] { return completion_value(r); });
      if (JS_IsException(value)) {
        // Settling empties the promise record, so the is_pending test below is false and the
        // promise is not settled twice. The value is reset because the exception marker must not
        // travel further.
        settle_sys_promise(ctx, r->promise, true, JS_GetException(ctx));
        value = JS_UNDEFINED;
      }
    }
    if (r->promise.is_pending()) settle_with(ctx, r->promise, status, value);
    // The owner is released only now, as completion_value still reads its native. This reference
    // is also what kept the File or Dir from being finalized, and its descriptor closed, while the
    // operation ran.
    JS_FreeValue(ctx, r->owner);
  } else if (req->fs_type == UV_FS_OPEN || req->fs_type == UV_FS_MKSTEMP) {
    // Nobody is left to close what was opened.
    if (req->result >= 0) close(int(req->result));
  } else if (req->fs_type == UV_FS_OPENDIR && req->result >= 0) {
    // Cleaning up an opendir request does not free the directory it produced, so it has to be
    // closed separately. A null callback makes libuv do this synchronously, which is why a request
    // on the stack is enough.
    uv_fs_t again;
    uv_fs_closedir(nullptr, &again, static_cast<uv_dir_t*>(req->ptr), nullptr);
    uv_fs_req_cleanup(&again);
  }
  delete r;
}

// Starts an operation: `start` calls the libuv function with the request and fs_complete. A refusal
// throws its error object at once.
template <typename Start>
JSValue start_fs(JSContext* ctx, JSValueConst owner, Start&& start, std::string data = std::string(),
                 uint8_t* block = nullptr) {
  // The record takes over data and block before start runs, because the start functions pass
  // pointers into r->data and r->block to libuv. From here on the block belongs to the record,
  // also when the start is refused.
  auto* r = new fs_request(ctx, owner);
  r->data = std::move(data);
  r->block = block;
  int status = start(r);
  if (status < 0) {
    // forget() has to come before delete, since the destructor does not release the owner. The
    // destructor then frees the block, so callers have nothing to clean up after a refusal.
    r->forget();
    delete r;
    throw_sys_error(ctx, status);
    throw om::js_error();
  }
  wake_loop(ctx);
  // The promise can be made after the start because libuv delivers completions only while the loop
  // runs, never from within the starting call. The completion therefore finds the promise in place
  // even if the work is already done.
  return new_sys_promise(ctx, r->promise);
}

// A synchronous request's result; throws its error object on failure.
struct sync_fs {
  uv_fs_t req{};
  ~sync_fs() { uv_fs_req_cleanup(&req); }
  int check(JSContext* ctx, int status) {
    if (status < 0) {
      throw_sys_error(ctx, status);
      throw om::js_error();
    }
    return status;
  }
};

// ---- conversions ----------------------------------------------------------------------------------

JSValue stat_object(JSContext* ctx, const uv_stat_t& st) {
  JSValue o = JS_NewObject(ctx);
  if (JS_IsException(o)) throw om::js_error();
  // These fields become BigInts, so inode numbers and sizes above 2^53 keep every digit. The cast
  // to a signed value turns anything from 2^63 upwards negative.
  auto big = [&](const char* name, uint64_t v) { set(ctx, o, name, JS_NewBigInt64(ctx, int64_t(v))); };
  // Times are in seconds: a whole number when there is no nanosecond part, otherwise a float. 10 s
  // and 500000000 ns give 10.5, while 10 s and 0 ns give the integer 10.
  auto time = [&](const char* name, const uv_timespec_t& t) {
    set(ctx, o, name, t.tv_nsec ? JS_NewFloat64(ctx, double(t.tv_sec) + double(t.tv_nsec) * 1e-9) : JS_NewInt64(ctx, t.tv_sec));
  };
  big("st_dev", st.st_dev);
  set(ctx, o, "st_mode", JS_NewUint32(ctx, uint32_t(st.st_mode)));
  big("st_nlink", st.st_nlink);
  big("st_uid", st.st_uid);
  big("st_gid", st.st_gid);
  big("st_rdev", st.st_rdev);
  big("st_ino", st.st_ino);
  big("st_size", st.st_size);
  big("st_blksize", st.st_blksize);
  big("st_blocks", st.st_blocks);
  big("st_flags", st.st_flags);
  big("st_gen", st.st_gen);
  time("st_atime", st.st_atim);
  time("st_mtime", st.st_mtim);
  time("st_ctime", st.st_ctim);
  time("st_birthtime", st.st_birthtim);
  // The top four bits of the 16-bit mode hold the file type: 0x81A4 & 0xF000 is 0x8000, a regular
  // file. Just the matching property is set, so the others read as undefined rather than false,
  // and a device or socket has none of them.
  uint64_t kind = st.st_mode & 0xF000;
  if (kind == 0x8000) set(ctx, o, "isFile", JS_TRUE);
  if (kind == 0x4000) set(ctx, o, "isDirectory", JS_TRUE);
  if (kind == 0xA000) set(ctx, o, "isSymbolicLink", JS_TRUE);
  return o;
}

// The open flags of a flags text: r read, + read and write, w write (create, truncate), a write
// (create, append), x exclusive.
int open_flags_from_string(const std::string& text) {
  bool read = false, write = false;
  int extra = 0;
  for (char c : text) {
    switch (c) {
      case 'r': read = true; break;
      case '+': read = write = true; break;
      case 'w': write = true, extra |= O_CREAT | O_TRUNC; break;
      case 'a': write = true, extra |= O_CREAT | O_APPEND; break;
      case 'x': extra |= O_EXCL; break;
      default: break;
    }
  }
  int access = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
  // O_CLOEXEC keeps the descriptor from leaking into programs that this process executes.
  return access | extra | O_CLOEXEC;
}

// Gives undefined for a missing argument, so the converters can apply their defaults without each
// caller checking argc.
JSValue fs_arg(int argc, JSValueConst* argv, int i) { return i < argc ? argv[i] : JS_UNDEFINED; }

// The object a finished operation made.
JSValue new_file_object(JSContext* ctx, int fd, const char* path) {
  JSValue o = JS_NewObjectClass(ctx, int(file_class.id));
  if (JS_IsException(o)) {
    close(fd);
    throw om::js_error();
  }
  auto* f = new sys_file;
  f->fd = fd;
  f->path = JS_NewString(ctx, path);
  JS_SetOpaque(o, f);
  return o;
}

// Takes over the directory in the same way. The path is the text the script passed to readdir, not
// a resolved one.
JSValue new_dir_object(JSContext* ctx, uv_dir_t* dir, const std::string& path) {
  JSValue o = JS_NewObjectClass(ctx, int(dir_class.id));
  if (JS_IsException(o)) {
    uv_fs_t req;
    uv_fs_closedir(nullptr, &req, dir, nullptr);
    uv_fs_req_cleanup(&req);
    throw om::js_error();
  }
  auto* d = new sys_dir;
  d->dir = dir;
  d->path = JS_NewStringLen(ctx, path.data(), path.size());
  JS_SetOpaque(o, d);
  return o;
}

void file_finalizer(JSRuntime* rt, JSValue val) {
  auto* f = static_cast<sys_file*>(JS_GetOpaque(val, file_class.id));
  // An object whose creation stopped before JS_SetOpaque has no native, so there is nothing to
  // release.
  if (!f) return;
  if (f->fd >= 0) close(f->fd);
  JS_FreeValueRT(rt, f->path);
  delete f;
}

// Runs only when no request is in flight on the directory, since each request holds a reference to
// its Dir. The close is synchronous because nothing would be left to receive a completion.
void dir_finalizer(JSRuntime* rt, JSValue val) {
  auto* d = static_cast<sys_dir*>(JS_GetOpaque(val, dir_class.id));
  if (!d) return;
  if (d->dir) {
    uv_fs_t req;
    uv_fs_closedir(nullptr, &req, d->dir, nullptr);
    uv_fs_req_cleanup(&req);
  }
  JS_FreeValueRT(rt, d->path);
  delete d;
}

// ---- File -----------------------------------------------------------------------------------------

// The read block for a length: refused beyond what one read can take.
uint8_t* read_block(JSContext* ctx, uint64_t length) {
  // 2147483647 still passes and 2147483648 is refused, which also means the later casts of the
  // length to unsigned lose nothing.
  if (length > 0x7FFFFFFF) {
    throw_sys_error(ctx, UV_EINVAL);
    throw om::js_error();
  }
  // malloc(0) may return null, which would look like a lack of memory, so an empty read still gets
  // one byte.
  auto* block = static_cast<uint8_t*>(malloc(length ? size_t(length) : 1));
  if (!block) throw std::bad_alloc();
  return block;
}

// sync is the magic number from the member table: 0 for read, 1 for $read. The length defaults to
// 65536 bytes, and a position of -1 makes libuv read at the file's current offset and advance it.
// Arguments are converted before the block is allocated, so a conversion that throws leaks
// nothing.
JSValue file_read(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int sync) {
  return om::guarded(ctx, [&] {
    sys_file* f = native_of<sys_file>(ctx, this_val, file_class);
    uint64_t length = index_arg(ctx, fs_arg(argc, argv, 0), 65536);
    int64_t position = int64_arg(ctx, fs_arg(argc, argv, 1), -1);
    uint8_t* block = read_block(ctx, length);
    if (sync) {
      sync_fs s;
      uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(block), unsigned(length));
      int n = uv_fs_read(nullptr, &s.req, f->fd, &buf, 1, position, nullptr);
      // check throws on a negative result, so the block has to be freed before it; on success
      // adopt_block takes it over.
      if (n < 0) free(block);
      s.check(ctx, n);
      return adopt_block(ctx, block, size_t(n));
    }
    int fd = f->fd;
    return start_fs(
        ctx, this_val,
        [&](fs_request* r) {
          uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(r->block), unsigned(length));
          return uv_fs_read(current_uv_loop(), &r->req, fd, &buf, 1, position, fs_complete);
        },
        std::string(), block);
  });
}

JSValue file_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int sync) {
  return om::guarded(ctx, [&] {
    sys_file* f = native_of<sys_file>(ctx, this_val, file_class);
    std::string bytes = bytes_arg(ctx, fs_arg(argc, argv, 0));
    int64_t position = int64_arg(ctx, fs_arg(argc, argv, 1), -1);
    if (sync) {
      sync_fs s;
      uv_buf_t buf = uv_buf_init(bytes.data(), unsigned(bytes.size()));
      return JS_NewInt32(ctx, s.check(ctx, uv_fs_write(nullptr, &s.req, f->fd, &buf, 1, position, nullptr)));
    }
    int fd = f->fd;
    return start_fs(
        ctx, this_val,
        [&](fs_request* r) {
          // The buffer must point into r->data and not into the local string: libuv keeps the
          // address of the bytes until a worker has written them, long after this function has
          // returned.
          uv_buf_t buf = uv_buf_init(r->data.data(), unsigned(r->data.size()));
          return uv_fs_write(current_uv_loop(), &r->req, fd, &buf, 1, position, fs_complete);
        },
        std::move(bytes));
  });
}

JSValue file_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int sync) {
  return om::guarded(ctx, [&] {
    sys_file* f = native_of<sys_file>(ctx, this_val, file_class);
    int fd = f->fd;
    if (sync) {
      sync_fs s;
      s.check(ctx, uv_fs_close(nullptr, &s.req, fd, nullptr));
      // The synchronous close resets the native itself, doing what completion_value does for the
      // asynchronous one. A failed close throws above and leaves the native as it was.
      f->fd = -1;
      JS_FreeValue(ctx, f->path);
      f->path = JS_UNDEFINED;
      return JS_UNDEFINED;
    }
    return start_fs(ctx, this_val,
                    [&](fs_request* r) { return uv_fs_close(current_uv_loop(), &r->req, fd, fs_complete); });
  });
}

JSValue file_fileno(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] { return JS_NewInt32(ctx, native_of<sys_file>(ctx, this_val, file_class)->fd); });
}

JSValue file_stat(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    int fd = native_of<sys_file>(ctx, this_val, file_class)->fd;
    return start_fs(ctx, this_val,
                    [&](fs_request* r) { return uv_fs_fstat(current_uv_loop(), &r->req, fd, fs_complete); });
  });
}

JSValue file_path(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_DupValue(ctx, native_of<sys_file>(ctx, this_val, file_class)->path); });
}

const JSCFunctionListEntry file_members[] = {
    function_entry("read", 2, &file_read, 0),   function_entry("$read", 2, &file_read, 1),
    function_entry("write", 2, &file_write, 0), function_entry("$write", 2, &file_write, 1),
    function_entry("close", 0, &file_close, 0), function_entry("$close", 0, &file_close, 1),
    function_entry("fileno", 0, &file_fileno),  function_entry("stat", 0, &file_stat),
    getset_entry("path", &file_path, nullptr),  string_entry("[Symbol.toStringTag]", "File"),
};

// ---- Dir ------------------------------------------------------------------------------------------

JSValue dir_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_dir* d = native_of<sys_dir>(ctx, this_val, dir_class);
    if (!d->dir) {
      throw_sys_error(ctx, UV_EBADF);
      throw om::js_error();
    }
    uv_dir_t* dir = d->dir;
    return start_fs(ctx, this_val,
                    [&](fs_request* r) { return uv_fs_closedir(current_uv_loop(), &r->req, dir, fs_complete); });
  });
}

// Each call reads one entry into the native's single slot. Once the end was seen it returns plain
// undefined, not a promise, and this test comes first, so a Dir that was read to its end and then
// closed gives undefined instead of UV_EBADF.
JSValue dir_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    sys_dir* d = native_of<sys_dir>(ctx, this_val, dir_class);
    if (d->done) return JS_UNDEFINED;
    if (!d->dir) {
      throw_sys_error(ctx, UV_EBADF);
      throw om::js_error();
    }
    // libuv takes the destination from the directory itself, so the slot and its size have to be
    // set before uv_fs_readdir is called.
    d->dir->dirents = &d->entry;
    d->dir->nentries = 1;
    uv_dir_t* dir = d->dir;
    return start_fs(ctx, this_val,
                    [&](fs_request* r) { return uv_fs_readdir(current_uv_loop(), &r->req, dir, fs_complete); });
  });
}

JSValue dir_path(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_DupValue(ctx, native_of<sys_dir>(ctx, this_val, dir_class)->path); });
}

JSValue dir_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    // Called only for its type check. The Dir is its own async iterator, so "for await" calls
    // dir_next on the same object and a second loop continues where the first one stopped.
    native_of<sys_dir>(ctx, this_val, dir_class);
    return JS_DupValue(ctx, this_val);
  });
}

const JSCFunctionListEntry dir_members[] = {
    function_entry("close", 0, &dir_close),
    getset_entry("path", &dir_path, nullptr),
    function_entry("next", 0, &dir_next),
    string_entry("[Symbol.toStringTag]", "Dir"),
    function_entry("[Symbol.asyncIterator]", 0, &dir_iterator),
};

// ---- WatchFS --------------------------------------------------------------------------------------

struct sys_watch;

// One watched folder (libuv on this system does not watch subtrees).
struct watch_handle {
  uv_fs_event_t handle{};
  sys_watch* owner = nullptr;
  std::string sub;  // the folder relative to the watched path, empty for the path itself
};

struct sys_watch : tracked {
  explicit sys_watch(JSContext* c) : tracked(c) {}
  ~sys_watch() override { stop(); }
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    stop();
    JSValue fn = callback;
    callback = JS_UNDEFINED;
    JS_FreeValueRT(rt, fn);
  }
  // Closing a handle completes later on the loop, so each one is cut off from its owner now and
  // freed by its own callback. The list is emptied, which makes a second call, such as the
  // destructor's after forget(), do nothing.
  void stop() {
    for (watch_handle* h : handles) {
      h->owner = nullptr;
      uv_close(reinterpret_cast<uv_handle_t*>(&h->handle),
               [](uv_handle_t* hh) { delete reinterpret_cast<watch_handle*>(hh); });
    }
    handles.clear();
  }
  int add(const std::string& sub);
  void add_subtree(const std::string& sub);

  JSValue callback = JS_UNDEFINED;
  // A counted reference would keep the object alive through its own native. Without one, a WatchFS
  // that the script no longer holds can be collected, and its finalizer then ends the watching.
  JSValue object = JS_UNDEFINED;  // no reference
  std::string root;
  std::vector<watch_handle*> handles;
};

// Uses stat and not lstat, so a symbolic link to a folder counts as a folder. Any failure, such as
// a path that has vanished, counts as no folder.
bool is_folder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void watch_event(uv_fs_event_t* handle, const char* filename, int events, int status) {
  auto* h = reinterpret_cast<watch_handle*>(handle);
  sys_watch* w = h->owner;
  if (!w || !w->ctx) return;
  // libuv may report a change without a name; the script then gets an empty string. Otherwise the
  // name is made relative to the watched root: "c.txt" seen by the handle for "a/b" is reported as
  // "a/b/c.txt".
  std::string name = filename ? filename : "";
  if (!h->sub.empty() && !name.empty()) name = h->sub + "/" + name;
  // A folder that appears is watched from now on, with what it already holds.
  if ((events & UV_RENAME) && !name.empty() && is_folder(w->root + "/" + name)) {
    // UV_RENAME can arrive more than once for the same folder. Without this test each event would
    // add another set of handles, and the script would hear of later changes several times.
    bool known = false;
    for (watch_handle* other : w->handles) known |= other->sub == name;
    if (!known) w->add_subtree(name);
  }
  JSContext* ctx = w->ctx;
  JSValue args[3] = {JS_NewString(ctx, name.c_str()), JS_NewInt32(ctx, events), JS_NewInt32(ctx, script_code(status))};
  // The callback may close the watch, which deletes w and releases its function. The function and
  // the object are therefore held by references of their own, ctx is copied to a local, and w is
  // not touched after the call.
  JSValue fn = JS_DupValue(ctx, w->callback);
  JSValue self = JS_DupValue(ctx, w->object);
  JSValue r = JS_Call(ctx, fn, self, 3, args);
  // No script frame is waiting for this call, so an exception is reported to the context instead
  // of being passed on.
  if (JS_IsException(r))
    if (context* c = context::of(ctx)) c->report_exception();
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, fn);
  JS_FreeValue(ctx, self);
  for (JSValue& a : args) JS_FreeValue(ctx, a);
  if (context* c = context::of(ctx)) c->request_job_pump();
}

// Watches one folder or file and lists the handle only if the start succeeded. An empty sub stands
// for the root itself.
int sys_watch::add(const std::string& sub) {
  auto* h = new watch_handle;
  h->owner = this;
  h->sub = sub;
  uv_fs_event_init(current_uv_loop(), &h->handle);
  std::string path = sub.empty() ? root : root + "/" + sub;
  int status = uv_fs_event_start(&h->handle, &watch_event, path.c_str(), 0);
  if (status < 0) {
    // Once initialized, a handle is known to the loop and may be freed only from its close
    // callback, so a failed start cannot simply delete it.
    uv_close(reinterpret_cast<uv_handle_t*>(&h->handle), [](uv_handle_t* hh) { delete reinterpret_cast<watch_handle*>(hh); });
    return status;
  }
  handles.push_back(h);
  return 0;
}

// Watches a folder first and then descends into what it holds, which builds names such as "x" and
// then "x/y". A folder that cannot be watched is skipped with everything below it and without an
// error; fs_watch detects this for the root by the empty handle list.
void sys_watch::add_subtree(const std::string& sub) {
  if (add(sub) < 0) return;
  std::string path = sub.empty() ? root : root + "/" + sub;
  uv_fs_t req;
  if (uv_fs_scandir(nullptr, &req, path.c_str(), 0, nullptr) >= 0) {
    uv_dirent_t e;
    // Entries are taken by their own type, so symbolic links to folders are not followed and
    // cannot lead into a loop. The names live in req, so its cleanup has to wait until the
    // recursion is done.
    while (uv_fs_scandir_next(&req, &e) != UV_EOF)
      if (e.type == UV_DIRENT_DIR) add_subtree(sub.empty() ? e.name : sub + "/" + e.name);
  }
  uv_fs_req_cleanup(&req);
}

void watch_finalizer(JSRuntime* rt, JSValue val) {
  auto* w = static_cast<sys_watch*>(JS_GetOpaque(val, watch_class.id));
  if (!w) return;
  JS_FreeValueRT(rt, w->callback);
  w->callback = JS_UNDEFINED;
  delete w;
}

// Shows the collector the reference to the callback. Without it, a callback whose closure holds
// the WatchFS object would keep both alive until the context ends.
void watch_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
  if (auto* w = static_cast<sys_watch*>(JS_GetOpaque(val, watch_class.id))) JS_MarkValue(rt, w->callback, mark);
}

JSValue watch_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    auto* w = native_of<sys_watch>(ctx, this_val, watch_class);
    // The native is detached before anything is released, so the finalizer later finds nothing to
    // delete twice. Any further method call on the object then fails in native_of.
    JS_SetOpaque(this_val, nullptr);
    JS_FreeValue(ctx, w->callback);
    w->callback = JS_UNDEFINED;
    delete w;
    return JS_UNDEFINED;
  });
}

JSValue watch_path(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] {
    auto* w = native_of<sys_watch>(ctx, this_val, watch_class);
    // The list is empty once the context has let go of the watch. A root of 1023 bytes is still
    // returned, while one of 1024 is refused.
    int status = w->handles.empty() ? UV_EINVAL : w->root.size() >= 1024 ? UV_ENOBUFS : 0;
    if (status) {
      throw_sys_error(ctx, status);
      throw om::js_error();
    }
    return JS_NewStringLen(ctx, w->root.data(), w->root.size());
  });
}

const JSCFunctionListEntry watch_members[] = {
    function_entry("close", 0, &watch_close),
    getset_entry("path", &watch_path, nullptr),
    string_entry("[Symbol.toStringTag]", "WatchFS"),
};

// ---- fs functions ---------------------------------------------------------------------------------

JSValue fs_open(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    // The second argument is read from argv directly only when fs_arg showed it is not undefined,
    // which also proves that it was passed. Without flags the file is opened for reading.
    int flags = open_flags_from_string(JS_IsUndefined(fs_arg(argc, argv, 1)) ? "" : text_arg(ctx, argv[1]));
    int mode = int_arg(ctx, fs_arg(argc, argv, 2), 0666);
    if (sync) {
      sync_fs s;
      int fd = s.check(ctx, uv_fs_open(nullptr, &s.req, path.c_str(), flags, mode, nullptr));
      return new_file_object(ctx, fd, path.c_str());
    }
    return start_fs(
        ctx, JS_UNDEFINED,
        [&](fs_request* r) { return uv_fs_open(current_uv_loop(), &r->req, r->data.c_str(), flags, mode, fs_complete); },
        path);
  });
}

// Bit 0 of magic picks lstat and bit 1 the synchronous form, so 3 is $lstat. The synchronous forms
// return null on any failure instead of throwing, while the asynchronous ones reject with the
// error object.
JSValue fs_stat(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int magic) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    bool link = magic & 1;
    if (magic & 2) {
      sync_fs s;
      int status = link ? uv_fs_lstat(nullptr, &s.req, path.c_str(), nullptr) : uv_fs_stat(nullptr, &s.req, path.c_str(), nullptr);
      return status < 0 ? JS_NULL : stat_object(ctx, s.req.statbuf);
    }
    return start_fs(ctx, JS_UNDEFINED, [&](fs_request* r) {
      return link ? uv_fs_lstat(current_uv_loop(), &r->req, path.c_str(), fs_complete)
                  : uv_fs_stat(current_uv_loop(), &r->req, path.c_str(), fs_complete);
    });
  });
}

// The path operations with a promise and nothing else to keep: magic picks the libuv call.
enum path_op { op_realpath, op_unlink, op_mkdtemp, op_mkstemp, op_rmdir, op_readdir };

JSValue fs_path_op(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int op) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    return start_fs(
        ctx, JS_UNDEFINED,
        [&](fs_request* r) {
          uv_loop_t* loop = current_uv_loop();
          // The path is kept in the request because opendir needs it on completion, when it
          // becomes the path of the new Dir.
          const char* p = r->data.c_str();
          switch (op) {
            case op_realpath: return uv_fs_realpath(loop, &r->req, p, fs_complete);
            case op_unlink: return uv_fs_unlink(loop, &r->req, p, fs_complete);
            case op_mkdtemp: return uv_fs_mkdtemp(loop, &r->req, p, fs_complete);
            case op_mkstemp: return uv_fs_mkstemp(loop, &r->req, p, fs_complete);
            case op_rmdir: return uv_fs_rmdir(loop, &r->req, p, fs_complete);
            default: return uv_fs_opendir(loop, &r->req, p, fs_complete);
          }
        },
        path);
  });
}

JSValue fs_rename(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string from = path_arg(ctx, fs_arg(argc, argv, 0));
    std::string to = path_arg(ctx, fs_arg(argc, argv, 1));
    // The strings may go out of scope once this returns: start_fs calls the lambda at once, and
    // libuv copies the paths of a request that has a callback.
    return start_fs(ctx, JS_UNDEFINED, [&](fs_request* r) {
      return uv_fs_rename(current_uv_loop(), &r->req, from.c_str(), to.c_str(), fs_complete);
    });
  });
}

JSValue fs_copyfile(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string from = path_arg(ctx, fs_arg(argc, argv, 0));
    std::string to = path_arg(ctx, fs_arg(argc, argv, 1));
    int flags = int_arg(ctx, fs_arg(argc, argv, 2), 0);
    return start_fs(ctx, JS_UNDEFINED, [&](fs_request* r) {
      return uv_fs_copyfile(current_uv_loop(), &r->req, from.c_str(), to.c_str(), flags, fs_complete);
    });
  });
}

JSValue fs_rmdir_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    sync_fs s;
    s.check(ctx, uv_fs_rmdir(nullptr, &s.req, path.c_str(), nullptr));
    return JS_TRUE;
  });
}

// Both mkdir and $mkdir in the table lead here, so both block and return true or throw. A second
// argument that is not a number is ignored and leaves the mode at 0777, from which the system
// takes the process's umask.
JSValue fs_mkdir(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    JSValueConst m = fs_arg(argc, argv, 1);
    int mode = JS_IsNumber(m) ? int_arg(ctx, m, 0777) : 0777;
    sync_fs s;
    s.check(ctx, uv_fs_mkdir(nullptr, &s.req, path.c_str(), mode, nullptr));
    return JS_TRUE;
  });
}

JSValue fs_readdir_sync(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    std::string path = path_arg(ctx, fs_arg(argc, argv, 0));
    sync_fs open;
    // A folder that cannot be opened gives null, whereas the asynchronous readdir rejects.
    if (uv_fs_opendir(nullptr, &open.req, path.c_str(), nullptr) < 0) return JS_NULL;
    auto* dir = static_cast<uv_dir_t*>(open.req.ptr);
    uv_dirent_t entry;
    dir->dirents = &entry;
    dir->nentries = 1;
    JSValue list = JS_NewArray(ctx);
    uint32_t n = 0;
    for (;;) {
      uv_fs_t req;
      int got = uv_fs_readdir(nullptr, &req, dir, nullptr);
      // The entry's name is copied into the script object before the cleanup below frees it. A
      // result of 0 is the end of the folder; a negative one also ends the loop, with the entries
      // read so far in the list.
      if (got > 0) JS_SetPropertyUint32(ctx, list, n++, om::guarded(ctx, [&] { return dirent_object(ctx, entry); }));
      uv_fs_req_cleanup(&req);
      if (got <= 0) break;
    }
    uv_fs_t close_req;
    uv_fs_closedir(nullptr, &close_req, dir, nullptr);
    uv_fs_req_cleanup(&close_req);
    return list;
  });
}

// Reads a whole file in 64 KiB steps; 0 or the first error.
int read_whole_file(const char* path, uint8_t** data, size_t* length) {
  uv_fs_t req;
  int fd = uv_fs_open(nullptr, &req, path, O_RDONLY | O_CLOEXEC, 0, nullptr);
  uv_fs_req_cleanup(&req);
  if (fd < 0) return fd;
  constexpr size_t chunk = 65536;
  size_t capacity = 0, used = 0;
  uint8_t* block = nullptr;
  int status = 0;
  for (;;) {
    // Each read needs a full step of free space. A file of 100000 bytes fills 65536, grows the
    // block to 131072 and reads the other 34464; the 31072 bytes left are too few, so it grows to
    // 262144 before the read that returns 0 and ends the loop.
    if (capacity - used < chunk) {
      size_t grown = capacity ? capacity * 2 : chunk;
      auto* bigger = static_cast<uint8_t*>(realloc(block, grown));
      // A failed realloc leaves the old block valid, so it is kept in block and freed with the
      // other error cases below.
      if (!bigger) {
        status = UV_ENOMEM;
        break;
      }
      block = bigger;
      capacity = grown;
    }
    uv_buf_t buf = uv_buf_init(reinterpret_cast<char*>(block + used), unsigned(chunk));
    int n = uv_fs_read(nullptr, &req, fd, &buf, 1, int64_t(used), nullptr);
    uv_fs_req_cleanup(&req);
    if (n < 0) status = n;
    if (n <= 0) break;
    used += size_t(n);
  }
  uv_fs_close(nullptr, &req, fd, nullptr);
  uv_fs_req_cleanup(&req);
  if (status < 0) {
    free(block);
    return status;
  }
  *data = block;
  *length = used;
  return 0;
}

// One whole-file read in flight. The worker uses only path, data, length and status, while ctx and
// promise belong to the loop's thread. forget() does not stop the work; the record lives until the
// completion deletes it, and the destructor then frees bytes that nobody took.
struct whole_file_request : tracked {
  explicit whole_file_request(JSContext* c) : tracked(c) { work.data = this; }
  ~whole_file_request() override { free(data); }
  void forget() override {
    JSRuntime* rt = JS_GetRuntime(ctx);
    ctx = nullptr;
    free_sys_promise(rt, promise);
  }
  uv_work_t work{};
  std::string path;
  uint8_t* data = nullptr;
  size_t length = 0;
  int status = 0;
  sys_promise promise;
};

JSValue fs_read_file(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv, int sync) {
  return om::guarded(ctx, [&] {
    if (argc < 1) throw om::type_error("path expected");
    std::string path = path_arg(ctx, argv[0]);
    if (sync) {
      uint8_t* data = nullptr;
      size_t length = 0;
      int status = read_whole_file(path.c_str(), &data, &length);
      if (status < 0) {
        throw_sys_error(ctx, status);
        throw om::js_error();
      }
      return adopt_block(ctx, data, length);
    }
    auto* r = new whole_file_request(ctx);
    r->path = std::move(path);
    int status = uv_queue_work(
        current_uv_loop(), &r->work,
        [](uv_work_t* w) {
          auto* rr = static_cast<whole_file_request*>(w->data);
          rr->status = read_whole_file(rr->path.c_str(), &rr->data, &rr->length);
        },
        [](uv_work_t* w, int status) {
          auto* rr = static_cast<whole_file_request*>(w->data);
          if (JSContext* c = rr->ctx) {
            // libuv reports a cancelled work item through its own status, and in that case the
            // worker never ran. Otherwise the result of the read itself counts.
            int result = status < 0 ? status : rr->status;
            JSValue value = JS_UNDEFINED;
            if (result >= 0) {
              uint8_t* data = rr->data;
              // Cleared first, because adopt_block takes over the bytes and the record's
              // destructor would otherwise free them as well.
              rr->data = nullptr;
              value = om::guarded(c, [&] { return adopt_block(c, data, rr->length); });
              if (JS_IsException(value)) value = JS_GetException(c), result = 0;
            }
            settle_with(c, rr->promise, result, value);
          }
          delete rr;
        });
    if (status < 0) {
      delete r;
      throw_sys_error(ctx, status);
      throw om::js_error();
    }
    wake_loop(ctx);
    return new_sys_promise(ctx, r->promise);
  });
}

JSValue fs_watch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 2) throw om::type_error("path and callback expected");
    std::string path = path_arg(ctx, argv[0]);
    if (!JS_IsFunction(ctx, argv[1])) throw om::type_error("no callback function provided");
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    JSValue o = JS_NewObjectClass(ctx, int(watch_class.id));
    if (JS_IsException(o)) throw om::js_error();
    auto* w = new sys_watch(ctx);
    w->root = path;
    w->object = o;
    w->callback = JS_DupValue(ctx, argv[1]);
    // From here the object owns the native, so releasing the object on failure runs
    // watch_finalizer, which frees the callback and closes any handles already started.
    JS_SetOpaque(o, w);
    // For a folder the whole tree is watched, and only a failure at its root counts, reported as
    // UV_EACCES whatever the cause. Any other path gets a single handle, and the actual error of
    // its start is passed on.
    int status = is_folder(path) ? (w->add_subtree(""), w->handles.empty() ? UV_EACCES : 0) : w->add("");
    if (status < 0) {
      JS_FreeValue(ctx, o);
      throw_sys_error(ctx, status);
      throw om::js_error();
    }
    wake_loop(ctx);
    return o;
  });
}

// The C runtime's path splitter: drive, folder (up to the last separator), name and extension.
JSValue fs_splitpath(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 1) throw om::type_error("path expected");
    std::string path = path_arg(ctx, argv[0]);
    size_t drive = path.size() >= 2 && path[1] == ':' ? 2 : 0;
    size_t last = path.find_last_of("/\\");
    size_t folder_end = last == std::string::npos || last < drive ? drive : last + 1;
    // A bare name such as "a.txt" has neither drive nor separator, so folder_end is 0 and it is
    // refused. The check also keeps folder_end - 1 below from wrapping around.
    if (folder_end == 0 || folder_end >= 260) throw om::error("path has no drive or folder");
    JSValue out = JS_NewArray(ctx);
    std::string folder = path.substr(0, folder_end - 1);
    JS_SetPropertyUint32(ctx, out, 0, JS_NewStringLen(ctx, folder.data(), folder.size()));
    std::string name = path.substr(folder_end);
    JS_SetPropertyUint32(ctx, out, 1, JS_NewStringLen(ctx, name.data(), name.size()));
    return out;
  });
}

JSValue fs_match(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 2) throw om::type_error("text and pattern expected");
    std::string text = text_arg(ctx, argv[0]);
    std::string pattern = text_arg(ctx, argv[1]);
    return JS_NewBool(ctx, tool::like(tool::chars(text.data(), text.size()), tool::chars(pattern.data(), pattern.size())) == 0);
  });
}

}  // namespace

// Defines the three classes before any function that makes their objects can be called. The last
// number of an entry is the magic value its function receives. The table is static because QuickJS
// may create function properties from its entries only when they are first used.
JSValue make_fs_object(JSContext* ctx) {
  define_native_class(ctx, file_class, file_members, int(std::size(file_members)));
  define_native_class(ctx, dir_class, dir_members, int(std::size(dir_members)));
  define_native_class(ctx, watch_class, watch_members, int(std::size(watch_members)));
  static const JSCFunctionListEntry functions[] = {
      function_entry("open", 3, &fs_open, 0),
      function_entry("$open", 3, &fs_open, 1),
      function_entry("stat", 1, &fs_stat, 0),
      function_entry("$stat", 1, &fs_stat, 2),
      function_entry("lstat", 1, &fs_stat, 1),
      function_entry("$lstat", 1, &fs_stat, 3),
      function_entry("realpath", 1, &fs_path_op, op_realpath),
      function_entry("unlink", 1, &fs_path_op, op_unlink),
      function_entry("rename", 2, &fs_rename),
      function_entry("mkdtemp", 1, &fs_path_op, op_mkdtemp),
      function_entry("mkstemp", 1, &fs_path_op, op_mkstemp),
      function_entry("rmdir", 1, &fs_path_op, op_rmdir),
      function_entry("$rmdir", 1, &fs_rmdir_sync),
      function_entry("mkdir", 2, &fs_mkdir),
      function_entry("$mkdir", 2, &fs_mkdir),
      function_entry("copyfile", 3, &fs_copyfile),
      function_entry("readdir", 1, &fs_path_op, op_readdir),
      function_entry("$readdir", 1, &fs_readdir_sync),
      function_entry("readFile", 1, &fs_read_file, 0),
      function_entry("readfile", 1, &fs_read_file, 0),
      function_entry("$readFile", 1, &fs_read_file, 1),
      function_entry("$readfile", 1, &fs_read_file, 1),
      function_entry("watch", 1, &fs_watch),
      function_entry("splitpath", 1, &fs_splitpath),
      function_entry("match", 2, &fs_match),
      constant_entry("UV_DIRENT_UNKNOWN", 0),
      constant_entry("UV_DIRENT_FILE", 1),
      constant_entry("UV_DIRENT_DIR", 2),
      constant_entry("UV_DIRENT_LINK", 3),
      constant_entry("UV_DIRENT_FIFO", 4),
      constant_entry("UV_DIRENT_SOCKET", 5),
      constant_entry("UV_DIRENT_CHAR", 6),
      constant_entry("UV_DIRENT_BLOCK", 7),
      constant_entry("UV_FS_COPYFILE_EXCL", 1),
      constant_entry("UV_FS_COPYFILE_FICLONE", 2),
      constant_entry("UV_FS_COPYFILE_FICLONE_FORCE", 4),
      constant_entry("S_IFMT", 61440),
      constant_entry("S_IFIFO", 4096),
      constant_entry("S_IFCHR", 8192),
      constant_entry("S_IFDIR", 16384),
      constant_entry("S_IFBLK", 0),
      constant_entry("S_IFREG", 32768),
      constant_entry("S_IFSOCK", 0),
      constant_entry("S_IFLNK", 40960),
  };
  JSValue fs = JS_NewObject(ctx);
  if (JS_IsException(fs)) throw om::js_error();
  JS_SetPropertyFunctionList(ctx, fs, functions, int(std::size(functions)));
  return fs;
}

}  // namespace qjs::sys

namespace qjs {

// Gives other native code the path of an open File. It returns false for any other value, for a
// closed File and before the module has defined its classes, when the class id is still 0; *path
// is written only on success.
bool sys_file_path(JSContext* ctx, JSValueConst value, std::string* path) {
  auto* f = sys::file_class.id ? static_cast<sys::sys_file*>(JS_GetOpaque(value, sys::file_class.id)) : nullptr;
  if (!f || f->fd < 0 || !JS_IsString(f->path)) return false;
  size_t length = 0;
  const char* text = JS_ToCStringLen(ctx, &length, f->path);
  if (!text) return false;
  path->assign(text, length);
  JS_FreeCString(ctx, text);
  return true;
}

}  // namespace qjs
