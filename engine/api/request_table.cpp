#include "api/request_table.h"

#include "base/string.h"
#include "dom/ports/request.h"

namespace halvir {

namespace {

html::request* of(HREQUEST rq) { return reinterpret_cast<html::request*>(rq); }

const char* url(HREQUEST rq) {
  if (!rq) return nullptr;
  // Kept per thread so the pointer outlives the call; valid until the next call on the thread.
  thread_local tool::string last;
  last = of(rq)->url();
  return last.c_str();
}

uint32_t data_type(HREQUEST rq) { return rq ? uint32_t(of(rq)->data_type()) : 0; }

uint32_t state(HREQUEST rq) {
  if (!rq || !of(rq)->is_complete()) return 0;
  return of(rq)->succeeded() ? 1 : 2;
}

int data(HREQUEST rq, const uint8_t** bytes, uint32_t* size) {
  if (!rq || !bytes || !size) return 0;
  *bytes = of(rq)->data.head();
  *size = uint32_t(of(rq)->data.length());
  return 1;
}

int append_data(HREQUEST rq, const uint8_t* bytes, uint32_t size) {
  if (!rq || (!bytes && size) || of(rq)->is_complete()) return 0;
  return of(rq)->data.push(tool::bytes(bytes, size)) ? 1 : 0;
}

int succeeded(HREQUEST rq, const uint8_t* bytes, uint32_t size) {
  if (!rq || of(rq)->is_complete()) return 0;
  if (bytes) of(rq)->data = tool::array<uint8_t>(tool::bytes(bytes, size));
  of(rq)->complete(true);
  return 1;
}

int failed(HREQUEST rq) {
  if (!rq || of(rq)->is_complete()) return 0;
  of(rq)->complete(false);
  return 1;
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

const halvir_request_api table = {
    sizeof(halvir_request_api),
    &url,
    &data_type,
    &state,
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
