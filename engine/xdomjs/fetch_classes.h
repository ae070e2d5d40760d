// What fetch, Request and Response share: script objects over the engine's requests. A Request
// object and a Response object each hold one counted reference to their request; a Response is
// the same request seen from the answering side.
#pragma once
#include "base/dictionary.h"
#include "base/resource.h"
#include "dom/ports/request.h"
#include "quickjs.h"

namespace html {
class element;
}

namespace qjs {

// A method name other than the four known ones.
constexpr int32_t VERB_OTHER = 5;

// The request a Request object holds; null for any other value (and for a dead Request).
html::request* request_of(JSContext* ctx, JSValueConst v);
// New script objects over the request (each takes a reference).
JSValue new_request_object(JSContext* ctx, html::request* rq);
JSValue new_response_object(JSContext* ctx, html::request* rq);

// A new plain object {name: value} of a header dictionary.
JSValue headers_object(JSContext* ctx, const tool::dictionary<tool::string, tool::string>& headers);

// A new request made from a URL string (resolved against the calling document) or a copy of a
// Request's, configured by the options' method, headers, mode and cache. Throws type errors.
tool::handle<html::request> request_from_args(JSContext* ctx, JSValueConst input, JSValueConst options);

// The element's (or document's) "onrequest" handler with a Request over a request made for it,
// or its "onrequestresponse" handler with a Response once the answer is handed to it. Only an
// element whose script object exists has handlers; an exception is reported.
void call_request_hook(html::element* el, html::request* rq, bool response);

// Defines Request and Response on the global object; fetch itself is in define_fetch.
void define_request_class(JSContext* ctx, JSValueConst global);
void define_response_class(JSContext* ctx, JSValueConst global);

}  // namespace qjs
