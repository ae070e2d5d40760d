// The work a view defers to its own thread: callables queued for the view's thread (also from other
// threads), the pump interface through which requests and calls come back, the view's timer
// records, and the millisecond clock that timers and waits read.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include "base/array.h"
#include "base/resource.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/request.h"

namespace tool {

// A queued piece of work; answers false to be run again later.
class functor : public resource {
 public:
  virtual bool call() = 0;
};

// A callable with a done flag that a waiting thread polls.
class function_functor : public functor {
 public:
  explicit function_functor(std::function<bool()>&& f) : fn_(std::move(f)) {}
  // Calls the callable (an empty one throws std::bad_function_call), then sets done.
  bool call() override;
  bool is_done() const { return done_.load(std::memory_order_acquire) != 0; }

 private:
  std::function<bool()> fn_;
  std::atomic<int32_t> done_{0};
};

// A call handed from another thread, whose caller waits for it. The caller may give up: a call
// that has not started by then never runs (its callable may refer to the caller's stack), and one
// that runs is waited for. The callable's answer goes back to the caller.
class waited_call : public functor {
 public:
  explicit waited_call(std::function<bool()> f) : fn_(std::move(f)) {}
  bool call() override;
  // Waits until the call ran or `give_up` answers true while it has not started; polls every
  // millisecond. Answers the callable's result, false when it never ran.
  bool wait(const std::function<bool()>& give_up);

 private:
  enum state_t { PENDING, RUNNING, DONE, ABANDONED };
  std::mutex lock_;
  std::condition_variable changed_;
  std::function<bool()> fn_;
  state_t state_ = PENDING;
  bool result_ = false;
};

}  // namespace tool

namespace html {

// Milliseconds since the first reading, from the layer's replaceable clock.
uint32_t view_clock_ms();
// The same count from two counter readings and a frequency, without overflowing 64 bits however
// long the machine has run.
uint64_t counter_to_ms(uint64_t counter, uint64_t start, uint64_t frequency);

// Kinds of timer records.
enum timer_kind : int32_t {
  CONTROL_TIMER = 1,
  ELEMENT_SCRIPT_TIMER = 2,
  SCRIPT_ONESHOT_TIMER = 4,
  SCRIPT_REPEATING_TIMER = 5,
};

// The key of the control timer that measures an element a script asked to measure later.
inline constexpr uint64_t DELAYED_MEASURE_TIMER = 5;

// Window timer ids below this one belong to the window, not to view timers.
inline constexpr uintptr_t FIRST_VIEW_TIMER_ID = 1000;

struct timer_record : public tool::resource {
  tool::weak_handle<element> el;
  bool for_element = false;  // an element timer whose element may since have died
  uint64_t id = 0;
  uint64_t key = 0;
  uint32_t delay = 0;
  int32_t due = 0;
  int32_t kind = CONTROL_TIMER;
  tool::handle<tool::resource> callback;
};

// The next timer id of the process: 1001 first, never below 1000.
uint64_t next_timer_id();

// How work reaches the owner of a pump on the owner's thread.
class pump {
 public:
  virtual ~pump() = default;
  // Runs the callable on the owner's thread.
  virtual void exec(std::function<bool()> fn, bool wait) = 0;
  // A finished request back on the owner's thread.
  virtual bool request_done(request* rq) = 0;

  // Requests the owner has in flight.
  void add_pending(request* rq);
  void remove_pending(request* rq);
  // Stops: the pending requests are forgotten and the pump is closed until reopened.
  void stop();
  bool is_open() const { return open_.load(std::memory_order_acquire); }
  void reopen() { open_.store(true, std::memory_order_release); }

 protected:
  std::atomic<bool> open_{true};
  std::mutex pump_lock_;
  tool::array<tool::handle<request>> pending_;
};

}  // namespace html
