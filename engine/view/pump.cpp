#include "view/pump.h"

#include <functional>
#include "dom/ports/request.h"
#include "sys/kernel/clock.h"
#include "sys/kernel/thread.h"

namespace tool {

bool function_functor::call() {
  if (!fn_) throw std::bad_function_call();
  bool r = fn_();
  done_.exchange(1, std::memory_order_acq_rel);
  return r;
}

bool waited_call::call() {
  std::function<bool()> fn;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (state_ != PENDING) return true;  // the caller left: its callable may be gone with it
    state_ = RUNNING;
    fn = std::move(fn_);
  }
  bool r = fn ? fn() : false;
  {
    std::lock_guard<std::mutex> g(lock_);
    result_ = r;
    state_ = DONE;
  }
  changed_.notify_all();
  return true;
}

bool waited_call::wait(const std::function<bool()>& give_up) {
  std::unique_lock<std::mutex> g(lock_);
  for (;;) {
    if (state_ == DONE) return result_;
    if (state_ == PENDING && give_up()) {
      state_ = ABANDONED;
      fn_ = nullptr;
      return false;
    }
    // A running call is always waited for: it may be using what the caller lent it.
    changed_.wait_for(g, std::chrono::milliseconds(1));
  }
}

}  // namespace tool

namespace html {

uint64_t counter_to_ms(uint64_t counter, uint64_t start, uint64_t frequency) {
  if (!frequency || counter < start) return 0;
  uint64_t elapsed = counter - start;
  // Whole seconds and the remainder apart, so that no product leaves 64 bits.
  return elapsed / frequency * 1000 + elapsed % frequency * 1000 / frequency;
}

namespace {

struct clock_origin {
  uint64_t start = 0;
  uint64_t frequency = 1;
  clock_origin() {
    LARGE_INTEGER f, c;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&c);
    frequency = uint64_t(f.QuadPart);
    start = uint64_t(c.QuadPart);
  }
};

std::atomic<uint64_t> timer_counter{FIRST_VIEW_TIMER_ID};

}  // namespace

uint32_t view_clock_ms() {
  static clock_origin origin;
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return uint32_t(counter_to_ms(uint64_t(c.QuadPart), origin.start, origin.frequency));
}

uint64_t next_timer_id() {
  uint64_t id = timer_counter.fetch_add(1, std::memory_order_relaxed) + 1;
  while (id <= FIRST_VIEW_TIMER_ID) {  // wrapped around: start again above the window's ids
    uint64_t expected = timer_counter.load(std::memory_order_relaxed);
    timer_counter.compare_exchange_weak(expected, FIRST_VIEW_TIMER_ID + 1, std::memory_order_relaxed);
    id = timer_counter.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  return id;
}

void pump::add_pending(request* rq) {
  if (!rq) return;
  std::lock_guard<std::mutex> g(pump_lock_);
  for (auto& h : pending_)
    if (h.ptr() == rq) return;
  pending_.push(tool::handle<request>(rq));
}

void pump::remove_pending(request* rq) {
  std::lock_guard<std::mutex> g(pump_lock_);
  for (int i = pending_.length() - 1; i >= 0; --i)
    if (pending_[i].ptr() == rq) pending_.remove(i);
}

void pump::stop() {
  tool::array<tool::handle<request>> left;
  {
    std::lock_guard<std::mutex> g(pump_lock_);
    left = std::move(pending_);
    pending_ = tool::array<tool::handle<request>>();
    open_.store(false, std::memory_order_release);
  }
  // Whoever waits for these learns that they failed.
  for (auto& rq : left)
    if (rq && !rq->is_complete()) rq->complete(false);
}

}  // namespace html
