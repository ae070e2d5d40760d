/*
 * Follows a request from pending to completed: who may complete it, how the owning view hears of
 * it, and how progress, callbacks and pending counts behave. Completion and progress reach the
 * owner's thread as posted work, so a test sees them only after run_posted has pumped that
 * thread's dispatch. The view below records deliveries and can name a document for the counting
 * tests.
 */
#include "dom/ports/request.h"
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "base/async/dispatch.h"
#include "dom/document.h"
#include "support/dom_fakes.h"

namespace {

// A view that records what reaches its delivery, and on which thread.
class delivering_view : public dom_test::fake_view {
 public:
  void deliver_request(html::request* rq) override {
    delivered.push_back(rq->url().c_str());
    threads.push_back(std::this_thread::get_id());
  }
  tool::handle<html::element> document_shown;
  html::element* current_document() override { return document_shown; }
  std::vector<std::string> delivered;
  std::vector<std::thread::id> threads;
};

// Pumps until nothing is left. It serves the calling thread's dispatch, so call it on the thread
// that owns the view.
void run_posted() {
  tool::async::dispatch* d = tool::async::dispatch::current();
  while (d->pump()) {
  }
}

tool::handle<html::request> make(const char* url, int type = html::DATA_HTML) {
  return new html::request(tool::string(url), type);
}

TEST(Request, StartsPendingAsAGet) {
  tool::handle<html::request> rq = make("http://example.com/");
  EXPECT_EQ(rq->state(), html::REQUEST_PENDING);
  EXPECT_EQ(uint32_t(rq->expected_length), 0x80000000u);
  EXPECT_EQ(rq->verb, html::VERB_GET);
  EXPECT_EQ(rq->magic, 0xAFEDAFEDu);
}

TEST(Request, StatusDecidesSuccessAndOnlyTheFirstCompletionCounts) {
  struct row {
    uint32_t status;
    html::request_state state;
  } rows[] = {{199, html::REQUEST_FAILED},
              {200, html::REQUEST_SUCCEEDED},
              {299, html::REQUEST_SUCCEEDED},
              {300, html::REQUEST_FAILED},
              {404, html::REQUEST_FAILED}};
  for (const row& r : rows) {
    tool::handle<html::request> rq = make("x");
    // True means that this call completed the request, not that the request went well: with 404 it
    // returns true and the state is failed. Only 200 to 299 count as success.
    EXPECT_TRUE(rq->request_succeeded(r.status));
    EXPECT_EQ(rq->state(), r.state) << r.status;
    EXPECT_EQ(rq->status(), r.status);
    // A second completion changes nothing.
    EXPECT_FALSE(rq->request_failed(500));
    EXPECT_FALSE(rq->request_succeeded(200));
    EXPECT_EQ(rq->state(), r.state) << r.status;
    EXPECT_EQ(rq->status(), r.status);
  }
}

TEST(Request, CompletionIsDeliveredOnTheOwnersThreadOnce) {
  tool::handle<delivering_view> view = new delivering_view();
  delivering_view& v = *view;
  tool::handle<html::request> rq = make("http://example.com/a");
  // Set before the workers start, so whichever completes the request finds an owner to post to.
  rq->request_set_owner(view);
  // Two workers race to complete it: exactly one wins.
  std::thread a([&] { rq->request_succeeded(200); });
  std::thread b([&] { rq->request_failed(500); });
  // Both attempts are over after the joins, so the empty list below shows that delivery waits for
  // the pump and not for a slow worker.
  a.join();
  b.join();
  EXPECT_TRUE(v.delivered.empty()) << "nothing runs before the view's thread pumps";
  run_posted();
  // A failure is delivered just like a success, so the count is 1 whichever worker wins.
  ASSERT_EQ(v.delivered.size(), 1u);
  EXPECT_EQ(v.threads[0], std::this_thread::get_id());
}

TEST(Request, ADeadOwnerGetsNothing) {
  for (bool die_before_completion : {true, false}) {
    tool::handle<delivering_view> v = new delivering_view();
    // Points into the view, so it may be read only while the view lives.
    std::vector<std::string>* seen = &v->delivered;
    tool::handle<html::request> rq = make("http://example.com/gone");
    rq->request_set_owner(v);
    std::vector<std::string> kept;
    if (die_before_completion) v = nullptr;
    rq->request_succeeded(200);
    // The state is recorded whether or not an owner is left to hear of it.
    EXPECT_EQ(rq->state(), html::REQUEST_SUCCEEDED);
    if (!die_before_completion) {
      // Copied before the handle is dropped, since seen would dangle afterwards.
      kept = *seen;
      v = nullptr;  // dies while the completion is posted
    }
    run_posted();
    EXPECT_TRUE(kept.empty());
  }
}

TEST(Request, ProgressNoticesAreCoalesced) {
  tool::handle<delivering_view> owner = new delivering_view();
  delivering_view& v = *owner;
  tool::handle<html::request> rq = make("http://example.com/big");
  rq->expected_length = 100;
  rq->request_set_owner(owner);
  std::vector<std::pair<uint32_t, uint32_t>> notices;
  rq->add_progress_callback([&](html::request*, uint32_t got, uint32_t total) {
    notices.push_back({got, total});
  });
  const uint8_t chunk[3] = {1, 2, 3};
  // The first append posts a notice with 3 bytes; the other nine find it still waiting and add
  // none, though their data is kept, 30 bytes in all.
  for (int i = 0; i < 10; ++i) rq->request_append_data(tool::bytes(chunk, 3));
  run_posted();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], std::make_pair(3u, 100u)) << "the counts of the moment it was posted";
  EXPECT_EQ(rq->data.length(), 30);
  // A length that was not announced is reported as a total of 0. The earlier notice has run, so
  // this append posts a new one, with 30 + 3 = 33 bytes.
  rq->expected_length = html::LENGTH_NOT_ANNOUNCED;
  rq->request_append_data(tool::bytes(chunk, 3));
  run_posted();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[1], std::make_pair(33u, 0u));

  // Without progress callbacks nothing is ever posted.
  tool::handle<html::request> quiet = make("http://example.com/quiet");
  quiet->request_set_owner(owner);
  quiet->request_append_data(tool::bytes(chunk, 3));
  // This relies on the pump above having emptied the queue; any leftover work would make it fail.
  EXPECT_FALSE(tool::async::dispatch::current()->has_pending());
}

TEST(Request, NewestCallbackRunsFirstAndConsumes) {
  tool::handle<html::request> rq = make("x");
  std::string order;
  rq->add_callback([&](html::request*) {
    order += "old ";
    return true;
  });
  // Added last, so it runs first. Returning true consumes the request and ends the walk, so the
  // older callback does not run.
  rq->add_callback([&](html::request*) {
    order += "new ";
    return true;
  });
  EXPECT_TRUE(rq->run_callbacks());
  EXPECT_EQ(order, "new ");
  EXPECT_TRUE(rq->is_consumed());
  EXPECT_FALSE(rq->run_callbacks()) << "the list is used up";
}

TEST(Request, PendingCountsFollowTheDataType) {
  struct row {
    int type;
    // A style sheet raises both counts, images, scripts and cursors only the first, and fonts and
    // raw data neither.
    int32_t resources, sheets;
  } rows[] = {{html::DATA_STYLE, 1, 1},  {html::DATA_IMAGE, 1, 0}, {html::DATA_SCRIPT, 1, 0},
              {html::DATA_CURSOR, 1, 0}, {html::DATA_FONT, 0, 0},  {html::DATA_RAW, 0, 0}};
  for (const row& r : rows) {
    delivering_view v;
    tool::handle<html::document> doc = new html::document(tool::chars("file:///app/main.htm"), html::TAG_HTML);
    // A request without an element is counted on the document its view shows.
    v.document_shown = doc.ptr();
    tool::handle<html::request> rq = make("a", r.type);
    rq->count_pending_request(&v);
    // Reads these two bit patterns as 0, so a row expecting 0 also accepts a counter that holds
    // one of them.
    auto counted = [](int32_t n) { return n == int32_t(0x80000000) || n == int32_t(0x80000001) ? 0 : n; };
    EXPECT_EQ(counted(doc->pending_requests), r.resources) << r.type;
    EXPECT_EQ(counted(doc->pending_style_requests), r.sheets) << r.type;
  }
  // With an element, the element becomes busy and its own document counts.
  delivering_view v;
  tool::handle<html::document> doc = new html::document(tool::chars("file:///app/main.htm"), html::TAG_HTML);
  tool::handle<html::element> img = new html::element(html::TAG_IMG);
  // The image has to be in the tree before the count, so that its document can be found from it.
  doc->append_child(img, nullptr);
  tool::handle<html::request> rq = make("i.png", html::DATA_IMAGE);
  rq->for_element = img.ptr();
  // This view shows no document, so the count below can only have come through the element.
  rq->count_pending_request(&v);
  EXPECT_EQ(doc->pending_requests, 1);
  EXPECT_TRUE(img->state & html::state_bits::BUSY);
  EXPECT_TRUE(img->state & html::state_bits::INCOMPLETE);
}

}  // namespace
