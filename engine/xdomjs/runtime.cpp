/*
 * Builds the engine runtime of a thread around a counting allocator, a stack bound and an
 * interrupt handler, and hands it out through a thread-local pointer. The constructor interns the
 * fixed atoms in a throwaway context; the destructor returns every reference before the engine
 * runtime goes. Script entries nest by a depth count: the outermost sets the deadline that the
 * interrupt handler polls, while the allocator sets the mark that take_memory_exhausted reads and
 * clears.
 */
#include "xdomjs/runtime.h"
#include <malloc.h>
#include <cstdlib>
#include "sys/kernel/clock.h"

namespace qjs {

namespace {

// Holds no reference: the constructor sets it as its last step and the destructor clears it, so a
// later get_runtime makes a new runtime.
thread_local runtime* thread_runtime = nullptr;

// A symbol cannot be made from its text by JS_NewAtom, so it is evaluated; the atom keeps its own
// reference after the value is freed.
JSAtom symbol_atom(JSContext* ctx, const char* make_code) {
  JSValue sym = JS_Eval(ctx, make_code, strlen(make_code), "<runtime>", JS_EVAL_TYPE_GLOBAL);
  JSAtom atom = JS_ValueToAtom(ctx, sym);
  JS_FreeValue(ctx, sym);
  return atom;
}

}  // namespace

// The engine's allocator, counting as the engine's own does, that also marks a failure at the limit.
namespace {
// Charged per block on top of its usable size. allocate and release_block must use the same figure
// or the count drifts; reallocate leaves it alone, as the number of blocks stays the same.
constexpr size_t block_overhead = 8;
}

size_t runtime::usable_size(const void* ptr) { return ptr ? malloc_usable_size(const_cast<void*>(ptr)) : 0; }

void* runtime::allocate(JSMallocState* s, size_t size) {
  // The test takes the requested size, the charge below the usable size plus overhead. With a
  // limit of 1000 and 900 counted, a request for 100 passes and then counts at least 108.
  if (s->malloc_size + size > s->malloc_limit) {
    static_cast<runtime*>(s->opaque)->memory_exhausted_ = true;
    return nullptr;
  }
  void* ptr = std::malloc(size);
  // A failure of the system allocator leaves the mark unset; it stands for the limit only.
  if (!ptr) return nullptr;
  s->malloc_count++;
  s->malloc_size += usable_size(ptr) + block_overhead;
  return ptr;
}

void runtime::release_block(JSMallocState* s, void* ptr) {
  if (!ptr) return;
  s->malloc_count--;
  s->malloc_size -= usable_size(ptr) + block_overhead;
  std::free(ptr);
}

void* runtime::reallocate(JSMallocState* s, void* ptr, size_t size) {
  if (!ptr) return size ? allocate(s, size) : nullptr;
  if (!size) {
    release_block(s, ptr);
    return nullptr;
  }
  // Read before realloc, which may free the old block.
  size_t old_size = usable_size(ptr);
  if (s->malloc_size + size - old_size > s->malloc_limit) {
    static_cast<runtime*>(s->opaque)->memory_exhausted_ = true;
    return nullptr;
  }
  void* grown = std::realloc(ptr, size);
  // The old block is still valid and still counted here.
  if (!grown) return nullptr;
  // When the block shrinks from 64 to 32 usable bytes the unsigned difference wraps, and the sum
  // still falls by 32.
  s->malloc_size += usable_size(grown) - old_size;
  return grown;
}

runtime::runtime() {
  static const JSMallocFunctions allocator = {&runtime::allocate, &runtime::release_block,
                                              &runtime::reallocate, &runtime::usable_size};
  // The allocator gets this object as s->opaque; runtime_of reads the separate runtime opaque set
  // below.
  rt_ = JS_NewRuntime2(&allocator, this);
  if (!rt_) throw std::bad_alloc();
  JS_SetRuntimeOpaque(rt_, this);
  JS_SetMemoryLimit(rt_, default_memory_limit);
  JS_SetMaxStackSize(rt_, default_stack_size);
  JS_SetInterruptHandler(rt_, &runtime::interrupt, this);

  // Atoms live in the runtime; a bare context serves to make them.
  JSContext* ctx = JS_NewContextRaw(rt_);
  // The symbols below need both: the base objects supply Symbol, and JS_Eval works only with the
  // eval intrinsic.
  JS_AddIntrinsicBaseObjects(ctx);
  JS_AddIntrinsicEval(ctx);
  auto a = [ctx](const char* n) { return JS_NewAtom(ctx, n); };
  atoms_.render = a("render");
  atoms_.component_did_mount = a("componentDidMount");
  atoms_.component_will_unmount = a("componentWillUnmount");
  atoms_.component_did_catch = a("componentDidCatch");
  atoms_.id = a("id");
  atoms_.key = a("key");
  atoms_.class_ = a("class");
  atoms_.name = a("name");
  atoms_.type = a("type");
  atoms_.value = a("value");
  atoms_.done = a("done");
  atoms_.onsizechange = a("onsizechange");
  atoms_.onvisibilitychange = a("onvisibilitychange");
  atoms_.paint_background = a("paintBackground");
  atoms_.paint_content = a("paintContent");
  atoms_.paint_foreground = a("paintForeground");
  atoms_.paint_outline = a("paintOutline");
  atoms_.stack = a("stack");
  atoms_.message = a("message");
  atoms_.symbol_factory = symbol_atom(ctx, "Symbol('Symbol.factory')");
  atoms_.symbol_props = symbol_atom(ctx, "Symbol('Symbol.props')");
  JS_FreeContext(ctx);
  thread_runtime = this;
}

runtime::~runtime() {
  if (thread_runtime == this) thread_runtime = nullptr;
  // An atom added to runtime_atoms and made in the constructor must be listed here too, or its
  // reference is never returned.
  JSAtom* all[] = {&atoms_.render,
                   &atoms_.component_did_mount,
                   &atoms_.component_will_unmount,
                   &atoms_.component_did_catch,
                   &atoms_.id,
                   &atoms_.key,
                   &atoms_.class_,
                   &atoms_.name,
                   &atoms_.type,
                   &atoms_.value,
                   &atoms_.done,
                   &atoms_.onsizechange,
                   &atoms_.onvisibilitychange,
                   &atoms_.paint_background,
                   &atoms_.paint_content,
                   &atoms_.paint_foreground,
                   &atoms_.paint_outline,
                   &atoms_.stack,
                   &atoms_.message,
                   &atoms_.symbol_factory,
                   &atoms_.symbol_props};
  for (JSAtom* atom : all) JS_FreeAtomRT(rt_, *atom);
  for (JSAtom atom : interned_) JS_FreeAtomRT(rt_, atom);
  JS_FreeValueRT(rt_, shared_object);
  if (atom_context_) JS_FreeContext(atom_context_);
  // Cleared by hand, because members are destroyed after this body and the values would then
  // outlive the engine runtime.
  globals_.clear();
  JS_FreeRuntime(rt_);
}

// Zero becomes the largest size_t, which no sum in the allocator's check can exceed.
void runtime::set_memory_limit(size_t bytes) { JS_SetMemoryLimit(rt_, bytes ? bytes : size_t(-1)); }

bool runtime::has_pending_jobs() const { return JS_IsJobPending(rt_) != 0; }

bool runtime::set_global_variable(tool::chars name, const tool::value& v) {
  if (!name.length) return false;
  globals_[tool::string(name)] = v;
  return true;
}

runtime::entry::entry(runtime& r) : r_(r) {
  // Nested entries keep the outermost deadline, so they share one time budget. The default 10000
  // ms gives 100,000,000 units of 100 ns; a limit of 0 leaves the deadline 0, which interrupt
  // reads as none.
  if (r_.depth_++ == 0)
    r_.deadline_100ns_ = r_.time_limit_ms_ ? sys::now_100ns() + uint64_t(r_.time_limit_ms_) * 10000 : 0;
}

runtime::entry::~entry() {
  if (--r_.depth_ == 0) r_.deadline_100ns_ = 0;
}

// Polled by the engine while script runs; a nonzero answer aborts the script.
int runtime::interrupt(JSRuntime*, void* opaque) {
  auto* self = static_cast<runtime*>(opaque);
  return self->deadline_100ns_ && sys::now_100ns() > self->deadline_100ns_ ? 1 : 0;
}

JSAtom runtime::intern_atom(tool::chars name) {
  if (!atom_context_) atom_context_ = JS_NewContextRaw(rt_);
  if (!atom_context_) return JS_ATOM_NULL;
  JSAtom atom = JS_NewAtomLen(atom_context_, name.start, name.length);
  // Each successful call records one reference, so a name interned twice is listed and freed
  // twice.
  if (atom != JS_ATOM_NULL) interned_.push(atom);
  return atom;
}

tool::handle<runtime> get_runtime() {
  if (!thread_runtime) return tool::handle<runtime>(new runtime());
  return tool::handle<runtime>(thread_runtime);
}

runtime* runtime_of(JSContext* ctx) { return static_cast<runtime*>(JS_GetRuntimeOpaque(JS_GetRuntime(ctx))); }

}  // namespace qjs
