// `document`: the context's document as a script object of the Document class. The full DOM
// binding builds on this class; here it answers the document's URL and ready state.
#include "base/utf.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

// The opaque of a Document object: a weak link, so the document's own context does not keep it.
struct document_native {
  tool::weak_handle<html::document> doc;
};

void finalize_document(JSRuntime*, JSValue val);

script_class document_class{"Document", &finalize_document};

void finalize_document(JSRuntime*, JSValue val) {
  delete static_cast<document_native*>(JS_GetOpaque(val, document_class.id));
}

html::document* document_of(JSContext* ctx, JSValueConst this_val) {
  auto* n = static_cast<document_native*>(JS_GetOpaque2(ctx, this_val, document_class.id));
  if (!n) return nullptr;
  html::document* d = n->doc.lock().ptr();
  if (!d) JS_ThrowTypeError(ctx, "Document was deleted");
  return d;
}

JSValue get_url(JSContext* ctx, JSValueConst this_val) {
  html::document* d = document_of(ctx, this_val);
  if (!d) return JS_EXCEPTION;
  tool::string url = d->document_url();
  return new_string(ctx, url());
}

JSValue get_ready_state(JSContext* ctx, JSValueConst this_val) {
  html::document* d = document_of(ctx, this_val);
  if (!d) return JS_EXCEPTION;
  const char* state = d->load_state != html::DOC_LOADED ? "loading"
                      : d->pending_requests > 0         ? "interactive"
                                                        : "complete";
  return JS_NewString(ctx, state);
}

// write(...markup), writeln(...markup): while a document script runs, the markup goes in after its
// SCRIPT element when the script ends. Later the document is complete and a write would have
// nowhere sound to go, so it throws.
JSValue document_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int line) {
  html::document* d = document_of(ctx, this_val);
  if (!d) return JS_EXCEPTION;
  tool::ustring text;
  for (int i = 0; i < argc; ++i) text += value_to_wstring(ctx, argv[i]);
  if (line) text += u'\n';
  context* c = context::of(ctx);
  switch (c && c->document() == d ? c->write_markup(text()) : context::WRITE_NOT_LOADING) {
    case context::WRITE_KEPT:
      return JS_UNDEFINED;
    case context::WRITE_TOO_LONG:
      return JS_ThrowRangeError(ctx, "document.write: too much markup, what the script wrote is dropped");
    default:
      return JS_ThrowTypeError(ctx, "document.write is only available while the document's scripts run");
  }
}

const JSCFunctionListEntry document_functions[] = {
    getset_entry("url", get_url, nullptr),
    getset_entry("readyState", get_ready_state, nullptr),
    function_entry("write", 1, document_write, 0),
    function_entry("writeln", 1, document_write, 1),
};

}  // namespace

// The script object of a document: a new reference, null without a document.
JSValue wrap_document(JSContext* ctx, html::document* doc) {
  if (!doc) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(document_class.id));
  if (JS_IsException(obj)) return obj;
  JS_SetOpaque(obj, new document_native{tool::weak_handle<html::document>(doc)});
  return obj;
}

void define_document(JSContext* ctx, JSValueConst global) {
  define_class(ctx, document_class, document_functions, int(std::size(document_functions)), nullptr, 0, global);
  context* c = context::of(ctx);
  JS_DefinePropertyValueStr(ctx, global, "document", wrap_document(ctx, c ? c->document() : nullptr),
                            JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
