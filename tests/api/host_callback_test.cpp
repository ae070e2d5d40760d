// The load-data notification: how the host's answer and what it did during the call decide the
// request's fate, and requests made outside any window reaching the process-wide callback.
#include <gtest/gtest.h>

#include <string>
#include "api/halvir.h"
#include "api/host_callback.h"
#include "dom/ports/request.h"
#include "dom/ports/view.h"

namespace {

using halvir::load_outcome;

// The returned handle owns the new request, so each test can pass rq.ptr() around as long as its
// own handle lives. The DATA_STYLE type given here is what the callback later sees as
// HALVIR_DATA_STYLE.
tool::handle<html::request> make_request(const char* url) {
  return tool::handle<html::request>(new html::request(tool::string(url), html::DATA_STYLE));
}

// The answer is weighed together with the two flags. HALVIR_LOAD_OK with both flags false lets
// loading go on, while either flag alone makes it done. HALVIR_LOAD_DELAYED is taken over unless
// given is set, and HALVIR_LOAD_MYSELF stays taken over even with both set. An unlisted answer
// such as 77 gives the same outcomes as HALVIR_LOAD_OK in the rows tried.
TEST(LoadAnswer, AnswerAndWhatTheHostDidDecide) {
  struct row {
    unsigned answer;
    bool filled, given;
    load_outcome expected;
  } rows[] = {
      {HALVIR_LOAD_OK, false, false, load_outcome::go_on},
      {HALVIR_LOAD_OK, true, false, load_outcome::done},
      {HALVIR_LOAD_OK, false, true, load_outcome::done},
      {HALVIR_LOAD_DISCARD, false, false, load_outcome::done},
      {HALVIR_LOAD_DELAYED, false, false, load_outcome::taken_over},
      {HALVIR_LOAD_DELAYED, false, true, load_outcome::done},
      {HALVIR_LOAD_MYSELF, true, true, load_outcome::taken_over},
      {HALVIR_LOAD_MYSELF, false, false, load_outcome::taken_over},
      {77, false, false, load_outcome::go_on},
      {77, false, true, load_outcome::done},
  };
  for (const row& r : rows)
    EXPECT_EQ(halvir::read_load_answer(r.answer, r.filled, r.given), r.expected)
        << "answer " << r.answer << " filled " << r.filled << " given " << r.given;
}

// A host that answers as it is told and remembers what it saw.
struct host {
  enum action { nothing, give_bytes, append_through_table, delay } what = nothing;
  unsigned answer = HALVIR_LOAD_OK;
  std::u16string seen_url;
  uint32_t seen_type = 99;
  // A raw handle, stored without adding a reference here; the delayed test gives back the
  // reference taken during the load by calling release.
  HREQUEST held = nullptr;

  // The param given to set_callback comes back here as the host object. The note may be cast to
  // halvir_load_data only after its code is checked, since other notifications need not have that
  // layout.
  static unsigned callback(halvir_notification* note, void* param) {
    auto* self = static_cast<host*>(param);
    if (note->code != HALVIR_LOAD_DATA) return 0;
    auto* load = reinterpret_cast<halvir_load_data*>(note);
    self->seen_url = load->url;
    self->seen_type = load->data_type;
    // Static, because load->data still points at these bytes after the callback has returned.
    static const uint8_t bytes[] = {'a', 'b', 'c'};
    const halvir_request_api* rq = HalvirAPI()->request_api();
    switch (self->what) {
      case give_bytes:
        load->data = bytes;
        load->data_size = 3;
        break;
      case append_through_table:
        // Two bytes rather than three, so "ab" in the request tells this route apart from "abc"
        // through the structure.
        rq->append_data(load->request, bytes, 2);
        break;
      case delay:
        self->held = load->request;
        break;
      case nothing:
        break;
    }
    return self->answer;
  }
};

class ProcessCallback : public ::testing::Test {
 protected:
  void SetUp() override { HalvirAPI()->set_callback(nullptr, &host::callback, &h); }
  // The callback is process-wide and points at h, which dies with the fixture, so it must be
  // cleared before the next test.
  void TearDown() override { HalvirAPI()->set_callback(nullptr, nullptr, nullptr); }
  host h;
};

// The load reports true whenever the host settled the matter, even with no bytes: discarding and
// taking over both give true and empty data. It is false only in the row where the host does
// nothing and answers HALVIR_LOAD_OK.
TEST_F(ProcessCallback, HostBytesReachTheRequest) {
  struct row {
    host::action what;
    unsigned answer;
    bool loaded;
    std::string data;
  } rows[] = {
      {host::give_bytes, HALVIR_LOAD_OK, true, "abc"},
      {host::append_through_table, HALVIR_LOAD_OK, true, "ab"},
      {host::nothing, HALVIR_LOAD_OK, false, ""},
      {host::give_bytes, HALVIR_LOAD_MYSELF, true, ""},  // taken over: the bytes are not used
      {host::nothing, HALVIR_LOAD_DISCARD, true, ""},
  };
  for (const row& r : rows) {
    h.what = r.what;
    h.answer = r.answer;
    // A fresh request for each row, so bytes from one row cannot show up in the next. The callback
    // sees the URL with %20 decoded to a space.
    tool::handle<html::request> rq = make_request("this://app/a%20b.css");
    EXPECT_EQ(html::request_load_sync(rq.ptr(), nullptr, false), r.loaded) << int(r.what);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.length())), r.data);
    EXPECT_EQ(h.seen_url, u"this://app/a b.css");
    EXPECT_EQ(h.seen_type, uint32_t(HALVIR_DATA_STYLE));
  }
}

TEST_F(ProcessCallback, DelayedRequestIsHeldAndCompletedThroughTheTable) {
  h.what = host::delay;
  h.answer = HALVIR_LOAD_DELAYED;
  const halvir_request_api* table = HalvirAPI()->request_api();
  tool::handle<html::request> rq = make_request("this://app/late.css");
  // Taken while rq already holds the request, so the later before + 1 is exactly the reference
  // added for the host.
  long before = rq->get_ref_count();
  EXPECT_TRUE(html::request_load_sync(rq.ptr(), nullptr, false));
  ASSERT_EQ(h.held, reinterpret_cast<HREQUEST>(rq.ptr()));
  EXPECT_EQ(rq->get_ref_count(), before + 1);
  EXPECT_TRUE(rq->host_takeover);
  EXPECT_EQ(table->state(h.held), 0u);
  EXPECT_STREQ(table->text(h.held, HALVIR_RQ_URL), "this://app/late.css");
  EXPECT_EQ(table->data_type(h.held), uint32_t(HALVIR_DATA_STYLE));

  const uint8_t css[] = {'p', '{', '}'};
  EXPECT_EQ(table->succeeded(h.held, 200, css, 3), 1);
  EXPECT_EQ(table->state(h.held), 1u);
  EXPECT_EQ(table->status(h.held), 200u);
  // A request completes once: the second call is refused and so are later appends, which leaves
  // the data at "p{}".
  EXPECT_EQ(table->succeeded(h.held, 200, css, 3), 0);  // once
  EXPECT_EQ(table->append_data(h.held, css, 3), 0);
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
  ASSERT_EQ(table->data(h.held, &bytes, &size), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "p{}");
  EXPECT_EQ(table->release(h.held), 1);
  EXPECT_EQ(rq->get_ref_count(), before);
}

// State goes from 0 while pending to 2 on failure, where success gives 1. The first outcome
// stands, so a later 500 is refused after the 404. A null request reads as state 0.
TEST_F(ProcessCallback, FailedRequestReportsItsState) {
  const halvir_request_api* table = HalvirAPI()->request_api();
  tool::handle<html::request> rq = make_request("this://app/x");
  HREQUEST r = reinterpret_cast<HREQUEST>(rq.ptr());
  rq->response_headers[tool::string("Content-Type")] = tool::string("text/css");
  EXPECT_STREQ(table->header(r, 1, "Content-Type"), "text/css");
  EXPECT_EQ(table->header(r, 0, "Content-Type"), nullptr);
  EXPECT_EQ(table->failed(r, 404, nullptr, 0), 1);
  EXPECT_EQ(table->state(r), 2u);
  EXPECT_EQ(table->status(r), 404u);
  EXPECT_EQ(table->failed(r, 500, nullptr, 0), 0);
  EXPECT_EQ(table->state(nullptr), 0u);
  EXPECT_EQ(table->append_data(r, nullptr, 4), 0);
}

TEST(HostCallbacks, WindowAndProcessCallbacksAreSeparate) {
  host a, b;
  // A made-up value with no window behind it; here it serves only to look up the callback.
  auto* w = reinterpret_cast<HWINDOW>(0x1000);
  HalvirAPI()->set_callback(w, &host::callback, &a);
  HalvirAPI()->set_callback(nullptr, &host::callback, &b);
  EXPECT_EQ(halvir::get_host_callback(w).param, &a);
  EXPECT_EQ(halvir::get_host_callback(nullptr).param, &b);
  // A window with no callback of its own gets an empty entry, not the process-wide one.
  EXPECT_EQ(halvir::get_host_callback(reinterpret_cast<HWINDOW>(0x2000)).callback, nullptr);
  HalvirAPI()->set_callback(w, nullptr, nullptr);
  // Clearing the callback drops the param too: &b is passed here, yet null is read back below.
  HalvirAPI()->set_callback(nullptr, nullptr, &b);
  EXPECT_EQ(halvir::get_host_callback(w).callback, nullptr);
  EXPECT_EQ(halvir::get_host_callback(nullptr).param, nullptr);

  // Without a callback the engine's own sources go on.
  tool::handle<html::request> rq = make_request("this://app/x");
  EXPECT_EQ(halvir::send_load_data(nullptr, rq.ptr()), -1);
}

}  // namespace
