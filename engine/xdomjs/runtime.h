// qjs::runtime: the script engine's runtime of one thread, shared by the script contexts of every
// view on that thread. It interns once the property names the binding compares against, and guards
// the thread against runaway scripts (a time limit per entry) and unbounded allocation (a memory
// limit); both limits are the host's to set.
#pragma once
#include <cstddef>
#include <cstdint>
#include "base/dictionary.h"
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"
#include "quickjs.h"

namespace qjs {

// Property names the binding compares against or sets.
struct runtime_atoms {
  JSAtom render = JS_ATOM_NULL;
  JSAtom component_did_mount = JS_ATOM_NULL;
  JSAtom component_will_unmount = JS_ATOM_NULL;
  JSAtom component_did_catch = JS_ATOM_NULL;
  JSAtom id = JS_ATOM_NULL;
  JSAtom key = JS_ATOM_NULL;
  JSAtom class_ = JS_ATOM_NULL;
  JSAtom name = JS_ATOM_NULL;
  JSAtom type = JS_ATOM_NULL;
  JSAtom value = JS_ATOM_NULL;
  JSAtom done = JS_ATOM_NULL;
  JSAtom onsizechange = JS_ATOM_NULL;
  JSAtom onvisibilitychange = JS_ATOM_NULL;
  JSAtom paint_background = JS_ATOM_NULL;
  JSAtom paint_content = JS_ATOM_NULL;
  JSAtom paint_foreground = JS_ATOM_NULL;
  JSAtom paint_outline = JS_ATOM_NULL;
  JSAtom stack = JS_ATOM_NULL;
  JSAtom message = JS_ATOM_NULL;
  // Symbols (not in the global registry) described "Symbol.factory" and "Symbol.props".
  JSAtom symbol_factory = JS_ATOM_NULL;
  JSAtom symbol_props = JS_ATOM_NULL;
};

class runtime : public tool::resource {
 public:
  // Defaults: a script entry may run 10 s, the thread's scripts may hold 512 MB.
  static constexpr uint32_t default_time_limit_ms = 10000;
  static constexpr size_t default_memory_limit = size_t(512) << 20;
  // Native stack the scripts of the thread may take, measured from where the runtime was made.
  // Event handlers nest through the view's native dispatch (a handler that dispatches an event
  // runs the next handler inside it), which the engine's 256 KB default does not hold for the
  // 33 nested dispatches a view allows once frames are large (sanitizer builds).
  static constexpr size_t default_stack_size = size_t(1) << 20;

  runtime();
  ~runtime() override;
  runtime(const runtime&) = delete;
  runtime& operator=(const runtime&) = delete;

  JSRuntime* rt() const { return rt_; }
  const runtime_atoms& atoms() const { return atoms_; }

  // 0 lifts the limit.
  void set_time_limit(uint32_t ms) { time_limit_ms_ = ms; }
  uint32_t time_limit() const { return time_limit_ms_; }
  void set_memory_limit(size_t bytes);

  // An allocation failed at the memory limit since the last call; clears the mark. When the limit
  // is reached the engine may fail to make even its error object and throw null instead.
  bool take_memory_exhausted() {
    bool r = memory_exhausted_;
    memory_exhausted_ = false;
    return r;
  }

  // Promise jobs of any context of the thread are waiting.
  bool has_pending_jobs() const;

  // Interns a name for the life of the runtime (host calls naming script members); JS_ATOM_NULL
  // when it cannot be made.
  JSAtom intern_atom(tool::chars name);

  // Global variables the host set before contexts exist; every new context defines them.
  bool set_global_variable(tool::chars name, const tool::value& v);
  const tool::dictionary<tool::string, tool::value>& global_variables() const { return globals_; }

  // The object every window of the thread shares (Window.share): made on first read, held here.
  JSValue shared_object = JS_UNDEFINED;

  // Marks a script entry: the outermost one starts the time limit's clock.
  class entry {
   public:
    explicit entry(runtime& r);
    ~entry();
    entry(const entry&) = delete;
    entry& operator=(const entry&) = delete;

   private:
    runtime& r_;
  };

 private:
  static int interrupt(JSRuntime* rt, void* opaque);
  static void* allocate(JSMallocState* s, size_t size);
  static void release_block(JSMallocState* s, void* ptr);
  static void* reallocate(JSMallocState* s, void* ptr, size_t size);
  static size_t usable_size(const void* ptr);

  JSRuntime* rt_ = nullptr;
  runtime_atoms atoms_;
  JSContext* atom_context_ = nullptr;  // made on the first intern_atom
  tool::array<JSAtom> interned_;
  uint32_t time_limit_ms_ = default_time_limit_ms;
  int depth_ = 0;
  uint64_t deadline_100ns_ = 0;
  bool memory_exhausted_ = false;
  tool::dictionary<tool::string, tool::value> globals_;
};

// The runtime of the calling thread, made on first use; it lives while someone holds it.
tool::handle<runtime> get_runtime();

// The runtime object behind a context's engine runtime.
runtime* runtime_of(JSContext* ctx);

}  // namespace qjs
