/*
 * Loads script or module bytes through a one-off script request that is waited for synchronously;
 * the bytes are handed over only when the wait succeeded, so a failure leaves `data` as the caller
 * passed it.
 */
#include "xdomjs/script_loader.h"
#include "dom/ports/request.h"
#include "dom/ports/view.h"  // request.h holds view handles inline

namespace qjs {

namespace {

class script_request : public html::request {
 public:
  explicit script_request(const tool::string& u) : url_(u) {}
  tool::string url() const override { return url_; }
  int data_type() const override { return html::DATA_SCRIPT; }

 private:
  tool::string url_;
};

}  // namespace

bool load_script_by_request(html::view* v, const tool::string& url, tool::array<uint8_t>& data) {
  tool::handle<script_request> rq = new script_request(url);
  if (!html::request_load_sync(rq, v, true)) return false;
  data = rq->data;
  return true;
}

}  // namespace qjs
