// The global fetch: issues a request through the calling document's view and answers with a
// Response, at once (option "sync") or through a promise settled on the view's thread.
#include <memory>
#include "dom/document.h"
#include "base/mime.h"
#include "base/mm_file.h"
#include "base/utf.h"
#include "dom/ports/view.h"
#include "net/inet_client.h"
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/conversions.h"
#include "xdomjs/fetch_classes.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/uv/sys_module.h"

namespace qjs {

namespace {

// Script values kept by a native callback: freed with the context kept alive until then.
struct kept_values {
  kept_values(JSContext* c, std::initializer_list<JSValue> list) : cx(context::of(c)), ctx(c), values(list) {}
  ~kept_values() {
    for (JSValue v : values) JS_FreeValue(ctx, v);
  }
  tool::handle<context> cx;
  JSContext* ctx;
  std::vector<JSValue> values;
};

// The own enumerable properties of a body object, in their order; freed with it.
struct body_properties {
  body_properties(JSContext* c, JSValueConst body) : ctx(c) {
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &props, &count, body, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
      throw om::js_error();
    for (uint32_t i = 0; i < count; ++i) {
      JSValue value = JS_GetProperty(ctx, body, props[i].atom);
      JSValue name = JS_AtomToString(ctx, props[i].atom);
      JS_FreeAtom(ctx, props[i].atom);
      entries.push_back({name, value});
    }
    js_free(ctx, props);
    for (const auto& e : entries)
      if (JS_IsException(e.second)) throw om::js_error();
  }
  ~body_properties() {
    for (auto& e : entries) {
      JS_FreeValue(ctx, e.first);
      JS_FreeValue(ctx, e.second);
    }
  }
  JSContext* ctx;
  std::vector<std::pair<JSValue, JSValue>> entries;
};

// A request body holds at most this many bytes (its byte array counts in 31 bits).
constexpr uint64_t max_body_bytes = uint64_t(1) << 30;

// A file part of an open "@sys" File: the bytes of the file its path names, under its name and the
// type its extension gives. A file that cannot be read adds no part; one too large for a body
// throws.
void add_file_part(html::multipart_writer& form, const tool::ustring& field, const std::string& path,
                   html::request* rq) {
  tool::ustring wide = tool::utf8_to_ustring(tool::chars(path.data(), path.size()));
  tool::mm_file file;
  if (!file.open(wide())) return;
  if (file.size + uint64_t(rq->data.length()) > max_body_bytes) throw om::range_error("request body too large");
  size_t slash = path.find_last_of('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  tool::string type = tool::mime_type_of(tool::chars(name.data(), name.size()));
  form.add_file(field(), file.content(), tool::utf8_to_ustring(tool::chars(name.data(), name.size()))(), type());
  file.close();
}

// An object body: a multipart form when any value is an "@sys" File (files as file parts, other
// values as text parts), else its properties as form parameters.
void apply_object_body(JSContext* ctx, html::request* rq, JSValueConst body) {
  body_properties props(ctx, body);
  std::string path;
  bool with_files = false;
  for (const auto& e : props.entries)
    if (sys_file_path(ctx, e.second, &path)) with_files = true;
  if (!with_files) {
    for (const auto& e : props.entries) rq->parameters.push({value_to_wstring(ctx, e.first), value_to_wstring(ctx, e.second)});
    return;
  }
  html::multipart_writer form(rq);
  for (const auto& e : props.entries) {
    tool::ustring name = value_to_wstring(ctx, e.first);
    if (sys_file_path(ctx, e.second, &path))
      add_file_part(form, name, path, rq);
    else
      form.add_field(name(), value_to_wstring(ctx, e.second)());
  }
  form.end();
}

// Appends the "body" option to the request: text, an ArrayBuffer's bytes, or an object's
// properties (as form parameters, or a multipart form holding files).
void apply_body(JSContext* ctx, html::request* rq, JSValueConst body) {
  if (JS_IsString(body)) {
    tool::string text = value_to_string(ctx, body);
    rq->data.push(tool::bytes(reinterpret_cast<const uint8_t*>(text.c_str()), text.length()));
    return;
  }
  size_t size = 0;
  if (JS_IsObject(body) && !JS_IsFunction(ctx, body)) {
    if (uint8_t* bytes = JS_GetArrayBuffer(ctx, &size, body)) {
      rq->data.push(tool::bytes(bytes, size));
      return;
    }
    JS_FreeValue(ctx, JS_GetException(ctx));  // not an ArrayBuffer
    size_t offset = 0, length = 0, element = 0;
    JSValue viewed = JS_GetTypedArrayBuffer(ctx, body, &offset, &length, &element);
    bool typed = !JS_IsException(viewed);
    if (typed)
      JS_FreeValue(ctx, viewed);
    else
      JS_FreeValue(ctx, JS_GetException(ctx));
    // A typed array is refused, not read as an object of numbered parameters.
    if (!typed) {
      apply_object_body(ctx, rq, body);
      return;
    }
  }
  throw om::type_error("unsupported request body type");
}

bool read_flag(JSContext* ctx, JSValueConst options, const char* name) {
  JSValue v = JS_GetPropertyStr(ctx, options, name);
  int truth = JS_ToBool(ctx, v);
  JS_FreeValue(ctx, v);
  return truth > 0;
}

JSValue fetch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    JSValueConst input = argc > 0 ? argv[0] : JS_UNDEFINED;
    JSValueConst options = argc > 1 ? argv[1] : JS_UNDEFINED;
    tool::handle<html::request> rq;
    if (JS_IsString(input)) {
      rq = request_from_args(ctx, input, options);
    } else {
      rq = request_of(ctx, input);
      if (!rq) throw om::type_error("url or request expected");
      // A Request issued again sends what it asks now, not what came back the last time.
      if (rq->is_complete()) rq->reset_for_reissue();
    }
    xcontext xc(ctx);
    html::view* v = xc.view();
    rq->initiator = xc.document();
    rq->handling_view = v;

    bool sync = false;
    JSValue progress = JS_UNDEFINED;
    if (JS_IsObject(options)) {
      sync = read_flag(ctx, options, "sync");
      JSValue body = JS_GetPropertyStr(ctx, options, "body");
      if (JS_IsException(body)) throw om::js_error();
      if (!JS_IsUndefined(body)) {
        try {
          apply_body(ctx, rq, body);
        } catch (...) {
          JS_FreeValue(ctx, body);
          throw;
        }
      }
      JS_FreeValue(ctx, body);
      progress = JS_GetPropertyStr(ctx, options, "downloadProgress");
    }

    if (sync) {
      JS_FreeValue(ctx, progress);
      rq->sync = true;
      if (v && html::request_load_sync(rq, v, true)) return new_response_object(ctx, rq);
      return JS_FALSE;
    }

    JSValue funcs[2];
    JSValue promise = JS_NewPromiseCapability(ctx, funcs);
    if (JS_IsException(promise)) {
      JS_FreeValue(ctx, progress);
      throw om::js_error();
    }
    auto settle = std::make_shared<kept_values>(ctx, std::initializer_list<JSValue>{funcs[0], funcs[1]});
    rq->add_callback([settle](html::request* done) {
      context* cx = settle->cx.ptr();
      if (!cx || !cx->ctx()) return true;
      JSContext* c = cx->ctx();
      // An answer with an HTTP status resolves, even a failing one; no status at all rejects.
      uint32_t status = done->status();
      bool resolve = done->succeeded() || (status >= 100 && status <= 599);
      JSValue response = new_response_object(c, done);
      JSValue r = cx->call(settle->values[resolve ? 0 : 1], JS_UNDEFINED, 1, &response);
      if (JS_IsException(r)) cx->report_exception();
      JS_FreeValue(c, r);
      JS_FreeValue(c, response);
      cx->request_job_pump();
      return true;
    });
    if (JS_IsFunction(ctx, progress)) {
      auto fn = std::make_shared<kept_values>(ctx, std::initializer_list<JSValue>{JS_DupValue(ctx, progress)});
      rq->add_progress_callback([fn](html::request*, uint32_t received, uint32_t total) {
        context* cx = fn->cx.ptr();
        if (!cx || !cx->ctx()) return;
        JSContext* c = cx->ctx();
        JSValue args[2] = {JS_NewUint32(c, received), JS_NewUint32(c, total)};
        JSValue r = cx->call(fn->values[0], JS_UNDEFINED, 2, args);
        if (JS_IsException(r)) cx->report_exception();
        JS_FreeValue(c, r);
        cx->request_job_pump();
      });
    }
    JS_FreeValue(ctx, progress);

    if (!v || !v->request(rq)) {
      // Nobody takes it: the request fails now, without a status.
      rq->complete_local(false, 0);
      rq->run_callbacks();
    } else if (rq->is_complete() && !rq->is_consumed()) {
      // Answered at once by a local source: nothing will be delivered later.
      rq->run_callbacks();
    }
    return promise;
  });
}

}  // namespace

void call_request_hook(html::element* el, html::request* rq, bool response) {
  html::document* d = el ? html::as_document(el->get_document()) : nullptr;
  tool::handle<context> cx(d ? static_cast<context*>(d->script.ptr()) : nullptr);
  if (!cx || !cx->ctx()) return;
  JSContext* c = cx->ctx();
  JSValue self = JS_UNDEFINED;
  if (!cached_wrapper(el, self, c)) return;
  JSValue fn = JS_GetPropertyStr(c, self, response ? "onrequestresponse" : "onrequest");
  if (JS_IsException(fn)) {
    cx->report_exception();
  } else if (JS_IsFunction(c, fn)) {
    JSValue arg = response ? new_response_object(c, rq) : new_request_object(c, rq);
    JSValue r = JS_IsException(arg) ? arg : cx->call(fn, self, 1, &arg);
    if (JS_IsException(r)) cx->report_exception();
    JS_FreeValue(c, r);
    if (!JS_IsException(arg)) JS_FreeValue(c, arg);
    cx->run_jobs();
  }
  JS_FreeValue(c, fn);
  JS_FreeValue(c, self);
}

void define_fetch(JSContext* ctx, JSValueConst global) {
  define_request_class(ctx, global);
  define_response_class(ctx, global);
  // The engine reads the entries when the property is first used: they must outlive the call.
  static const JSCFunctionListEntry functions[] = {function_entry("fetch", 2, fetch)};
  JS_SetPropertyFunctionList(ctx, global, functions, 1);
}

}  // namespace qjs
