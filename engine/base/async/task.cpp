// Worker-pool jobs (see task.h).
#include "base/async/task.h"
#include <uv.h>

namespace tool::async {

struct task::work {
  uv_work_t req{};
};

task::task(dispatch* owner) : entity(owner), work_(new work) {
  work_->req.data = this;
  // libuv holds only a raw pointer to the task, so this reference keeps it alive until the
  // completion, or a refused start, releases it.
  add_ref();
}

task::~task() = default;

bool task::start() {
  int r = uv_queue_work(
      static_cast<uv_loop_t*>(loop()), &work_->req, [](uv_work_t* w) { static_cast<task*>(w->data)->run(); },
      [](uv_work_t* w, int status) {
        auto* t = static_cast<task*>(w->data);
        t->on_done(status);
        t->unlink();
        t->done_ = true;
        // Comes last: it may delete the task together with the request libuv just handed back.
        t->release();
      });
  if (r == 0) return true;
  unlink();
  done_ = true;
  release();
  return false;
}

void task::abort() { uv_cancel(reinterpret_cast<uv_req_t*>(&work_->req)); }

}  // namespace tool::async
