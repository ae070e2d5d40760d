// The HTTP client of views: each network request runs as one task on the worker pool of the
// view thread's dispatch, makes a blocking WinInet exchange (following redirects itself), reads the
// body in chunks with progress notices and completes the request, which posts the completion back
// to the view. Also the writers of the bodies forms and scripts post: form-encoded parameters and
// multipart/form-data.
#pragma once
#include <cstdint>
#include "base/string.h"
#include "dom/ports/request.h"

namespace html {

// Settings the host changes through the engine options.
void set_inet_connect_timeout(uint32_t ms);  // 0 restores the default (10,000 ms)
// Unknown certificate authority: 1 asks the user through the error dialog and resends unless the
// user cancels; 2 resends ignoring the unknown authority; any other value fails the request.
void set_inet_unknown_ca_handling(uint32_t mode);
// How long an exchange may hear nothing before it fails (0 restores the default).
void set_inet_receive_timeout(uint32_t ms);

// Starts a network request for the view; the source loader calls it through the starter that
// install_inet_client() installs. False when no HTTP client can be made.
bool start_inet_request(view* v, request* rq);
void install_inet_client();

// "Halvir.JS/<version> (Windows;<system>;<language>)", built once.
const char* make_user_agent();

// The request's parameters as "name=value&..." in UTF-8, every byte but letters, digits and
// "-._~" percent-encoded.
tool::string form_urlencode_parameters(const request* rq);

// Writes a multipart/form-data body into a request's data and names its type in mime_type.
// Names, file names and MIME types with CR or LF would let a field write headers of its own: such
// parts are refused (false) and leave the body as it was.
class multipart_writer {
 public:
  // A new boundary of "----------halvir-" and a unique identifier; the given one in tests.
  explicit multipart_writer(request* rq, tool::string boundary = tool::string());
  bool add_field(tool::wchars name, tool::wchars value);
  bool add_file(tool::wchars name, tool::bytes content, tool::wchars file_name, tool::chars mime_type);
  void end();
  const tool::string& boundary() const { return boundary_; }

 private:
  void open_part(const tool::string& name8);
  void put(tool::chars text);
  request* rq_;
  tool::string boundary_;
};

}  // namespace html
