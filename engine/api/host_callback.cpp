/*
 * Keeps the host's notification callbacks, one process-wide and one per window, and passes
 * resource requests to them. A sender copies the callback under the lock, builds the notification
 * on its stack and calls the host with the lock released, so the host may change callbacks from
 * inside the call. For a load notification, the answer and what the host did to the request
 * meanwhile become a load_outcome, which decides the return value and who completes the request.
 */
#include "api/host_callback.h"

#include <map>
#include <mutex>
#include "base/url.h"
#include "dom/ports/request.h"
#include "dom/ports/view.h"

namespace halvir {

namespace {

std::mutex callbacks_lock;
host_callback process_callback;
std::map<HWINDOW, host_callback>& window_callbacks() {
  static auto* callbacks = new std::map<HWINDOW, host_callback>;  // outlives static destructors
  return *callbacks;
}

HREQUEST to_handle(html::request* rq) { return reinterpret_cast<HREQUEST>(rq); }

}  // namespace

void set_host_callback(HWINDOW hwnd, halvir_host_callback callback, void* param) {
  std::lock_guard<std::mutex> g(callbacks_lock);
  if (!hwnd) {
    process_callback = host_callback{callback, callback ? param : nullptr};
  } else if (!callback) {
    window_callbacks().erase(hwnd);
  } else {
    window_callbacks()[hwnd] = host_callback{callback, param};
  }
}

host_callback get_host_callback(HWINDOW hwnd) {
  std::lock_guard<std::mutex> g(callbacks_lock);
  if (!hwnd) return process_callback;
  auto found = window_callbacks().find(hwnd);
  // A window without an entry gets an empty callback, not the process-wide one, so send_load_data
  // returns -1 for it.
  return found == window_callbacks().end() ? host_callback() : found->second;
}

load_outcome read_load_answer(unsigned answer, bool filled_during_call, bool data_in_notification) {
  // Checked before the data, so this answer keeps the request with the host even if bytes were
  // supplied. HALVIR_LOAD_DELAYED is weaker: with bytes supplied it counts as done and no
  // reference is added.
  if (answer == HALVIR_LOAD_MYSELF) return load_outcome::taken_over;
  if (filled_during_call || data_in_notification) return load_outcome::done;
  switch (answer) {
    case HALVIR_LOAD_DISCARD:
      return load_outcome::done;
    case HALVIR_LOAD_DELAYED:
      return load_outcome::taken_over;
    default:
      // HALVIR_LOAD_OK, and answers no host should give: the engine's own sources go on.
      return load_outcome::go_on;
  }
}

int send_load_data(HWINDOW hwnd, html::request* rq) {
  if (!rq) return 0;
  host_callback cb = get_host_callback(hwnd);
  if (!cb.callback) return -1;
  // The notification points into this string, so it has to live until the callback returns.
  tool::ustring decoded = tool::url::unescape(rq->url()());
  halvir_load_data note = {};
  note.code = HALVIR_LOAD_DATA;
  note.hwnd = hwnd;
  note.url = decoded.c_str();
  note.data_type = uint32_t(rq->data_type());
  note.request = to_handle(rq);
  int before = rq->data.length();
  unsigned answer = cb.callback(reinterpret_cast<halvir_notification*>(&note), cb.param);
  bool filled = rq->data.length() != before;
  bool given = note.data && note.data_size;
  switch (read_load_answer(answer, filled, given)) {
    case load_outcome::done:
      // If the request grew from 0 to 10 bytes during the call, note.data is ignored, so content
      // supplied both ways is not appended twice.
      if (given && !filled) rq->request_append_data(tool::bytes(note.data, note.data_size));
      return 1;
    case load_outcome::taken_over:
      rq->host_takeover = true;
      if (answer == HALVIR_LOAD_DELAYED) rq->add_ref();  // given back through the request table's release
      return 0;
    case load_outcome::go_on:
      break;
  }
  return 0;
}

bool send_data_loaded(HWINDOW hwnd, html::request* rq) {
  if (!rq) return false;
  host_callback cb = get_host_callback(hwnd);
  if (!cb.callback) return false;
  tool::ustring decoded = tool::url::unescape(rq->url()());
  halvir_data_loaded note = {};
  note.code = HALVIR_DATA_LOADED;
  note.hwnd = hwnd;
  note.url = decoded.c_str();
  note.data = rq->data.head();
  note.data_size = uint32_t(rq->data.length());
  note.data_type = uint32_t(rq->data_type());
  note.request = to_handle(rq);
  return cb.callback(reinterpret_cast<halvir_notification*>(&note), cb.param) != 0;
}

void install_host_loader() {
  html::set_host_load_callback(
      [](html::request* rq) { return send_load_data(nullptr, rq) > 0 || rq->host_takeover; });
}

}  // namespace halvir
