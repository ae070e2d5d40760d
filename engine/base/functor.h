// Callable objects that can be queued and run later (posted calls, deferred element calls).
#pragma once
#include <atomic>
#include <functional>
#include <tuple>
#include <utility>
#include "base/resource.h"

namespace tool {

class functor : public virtual resource {
 public:
  virtual bool call() = 0;
};

// Holds a callable taking no arguments and answering bool; `done` turns 1 after the first call.
class function_functor : public functor {
 public:
  explicit function_functor(std::function<bool()>&& f) : fn_(std::move(f)) {}
  bool call() override {
    bool r = fn_();  // an empty callable throws std::bad_function_call
    done_.exchange(1);
    return r;
  }
  bool done() const { return done_.load() != 0; }

 private:
  std::function<bool()> fn_;
  std::atomic<int32_t> done_{0};
};

// Bound arguments of a delegate: zero to three values.
template <typename... A>
struct delegate_data {
  std::tuple<A...> args;
};
using delegate_data_0 = delegate_data<>;
template <typename A1>
using delegate_data_1 = delegate_data<A1>;
template <typename A1, typename A2>
using delegate_data_2 = delegate_data<A1, A2>;
template <typename A1, typename A2, typename A3>
using delegate_data_3 = delegate_data<A1, A2, A3>;

// Binds an object (held strongly), a member operation answering bool and its stored arguments.
template <typename C, typename M, typename D>
class delegate_impl : public functor {
 public:
  delegate_impl(C* object, M member, D data) : object_(object), member_(member), data_(std::move(data)) {}
  bool call() override {
    if (!object_) return false;
    return std::apply([this](auto&... a) { return bool((object_.ptr()->*member_)(a...)); }, data_.args);
  }

 private:
  handle<C> object_;
  M member_;
  D data_;
};

template <typename C, typename M, typename... A>
functor* make_delegate(C* object, M member, A... args) {
  return new delegate_impl<C, M, delegate_data<A...>>(object, member,
                                                      delegate_data<A...>{{std::move(args)...}});
}

// Keeps a callable supplied by the host; calling it belongs to the script runtime.
class native_functor_holder : public virtual resource {
 public:
  native_functor_holder(void* tag, std::function<void()> release_hook = {})
      : tag_(tag), release_hook_(std::move(release_hook)) {}
  ~native_functor_holder() override {
    if (release_hook_) release_hook_();
  }
  void* tag() const { return tag_; }

 private:
  void* tag_;
  std::function<void()> release_hook_;
};

}  // namespace tool
