// Per-thread asynchronous dispatch (see dispatch.h).
#include "base/async/dispatch.h"
#include <uv.h>
#include <atomic>
#include <cstdlib>

namespace tool::async {

namespace {

std::atomic<wake_hook> wake_hook_{nullptr};

void wake_ui() {
  if (wake_hook hook = wake_hook_.load(std::memory_order_acquire)) hook();
}

// The thread's slot. It holds one reference, released when the thread ends, so the loop's
// descriptors and the entities still alive go with the thread.
struct slot {
  dispatch* d = nullptr;
  ~slot() {
    if (d) d->release();
  }
};
thread_local slot slot_;

}  // namespace

void install_wake_hook(wake_hook hook) { wake_hook_.store(hook, std::memory_order_release); }

// ---------------------------------------------------------------------------------------- entity

entity::entity(dispatch* owner) {
  if (!owner) return;
  wake_ui();
  loop_ = owner->loop();
  link_after(owner->root());
}

entity::~entity() { unlink(); }

void entity::unlink() {
  prev_->next_ = next_;
  next_->prev_ = prev_;
  next_ = prev_ = this;
}

void entity::link_after(entity* head) {
  if (is_linked()) unlink();
  next_ = head->next_;
  prev_ = head;
  head->next_->prev_ = this;
  head->next_ = this;
}

void entity::on_last_release() {
  if (is_active()) abort();
  if (is_finished()) {
    before_delete();
    if (!is_linked()) delete this;
  }
}

// -------------------------------------------------------------------------------------- dispatch

struct dispatch::loop_storage {
  uv_loop_t loop{};
  uv_async_t wakeup{};
  uv_timer_t timer{};
};

dispatch* dispatch::current(bool create) {
  if (slot_.d || !create) return slot_.d;
  dispatch* d = new dispatch();
  d->add_ref();
  slot_.d = d;
  return d;
}

dispatch::dispatch() : loop_(new loop_storage) {
  InitializeCriticalSection(&lock_);
  if (uv_loop_init(&loop_->loop) != 0) std::abort();
  loop_->loop.data = this;
  // The wake-up handle and the wait timer must not count as pending work.
  uv_async_init(&loop_->loop, &loop_->wakeup, [](uv_async_t*) {});
  uv_unref(reinterpret_cast<uv_handle_t*>(&loop_->wakeup));
  uv_timer_init(&loop_->loop, &loop_->timer);
  root_.reset(new root_entity());
}

dispatch::~dispatch() {
  // Entities still working are closed and given the chance to hear about it, then the loop is
  // closed: a dispatch outliving its work must not leave descriptors or libuv memory behind.
  for (entity* e = root_->next_; e != root_.get();) {
    entity* next = e->next_;
    if (e->is_active()) e->abort();
    e = next;
  }
  for (int i = 0; i < 1000 && uv_run(&loop_->loop, UV_RUN_NOWAIT) != 0; ++i) {
  }
  sweep();
  while (root_->next_ != root_.get()) root_->next_->unlink();  // leaked by their owners
  root_.reset();
  posted_.release();
  uv_walk(
      &loop_->loop,
      [](uv_handle_t* h, void*) {
        if (!uv_is_closing(h)) uv_close(h, nullptr);
      },
      nullptr);
  uv_run(&loop_->loop, UV_RUN_DEFAULT);
  uv_loop_close(&loop_->loop);
  DeleteCriticalSection(&lock_);
}

void dispatch::enqueue(posted_call* pc) {
  EnterCriticalSection(&lock_);
  posted_.push(handle<posted_call>(pc));
  LeaveCriticalSection(&lock_);
  uv_async_send(&loop_->wakeup);
  wake_ui();
}

void dispatch::post(std::function<void()> call) {
  auto* pc = new posted_call;
  pc->call = std::move(call);
  enqueue(pc);
}

void dispatch::post_and_wait(std::function<void()> call) {
  std::binary_semaphore done(0);
  handle<posted_call> pc(new posted_call);
  pc->call = std::move(call);
  pc->done = &done;
  enqueue(pc);
  done.acquire();
}

bool dispatch::pump() {
  array<handle<posted_call>> taken;
  EnterCriticalSection(&lock_);
  std::swap(taken, posted_);
  LeaveCriticalSection(&lock_);

  for (auto& pc : taken) {
    // An empty call is skipped: dropping the rest of the batch would leave its waiters blocked.
    if (pc->call) pc->call();
    if (pc->done) pc->done->release();
  }

  int runs = 0;
  while (runs < max_runs) {
    int alive = uv_run(&loop_->loop, UV_RUN_NOWAIT);
    ++runs;
    if (!alive) break;
  }
  last_runs_ = runs;
  sweep();
  return has_pending();
}

bool dispatch::has_pending() {
  if (uv_loop_alive(&loop_->loop)) return true;
  EnterCriticalSection(&lock_);
  bool queued = !posted_.is_empty();
  LeaveCriticalSection(&lock_);
  return queued;
}

bool dispatch::wait(uint32_t timeout_ms) {
  EnterCriticalSection(&lock_);
  bool queued = !posted_.is_empty();
  LeaveCriticalSection(&lock_);
  if (!queued) {
    // The loop's clock is cached from its last pass: a timer set against a stale clock falls due
    // at once and the pass would then sleep with no timeout at all.
    uv_update_time(&loop_->loop);
    uv_timer_start(
        &loop_->timer, [](uv_timer_t*) {}, timeout_ms, 0);
    uv_run(&loop_->loop, UV_RUN_ONCE);
    uv_timer_stop(&loop_->timer);
  }
  return pump();
}

void dispatch::sweep() {
  entity* head = root_.get();
  for (entity* e = head->next_; e != head;) {
    entity* next = e->next_;
    if (e->is_finished()) {
      if (e->is_referenced())
        e->unlink();
      else
        delete e;
    }
    e = next;
  }
}

}  // namespace tool::async
