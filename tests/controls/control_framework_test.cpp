// The control framework: the registry of named factories (its buckets, replacement and lookups),
// the element's chain of controls (placement, attach and detach, delivery of the event groups)
// and the one count that owns a control whichever face holds it.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "controls/behavior_registry.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "view/event.h"
#include "view/host_view.h"

namespace {

// Each test builds an element, gives it probes either through registered factories or directly,
// and then compares the order of the chain, the living probes or this journal with what it
// expects. The probes append a line to the journal for each call that reaches them, so the journal
// shows both which calls arrived and in what order. The fixture empties the registry, the journal
// and the refused name before a test, but not the count of living probes. A test therefore has to
// let go of its probes before it ends, or a later check of that count fails.
std::vector<std::string> journal;

// A control that logs what reaches it, and how many of its kind are alive.
class probe : public html::ctl {
 public:
  // Unpinned and not auxiliary by default; the chain asks for both traits through the overrides
  // below.
  probe(std::string name, bool auxiliary = false, bool pinned = false)
      : name_(std::move(name)), auxiliary_(auxiliary), pinned_(pinned) {
    ++alive;
  }
  ~probe() override { --alive; }
  tool::chars behavior_name() const override { return tool::chars(name_.c_str(), name_.size()); }
  bool is_auxiliary() const override { return auxiliary_; }
  bool is_pinned() const override { return pinned_; }
  // The call is logged before the answer is chosen, so a refused attach still leaves an "attach"
  // line. With `refuse` empty every probe accepts; otherwise just the probe of that name declines.
  bool attach(html::view*, html::element*) override {
    journal.push_back("attach " + name_);
    return refuse.empty() || refuse != name_;
  }
  void detach(html::view*, html::element*) override { journal.push_back("detach " + name_); }
  // The value is logged as text, so a value of 42 given to probe "p" reads "value p 42".
  bool set_value(html::view*, html::element*, const tool::value& val) override {
    journal.push_back("value " + name_ + " " + tool::ustring_to_utf8(tool::value_to_text(val)()).c_str());
    return true;
  }
  // Claims the event as handled, so a caller that reports false can't have reached this probe.
  bool on_mouse(html::view*, html::element*, html::event_mouse*) override {
    journal.push_back("mouse " + name_);
    return true;
  }
  // Logs the event but leaves it unhandled, the opposite of the mouse handler.
  bool on_event(html::view*, html::element*, html::event_behavior*) override {
    journal.push_back("behavior " + name_);
    return false;
  }
  // Raised in the constructor and lowered in the destructor, which makes a leaked or early-freed
  // probe visible. Nothing resets it between tests.
  static inline int alive = 0;
  // The name of the probe whose attach is to fail. It must be cleared again, as SetUp does, or
  // probes of that name in later tests would be refused.
  static inline std::string refuse;

 private:
  std::string name_;
  bool auxiliary_;
  bool pinned_;
};

class probe_factory : public html::ctl_factory {
 public:
  explicit probe_factory(const char* name, bool auxiliary = false)
      : ctl_factory(tool::chars(name, std::char_traits<char>::length(name))), auxiliary_(auxiliary) {}
  // Every call makes a new probe, so elements don't share one. The pinned flag isn't passed on; a
  // test that needs a pinned probe constructs it itself.
  tool::handle<html::ctl> create(html::element*) override {
    return tool::handle<html::ctl>(new probe(name.c_str(), auxiliary_));
  }
  bool auxiliary_;
};

class control_framework : public ::testing::Test {
 protected:
  // The registry is static and outlives a test, so factories left by an earlier one are dropped
  // before the service is installed.
  void SetUp() override {
    html::behavior_registry::clear();
    html::install_behavior_registry_service();
    journal.clear();
    probe::refuse.clear();
  }
  // Undoes SetUp, so that neither factories nor the installed service carry over into the next
  // test.
  void TearDown() override {
    html::behavior_registry::clear();
    html::install_behavior_registry(nullptr);
  }
  static tool::chars chars(const char* s) { return tool::chars(s, std::char_traits<char>::length(s)); }
};

TEST_F(control_framework, NamesShareABucketAndKeepTheirOwnFactories) {
  EXPECT_EQ(html::behavior_registry::bucket_of(chars("select")), 4);
  EXPECT_EQ(html::behavior_registry::bucket_of(chars("dropdown-select")), 4);
  html::behavior_registry::register_factory(new probe_factory("select"));
  html::behavior_registry::register_factory(new probe_factory("dropdown-select"));
  EXPECT_EQ(html::behavior_registry::bucket_size(4), 2);
  ASSERT_NE(html::behavior_registry::find(chars("select")), nullptr);
  ASSERT_NE(html::behavior_registry::find(chars("dropdown-select")), nullptr);
  EXPECT_EQ(html::behavior_registry::find(chars("select"))->name, tool::string("select"));
  EXPECT_EQ(html::behavior_registry::find(chars("dropdown-select"))->name, tool::string("dropdown-select"));
  // Case counts, and a lookup of an unknown name adds nothing.
  EXPECT_EQ(html::behavior_registry::find(chars("Select")), nullptr);
  // The bucket of "Select" isn't fixed here: if it happens to be 4, the two names registered above
  // are counted, otherwise the bucket must be empty. Either way the failed lookup added no entry.
  EXPECT_EQ(html::behavior_registry::bucket_size(html::behavior_registry::bucket_of(chars("Select"))),
            html::behavior_registry::bucket_of(chars("Select")) == 4 ? 2 : 0);
}

TEST_F(control_framework, ALaterFactoryReplacesAndReleasesTheEarlierOne) {
  // The test keeps its own handle so that the factory survives its replacement and its count can
  // still be read.
  tool::handle<html::ctl_factory> first(new probe_factory("button"));
  html::behavior_registry::register_factory(first);
  // One reference is the handle `first`, the other belongs to the registry.
  EXPECT_EQ(first->get_ref_count(), 2);
  html::behavior_registry::register_factory(new probe_factory("button"));
  // The second "button" made the registry drop its reference, and just the handle's is left.
  EXPECT_EQ(first->get_ref_count(), 1);
  EXPECT_NE(html::behavior_registry::find(chars("button")), first.ptr());
}

// The chain grows from "select" to "select host", because the auxiliary control goes behind the
// head, and then to "button select host", because an ordinary control takes the head.
TEST_F(control_framework, AttachByNamePlacesAuxiliaryControlsSecond) {
  html::behavior_registry::register_factory(new probe_factory("select"));
  html::behavior_registry::register_factory(new probe_factory("host", true));
  html::behavior_registry::register_factory(new probe_factory("button"));
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  EXPECT_TRUE(el->attach_behavior_by_name(nullptr, chars("select")));
  EXPECT_TRUE(el->attach_behavior_by_name(nullptr, chars("host")));
  EXPECT_TRUE(el->attach_behavior_by_name(nullptr, chars("button")));
  std::string order;
  for (html::ctl* c = el->behaviors; c; c = c->next) order += std::string(c->behavior_name().start, c->behavior_name().length) + " ";
  EXPECT_EQ(order, "button select host ");
  EXPECT_FALSE(el->attach_behavior_by_name(nullptr, chars("unknown")));
  // Attaching a control already in the chain changes nothing.
  journal.clear();
  // The duplicate is turned down before the control's own attach is called, which is why the
  // journal stays empty.
  EXPECT_FALSE(el->attach_behavior(nullptr, el->behaviors));
  EXPECT_TRUE(journal.empty());
  // A refusing attach leaves the element without that control.
  probe::refuse = "button";
  // The refusal set above doesn't disturb this, since detach never looks at `refuse`. The chain
  // must be empty here so that the null check below speaks for the refused probe alone.
  el->detach_all_behaviors(nullptr);
  EXPECT_FALSE(el->attach_behavior_by_name(nullptr, chars("button")));
  EXPECT_EQ(el->behaviors.ptr(), nullptr);
  // Covers the three detached probes and also the refused one, which was created by its factory
  // and had to be freed after declining.
  EXPECT_EQ(probe::alive, 0);
}

TEST_F(control_framework, BehaviorListsAttachAndDetachByName) {
  for (const char* n : {"a", "b", "c"}) html::behavior_registry::register_factory(new probe_factory(n));
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  el->sync_behaviors(nullptr, chars("a b"));
  EXPECT_NE(el->find_behavior(chars("a")), nullptr);
  EXPECT_NE(el->find_behavior(chars("b")), nullptr);
  journal.clear();
  // Going from "a b" to "b c" removes "a" first and then adds "c". "b" is in both lists and is
  // neither detached nor attached again, so it keeps its state.
  el->sync_behaviors(nullptr, chars("b c"));
  EXPECT_EQ(el->find_behavior(chars("a")), nullptr);
  EXPECT_NE(el->find_behavior(chars("c")), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"detach a", "attach c"}));
  // A pinned control, and one whose name begins with a blank, stay whatever the list says.
  el->attach_behavior(nullptr, new probe("kept", false, true));
  el->attach_behavior(nullptr, new probe(" own"));
  // No factory is registered as "none", so this call adds nothing and just removes "b" and "c".
  el->sync_behaviors(nullptr, chars("none"));
  std::string left;
  // The bar after each name keeps the leading blank of " own" visible in the comparison.
  for (html::ctl* c = el->behaviors; c; c = c->next) left += std::string(c->behavior_name().start, c->behavior_name().length) + "|";
  EXPECT_EQ(left, "kept| own|");
  el->detach_all_behaviors(nullptr);
}

// The asset face and the chain hold the control through its one count: it goes once, when the
// last holder lets go, whichever that is.
TEST_F(control_framework, OneCountOwnsTheControl) {
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  probe* p = new probe("x");
  el->attach_behavior(nullptr, p);
  // Taking the asset face adds no reference; the next line does that. The counts below only reach
  // zero at the last release because of this.
  hom_asset_t* a = p->asset();
  a->isa->asset_add_ref(a);
  // The chain gives up its reference, so the count falls from two to one and `p` stays valid
  // through the asset.
  el->detach_all_behaviors(nullptr);
  EXPECT_EQ(probe::alive, 1) << "the asset's reference keeps the control";
  EXPECT_EQ(html::ctl::from_asset(a), p);
  hom_asset_t* again = nullptr;
  // A successful query returns 1 and hands out a further reference to the same asset, which has to
  // be released separately.
  EXPECT_EQ(a->isa->asset_get_interface(a, html::CONTROL_ASSET_INTERFACE, &again), 1);
  EXPECT_EQ(again, a);
  again->isa->asset_release(again);
  // Release returns the references that remain. Zero means the probe has been destroyed, so
  // neither `a` nor `p` may be used afterwards.
  EXPECT_EQ(a->isa->asset_release(a), 0);
  EXPECT_EQ(probe::alive, 0);
}

TEST_F(control_framework, ParametersComeFromAttributesFirst) {
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  el->attributes.set(tool::intern_symbol("max"), tool::ustring(u"12px"));
  int32_t n = 0;
  // The number is read from the front of the text and the unit is ignored: "12px" gives 12. The
  // string lookup at the end still returns the whole text.
  EXPECT_TRUE(html::element_int_param(el, chars("max"), n));
  EXPECT_EQ(n, 12);
  double d = 0;
  el->attributes.set(tool::intern_symbol("step"), tool::ustring(u"2.5"));
  EXPECT_TRUE(html::element_number_param(el, chars("step"), d));
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_FALSE(html::element_int_param(el, chars("absent"), n));
  EXPECT_EQ(html::element_attribute_string(el, chars("max")), tool::ustring(u"12px"));
}

// A new "value" attribute goes to the controls as their value; other attributes do not.
TEST_F(control_framework, ValueAttributeChangesReachTheControls) {
  tool::handle<html::host_view> v(new html::host_view());
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  el->attach_behavior(v, new probe("p"));
  el->attributes.set(html::ATTR_VALUE, tool::ustring(u"42"));
  el->attributes.set(html::ATTR_ID, tool::ustring(u"x"));
  // Cleared after the attach and both attribute writes, so that just the two notifications below
  // can add lines.
  journal.clear();
  el->notify_attribute_change(v, html::ATTR_ID);
  el->notify_attribute_change(v, html::ATTR_VALUE);
  EXPECT_EQ(journal, (std::vector<std::string>{"value p 42"}));
  // The controls are detached while the view they were attached with is still in working order,
  // before it is destroyed.
  el->detach_all_behaviors(v);
  v->on_destroy();
}

// A disabled element's controls get behavior events and no mouse events.
TEST_F(control_framework, DisabledElementsPassBehaviorEventsOnly) {
  tool::handle<html::host_view> v(new html::host_view());
  tool::handle<html::element> el(new html::element(html::TAG_DIV));
  el->attach_behavior(v, new probe("p"));
  el->state |= html::state_bits::DISABLED;
  journal.clear();
  tool::handle<html::event_mouse> m(new html::event_mouse(el, {1, 1}, 1, 0));
  m->code = 4;
  // The probe would have answered true, so false shows that the event was stopped before the
  // chain.
  EXPECT_FALSE(v->offer_mouse(el, m));
  tool::handle<html::event_behavior> b(new html::event_behavior(el, el, 22, 0));
  v->offer_behavior_event(el, b);
  EXPECT_EQ(journal, (std::vector<std::string>{"behavior p"}));
  el->detach_all_behaviors(v);
  v->on_destroy();
}

}  // namespace
