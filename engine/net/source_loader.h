// Answers a view's requests by source, in a fixed order: ZIP archives registered earlier in the
// process, the view's host, its parent view, the network (through the installed HTTP client) and
// then the local schemes "halvir:", "res:", "data:", "home:" and "file:". Local sources answer at
// once on the view's thread; the host and the network may answer later. A document or style sheet
// that turns out to be a ZIP archive is opened, registered and the document inside it answers.
//
// Local files are for local documents: a request made for a document that came from a network
// host may not read "file:" or "home:" URLs; it fails with status 403 and a debug message.
#pragma once
#include "base/string.h"
#include "dom/ports/request.h"
#include "net/cabinet.h"

namespace html {

class view;

// Starts an HTTP request that completes the request later (on any thread); false when no client
// could be made. Installed by the HTTP client.
using inet_request_starter = bool (*)(view* v, request* rq);
void install_inet_request_starter(inet_request_starter starter);

class source_loader : public request_loader {
 public:
  bool resolve_request(view* v, request* rq) override;
  bool check_archive_data(view* v, request* rq) override;
};

// Makes the process's source loader the request loader of every view.
void install_source_loader();

// Turns the request's bytes (a ZIP archive) into a cabinet and puts the document inside it in the
// request's data: the item after "#" in the URL, else index.htm, index.html, main.htm, main.html.
// Null, with the request's data emptied, when the archive cannot be listed or holds none of them.
tool::handle<tool::cabinet> open_data_as_cabinet(request* rq);

// Status of a local file refused to a remote document.
constexpr uint32_t STATUS_REFUSED = 403;

}  // namespace html
