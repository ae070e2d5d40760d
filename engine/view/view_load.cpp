// html::host_view: requests through the view, their delivery, and loading a document into the view
// with its events (newdocument, ready, contentchange, complete, load; beforeunload and close on
// the way out).
#include <cstring>
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/ports/request.h"
#include "dom/svg_document.h"
#include "style/sheets/document_sheets.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"
#include "dom/tag_table.h"
#include "dom/attribute_names.h"

namespace html {

namespace {

// The codes event_behavior carries for a document. New-document, before-unload and close go out
// through send_event, while ready, content change, complete and load are posted, so a handler of
// the latter runs only once the queue is delivered.
enum document_event : uint32_t {
  EV_CONTENT_CHANGE = 21,
  EV_LOAD = 30,
  EV_COMPLETE = 152,
  EV_NEW_DOCUMENT = 192,
  EV_CLOSE = 194,
  EV_READY = 195,
  EV_BEFORE_UNLOAD = 198,
};

// A null element, or one that is not a document, yields an empty string value, so the event always
// carries a string.
tool::value url_value(element* doc) {
  tool::string u;
  if (doc && doc->is_document()) u = static_cast<html::document*>(doc)->url().compose();
  return tool::value::make_string(u, tool::string_kind::plain_narrow);
}

int window_state_of(const tool::ustring& word) {
  struct {
    const char16_t* name;
    int state;
  } static const words[] = {
      {u"hidden", 4}, {u"shown", 1}, {u"minimized", 2}, {u"maximized", 3}, {u"full-screen", 5}};
  for (const auto& w : words)
    if (word == tool::ustring(w.name)) return w.state;
  // An unknown word counts as "shown": "minimized" gives 2, while a misspelt one ends here with 1.
  return 1;
}

}  // namespace

namespace {

// The element a request is made for and the elements holding it (through the frames its document
// is in) see the request before it goes out: a holder may claim it or point it elsewhere.
void offer_data_request(host_view* v, html::request* rq) {
  tool::handle<element> el = rq->for_element.lock();
  for (element* e = el.ptr(); e; e = e->parent_element()) {
    // Keeps this element alive while its behaviors run, since a handler may take it out of the
    // tree.
    tool::handle<element> hold(e);
    for (tool::handle<ctl> c = e->behaviors; c;) {
      // The first behavior that returns true ends the whole walk, so holders further out never see
      // the request.
      if ((c->subscription_mask & HANDLE_DATA_ARRIVAL) && c->on_data_request(v, e, rq)) return;
      // The next link is read while c still holds the current behavior, which may be the last
      // reference to it.
      tool::handle<ctl> next = c->next;
      c = next;
    }
  }
}

}  // namespace

// ---- requests -----------------------------------------------------------------------------------

bool host_view::request(html::request* rq) {
  if (!rq) return false;
  // Set before anything can complete the request: request_done compares this view with its own and
  // passes the request back here when they differ.
  rq->handling_view = this;
  // An already complete request is neither offered nor loaded, and nothing delivers it here.
  // issue_request posts that delivery itself.
  if (rq->is_complete()) return true;
  offer_data_request(this, rq);
  notify_request_made(rq);
  request_loader* loader = installed_request_loader();
  if (!loader) return false;
  // Only a request that is still open becomes pending. The loader may complete it during the call
  // even when it returns false, and request_done takes it off the list again.
  if (!loader->resolve_request(this, rq) && !rq->is_complete()) add_pending(rq);
  return true;
}

// The way in for another view's request_done. Here handling_view is this view, so the request is
// not forwarded a second time.
void host_view::deliver_request(html::request* rq) { request_done(rq); }

// Wraps the function in a functor that reports true. The result says that the call was queued, not
// that it has run.
bool host_view::post_to_view_thread(std::function<void()> fn) {
  post_functor(
      [fn = std::move(fn)] {
        fn();
        return true;
      },
      false);
  return true;
}

bool host_view::request_done(html::request* rq) {
  if (!rq) return false;
  // Taken before remove_pending, so that dropping the pending entry cannot end the request's life
  // halfway through.
  tool::handle<html::request> hold(rq);
  remove_pending(rq);
  bool answer = true;
  // A consumed request skips delivery but still gets its notice below, and the answer stays true.
  if (!rq->is_consumed()) {
    tool::handle<view> issued = rq->handling_view.lock();
    // The issuing view runs its own request_done, notice included, so this one returns without
    // telling anybody.
    if (issued && issued.ptr() != this) {
      issued->deliver_request(rq);
      return true;
    }
    answer = deliver_to_receiver(rq);
  }
  notify_request_once(nullptr, rq);
  return answer;
}

// Offers the response in a fixed order: the request's callbacks, the host, the element it was made
// for, then the document. The first taker ends it.
bool host_view::deliver_to_receiver(html::request* rq) {
  tool::handle<element> el = rq->for_element.lock();
  int type = rq->data_type();
  if (el && (type == DATA_HTML || type == DATA_RAW)) {
    // Cleared before any receiver is asked, so the element stops being busy even when a callback
    // or the host takes the data. INCOMPLETE stays set when the response is empty.
    el->state &= ~state_bits::BUSY;
    if (rq->data.length()) el->state &= ~state_bits::INCOMPLETE;
  }
  if (request_loader* loader = installed_request_loader()) loader->check_archive_data(this, rq);
  if (rq->run_callbacks()) return true;
  if (host_request_handler(rq)) return true;
  // A synchronous caller reads rq->data itself once the request returns, as load_include and
  // load_url_sync do.
  if (rq->sync) return true;
  if (el) {
    // The element has left its view since the request was made, so the data is dropped and the
    // answer is false.
    if (!el->get_view()) return false;
    el->on_data_arrived(this, rq);
    return true;
  }
  // HTML with no element to receive it becomes the view's new document. Other data goes to the
  // current document, and counts as delivered even if there is none.
  if (type == DATA_HTML) return load_document_stream(rq);
  if (doc_) doc_->on_data_arrived(this, rq);
  return true;
}

bool host_view::host_request_handler(html::request* rq) {
  remove_pending(rq);
  if (host_ && host_->data_loaded(this, rq)) {
    rq->delivery_state = 1;
    return true;
  }
  return false;
}

// A shorter end than request_done: no callbacks run and no element receives the data. Scripts get
// their notice first, then the host may take the response.
bool host_view::request_completed(html::request* rq) {
  remove_pending(rq);
  notify_request_once(nullptr, rq);
  if (host_ && host_->data_loaded(this, rq)) {
    rq->delivery_state = 1;
    return true;
  }
  return false;
}

namespace {

// Whose script hears of a request told to a party: the party itself, else (the view) the element the
// request is for, else the document.
element* hook_target(const void* party, html::request* rq, element* doc, tool::handle<element>& keep) {
  // Parties are stored as untyped pointers, so whatever is passed as a party must be an element or
  // null.
  if (party) return static_cast<element*>(const_cast<void*>(party));
  // The caller's handle keeps the element alive for as long as the returned raw pointer is used.
  keep = rq->for_element.lock();
  return keep ? keep.ptr() : doc;
}

// Adds the party to the list once; the script side of its target hears of it the first time that
// target comes up.
void notify_once(host_view* v, element* doc, const void* party, html::request* rq, std::vector<const void*>& told,
                 bool response) {
  for (const void* p : told)
    if (p == party) return;
  tool::handle<element> keep;
  element* target = hook_target(party, rq, doc, keep);
  // Different parties can lead to one target. If null was told first for a request made for
  // element A, its target was A; when A itself comes later it is added to the list, but the hook
  // is not called again.
  bool heard = false;
  for (const void* p : told) {
    tool::handle<element> other;
    if (hook_target(p, rq, doc, other) == target) heard = true;
  }
  // Recorded before the hook runs, and even without a hook, so a script that causes the same
  // notice again finds the party already told.
  told.push_back(party);
  script_hook* hook = installed_script_hook();
  if (heard || !target || !hook) return;
  tool::handle<view> hold(v);
  tool::handle<html::request> held(rq);
  hook->request_notice(v, target, rq, response);
}

}  // namespace

// Responses are tracked in consumers and outgoing requests in request_parties, so one party can
// hear of both.
void host_view::notify_request_once(const void* party, html::request* rq) {
  notify_once(this, doc_.ptr(), party, rq, rq->consumers, true);
}

void host_view::notify_request_made(html::request* rq) {
  tool::handle<element> party = rq->for_element.lock();
  notify_once(this, doc_.ptr(), party.ptr(), rq, rq->request_parties, false);
}

void host_view::notify_request_party(element* party, html::request* rq) {
  if (party && rq) notify_once(this, doc_.ptr(), party, rq, rq->request_parties, false);
}


// Three answers: -1 without a host, 1 when the host's load_data accepts the request, 0 when it
// declines.
int host_view::host_load_data(html::request* rq) {
  if (!host_) return -1;
  return host_->load_data(this, rq) ? 1 : 0;
}

view* host_view::parent_view() { return owner_.lock().ptr(); }

// Like request, but a request that is complete on return also gets delivered.
bool host_view::issue_request(html::request* rq) {
  if (!rq) return false;
  tool::handle<html::request> hold(rq);
  if (!request(rq)) return false;
  if (rq->is_complete() && !rq->is_consumed()) {
    // Posted, so delivery starts after the caller has its answer. The functor holds the request
    // strongly but the view weakly: a view destroyed in the meantime is skipped.
    tool::weak_handle<view> weak(this);
    post_functor(
        [weak, hold] {
          if (tool::handle<view> alive = weak.lock()) static_cast<host_view*>(alive.ptr())->request_done(hold);
          return true;
        },
        false);
  }
  return true;
}

void host_view::request_delivered(element* requester, html::request* rq) {
  if (rq) notify_request_once(requester, rq);
}

bool host_view::load_include(const tool::string& url, tool::array<uint8_t>& data) {
  tool::handle<html::request> rq = new html::request(url, DATA_HTML);
  // Made for the document being read, so that the document's origin decides what it may read.
  rq->for_element = doc_.ptr();
  rq->sync = true;
  // On failure the caller's array is left as it was; on success the bytes are moved out of the
  // request, not copied.
  if (!request_load_sync(rq, this, true)) return false;
  data = std::move(rq->data);
  return true;
}

// ---- documents ----------------------------------------------------------------------------------

bool host_view::load_url_sync(const tool::string& url) {
  tool::handle<html::request> rq = new html::request(url, DATA_HTML);
  rq->sync = true;
  // The result is not tested, because request also returns true for one that is merely pending.
  // Completion and a non-empty body decide below.
  request(rq);
  if (!rq->is_complete() || rq->data.length() == 0) return false;
  return load_document_stream(rq);
}

bool host_view::load_document_stream(html::request* rq) {
  if (!rq) return false;
  tool::handle<html::request> hold(rq);
  rq->request_set_owner(this);
  // A failed response (an error page, a refused file) never replaces the document.
  if (!rq->succeeded()) {
    debug_printf(0, 1, "failed to load \"%s\", status=%u\n", rq->url().c_str(), rq->status());
    return false;
  }
  // A successful but empty response counts as handled and leaves the current document in place.
  if (rq->data.length() == 0) return true;
  document_request_ = rq;
  istream in(rq->data(), rq->effective_url(), debug_mode());
  load_document(in);
  return true;
}

void host_view::load_document(istream& in) {
  int32_t busy = busy_;
  busy_ = 1;
  current_view_scope scope(this);
  // Handlers run during the load may drop the view. This handle is declared before at_end, so it
  // is released after the busy count has been restored.
  tool::handle<view> hold(this);
  tool::handle<element> old = doc_;
  bool had_previous = bool(old);
  struct restore {
    host_view* v;
    int32_t busy;
    ~restore() { v->busy_ = busy; }
  } at_end{this, busy};

  // A refused close ends the load with the old document still shown; at_end restores the busy
  // count on this path too.
  if (!unload_document(false)) return;
  // Unloading runs event handlers and scripts, which may have destroyed the view.
  if (destroyed_ == 1) return;
  uses_viewport_units_ = 0;

  tool::handle<html::document> doc;
  if (markup::is_svg(in))
    doc = new svg_document(in.url()(), TAG_SVG);
  else
    doc = new html::document(in.url()(), TAG_HTML);
  doc->debug = debug_mode();
  set_document(doc);
  // The two direction bits are kept exclusive, so setting one clears the other.
  if (rtl_) {
    doc->state |= state_bits::RTL;
    doc->state &= ~state_bits::LTR;
  }
  // Comes before parsing, so handlers of the new-document event meet a document already in the
  // view but with no parsed content.
  on_document_created(doc);
  bool pushed = push_update_scope(doc);
  parse_html(this, in, doc, doc);
  // The STYLE and LINK elements the parser closed give the document its sheets, in their order.
  tool::array<tool::weak_handle<element>> sheets;
  // Swapped into a local list, so additions to the document's own list cannot disturb the loop.
  // Elements that died since parsing fail to lock and are skipped.
  std::swap(sheets, doc->style_elements);
  for (const tool::weak_handle<element>& w : sheets)
    if (tool::handle<element> e = w.lock()) add_style_element(doc, e);
  on_document_ready(doc, had_previous);
  // The reason tells a replacement (3) from the first document in the view (1).
  tool::handle<event_behavior> change(
      new event_behavior(nullptr, nullptr, EV_CONTENT_CHANGE, had_previous ? 3 : 1));
  post_event(change, false);
  // With requests still outstanding, complete and load are not posted here; document_complete is
  // the other way to them.
  int32_t pending = doc->pending_requests;
  if (pending == 0 || pending == int32_t(0x80000000) || pending == int32_t(0x80000001))
    on_document_complete(doc);
  invalidate(gool::rect());
  apply_window_attributes(doc);
  tool::ustring state;
  if (doc->attributes.get(ATTR_WINDOW_STATE, state)) apply_window_state(window_state_of(state));
  if (pushed) pop_update_scope();
}

bool host_view::unload_document(bool force) {
  tool::handle<element> doc = doc_;
  if (!doc) return true;
  deliver_posted(false);
  // Only an unforced unload can be refused, and then nothing has been torn down yet.
  if (!force && !request_close(2)) return false;
  on_beforeunload(doc);
  if (force) {
    pump::stop();
  } else {
    // An unforced unload reopens the pump because the view goes on to be used; a forced one leaves
    // it stopped.
    pump::stop();
    reopen();
  }
  kill_all_timers();
  // Delivers what the before-unload handlers posted. Whatever remains is then cleared under the
  // lock, so no queued event or call meant for the old document reaches the next one.
  deliver_posted(false);
  {
    std::lock_guard<std::mutex> g(queue_lock_);
    posted_events_.clear();
    posted_calls_.clear();
  }
  // These refer to elements of the outgoing document and must not carry over to the next.
  focus_ = nullptr;
  previous_focus_ = nullptr;
  hover_ = nullptr;
  events_root_ = nullptr;
  release_capture();
  bool pushed = push_update_scope(doc);
  doc->state &= ~state_bits::READY;
  // Runs while the document is still the view's own, so close handlers and the script hook can
  // reach it there. READY is already cleared by then.
  on_close(doc);
  set_document(nullptr);
  if (pushed) pop_update_scope();
  return true;
}

// ---- document hooks -------------------------------------------------------------------------------

void host_view::init_document_scripting(element* doc) {
  if (script_hook* h = installed_script_hook(); h && doc && doc->is_document())
    h->document_created(this, static_cast<html::document*>(doc));
}

void host_view::on_document_created(element* doc) {
  // The script side is set up first, so that it exists when the event is sent.
  init_document_scripting(doc);
  tool::handle<event_behavior> e(new event_behavior(doc, doc, EV_NEW_DOCUMENT, 0));
  e->set_data(url_value(doc));
  send_event(e);
}

void host_view::on_document_ready(element* doc, bool had_previous) {
  if (script_hook* h = installed_script_hook(); h && doc->is_document()) {
    tool::handle<element> hold(doc);
    h->document_parsed(this, static_cast<html::document*>(doc));
    // A script may have replaced or unloaded the document: "ready" belongs to the one that stayed
    // (the view's own, or one still held by its frame).
    if (doc_.ptr() != doc && !doc->parent_ptr()) return;
  }
  // Set before the event is posted, so a handler of "ready" finds the bit in place.
  doc->state |= state_bits::READY;
  tool::handle<event_behavior> e(new event_behavior(doc, doc, EV_READY, had_previous ? 1 : 0));
  e->set_data(url_value(doc));
  post_event(e, false);
}

void host_view::on_document_complete(element* doc) {
  // The order is fixed: complete is queued before load.
  for (uint32_t code : {uint32_t(EV_COMPLETE), uint32_t(EV_LOAD)}) {
    tool::handle<event_behavior> e(new event_behavior(doc, doc, code, 1));
    e->set_data(url_value(doc));
    post_event(e, false);
  }
}

void host_view::on_beforeunload(element* doc) { send_unload_event(doc, EV_BEFORE_UNLOAD); }

void host_view::on_close(element* doc) {
  // The event precedes document_closed, so script handlers can still answer it.
  send_unload_event(doc, EV_CLOSE);
  if (script_hook* h = installed_script_hook(); h && doc->is_document())
    h->document_closed(this, static_cast<html::document*>(doc));
}

void host_view::send_unload_event(element* doc, uint32_t code) {
  tool::handle<event_behavior> e(new event_behavior(doc, doc, code, 0));
  // Sent rather than posted, because unload_document empties the queue and a posted event could be
  // lost.
  send_event(e);
}

void host_view::document_complete(element* doc, const tool::string&) { on_document_complete(doc); }

bool host_view::get_global_variable(tool::chars name, tool::value& out) {
  // Without a script hook there are no globals: the answer is false and out is untouched.
  script_hook* h = installed_script_hook();
  return h && h->get_global(this, name, out);
}

bool host_view::set_global_variable(tool::chars name, const tool::value& val) {
  script_hook* h = installed_script_hook();
  return h && h->set_global(this, name, val);
}

}  // namespace html
