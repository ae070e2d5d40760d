/*
 * Checks how a view takes a document from a stream or a request: which events it sends, which
 * window state it asks for, which responses replace the document and how often a request is
 * delivered. recording_view notes what the view does, while table_loader answers its requests from
 * a map of pages. Posted events and answers from another thread wait until call_in_view_scope
 * runs, so the tests run it before they compare results.
 */
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include "base/debug_output.h"
#include "dom/document.h"
#include "dom/markup/istream.h"
#include "dom/ports/request.h"
#include "support/debug_capture.h"
#include "support/dom_fakes.h"
#include "support/fake_iwindow.h"
#include "sys/kernel/clock.h"
#include "view/host_view.h"

namespace {

// A view that records the behavior events it sends (posted ones arrive through the same door),
// can refuse to close, and remembers the window state it is asked for.
class recording_view : public html::host_view {
 public:
  bool send_event(html::event_behavior* e) override {
    uint32_t code = e->code_without_prevented();
    // Each event becomes "code:reason", such as "193:2". The prevented bit is left out of the
    // code, so a refused event reads the same as an accepted one.
    events.push_back(std::to_string(code) + ":" + std::to_string(e->reason()));
    if (code == html::DOCUMENT_CLOSE_REQUEST && keep_document) {
      // The refusal is marked in the event itself and the base class is not called. load_document
      // then keeps the old document.
      e->code |= html::PREVENTED;
      return true;
    }
    return host_view::send_event(e);
  }
  void apply_window_state(int state) override { window_state = state; }
  std::vector<std::string> events;
  bool keep_document = false;
  int window_state = 0;
};

// Answers requests from a table of URLs, at once or (for "later:" URLs) from another thread.
class table_loader : public html::request_loader {
 public:
  bool resolve_request(html::view* v, html::request* rq) override {
    rq->request_set_owner(v);
    std::string url = rq->url().c_str();
    auto it = pages.find(url);
    // A URL that is not in the table gets status 404 and an empty body.
    uint32_t status = it == pages.end() ? 404 : it->second.first;
    std::string body = it == pages.end() ? std::string() : it->second.second;
    rq->data = tool::bytes(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    if (url.rfind("later:", 0) == 0) {
      // The thread's copy of this handle keeps the request alive while it completes. The data is
      // already set by now, so the thread only reports the status.
      tool::handle<html::request> held(rq);
      // Joining at once makes the test repeatable: the completion has come from another thread,
      // yet it is over before this function returns. What still waits is the delivery to the view.
      std::thread([held, status] { held->request_succeeded(status); }).join();
      return false;
    }
    rq->complete_local(status == 200, status);
    return true;
  }
  bool check_archive_data(html::view*, html::request*) override { return true; }
  std::map<std::string, std::pair<uint32_t, std::string>> pages;
};

class ViewLoad : public ::testing::Test {
 protected:
  ViewLoad() : scoped(clock) {}
  void SetUp() override {
    ASSERT_NE(dom_test::test_null_style(), nullptr);
    view = new recording_view();
    view->window()->set_window(&window);
    view->attach(0x2000 + uintptr_t(this));
    html::install_request_loader(&loader);
  }
  void TearDown() override {
    // The loader is a member of this fixture, so it is uninstalled before the view and the fixture
    // go away.
    html::install_request_loader(nullptr);
    view->on_destroy();
    view->window()->set_window(nullptr);
    view = nullptr;
  }
  void load(const std::string& markup, const char* url = "file:///app/main.htm") {
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(markup.data()), markup.size()),
                     tool::string(url));
    view->load_document(in);
  }
  std::vector<std::string> take_events() {
    // Runs the posted work first, so the list holds both the events sent during the load and the
    // ones posted by it. Taking the list also empties it, and the next call returns new events
    // only.
    view->call_in_view_scope();
    std::vector<std::string> out = std::move(view->events);
    view->events.clear();
    return out;
  }
  std::string document_url() {
    html::element* doc = view->document();
    return doc ? static_cast<html::document*>(doc)->url().compose().c_str() : "";
  }

  sys::manual_clock clock;
  sys::scoped_clock scoped;
  test::fake_iwindow window;
  table_loader loader;
  tool::handle<recording_view> view;
};

using events = std::vector<std::string>;

TEST_F(ViewLoad, DocumentEventsComeInOrder) {
  load("<html><body><p>first</p></body></html>");
  // newdocument is sent during the load; ready, contentchange, complete and load are posted.
  EXPECT_EQ(take_events(), (events{"192:0", "195:0", "21:1", "152:1", "30:1"}));
  EXPECT_TRUE(view->document()->state & html::state_bits::READY);

  // The handle keeps the old document alive after it is replaced. Its state can still be read
  // below, and its address cannot be reused by the new document, which would upset the comparison.
  tool::handle<html::element> first = view->document();
  load("<html><body><p>second</p></body></html>", "file:///app/second.htm");
  EXPECT_EQ(take_events(), (events{"193:2", "198:0", "194:0", "192:0", "195:1", "21:3", "152:1", "30:1"}));
  EXPECT_NE(view->document(), first.ptr());
  EXPECT_FALSE(first->state & html::state_bits::READY);

  // A handler that keeps its document: the new stream is not read.
  view->keep_document = true;
  load("<html><body>third</body></html>", "file:///app/third.htm");
  EXPECT_EQ(take_events(), (events{"193:2"}));
  EXPECT_EQ(document_url(), "file:///app/second.htm");
}

TEST_F(ViewLoad, WindowStateComesFromTheRoot) {
  // The value is matched with its case: "MAXIMIZED" is not taken as "maximized" and gives 1
  // instead of 3. Without the attribute the state stays 0.
  struct row {
    const char* markup;
    int state;
  } rows[] = {
      {"<html window-state=\"maximized\"></html>", 3}, {"<html window-state=\"MAXIMIZED\"></html>", 1},
      {"<html window-state=\"hidden\"></html>", 4},    {"<html window-state=\"full-screen\"></html>", 5},
      {"<html window-state=\"minimized\"></html>", 2}, {"<html></html>", 0},
  };
  for (const row& r : rows) {
    // Clears what the row before left behind; otherwise the last row, which expects 0, would still
    // see the 2 of "minimized".
    view->window_state = 0;
    load(r.markup);
    EXPECT_EQ(view->window_state, r.state) << r.markup;
  }
}

TEST_F(ViewLoad, OnlySuccessfulResponsesBecomeDocuments) {
  loader.pages["file:///app/main.htm"] = {200, "<html><body>main</body></html>"};
  loader.pages["http://example.com/missing.htm"] = {404, "<html><body>Not Found</body></html>"};
  loader.pages["later:ok"] = {200, "<html><body>later</body></html>"};
  // Both error pages have a proper HTML body, so only their status can be what keeps them from
  // becoming the document.
  loader.pages["later:fail"] = {500, "<html><body>Server error</body></html>"};

  EXPECT_TRUE(view->load_url_sync(tool::string("file:///app/main.htm")));
  EXPECT_EQ(document_url(), "file:///app/main.htm");
  take_events();

  {
    test_support::debug_text debug;
    EXPECT_FALSE(view->load_url_sync(tool::string("http://example.com/missing.htm")));
    EXPECT_EQ(document_url(), "file:///app/main.htm") << "an error page is not the new document";
  }

  // Completed on another thread: delivered on the view's thread when its pump runs.
  for (const char* url : {"later:fail", "later:ok"}) {
    tool::handle<html::request> rq = new html::request(tool::string(url), html::DATA_HTML);
    EXPECT_TRUE(view->request(rq));
    // In the second round this also proves that the failed response of the first round, though
    // delivered, did not replace the document.
    EXPECT_EQ(document_url(), "file:///app/main.htm") << "nothing before the pump runs";
    view->call_in_view_scope();
    view->call_in_view_scope();
  }
  EXPECT_EQ(document_url(), "later:ok");
}

TEST_F(ViewLoad, RequestCallbacksAndObserversSeeDeliveryOnce) {
  loader.pages["later:data"] = {200, "bytes"};
  load("<html></html>");
  take_events();
  tool::handle<html::request> rq = new html::request(tool::string("later:data"), html::DATA_RAW);
  std::string order;
  rq->add_callback([&](html::request*) {
    order += "first ";
    return false;
  });
  rq->add_callback([&](html::request*) {
    order += "second ";
    return false;
  });
  view->request(rq);
  view->call_in_view_scope();
  // The callback added last runs first, and returning false from it lets the other one run too.
  EXPECT_EQ(order, "second first ");
  // The view and the document it went to are each told once; delivering again tells nobody again.
  ASSERT_EQ(rq->consumers.size(), 2u);
  const void* document = view->document();
  // One entry is null and the other is the document. Their order is left open, so either one
  // passes.
  EXPECT_TRUE((rq->consumers[0] == nullptr && rq->consumers[1] == document) ||
              (rq->consumers[1] == nullptr && rq->consumers[0] == document));
  view->deliver_request(rq);
  EXPECT_EQ(rq->consumers.size(), 2u);
}

}  // namespace
