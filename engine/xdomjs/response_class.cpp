// The script class Response: what came back for a request, read once its data is all there. Scripts
// get Responses from fetch only; the constructor refuses every call.
#include "base/mime.h"
#include "base/url.h"
#include "base/utf.h"
#include "xdomjs/conversions.h"
#include "xdomjs/fetch_classes.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

void finalize_response(JSRuntime*, JSValue val);
script_class response_class{"Response", &finalize_response};

void finalize_response(JSRuntime*, JSValue val) {
  // A Response holds the same kind of native object as a Request, the html::request with its
  // answer filled in, and gives back its reference here.
  if (auto* rq = static_cast<html::request*>(JS_GetOpaque(val, response_class.id))) rq->release();
}

// JS_GetOpaque compares the class id, so a Request passed as the receiver gives null and ends in
// the TypeError, even though both classes store the same native type.
html::request* live_response(JSContext* ctx, JSValueConst this_val) {
  auto* rq = static_cast<html::request*>(JS_GetOpaque(this_val, response_class.id));
  if (!rq) throw om::type_error("Response was deleted");
  return rq;
}

// Where the bytes came from: the URL the last redirect named, else the one asked for.
tool::string final_url(const html::request* rq) { return rq->content_url.length() ? rq->content_url : rq->url(); }

enum response_member { RESPONSE_TAG, RESPONSE_REQUEST, RESPONSE_HEADERS, RESPONSE_URL, RESPONSE_OK, RESPONSE_REDIRECTED, RESPONSE_STATUS, RESPONSE_MIME_TYPE };

JSValue get_response_member(JSContext* ctx, JSValueConst this_val, int which) {
  return om::guarded(ctx, [&]() -> JSValue {
    html::request* rq = live_response(ctx, this_val);
    switch (which) {
      case RESPONSE_TAG: return new_string(ctx, tool::string::format("Response(%s)", final_url(rq).c_str())());
      // Each read makes a new script object over the same native request, so two reads are not
      // strictly equal in script.
      case RESPONSE_REQUEST: return new_request_object(ctx, rq);
      case RESPONSE_HEADERS: return headers_object(ctx, rq->response_headers);
      case RESPONSE_URL: return new_string(ctx, final_url(rq)());
      case RESPONSE_OK: return JS_NewBool(ctx, rq->succeeded());
      // Found by comparing addresses, not by counting redirects: with no content_url, final_url()
      // answers the requested URL and the result is false.
      case RESPONSE_REDIRECTED: return JS_NewBool(ctx, !(final_url(rq) == rq->url()));
      case RESPONSE_STATUS: return JS_NewInt32(ctx, int32_t(rq->status()));
      default:
        // When no type is known, it is derived from the file name in the requested URL, not the
        // redirected one. The result is stored in the request, so later reads and other holders
        // see it as well.
        if (rq->mime_type.length() == 0) rq->mime_type = tool::mime_type_of(tool::url(rq->url().c_str()).filename()());
        return new_string(ctx, rq->mime_type());
    }
  });
}

JSValue array_buffer(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    html::request* rq = live_response(ctx, this_val);
    // The script gets its own copy of the bytes; writing to the buffer does not change what text()
    // or json() read later.
    return JS_NewArrayBufferCopy(ctx, rq->data.head(), size_t(rq->data.length()));
  });
}

// With a named encoding the bytes are converted to wide characters and then to UTF-8. Without one,
// or when that conversion fails, they are taken as they stand, so they count as UTF-8 already.
tool::string text_of(const html::request* rq) {
  tool::bytes bytes(rq->data.head(), size_t(rq->data.length()));
  if (rq->encoding.length()) {
    tool::ustring wide;
    if (tool::ustring::from_charset(bytes, rq->encoding(), wide)) return tool::ustring_to_utf8(wide());
  }
  return tool::string(reinterpret_cast<const char*>(bytes.start), bytes.length);
}

// Answers the string itself and not a promise. The body is not used up, so it can be read again.
JSValue text(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] { return new_string(ctx, text_of(live_response(ctx, this_val))()); });
}

JSValue json(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    html::request* rq = live_response(ctx, this_val);
    tool::string source = text_of(rq);
    tool::string name = final_url(rq);
    // The parser needs text that ends in a zero byte, which c_str() provides. The final URL serves
    // as the file name in syntax errors. Broken or empty text returns the exception marker with
    // the SyntaxError pending, and guarded() passes that on unchanged.
    return JS_ParseJSON(ctx, source.c_str(), size_t(source.length()), name.c_str());
  });
}

JSValue nothing(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    live_response(ctx, this_val);
    return JS_NULL;
  });
}

const JSCFunctionListEntry response_functions[] = {
    magic_accessor("[Symbol.toStringTag]", get_response_member, nullptr, RESPONSE_TAG),
    magic_accessor("request", get_response_member, nullptr, RESPONSE_REQUEST),
    magic_accessor("headers", get_response_member, nullptr, RESPONSE_HEADERS),
    magic_accessor("url", get_response_member, nullptr, RESPONSE_URL),
    magic_accessor("ok", get_response_member, nullptr, RESPONSE_OK),
    magic_accessor("redirected", get_response_member, nullptr, RESPONSE_REDIRECTED),
    magic_accessor("status", get_response_member, nullptr, RESPONSE_STATUS),
    magic_accessor("mimeType", get_response_member, nullptr, RESPONSE_MIME_TYPE),
    function_entry("arrayBuffer", 0, array_buffer),
    function_entry("json", 0, json),
    function_entry("text", 0, text),
    function_entry("blob", 0, nothing),
    function_entry("formData", 0, nothing),
};

}  // namespace

// Needs the class to be registered already, as it does not do so on demand the way wrap_range()
// does. The caller keeps its own reference and has to test the result for the exception marker.
JSValue new_response_object(JSContext* ctx, html::request* rq) {
  JSValue obj = JS_NewObjectClass(ctx, int(response_class.id));
  if (JS_IsException(obj)) return obj;
  rq->add_ref();
  JS_SetOpaque(obj, rq);
  return obj;
}

void define_response_class(JSContext* ctx, JSValueConst global) {
  define_class(ctx, response_class, response_functions, int(std::size(response_functions)), nullptr, 2, global);
}

}  // namespace qjs
