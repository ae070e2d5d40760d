// The view object: registry by window handle, the thread's current view, owned views going with
// their owner, the close request, and debug output with its ring and sink.
#include <string>
#include <vector>

#include "view/request_host.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class recording_sink : public html::debug_output_sink {
 public:
  void output(int, int severity, tool::wchars text) override {
    lines.push_back(std::string(text.start, text.start + text.length) + "/" + std::to_string(severity));
    if (echo && v) html::debug_printf(0, 1, "echo");  // must not come back here
  }
  std::vector<std::string> lines;
  bool echo = false;
  html::host_view* v = nullptr;
};

TEST_F(ViewTest, DebugRingKeepsTheNewest200ForALateSink) {
  html::view_params p;
  p.debug = 1;
  view->init(p);
  {
    html::host_view::current_view_scope scope(view.ptr());
    for (int i = 0; i < 250; ++i) html::debug_printf(2, 2, "m%d", i);
  }
  tool::handle<recording_sink> sink(new recording_sink());
  view->set_debug_sink(sink.ptr());
  ASSERT_EQ(sink->lines.size(), 200u);
  EXPECT_EQ(sink->lines.front(), "m50/2");
  EXPECT_EQ(sink->lines.back(), "m249/2");

  // Output made by the sink itself goes to the ring, not back into the sink.
  sink->lines.clear();
  sink->echo = true;
  sink->v = view.ptr();
  {
    html::host_view::current_view_scope scope(view.ptr());
    html::debug_printf(0, 2, "first");
  }
  EXPECT_EQ(sink->lines, (std::vector<std::string>{"first/2"}));
  tool::handle<recording_sink> late(new recording_sink());
  view->set_debug_sink(late.ptr());
  EXPECT_EQ(late->lines, (std::vector<std::string>{"echo/1"}));
}

TEST_F(ViewTest, DebugOutputWithoutViewGoesToTheEngineCallback) {
  static std::vector<std::string> got;
  got.clear();
  html::set_debug_output_callback(
      [](void*, int, int severity, const char16_t* text, size_t n) {
        got.push_back(std::string(text, text + n) + "/" + std::to_string(severity));
      },
      nullptr);
  html::debug_printf(1, 1, "plain %s", "text");
  {
    html::host_view::current_view_scope scope(view.ptr());  // not in debug mode: forwarded only
    html::debug_printf(1, 2, "viewed");
  }
  html::set_debug_output_callback(nullptr, nullptr);
  html::debug_printf(1, 1, "dropped");
  EXPECT_EQ(got, (std::vector<std::string>{"plain text/1", "viewed/2"}));
}

TEST_F(ViewTest, RegistryAndCurrentViewScopes) {
  uint64_t handle = view->window_handle();
  EXPECT_EQ(html::host_view::from_window_handle(handle).ptr(), view.ptr());
  tool::handle<html::host_view> other(new html::host_view());
  {
    html::host_view::current_view_scope a(view.ptr());
    {
      html::host_view::current_view_scope b(other.ptr());
      EXPECT_EQ(html::host_view::current(), other.ptr());
    }
    EXPECT_EQ(html::host_view::current(), view.ptr());
  }
  EXPECT_EQ(html::host_view::current(), nullptr);
  // A second view under the same handle replaces the first.
  other->attach(handle);
  EXPECT_EQ(html::host_view::from_window_handle(handle).ptr(), other.ptr());
  other->attach(0);
  EXPECT_EQ(html::host_view::from_window_handle(handle).ptr(), nullptr);
}

TEST_F(ViewTest, OwnedViewsGoWithTheirOwner) {
  struct row {
    bool main_window;
    bool survives;
    bool destroyed;
  } rows[] = {{false, false, true}, {false, true, false}, {true, true, true}};
  for (const row& r : rows) {
    tool::handle<html::host_view> owner(new html::host_view());
    tool::handle<html::host_view> owned(new html::host_view());
    owner->attach(0x7001);
    owned->attach(0x7002);
    owner->set_main_window(r.main_window);
    html::view_params p;
    p.parent = owner.ptr();
    p.survives_owner = r.survives;
    owned->init(p);
    owner->on_destroy();
    EXPECT_EQ(owned->is_destroyed(), r.destroyed) << r.main_window << r.survives;
    owned->on_destroy();
  }
}

class closing_ctl : public html::ctl {
 public:
  bool on_event(html::view*, html::element*, html::event_behavior* e) override {
    if (e->type() == html::DOCUMENT_CLOSE_REQUEST && !e->is_sinking()) {
      reason = e->reason();
      if (cancel) e->code |= html::PREVENTED;
    }
    return false;
  }
  bool cancel = false;
  int32_t reason = -1;
};

TEST_F(ViewTest, CloseRequestCanBeCancelled) {
  load("<html><body></body></html>");
  tool::handle<closing_ctl> c(new closing_ctl());
  view->attach_ctl(c.ptr());
  EXPECT_TRUE(view->window()->request_close(false));
  EXPECT_EQ(c->reason, 0);
  c->cancel = true;
  EXPECT_FALSE(view->window()->request_close(true));
  EXPECT_EQ(c->reason, 2);
}

// A control known by a behavior name that notes when it is attached and detached, and with what.
class named_ctl : public html::ctl {
 public:
  named_ctl(std::string name, std::string& log) : name_(std::move(name)), log_(log) {}
  tool::chars behavior_name() const override { return tool::chars(name_.c_str(), name_.size()); }
  bool attach(html::view* v, html::element* el) override {
    log_ += name_ + " attached" + with(v, el) + ";";
    return true;
  }
  void detach(html::view* v, html::element* el) override { log_ += name_ + " detached" + with(v, el) + ";"; }
  html::view* seen_view = nullptr;
  html::element* seen_document = nullptr;

 private:
  std::string with(html::view* v, html::element* el) {
    if (seen_view && v != seen_view) return " by another view";
    return !seen_document || el == seen_document ? "" : el ? " with another element" : " without the document";
  }

 private:
  std::string name_;
  std::string& log_;
};

// A host that makes controls of one name of its own.
class control_host : public html::request_host {
 public:
  control_host(std::string known, std::string& log) : known_(std::move(known)), log_(log) {}
  bool load_data(html::view*, html::request*) override { return false; }
  bool data_loaded(html::view*, html::request*) override { return false; }
  tool::handle<html::ctl> create_ctl(html::view*, html::element*, tool::chars name) override {
    if (std::string(name.start, name.length) != known_) return nullptr;
    return new named_ctl(known_, log_);
  }

 private:
  std::string known_;
  std::string& log_;
};

TEST_F(ViewTest, AttachedControlsAndTheControlLookup) {
  load("<html><body></body></html>");
  std::string log;
  tool::handle<html::ctl> first(new named_ctl("frame", log)), other(new named_ctl("other", log)),
      second(new named_ctl("frame", log));
  for (html::ctl* c : {first.ptr(), other.ptr(), second.ptr()}) {
    static_cast<named_ctl*>(c)->seen_view = view.ptr();
    static_cast<named_ctl*>(c)->seen_document = view->document();
    view->attach_ctl(c);
  }
  // Each is told it joins, with the view and its document.
  EXPECT_EQ(log, "frame attached;other attached;frame attached;");
  log.clear();
  // By name: only the first of that name goes, and it is told so once.
  EXPECT_TRUE(view->detach_ctl_by_name("frame"));
  EXPECT_EQ(log, "frame detached;");
  EXPECT_EQ(view->attached_controls(), other.ptr());
  EXPECT_EQ(other->next.ptr(), second.ptr());
  EXPECT_EQ(first->next.ptr(), nullptr);
  EXPECT_FALSE(view->detach_ctl_by_name("missing"));
  EXPECT_TRUE(view->detach_ctl_by_name("frame"));
  EXPECT_EQ(other->next.ptr(), nullptr);
  log.clear();
  // Detaching one that is not in the chain tells it nothing; one that is goes and is told.
  view->detach_ctl(first.ptr());
  EXPECT_EQ(log, "");
  view->detach_ctl(other.ptr());
  EXPECT_EQ(log, "other detached;");
  EXPECT_EQ(view->attached_controls(), nullptr);
  // A control that followed another elsewhere joins alone.
  log.clear();
  first->next = second;
  view->attach_ctl(first.ptr());
  EXPECT_EQ(first->next.ptr(), nullptr);
  view->detach_ctl(first.ptr());
  EXPECT_EQ(log, "frame attached;frame detached;");

  // The lookup asks this view's host, then its owner's.
  tool::handle<html::host_view> owner(new html::host_view());
  tool::handle<html::host_view> owned(new html::host_view());
  owner->attach(0x7101);
  owned->attach(0x7102);
  html::view_params p;
  p.parent = owner.ptr();
  owned->init(p);
  owner->set_request_host(new control_host("from-owner", log));
  owned->set_request_host(new control_host("mine", log));
  struct row {
    const char* name;
    bool found;
  } rows[] = {{"mine", true}, {"from-owner", true}, {"nobody-knows-this", false}};
  for (const row& r : rows) {
    tool::handle<html::ctl> c = owned->find_ctl_for(doc.ptr(), r.name);
    EXPECT_EQ(bool(c), r.found) << r.name;
    if (c) EXPECT_EQ(std::string(c->behavior_name().start, c->behavior_name().length), r.name);
  }
  EXPECT_FALSE(owner->find_ctl_for(doc.ptr(), "mine")) << "an owner does not ask its owned views";
  EXPECT_FALSE(owned->host_ctl(doc.ptr(), "from-owner"));
  owned->on_destroy();
  owner->on_destroy();
}

}  // namespace
}  // namespace view_test
