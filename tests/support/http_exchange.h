// Reading one HTTP request and writing answers on a test server's socket (see loopback.h for the
// servers), so tests can see what a client sent byte for byte.
#pragma once
#include <strings.h>

#include <map>
#include <string>
#include "loopback.h"

namespace test_support {

struct http_request {
  bool ok = false;
  std::string method, target, version;
  std::string head;  // the request line and headers as sent, up to the empty line
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string() : it->second;
  }
};

// Reads the head and a body of Content-Length bytes.
inline http_request read_http_request(int fd) {
  http_request r;
  std::string data;
  char c;
  while (data.size() < 65536 && data.find("\r\n\r\n") == std::string::npos) {
    if (!read_exact(fd, &c, 1)) return r;
    data += c;
  }
  r.head = data;
  size_t line_end = data.find("\r\n");
  std::string line = data.substr(0, line_end);
  size_t a = line.find(' '), b = line.rfind(' ');
  if (a == std::string::npos || b == a) return r;
  r.method = line.substr(0, a);
  r.target = line.substr(a + 1, b - a - 1);
  r.version = line.substr(b + 1);
  size_t pos = line_end + 2;
  while (pos < data.size()) {
    size_t end = data.find("\r\n", pos);
    if (end == pos || end == std::string::npos) break;
    std::string h = data.substr(pos, end - pos);
    size_t colon = h.find(':');
    if (colon != std::string::npos) {
      std::string name = h.substr(0, colon);
      for (char& ch : name) ch = char(tolower(ch));
      size_t v = h.find_first_not_of(' ', colon + 1);
      r.headers[name] = v == std::string::npos ? "" : h.substr(v);
    }
    pos = end + 2;
  }
  size_t length = size_t(atol(r.header("content-length").c_str()));
  r.body.resize(length);
  if (length && !read_exact(fd, r.body.data(), length)) return r;
  r.ok = true;
  return r;
}

// A whole response: status line, the extra header lines (each ended by CR LF), a Content-Length
// and the body.
inline std::string http_response(int status, const std::string& headers, const std::string& body) {
  return "HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace test_support
