// The host notification callback: per window and process-wide, and the adapter that turns a
// resource request into the load-data notification and the host's answer into the request's fate.
#pragma once
#include <cstdint>
#include "api/halvir.h"
#include "base/string.h"

namespace html {
class request;
}

namespace halvir {

struct host_callback {
  halvir_host_callback callback = nullptr;
  void* param = nullptr;
};

// With a window the window's callback, else the process-wide one; a null callback removes it.
void set_host_callback(HWINDOW hwnd, halvir_host_callback callback, void* param);
host_callback get_host_callback(HWINDOW hwnd);

// What becomes of a request after the host answered the load-data notification.
enum class load_outcome {
  go_on,       // the engine's other sources are asked
  done,        // the request has its data (or is finished without)
  taken_over,  // the host completes it later (it holds a reference when it asked for that)
};

// The host's answer read together with what it did during the call: whether the request's data
// grew and whether it put bytes into the notification.
load_outcome read_load_answer(unsigned answer, bool filled_during_call, bool data_in_notification);

// Sends the load-data notification to the window's callback (the process-wide one for a null
// window) and carries out the answer: bytes put into the notification are appended to the
// request's data; a request the host takes over is marked so (a delayed one also gains a reference
// the host gives back through the request table). -1 without a callback, 1 when the request has
// its answer, 0 otherwise.
int send_load_data(HWINDOW hwnd, html::request* rq);

// Tells the host that a request's data arrived; true when the host took the result.
bool send_data_loaded(HWINDOW hwnd, html::request* rq);

// Makes the process-wide callback the loader of requests made outside any window.
void install_host_loader();

}  // namespace halvir
