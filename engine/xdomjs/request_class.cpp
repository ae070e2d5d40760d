// The script class Request: a request not yet issued, or issued, with its URL, method, headers,
// cache mode and what it is for.
#include "base/url.h"
#include "dom/document.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/fetch_classes.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

void finalize_request(JSRuntime*, JSValue val);
script_class request_class{"Request", &finalize_request};

void finalize_request(JSRuntime*, JSValue val) {
  // Gives back the reference added when the request was stored in the object; an object that never
  // got one has a null pointer here.
  if (auto* rq = static_cast<html::request*>(JS_GetOpaque(val, request_class.id))) rq->release();
}

// A receiver of another class and an object without a request both end in this TypeError, since
// request_of() answers null for either.
html::request* live_request(JSContext* ctx, JSValueConst this_val) {
  html::request* rq = request_of(ctx, this_val);
  if (!rq) throw om::type_error("Request was deleted");
  return rq;
}

// A verb outside these four, VERB_OTHER included, reads as an empty string, so the original method
// name can't be got back from the request.
const char* verb_name(int verb) {
  switch (verb) {
    case html::VERB_GET: return "GET";
    case html::VERB_POST: return "POST";
    case html::VERB_PUT: return "PUT";
    case html::VERB_DELETE: return "DELETE";
    default: return "";
  }
}

// Matches names written wholly in upper or wholly in lower case. "POST" and "post" give VERB_POST,
// while "Post" falls through to VERB_OTHER.
int verb_from_name(const tool::string& name) {
  static const struct {
    const char* upper;
    const char* lower;
    int verb;
  } names[] = {{"GET", "get", html::VERB_GET},
               {"POST", "post", html::VERB_POST},
               {"PUT", "put", html::VERB_PUT},
               {"DELETE", "delete", html::VERB_DELETE}};
  for (const auto& n : names)
    if (name == n.upper || name == n.lower) return n.verb;
  return VERB_OTHER;
}

// The names of what a request is for: as Request.context (0) and Request.destination (1).
const char* data_type_name(int type, int which) {
  static const char* const names[][2] = {{"html", "document"}, {"image", "image"}, {"style", "style"},
                                         {"cursor", "cursor"}, {"script", "script"}, {"data", "data"},
                                         {"font", "font"},     {"audio", "audio"}};
  // The table is indexed by the data type number, so its rows must stay in that order. Type 0
  // reads as "html" for the context and "document" for the destination; a number outside the table
  // gives "unknown" and an empty string.
  if (type < 0 || type >= int(std::size(names))) return which ? "" : "unknown";
  return names[type][which];
}

// A copy of a request as a new one issues it: what was asked, none of what came back.
tool::handle<html::request> copy_request(const html::request* from) {
  // The cache mode is not among the copied fields, so the copy starts with whatever a new request
  // has.
  tool::handle<html::request> rq = new html::request(from->url(), from->data_type());
  rq->initiator = from->initiator;
  rq->handling_view = from->handling_view;
  rq->verb = from->verb;
  rq->parameters = from->parameters;
  rq->request_headers = from->request_headers;
  rq->proxy_host = from->proxy_host;
  rq->proxy_port = from->proxy_port;
  return rq;
}

// These values are the magic numbers in the member list, and URL is the one handled by the default
// branch of get_member().
enum member { TAG, CACHE, CONTEXT, DESTINATION, HEADERS, METHOD, URL };

JSValue get_member(JSContext* ctx, JSValueConst this_val, int which) {
  return om::guarded(ctx, [&]() -> JSValue {
    html::request* rq = live_request(ctx, this_val);
    switch (which) {
      case TAG: return new_string(ctx, tool::string::format("Request(%s)", rq->url().c_str())());
      // Reads true for each mode other than bypass, not just for the one that set_cache() stores.
      case CACHE: return JS_NewBool(ctx, rq->cache_mode != html::CACHE_MODE_BYPASS);
      case CONTEXT: return JS_NewString(ctx, data_type_name(rq->data_type(), 0));
      case DESTINATION: return JS_NewString(ctx, data_type_name(rq->data_type(), 1));
      case HEADERS: return headers_object(ctx, rq->request_headers);
      case METHOD: return JS_NewString(ctx, verb_name(rq->verb));
      default: return new_string(ctx, rq->url()());
    }
  });
}

JSValue set_cache(JSContext* ctx, JSValueConst this_val, JSValueConst value, int) {
  return om::guarded(ctx, [&] {
    html::request* rq = live_request(ctx, this_val);
    // The conversion has three outcomes: a negative result means an exception is pending, and the
    // mode is left as it was.
    int truth = JS_ToBool(ctx, value);
    if (truth < 0) throw om::js_error();
    rq->cache_mode = truth ? html::CACHE_MODE_USE : html::CACHE_MODE_BYPASS;
    return JS_UNDEFINED;
  });
}

JSValue construct_request(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    JSValueConst input = argc > 0 ? argv[0] : JS_UNDEFINED;
    JSValueConst options = argc > 1 ? argv[1] : JS_UNDEFINED;
    // Arguments are checked and the native request is made before any script object exists, so bad
    // input leaves no half-built object behind.
    tool::handle<html::request> rq = request_from_args(ctx, input, options);
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, request_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    // The object gets a reference of its own, released by the finalizer, because the handle drops
    // its one when this body returns.
    rq->add_ref();
    JS_SetOpaque(obj, rq.ptr());
    return obj;
  });
}

const JSCFunctionListEntry request_functions[] = {
    magic_accessor("[Symbol.toStringTag]", get_member, nullptr, TAG),
    magic_accessor("cache", get_member, set_cache, CACHE),
    magic_accessor("context", get_member, nullptr, CONTEXT),
    magic_accessor("destination", get_member, nullptr, DESTINATION),
    magic_accessor("headers", get_member, nullptr, HEADERS),
    magic_accessor("method", get_member, nullptr, METHOD),
    magic_accessor("url", get_member, nullptr, URL),
};

}  // namespace

// Builds a plain object as a snapshot of the dictionary. A script that changes it does not change
// the headers of the request, and each read of the member makes a new one.
JSValue headers_object(JSContext* ctx, const tool::dictionary<tool::string, tool::string>& headers) {
  JSValue obj = JS_NewObject(ctx);
  for (const auto& e : headers.entries())
    JS_SetPropertyStr(ctx, obj, e.key.c_str(), new_string(ctx, e.value()));
  return obj;
}

// Does not throw: non-objects, objects of another class and calls made before the class has an id
// all give null. A Response gives null too, although it also holds a native request.
html::request* request_of(JSContext*, JSValueConst v) {
  if (!JS_IsObject(v) || !request_class.id) return nullptr;
  return static_cast<html::request*>(JS_GetOpaque(v, request_class.id));
}

// Wraps the request itself, not a copy, so changes made through this object reach other holders of
// the same request. On failure it returns the exception marker instead of throwing.
JSValue new_request_object(JSContext* ctx, html::request* rq) {
  JSValue obj = JS_NewObjectClass(ctx, int(request_class.id));
  if (JS_IsException(obj)) return obj;
  rq->add_ref();
  JS_SetOpaque(obj, rq);
  return obj;
}

// A string starts a new request and a Request object is copied, so the options below never alter
// the object that was passed in. Any other input is a TypeError.
tool::handle<html::request> request_from_args(JSContext* ctx, JSValueConst input, JSValueConst options) {
  tool::handle<html::request> rq;
  if (JS_IsString(input)) {
    tool::string url = value_to_string(ctx, input);
    xcontext xc(ctx);
    // A relative address is resolved against the base URL of the document. Without a document the
    // string is used as given.
    if (html::document* d = xc.document()) url = tool::combine_url(d->base_url().compose()(), url());
    rq = new html::request(url, html::DATA_RAW);
  } else {
    html::request* from = request_of(ctx, input);
    if (!from) throw om::type_error("wrong input");
    rq = copy_request(from);
  }
  // Without an options object a copy keeps its verb and headers. With one, both are set anew: a
  // missing method means GET and missing headers an empty set. Copying a POST request with {}
  // therefore gives a GET without headers.
  if (!JS_IsObject(options)) return rq;

  JSValue method = JS_GetPropertyStr(ctx, options, "method");
  if (JS_IsException(method)) throw om::js_error();
  tool::string method_name = JS_IsUndefined(method) ? tool::string("GET") : value_to_string(ctx, method);
  JS_FreeValue(ctx, method);
  rq->verb = verb_from_name(method_name);

  JSValue headers = JS_GetPropertyStr(ctx, options, "headers");
  if (JS_IsException(headers)) throw om::js_error();
  tool::dictionary<tool::string, tool::string> set;
  if (!JS_IsUndefined(headers) && !JS_IsNull(headers)) {
    if (!JS_IsObject(headers)) {
      JS_FreeValue(ctx, headers);
      throw om::type_error("not an object");
    }
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    // Takes only the object's own enumerable string keys, so inherited and symbol properties do
    // not become headers. The array and each atom in it belong to the caller: the loop frees the
    // atoms and js_free the array.
    if (JS_GetOwnPropertyNames(ctx, &props, &count, headers, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
      JS_FreeValue(ctx, headers);
      throw om::js_error();
    }
    for (uint32_t i = 0; i < count; ++i) {
      const char* name = JS_AtomToCString(ctx, props[i].atom);
      JSValue value = JS_GetProperty(ctx, headers, props[i].atom);
      if (name && !JS_IsException(value)) set[tool::string(name)] = value_to_string(ctx, value);
      JS_FreeValue(ctx, value);
      JS_FreeCString(ctx, name);
      JS_FreeAtom(ctx, props[i].atom);
    }
    js_free(ctx, props);
  }
  JS_FreeValue(ctx, headers);
  rq->request_headers = set;

  JSValue mode = JS_GetPropertyStr(ctx, options, "mode");
  JS_FreeValue(ctx, mode);
  JSValue cache = JS_GetPropertyStr(ctx, options, "cache");
  // Only the strings "no-cache" and "reload" have an effect; other values leave the cache mode of
  // the new request alone.
  if (JS_IsString(cache)) {
    tool::string c = value_to_string(ctx, cache);
    if (c == "no-cache" || c == "reload") rq->cache_mode = html::CACHE_MODE_BYPASS;
  }
  JS_FreeValue(ctx, cache);
  return rq;
}

void define_request_class(JSContext* ctx, JSValueConst global) {
  define_class(ctx, request_class, request_functions, int(std::size(request_functions)), construct_request, 2, global);
}

}  // namespace qjs
