/*
 * Splits a "data:" URL at its first comma into a MIME type and a payload, which is decoded as
 * base64 or as escaped bytes.
 */
#include "base/base64.h"
#include "base/mime.h"
#include "base/url.h"

namespace tool {

bool parse_data_url(chars text, string& mime_type, array<uint8_t>& data) {
  if (!text.starts_with("data:")) return false;
  int comma = text.index_of(',');
  if (comma < 0) return false;
  // An empty payload counts as success but leaves both outputs as they were.
  if (size_t(comma) + 1 == text.length) return true;
  chars header = text.sub(5, size_t(comma));
  chars payload = text.sub(size_t(comma) + 1);
  int semicolon = header.index_of(';');
  chars parameters = semicolon < 0 ? chars() : header.sub(size_t(semicolon) + 1);
  if (semicolon >= 0) header = header.sub(0, size_t(semicolon));

  // Decoding goes into a local array, so a base64 failure changes neither output.
  array<uint8_t> bytes;
  if (like(parameters, "*base64*") == 0) {
    mem_stream_o<uint8_t> sink(bytes);
    if (!base64_decode_strict(payload, sink)) return false;
  } else {
    string raw = url::unescape_bytes(payload);
    bytes.push(reinterpret_cast<const uint8_t*>(raw.c_str()), int(raw.length()));
  }
  mime_type = header;
  data = std::move(bytes);
  return true;
}

}  // namespace tool
