/*
 * Implements the request functions handed to hosts: they turn an opaque HREQUEST back into the
 * engine's request to read it, feed it data, complete it or change its reference count. A null
 * handle gets a neutral answer and is not followed. A host that answers later appends bytes,
 * reports success or failure, and only then gives its reference back.
 */
#include "api/request_table.h"

#include "base/string.h"
#include "dom/ports/request.h"
#include "dom/ports/view.h"

namespace halvir {

namespace {

html::request* of(HREQUEST rq) { return reinterpret_cast<html::request*>(rq); }

// Kept per thread so the pointer outlives the call.
const char* keep(const tool::string& s) {
  // One slot per thread, shared by text and header: the next successful read of either on that
  // thread replaces the string, so a host has to copy a value before reading another.
  thread_local tool::string last;
  last = s;
  return last.c_str();
}

const char* text(HREQUEST rq, uint32_t which) {
  if (!rq) return nullptr;
  html::request* r = of(rq);
  switch (which) {
    case HALVIR_RQ_URL:
      return keep(r->url());
    case HALVIR_RQ_CONTENT_URL:
      return keep(r->content_url);
    case HALVIR_RQ_MIME_TYPE:
      return keep(r->mime_type);
    case HALVIR_RQ_ENCODING:
      return keep(r->encoding);
    case HALVIR_RQ_PROXY_HOST:
      return keep(r->proxy_host);
    default:
      return nullptr;
  }
}

const char* header(HREQUEST rq, int response, const char* name) {
  if (!rq || !name) return nullptr;
  const auto& headers = response ? of(rq)->response_headers : of(rq)->request_headers;
  tool::string value;
  if (!headers.find(tool::string(name), value)) return nullptr;
  return keep(value);
}

uint32_t data_type(HREQUEST rq) { return rq ? uint32_t(of(rq)->data_type()) : 0; }
uint32_t verb(HREQUEST rq) { return rq ? uint32_t(of(rq)->verb) : 0; }
int32_t proxy_port(HREQUEST rq) { return rq ? of(rq)->proxy_port : 0; }

int times(HREQUEST rq, int32_t* started, int32_t* ended) {
  // Until the request is complete, the end time is reported as 0.
  if (!rq || !started || !ended) return 0;
  *started = of(rq)->start_ms;
  *ended = of(rq)->is_complete() ? of(rq)->end_ms : 0;
  return 1;
}

uint32_t state(HREQUEST rq) { return rq ? uint32_t(of(rq)->state()) : uint32_t(html::REQUEST_PENDING); }
uint32_t status(HREQUEST rq) { return rq ? of(rq)->status() : 0; }

int data(HREQUEST rq, const uint8_t** bytes, uint32_t* size) {
  if (!rq || !bytes || !size) return 0;
  *bytes = of(rq)->data.head();
  *size = uint32_t(of(rq)->data.length());
  return 1;
}

int append_data(HREQUEST rq, const uint8_t* bytes, uint32_t size) {
  if (!rq || (!bytes && size) || of(rq)->is_complete()) return 0;
  of(rq)->request_append_data(tool::bytes(bytes, size));
  return 1;
}

int finish(HREQUEST rq, bool success, uint32_t code, const uint8_t* bytes, uint32_t size) {
  if (!rq || of(rq)->is_complete()) return 0;
  // Non-null bytes replace whatever was appended earlier, while null keeps it. This comes before
  // the completion call, so the request completes with its final data.
  if (bytes) of(rq)->data = tool::array<uint8_t>(tool::bytes(bytes, size));
  return (success ? of(rq)->request_succeeded(code) : of(rq)->request_failed(code)) ? 1 : 0;
}

int succeeded(HREQUEST rq, uint32_t code, const uint8_t* bytes, uint32_t size) {
  return finish(rq, true, code, bytes, size);
}
int failed(HREQUEST rq, uint32_t code, const uint8_t* bytes, uint32_t size) {
  return finish(rq, false, code, bytes, size);
}

int add_ref(HREQUEST rq) {
  if (!rq) return 0;
  of(rq)->add_ref();
  return 1;
}

int release(HREQUEST rq) {
  if (!rq) return 0;
  of(rq)->release();
  return 1;
}

// Filled by position, so the order must follow halvir_request_api. Pairs such as succeeded and
// failed share a signature, and swapping them would still compile.
const halvir_request_api table = {
    sizeof(halvir_request_api),
    &text,
    &header,
    &data_type,
    &verb,
    &proxy_port,
    &times,
    &state,
    &status,
    &data,
    &append_data,
    &succeeded,
    &failed,
    &add_ref,
    &release,
};

}  // namespace

const halvir_request_api* request_table() { return &table; }

}  // namespace halvir
