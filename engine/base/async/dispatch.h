// Per-thread asynchronous dispatch: the thread's libuv loop, the list of its live asynchronous
// objects (entities) and a queue of calls posted to the thread.
//
// The dispatch never blocks on its own and never runs a thread: the owner drives it with pump()
// (views from their idle processing, other threads with wait()). Entities are created, notified
// and destroyed on the owning thread only; post() is the one door in from other threads.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <semaphore>
#include "base/array.h"
#include "base/resource.h"
#include "sys/kernel/sync.h"

namespace tool::async {

class dispatch;

// One live asynchronous object of a dispatch, linked into its list (newest first).
class entity : public resource {
 public:
  explicit entity(dispatch* owner);
  ~entity() override;

  virtual void abort() = 0;
  // libuv still holds the entity's handle or request.
  virtual bool is_active() const = 0;
  // No further notification will come: the entity may be deleted.
  virtual bool is_finished() const = 0;
  bool is_referenced() const { return get_ref_count() > 0; }

  // The loop of the owning dispatch (a uv_loop_t; null for a list head).
  void* loop() const { return loop_; }
  bool is_linked() const { return next_ != this; }

  // Last release: abort what is in flight; delete now when finished and unlinked, otherwise the
  // sweep deletes the entity once it reports finished.
  void on_last_release() override;

 protected:
  void unlink();
  void link_after(entity* head);

 private:
  friend class dispatch;
  entity* next_ = this;
  entity* prev_ = this;
  void* loop_ = nullptr;
};

// Head of a dispatch's entity list.
class root_entity final : public entity {
 public:
  root_entity() : entity(nullptr) {}
  void abort() override {}
  bool is_active() const override { return false; }
  bool is_finished() const override { return true; }
};

// A call waiting for the next pump; `done`, when set, is signalled once after it ran.
struct posted_call : resource {
  std::function<void()> call;
  std::binary_semaphore* done = nullptr;
};

class dispatch : public resource {
 public:
  // The calling thread's dispatch; created on first use when `create` is set, otherwise null.
  // A created dispatch lives as long as its thread.
  static dispatch* current(bool create = true);

  dispatch();
  ~dispatch() override;

  // Runs the posted calls, then the loop without waiting (at most max_runs passes), then sweeps.
  // True while work remains. Owning thread only.
  bool pump();
  // The loop is alive (active handles or requests, closing handles) or calls are queued.
  bool has_pending();
  // Deletes finished, unreferenced entities; unlinks finished ones still referenced.
  void sweep();

  // Queues a call for the owning thread's next pump and wakes that thread. Any thread.
  void post(std::function<void()> call);
  // Posts and waits until the owning thread has run the call. Never from the owning thread.
  void post_and_wait(std::function<void()> call);
  // For threads without views: blocks in the loop until something happens (I/O, a post) or
  // `timeout_ms` passes, then pumps. Answers what pump answers.
  bool wait(uint32_t timeout_ms);

  void* loop() const { return loop_.get(); }
  root_entity* root() const { return root_.get(); }

  static constexpr int max_runs = 16;
  // Seam for tests: counts the passes over the loop of the last pump.
  int last_runs() const { return last_runs_; }

 private:
  struct loop_storage;
  void enqueue(posted_call* pc);

  std::unique_ptr<loop_storage> loop_;
  CRITICAL_SECTION lock_;
  std::unique_ptr<root_entity> root_;
  array<handle<posted_call>> posted_;
  int last_runs_ = 0;
};

// The user interface's request for an idle pass soon (so that a pump follows), made whenever an
// entity is created or a call is posted. Installed by the view layer; none by default.
using wake_hook = void (*)();
void install_wake_hook(wake_hook hook);

}  // namespace tool::async
