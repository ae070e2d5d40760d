// Document: the loaded document, which is also the root element of its tree (its prototype's
// prototype is Element's), with its body and head, id lookup, ready state, URL resolution and the
// factories of new nodes, which the calling context keeps in its holding fragment.
#include "base/url.h"
#include "base/utf.h"
#include "dom/document_fragment.h"
#include "dom/document_images.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/selectors/selector_query.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"
#include "xdomjs/node_lists.h"

namespace qjs {

// Gives scripts the members of a document. Each getter or function runs its body inside member, so
// a native error thrown there becomes a script exception. Text arguments are mostly converted
// before the document is looked up, because converting an object can run script. The factories
// share one path: build the node, hand it to adopt, answer its wrapper. Element must already be
// defined in the context when define_document_class runs, since Document's prototype is chained to
// Element's.
script_class document_class{"Document", &finalize_node_wrapper, &element_exotic_methods};

namespace {

// A null `this` and a value with no document behind it end in the same TypeError, so callers use
// the result without a check.
html::document* this_document(JSContext* ctx, JSValueConst this_val) {
  html::document* d = JS_IsNull(this_val) ? nullptr : unwrap_document(ctx, this_val);
  if (!d) throw om::type_error("Document was deleted");
  return d;
}

// A missing argument reads as empty text, but an explicit undefined is converted like any other
// value and gives "undefined".
tool::ustring wide_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  return i < argc ? value_to_wstring(ctx, argv[i]) : tool::ustring();
}

JSValue get_body(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_node(ctx, this_document(ctx, this_val)->body()); });
}

JSValue get_head(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_node(ctx, this_document(ctx, this_val)->head()); });
}

// The document is its own root element, so this answers the wrapper of the document itself.
JSValue get_document_element(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_node(ctx, this_document(ctx, this_val)); });
}

// The global comes from the context in the document's script slot, which need not be the calling
// one. A document without a context gives null.
JSValue get_global_this(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::document* d = this_document(ctx, this_val);
    auto* c = static_cast<context*>(d->script.ptr());
    return c ? JS_GetGlobalObject(c->ctx()) : JS_NULL;
  });
}

JSValue query_selector(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring sel = wide_arg(ctx, argc, argv, 0);
    // Looked up after the selector is converted: a toString run by the conversion could change the
    // document's state, so the pointer is fetched once script is done.
    html::document* d = this_document(ctx, this_val);
    return wrap_node(ctx, html::select_first_element(xcontext(ctx).view(), d, sel(), false, false));
  });
}

JSValue query_selector_all(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring sel = wide_arg(ctx, argc, argv, 0);
    html::document* d = this_document(ctx, this_val);
    // The handles hold the found elements while their wrappers are made.
    tool::array<tool::handle<html::element>> found;
    // An empty or missing selector skips the query and gives an empty array.
    if (sel.length()) html::select_all_elements(found, xcontext(ctx).view(), d, sel());
    JSValue out = JS_NewArray(ctx);
    // JS_SetPropertyUint32 takes over the wrapper's reference, so nothing is freed here. The array
    // is a snapshot and does not follow later tree changes.
    for (int i = 0; i < found.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), wrap_node(ctx, found[i]));
    return out;
  });
}

JSValue get_element_by_id(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::ustring id = wide_arg(ctx, argc, argv, 0);
    return wrap_node(ctx, this_document(ctx, this_val)->find_by_id(id()));
  });
}

// Only two answers are possible here: "interactive" while the document loads and "complete"
// afterwards.
JSValue get_ready_state(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::document* d = this_document(ctx, this_val);
    return JS_NewString(ctx, d->is_loading() ? "interactive" : "complete");
  });
}

JSValue document_url(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::string relative = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    html::document* d = this_document(ctx, this_val);
    tool::string url = d->document_url();
    // An empty string counts as no argument and gives the document's own URL. An explicit
    // undefined does not: it was converted to "undefined" and is resolved as a relative URL.
    if (!relative.length()) return new_string(ctx, url());
    tool::string escaped = tool::url::escape(relative());
    return new_string(ctx, tool::combine_url(url(), escaped())());
  });
}

// bindImage(url, image): binds a Graphics.Image to the URL (true), unbinds with null (true when
// something was bound), reads the bound image with no second argument (a new Image object, or
// null); any other value answers false.
JSValue bind_image(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&]() -> JSValue {
    html::document* d = this_document(ctx, this_val);
    tool::string url = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    // Tested first, so that argv[1] is read below only when it was passed. An explicit undefined
    // also means reading, not unbinding.
    if (argc < 2 || JS_IsUndefined(argv[1])) {
      gool::image* img = html::bound_image(d, url());
      return img ? wrap_image(ctx, img) : JS_NULL;
    }
    if (JS_IsNull(argv[1])) return JS_NewBool(ctx, html::bind_image(d, xcontext(ctx).view(), url(), nullptr));
    gool::image* img = unwrap_image(ctx, argv[1]);
    if (!img) return JS_FALSE;
    return JS_NewBool(ctx, html::bind_image(d, xcontext(ctx).view(), url(), img));
  });
}

// Nodes made by script belong to the calling context's document from the start.
JSValue adopt(JSContext* ctx, html::node* n) {
  // A fresh node has no owner yet. The handle keeps it alive through adoption until the wrapper
  // has its own reference; without a context the node is wrapped but not adopted.
  tool::handle<html::node> hold(n);
  if (context* c = context::of(ctx)) c->adopt_element(n);
  return wrap_any(ctx, n);
}

JSValue make_element(JSContext* ctx, tool::string name) {
  // The name is lowercased first, so "DIV" and "div" give the same tag. A negative symbol falls
  // back to tag 0.
  int tag = html::tag::symbol(name.to_lower(), true);
  return adopt(ctx, new html::element(uint32_t(tag < 0 ? 0 : tag)));
}

JSValue create_element(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::string name = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
    // A null `this` is accepted; any other must be a live document or this throws. The result is
    // not used, as the node goes to the calling context's document, not to this one.
    if (!JS_IsNull(this_val)) this_document(ctx, this_val);
    return make_element(ctx, name);
  });
}

JSValue create_element_ns(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // The namespace is converted, which runs an object's toString, and then dropped. The tag
    // depends on the second argument alone.
    if (argc > 0) value_to_string(ctx, argv[0]);
    tool::string name = argc > 1 ? value_to_string(ctx, argv[1]) : tool::string();
    if (!JS_IsNull(this_val)) this_document(ctx, this_val);
    return make_element(ctx, name);
  });
}

// `comment` is the magic number from the member table: 0 for createTextNode, 1 for createComment.
JSValue create_text(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int comment) {
  return member(ctx, [&] {
    tool::ustring text = wide_arg(ctx, argc, argv, 0);
    if (!JS_IsNull(this_val)) this_document(ctx, this_val);
    html::node* n = comment ? static_cast<html::node*>(new html::comment(text)) : new html::text(text);
    return adopt(ctx, n);
  });
}

JSValue create_fragment(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    if (!JS_IsNull(this_val)) this_document(ctx, this_val);
    return adopt(ctx, new html::document_fragment());
  });
}

// write(...markup), writeln(...markup): while a document script runs, the markup goes in after its
// SCRIPT element when the script ends. Later the document is complete and a write would have
// nowhere sound to go, so it throws.
JSValue document_write(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int line) {
  return member(ctx, [&] {
    html::document* d = this_document(ctx, this_val);
    tool::ustring text;
    // Arguments are joined with no separator: write("a", 1) adds "a1". writeln adds one newline
    // after the last, not one after each.
    for (int i = 0; i < argc; ++i) text += value_to_wstring(ctx, argv[i]);
    if (line) text += u'\n';
    context* c = context::of(ctx);
    // Only the calling context's own document can be written to; any other is treated as not
    // loading.
    switch (c && c->document() == d ? c->write_markup(text()) : context::WRITE_NOT_LOADING) {
      case context::WRITE_KEPT:
        return JS_UNDEFINED;
      case context::WRITE_TOO_LONG:
        throw om::range_error("document.write: too much markup, what the script wrote is dropped");
      default:
        throw om::type_error("document.write is only available while the document's scripts run");
    }
  });
}

// createNodeIterator(root, whatToShow, filter): -1 (and a mask that does not convert) shows all.
JSValue create_node_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValueConst filter = arg(argc, argv, 2);
    int32_t mask = -1;
    if (argc > 1 && !JS_IsUndefined(argv[1]) && JS_ToInt32(ctx, &mask, argv[1]) < 0) {
      // The failed conversion left an exception pending. It is taken and freed so the call can go
      // on, and the mask is set again because JS_ToInt32 may have overwritten it.
      JS_FreeValue(ctx, JS_GetException(ctx));
      mask = -1;
    }
    html::node* root = unwrap_node(ctx, arg(argc, argv, 0));
    // Checked after the root is unwrapped, so a bad root is reported before a bad `this`.
    if (!unwrap_document(ctx, this_val)) throw om::type_error("Document expected");
    return new_node_iterator(ctx, root, mask, filter);
  });
}

JSValue construct_document(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return new_native_less(ctx, new_target, document_class);
}

// The accessors have no setter, so these properties are read-only. The last number of an entry,
// where given, reaches the function as its magic argument.
const JSCFunctionListEntry document_members[] = {
    string_entry("[Symbol.toStringTag]", "Document"),
    accessor("body", get_body, nullptr),
    accessor("head", get_head, nullptr),
    accessor("documentElement", get_document_element, nullptr),
    accessor("globalThis", get_global_this, nullptr),
    function_entry("querySelector", 1, query_selector),
    function_entry("querySelectorAll", 1, query_selector_all),
    function_entry("getElementById", 1, get_element_by_id),
    accessor("readyState", get_ready_state, nullptr),
    function_entry("url", 1, document_url),
    function_entry("bindImage", 2, bind_image),
    function_entry("createElement", 1, create_element),
    function_entry("createElementNS", 2, create_element_ns),
    function_entry("createTextNode", 1, create_text, 0),
    function_entry("createComment", 1, create_text, 1),
    function_entry("createDocumentFragment", 0, create_fragment),
    function_entry("write", 1, document_write, 0),
    function_entry("writeln", 1, document_write, 1),
    function_entry("createNodeIterator", 3, create_node_iterator),
};

}  // namespace

void define_document_class(JSContext* ctx, JSValueConst global) {
  define_dom_class(ctx, document_class, document_members, int(std::size(document_members)), construct_document, 0,
                   element_class.id, global, JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
