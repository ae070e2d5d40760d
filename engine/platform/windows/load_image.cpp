/*
 * Loads an image synchronously through the request layer and decodes it, giving null when the
 * request fails or brings no data.
 */
#include "platform/windows/load_image.h"

#include "dom/ports/request.h"
#include "graphics/image/image_reader.h"

namespace mswin {

tool::handle<gool::image> load_image_sync(html::view* v, const tool::string& url) {
  tool::handle<html::request> rq(new html::request(url, html::DATA_IMAGE));
  if (!html::request_load_sync(rq, v, true)) return {};
  // Without a view, data alone is enough; the request's status is not asked.
  if (rq->data.length() == 0 || (v && !rq->succeeded())) return {};
  return gool::load_image_keep_bytes(rq->data, url, nullptr);
}

}  // namespace mswin
