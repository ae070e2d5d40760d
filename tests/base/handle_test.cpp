/*
 * Exercises the reference counting and lifetime helpers: strong and weak handles, type tokens,
 * functors, scope guards and the default object proxy. Several tests use an object that writes its
 * last two steps to a log outside itself, so they can tell after its death that it died once and
 * in the right order. That log must outlive the object, which is why it is declared before the
 * handles.
 */
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "base/functor.h"
#include "base/object.h"
#include "base/resource.h"
#include "base/scope.h"
#include "base/weak.h"

namespace {

// The resource base carries the strong count and weakable serves the weak handles. The log is
// borrowed, not owned, and is still written to from the destructor.
struct tracked : tool::resource, tool::weakable {
  std::vector<std::string>* log;
  explicit tracked(std::vector<std::string>* l) : log(l) {}
  ~tracked() override { log->push_back("destroyed"); }
  void before_delete() override { log->push_back("before_delete"); }
};

// shape has a token but no class name of its own, while circle has both, so casts along the chain
// circle, shape, resource are tested apart from names.
struct shape : tool::resource {
  HALVIR_TYPE_TOKEN(shape, tool::resource)
};
struct circle : shape {
  HALVIR_TYPE_TOKEN(circle, shape)
  tool::chars class_name() const override { return tool::chars("circle"); }
};

}  // namespace

TEST(Handle, CountsAndLastRelease) {
  std::vector<std::string> log;
  auto* t = new tracked(&log);
  // A new object starts at 0 and belongs to nobody until a handle takes it.
  EXPECT_EQ(t->get_ref_count(), 0);
  {
    tool::handle<tracked> h(t);
    EXPECT_EQ(t->get_ref_count(), 1);
    tool::handle<tracked> h2 = h;
    EXPECT_EQ(t->get_ref_count(), 2);
    h2 = h;  // the same object: no change
    h2 = t;
    EXPECT_EQ(t->get_ref_count(), 2);
    tool::handle<tracked> moved = std::move(h2);
    EXPECT_TRUE(h2.is_null());
    EXPECT_EQ(t->get_ref_count(), 2);
  }
  // h and moved both end with the block, and only the second release deletes the object. From here
  // on t dangles and only the log may be read.
  EXPECT_EQ(log, (std::vector<std::string>{"before_delete", "destroyed"}));
}

TEST(Handle, SwapAndRelease) {
  std::vector<std::string> log;
  tool::handle<tracked> a(new tracked(&log)), b(new tracked(&log));
  tracked* pa = a.ptr();
  tool::swap_handles(a, b);
  EXPECT_EQ(b.ptr(), pa);
  EXPECT_EQ(pa->get_ref_count(), 1);
  b.release();
  EXPECT_TRUE(b.is_null());
  // After the swap b held the first object, so its release logs two entries; the second object
  // still lives in a and would have made it four.
  EXPECT_EQ(log.size(), 2u);
}

TEST(Handle, ClassNamesAndTypeTokens) {
  tool::handle<tool::resource> plain(new tool::resource);
  EXPECT_EQ(plain->class_name(), tool::chars("[native resource]"));
  EXPECT_EQ(plain->class_name().length, 17u);
  tool::resource* out = nullptr;
  EXPECT_TRUE(plain->query_interface(tool::chars("[native resource]"), &out));
  EXPECT_EQ(out, plain.ptr());
  // A made-up address that is compared but never followed: a failed query must leave the out
  // parameter as it was.
  tool::resource* untouched = reinterpret_cast<tool::resource*>(0x1);
  EXPECT_FALSE(plain->query_interface(tool::chars("other"), &untouched));
  EXPECT_EQ(untouched, reinterpret_cast<tool::resource*>(0x1));

  tool::handle<tool::resource> c(new circle);
  EXPECT_NE(tool::type_cast<shape>(c.ptr()), nullptr);
  EXPECT_NE(tool::type_cast<circle>(c.ptr()), nullptr);
  EXPECT_EQ(tool::type_cast<circle>(plain.ptr()), nullptr);
  // A null token is accepted as a match, unlike the circle token just above.
  EXPECT_TRUE(plain->is_of_type(nullptr));
  EXPECT_TRUE(c->is_class_named(tool::chars("circle")));
}

TEST(WeakHandle, LocksToNullAfterDeathAndSharesOneProxy) {
  std::vector<std::string> log;
  tool::handle<tracked> strong(new tracked(&log));
  tool::weak_handle<tracked> w1(strong.ptr()), w2;
  w2 = strong.ptr();
  EXPECT_EQ(w1.proxy_ptr(), w2.proxy_ptr());
  EXPECT_EQ(w1.lock().ptr(), strong.ptr());
  // lock() returned a temporary strong handle that ended with its statement, so the count is back
  // at 1; the weak handles add nothing to it.
  EXPECT_EQ(strong->get_ref_count(), 1);
  strong.release();
  EXPECT_TRUE(w1.lock().is_null());
  EXPECT_TRUE(w2.expired());
  tool::weak_handle<tracked> w3 = w1;  // copying a dead weak handle is fine
  EXPECT_TRUE(w3.lock().is_null());
  w1 = nullptr;
  EXPECT_TRUE(w1.lock().is_null());
}

namespace {
// Locks a weak handle to itself from its own destructor, when the strong count has already dropped
// to 0. A handle given out at that point would refer to a dying object and could delete it again
// on release. The answer goes to an outside bool, because the object is gone when the test looks.
struct self_locker : tool::resource, tool::weakable {
  tool::weak_handle<self_locker> self;
  bool* report;
  explicit self_locker(bool* r) : report(r) { self = this; }
  ~self_locker() override { *report = !self.lock().is_null(); }
};
}  // namespace

TEST(WeakHandle, DyingObjectLocksToNull) {
  // Starts as true so that a destructor that never ran fails the test as well.
  bool locked = true;
  { tool::handle<self_locker> h(new self_locker(&locked)); }
  EXPECT_FALSE(locked);
}

// Eight threads each do 20000 rounds of copying and locking while h keeps the object alive. A lost
// update would leave a count other than 1 or delete the object early, which the log would show.
TEST(Handle, CountsAreAtomicAcrossThreads) {
  std::vector<std::string> log;
  tool::handle<tracked> h(new tracked(&log));
  tool::weak_handle<tracked> w(h.ptr());
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        tool::handle<tracked> copy = h;
        tool::handle<tracked> locked = w.lock();
        tool::weak_handle<tracked> w2 = w;
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(h->get_ref_count(), 1);
  EXPECT_TRUE(log.empty());
  h.release();
  EXPECT_EQ(log.size(), 2u);
}

TEST(Functor, FunctionAndDelegate) {
  int n = 0;
  tool::handle<tool::function_functor> f(new tool::function_functor([&] { return ++n == 1; }));
  EXPECT_FALSE(f->done());
  EXPECT_TRUE(f->call());
  EXPECT_TRUE(f->done());
  tool::handle<tool::function_functor> empty(new tool::function_functor({}));
  // Calling an empty std::function throws, and the functor lets the exception through to its
  // caller.
  EXPECT_THROW(empty->call(), std::bad_function_call);

  struct target : tool::resource {
    int sum = 0;
    bool add(int a, int b) {
      sum += a + b;
      return true;
    }
  };
  tool::handle<target> t(new target);
  // The delegate stores 2 and 3 along with the object, so call() needs no arguments and adds 2 + 3
  // to sum.
  tool::handle<tool::functor> d(tool::make_delegate(t.ptr(), &target::add, 2, 3));
  EXPECT_EQ(t->get_ref_count(), 2);  // the delegate holds its object strongly
  EXPECT_TRUE(d->call());
  EXPECT_EQ(t->sum, 5);
}

TEST(Scope, AutoStateRestores) {
  int v = 1;
  {
    tool::auto_state<int> s(v, 5);
    EXPECT_EQ(v, 5);
  }
  EXPECT_EQ(v, 1);
  std::vector<std::string> log;
  tool::handle<tracked> a(new tracked(&log)), b(new tracked(&log));
  tool::handle<tracked> cur = a;
  {
    // cur switches to b for the block, leaving a held by its own handle and by the copy inside s.
    // Afterwards cur holds a again, and b is back to its one handle.
    tool::auto_state<tool::handle<tracked>> s(cur, b);
    EXPECT_EQ(a->get_ref_count(), 2);  // the saved copy keeps it
  }
  EXPECT_EQ(cur.ptr(), a.ptr());
  EXPECT_EQ(a->get_ref_count(), 2);
  EXPECT_EQ(b->get_ref_count(), 1);
}

TEST(Scope, CriticalSectionIsReentrant) {
  tool::critical_section cs;
  tool::critical_section::guard g1(cs);
  tool::critical_section::guard g2(cs);
  bool other_got_it = true;
  // The owner can enter again at will, so only another thread can show that the lock is held.
  // try_enter doesn't wait, and the join makes its answer readable here.
  std::thread([&] {
    other_got_it = cs.try_enter();
    if (other_got_it) cs.leave();
  }).join();
  EXPECT_FALSE(other_got_it);
}

TEST(Scope, MaybeOwnedDeletesOnlyWhenOwning) {
  // A local class can't use the function's automatic variables, hence the static counter.
  // stack_thing is destroyed after the last check and so doesn't disturb the counts.
  static int deleted = 0;
  struct thing {
    ~thing() { ++deleted; }
  };
  thing stack_thing;
  { tool::maybe_owned<thing> p(&stack_thing, false); }
  EXPECT_EQ(deleted, 0);
  { tool::maybe_owned<thing> p(new thing, true); }
  EXPECT_EQ(deleted, 1);
}

// The base class answers as if empty and isn't even equal to itself, so identity has to come from
// an override.
TEST(ObjectProxy, DefaultsAnswerNothing) {
  tool::handle<tool::object_proxy> p(new tool::object_proxy);
  tool::ustring s;
  EXPECT_FALSE(p->get_string(s));
  EXPECT_EQ(p->length(), 0);
  EXPECT_FALSE(p->equals(p.ptr()));
}
