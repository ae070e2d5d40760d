#include "base/mime.h"
#include "base/url.h"

namespace tool {
namespace {

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Standard alphabet; white space is skipped, '=' padding is optional but ends the data.
bool base64_decode(chars text, array<uint8_t>& out) {
  uint32_t bits = 0;
  int count = 0;
  size_t i = 0;
  for (; i < text.length && text[i] != '='; ++i) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
    int v = base64_value(c);
    if (v < 0) return false;
    bits = (bits << 6) | uint32_t(v);
    if (++count == 4) {
      uint8_t three[3] = {uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
      out.push(three, 3);
      bits = 0;
      count = 0;
    }
  }
  for (; i < text.length; ++i)
    if (text[i] != '=' && text[i] != ' ' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n') return false;
  if (count == 1) return false;
  if (count == 2) out.push(uint8_t(bits >> 4));
  if (count == 3) {
    uint8_t two[2] = {uint8_t(bits >> 10), uint8_t(bits >> 2)};
    out.push(two, 2);
  }
  return true;
}

}  // namespace

bool parse_data_url(chars text, string& mime_type, array<uint8_t>& data) {
  if (!text.starts_with("data:")) return false;
  int comma = text.index_of(',');
  if (comma < 0) return false;
  if (size_t(comma) + 1 == text.length) return true;
  chars header = text.sub(5, size_t(comma));
  chars payload = text.sub(size_t(comma) + 1);
  int semicolon = header.index_of(';');
  chars parameters = semicolon < 0 ? chars() : header.sub(size_t(semicolon) + 1);
  if (semicolon >= 0) header = header.sub(0, size_t(semicolon));

  array<uint8_t> bytes;
  if (like(parameters, "*base64*") == 0) {
    if (!base64_decode(payload, bytes)) return false;
  } else {
    string raw = url::unescape_bytes(payload);
    bytes.push(reinterpret_cast<const uint8_t*>(raw.c_str()), int(raw.length()));
  }
  mime_type = header;
  data = std::move(bytes);
  return true;
}

}  // namespace tool
