/*
 * Finds an answer for a view's request by trying one source after another. resolve_request asks
 * the registered archives, then the view's host, then the parent views; a view without a parent
 * goes on to the network or the local schemes. It returns true once the request is completed here,
 * and false when the answer is left to the host or the network, or when the request or the view is
 * null. Bytes read from files pass archive_check, which swaps a ZIP archive for the document
 * inside it.
 */
#include "net/source_loader.h"
#include <atomic>
#include "base/debug_output.h"
#include "base/mime.h"
#include "base/mm_file.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/ports/builtin_resources.h"
#include "dom/ports/view.h"
#include "net/archive_registry.h"
#include "net/response_limit.h"
#include "sys/kernel/error.h"

namespace html {

namespace {

std::atomic<inet_request_starter> inet_starter{nullptr};

constexpr uint32_t STATUS_OK = 200;
constexpr uint32_t STATUS_NOT_FOUND = 404;

// A URL answered by a network host: a host name and a port (given or the scheme's own).
bool is_network_url(const tool::url& u) { return u.hostname.length() != 0 && u.port > 0; }

// The URL of the document a request is made for: the requesting element's document; for requests
// without element other than documents, the document the view shows. Documents the host loads
// into a view have none.
tool::string origin_document_url(view* v, request* rq) {
  element* doc = nullptr;
  if (tool::handle<element> el = rq->for_element.lock())
    doc = el->get_document();
  else if (rq->data_type() != DATA_HTML) {
    // resolve_request may have climbed to a parent by now, so the view kept in the request comes
    // before v.
    tool::handle<view> issued = rq->handling_view.lock();
    view* from = issued ? issued.ptr() : v;
    doc = from ? from->current_document() : nullptr;
  }
  if (!doc || !doc->is_document()) return tool::string();
  return static_cast<document*>(doc)->url().compose();
}

bool refused_as_local_file(view* v, request* rq, const tool::url& u) {
  // The scheme is tested first, so the origin is worked out only for these two. A request without
  // an origin document, or from one that has no network host, is not refused.
  if (u.protocol != "file" && u.protocol != "home") return false;
  tool::string origin = origin_document_url(v, rq);
  if (origin.length() == 0) return false;
  tool::url from(origin.c_str());
  if (!is_network_url(from)) return false;
  debug_printf(0, 1, "refused to load \"%s\": a document from \"%s\" may not read local files\n",
               rq->url().c_str(), origin.c_str());
  return true;
}

// A registered archive settles the request: an item it lacks, or a folder, ends as 404 and is not
// tried at the host or the network. v may be null, as resolve_request calls this before it tests
// v.
bool answer_from_archive(view* v, request* rq) {
  tool::string url = rq->url();
  tool::handle<tool::cabinet> cab = registered_cabinet_for(url);
  if (!cab) return false;
  // An archive opened from a local file answers under the file's URL: a document from a network
  // host is refused those answers as it is refused the file itself.
  if (refused_as_local_file(v, rq, tool::url(url.c_str()))) {
    rq->complete_local(false, STATUS_REFUSED);
    if (v) v->request_completed(rq);
    return true;
  }
  tool::bytes content;
  bool is_folder = false;
  if (cab->get_item(url, content, is_folder) && !is_folder) {
    rq->data = tool::array<uint8_t>(content);
    rq->complete_local(true, STATUS_OK);
    if (v) v->request_completed(rq);
  } else {
    rq->complete_local(false, STATUS_NOT_FOUND);
  }
  return true;
}

// A document or style sheet whose bytes are a ZIP archive: the archive is registered and the
// document inside it becomes the data.
bool archive_check(request* rq) {
  int type = rq->data_type();
  if (type != DATA_HTML && type != DATA_STYLE) return false;
  static const uint8_t zip_magic[4] = {0x50, 0x4B, 0x03, 0x04};
  if (rq->data.length() > 10 && memcmp(rq->data.head(), zip_magic, 4) == 0) {
    // A null cabinet is not registered, and the request's data has been moved out by then.
    if (tool::handle<tool::cabinet> cab = open_data_as_cabinet(rq)) register_cabinet(cab);
  }
  return true;
}

void load_file(view* v, request* rq, const tool::string& file_url) {
  tool::url u(file_url.c_str());
  tool::ustring path = tool::url::unescape(u.path());
  tool::mm_file file;
  DWORD error = 0;
  if (!file.open(path())) {
    error = GetLastError();
    // error decides the outcome below, so a failed open must not leave it 0, which would complete
    // the request as a success.
    if (!error) error = ERROR_FILE_NOT_FOUND;
  } else if (file.size > max_response_size()) {
    error = ERROR_FILE_TOO_LARGE;
  } else {
    rq->data = tool::array<uint8_t>(file.content());
    archive_check(rq);
  }
  file.close();
  if (error) {
    debug_printf(0, 1, "failed to load \"%s\" file, error=%d\n", u.path.c_str(), int(error));
    rq->complete_local(false, error);
  } else {
    rq->complete_local(true, STATUS_OK);
  }
  v->request_completed(rq);
}

}  // namespace

void install_inet_request_starter(inet_request_starter starter) {
  // Release pairs with the acquire load in resolve_request: what was written before installing is
  // visible to the thread that calls the starter.
  inet_starter.store(starter, std::memory_order_release);
}

void install_source_loader() {
  static source_loader the_loader;
  install_request_loader(&the_loader);
}

bool source_loader::resolve_request(view* v, request* rq) {
  if (!rq) return false;
  if (answer_from_archive(v, rq)) return true;
  if (!v) return false;
  rq->request_set_owner(v);

  int host = v->host_load_data(rq);
  // A positive result means the host answered; a status it set is kept, and 0 becomes 200.
  // Otherwise host_takeover ends the search here: with a result of 0 the request is counted as
  // pending, with a negative one it is not.
  if (host > 0) {
    rq->complete_local(true, rq->status() ? rq->status() : STATUS_OK);
    v->request_completed(rq);
    return true;
  }
  if (host == 0 && rq->host_takeover) {
    rq->count_pending_request(v);
    return false;
  }
  if (rq->host_takeover) return false;

  // The parent runs the whole sequence with its own host, so the network and the local schemes are
  // reached only at a view without a parent.
  if (view* parent = v->parent_view()) return resolve_request(parent, rq);

  tool::string url = rq->url();
  tool::url u(url.c_str());
  if (is_network_url(u)) {
    // Counted before the start, because the starter may complete the request on another thread
    // before it returns.
    rq->count_pending_request(v);
    inet_request_starter start = inet_starter.load(std::memory_order_acquire);
    if (!start || !start(v, rq)) rq->request_failed(STATUS_NO_CLIENT);
    return false;
  }

  if (refused_as_local_file(v, rq, u)) {
    rq->complete_local(false, STATUS_REFUSED);
    v->request_completed(rq);
    return true;
  }

  if (u.protocol == "halvir") {
    tool::bytes found = builtin_resource(tool::ansi_to_ustring(u.path())());
    if (found.length) {
      rq->data = tool::array<uint8_t>(found);
      rq->complete_local(true, STATUS_OK);
    } else {
      rq->complete_local(false, STATUS_NOT_FOUND);
    }
    v->request_completed(rq);
    return true;
  }
  if (u.protocol == "res") {
    // Only a host answers these.
    rq->complete_local(false, STATUS_NOT_FOUND);
    return true;
  }
  if (u.protocol == "data") {
    tool::string mime;
    tool::array<uint8_t> bytes;
    if (tool::decode_data_url(url(), mime, bytes)) {
      rq->mime_type = mime;
      rq->data = std::move(bytes);
      rq->complete_local(true, STATUS_OK);
      v->request_completed(rq);
    } else {
      rq->complete_local(false, 0);
    }
    return true;
  }
  tool::string file_url = url;
  if (u.protocol == "home") {
    // The translation refuses paths that would leave the application's folder.
    // The fragment names a place in the document, not part of the file's name.
    int hash = url().index_of('#');
    tool::ustring path = tool::url::file_url_to_path(hash < 0 ? url() : url(0, size_t(hash)));
    if (path.length() == 0) {
      debug_printf(0, 1, "failed to load \"%s\" file, error=%d\n", url.c_str(), int(ERROR_ACCESS_DENIED));
      rq->complete_local(false, ERROR_ACCESS_DENIED);
      v->request_completed(rq);
      return true;
    }
    file_url = tool::url::path_to_url(path());
    // The path was translated without the fragment; it goes back on so that content_url still
    // names the place asked for.
    if (u.hash.length()) file_url += tool::string("#") + u.hash;
    rq->content_url = file_url;
  }
  tool::url fu(file_url.c_str());
  if (!fu.is_local()) {
    rq->complete_local(false, STATUS_NOT_FOUND);
    return true;
  }
  load_file(v, rq, file_url);
  return true;
}

bool source_loader::check_archive_data(view*, request* rq) { return rq && archive_check(rq); }

tool::handle<tool::cabinet> open_data_as_cabinet(request* rq) {
  tool::string url = rq->effective_url();
  int hash = url().last_index_of('#');
  tool::string base, inner;
  if (hash <= 0) {
    base = url;
    if (!base().ends_with(tool::chars("/"))) base += "/";
  } else {
    base = tool::string(url(0, size_t(hash))) + "/";
    inner = base + tool::string(url(size_t(hash) + 1));
  }
  tool::array<uint8_t> bytes = std::move(rq->data);
  rq->data.clear();
  tool::handle<tool::cabinet> cab = new tool::cabinet();
  tool::cabinet_list_zip(*cab, bytes, base);
  if (cab->size() == 0) return nullptr;
  cab->base_url = base;
  auto take = [&](const tool::string& item_url) {
    tool::bytes content;
    bool is_folder = false;
    if (!cab->get_item(item_url, content, is_folder) || is_folder) return false;
    rq->data = tool::array<uint8_t>(content);
    rq->content_url = item_url;
    return true;
  };
  // An item named after "#" but not found is no failure yet: the default names are tried next, in
  // the order listed.
  if (inner.length() && take(inner)) return cab;
  for (const char* name : {"index.htm", "index.html", "main.htm", "main.html"})
    if (take(base + name)) return cab;
  return nullptr;
}

}  // namespace html
