// One job on libuv's worker pool whose completion comes back on the owning thread.
#pragma once
#include <memory>
#include "base/async/dispatch.h"

namespace tool::async {

class task : public entity {
 public:
  // Holds a reference on itself until its completion has been delivered.
  explicit task(dispatch* owner = dispatch::current(true));
  ~task() override;

  // Queues the job; false (and no completion) when libuv refuses it.
  bool start();

  void abort() override;  // cancels a job that has not started yet
  bool is_active() const override { return !done_; }
  bool is_finished() const override { return done_; }

  // The job; runs on a pool thread and must not touch the loop or the entity list.
  virtual void run() = 0;
  // On the owning thread after the job: status 0, or libuv's cancellation code.
  virtual void on_done(int /*status*/) {}

 private:
  struct work;
  std::unique_ptr<work> work_;
  bool done_ = false;
};

}  // namespace tool::async
