// The script class "richtext": loading, saving and converting the editor's content. Script calls
// never throw: wrong arguments give error values, a missing view false.
#include "base/asset.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "editing/richtext_ctl.h"
#include "view/host_view.h"

namespace html::behavior {

namespace {

// Script calls and properties are mapped onto the richtext_ctl behind an asset and published by
// name through the record from script_class. A function first looks up the controller, which is
// null for an asset of another kind, and then the view if it needs one. As view_of_editor accepts
// a null controller, a view that isn't null proves the controller too, and later code relies on
// that. Content is loaded either by a request given to the view or at once through load_content.
// Outcomes go into result, while the returned bool is true for each method call.
richtext_ctl* editor_of(hom_asset_t* a) { return dynamic_cast<richtext_ctl*>(ctl::from_asset(a)); }

// Null if there is no controller, if it isn't attached to an element, or if the element's view is
// not a host_view.
host_view* view_of_editor(richtext_ctl* c) {
  return c && c->self() ? dynamic_cast<host_view*>(c->self()->get_view()) : nullptr;
}

// Relative addresses are resolved against the document the editor sits in; without one, the
// escaped text is used as it is.
tool::string resolve_script_url(richtext_ctl* c, tool::wchars url) {
  tool::string escaped = tool::url::escape_ustring(url);
  document* d = c && c->self() ? as_document(c->self()->get_document()) : nullptr;
  return d ? d->resolve_url(escaped()) : escaped;
}

// The empty paragraph gives loadEmpty a place to move the caret to.
const char empty_source[] = "<html><body><p></p></body></html>";

// One string is an address to fetch; a string or bytes followed by a string is the content itself
// and its base address.
bool richtext_load(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  host_view* v = view_of_editor(c);
  tool::value first = argc > 0 ? argv[0] : tool::value(), second = argc > 1 ? argv[1] : tool::value();
  if (first.is_string() && second.is_undefined()) {
    if (!v) {
      result = tool::value(false);
      return true;
    }
    tool::handle<request> rq(new request(resolve_script_url(c, first.get_chars()), DATA_HTML));
    rq->for_element = c->self();
    // Stored before the request is handed over, so it is already in place if an answer comes
    // during that call.
    c->pending_request = rq;
    v->request(rq);
    c->mark_clean(v);
    // True means only that the request was passed on, not that the content has arrived.
    result = tool::value(true);
    return true;
  }
  if ((first.is_string() || first.is_bytes()) && second.is_string()) {
    if (!v) {
      result = tool::value(false);
      return true;
    }
    tool::array<uint8_t> bytes;
    if (first.is_string()) {
      // A script string is converted to UTF-8 with a byte order mark in front, which states the
      // encoding, as the name passed to load_content is empty. Bytes are passed on unchanged.
      tool::string utf8("\xEF\xBB\xBF");
      utf8 += tool::ustring_to_utf8(first.get_chars());
      bytes = tool::array<uint8_t>(tool::bytes(reinterpret_cast<const uint8_t*>(utf8.c_str()), utf8.length()));
    } else {
      bytes = tool::array<uint8_t>(first.get_bytes());
    }
    bool ok = c->load_content(v, c->self(), resolve_script_url(c, second.get_chars()), bytes(), tool::string());
    c->mark_clean(v);
    result = tool::value(ok);
    return true;
  }
  // Any other combination gives an error value, but the call still counts as handled.
  result = tool::value::make_error("html,url expected");
  return true;
}

bool richtext_load_empty(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  host_view* v = view_of_editor(c);
  if (!v) {
    result = tool::value(false);
    return true;
  }
  // The size is reduced by one to leave out the terminating zero of the literal.
  c->load_content(v, c->self(), tool::string("about:blank"),
                  tool::bytes(reinterpret_cast<const uint8_t*>(empty_source), sizeof empty_source - 1), tool::string());
  c->mark_clean(v);
  c->move_caret(v, 8, false);
  result = tool::value(true);
  return true;
}

bool richtext_content_to_source(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  // Without an editor the result is undefined.
  result = c ? c->content_to_source() : tool::value();
  return true;
}

bool richtext_source_to_content(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  host_view* v = view_of_editor(c);
  if (!v) {
    result = tool::value(false);
    return true;
  }
  tool::value text = argc > 0 ? argv[0] : tool::value(), url = argc > 1 ? argv[1] : tool::value();
  // -1 stands for a position that was not given.
  int32_t p = argc > 2 ? argv[2].get_int(-1) : -1, q = argc > 3 ? argv[3].get_int(-1) : -1;
  // Only numbers count as positions; another type that get_int might convert is set back to -1.
  if (argc > 2 && !argv[2].is_int() && !argv[2].is_float()) p = -1;
  if (argc > 3 && !argv[3].is_int() && !argv[3].is_float()) q = -1;
  tool::ustring source = text.get_string(), base = url.get_string();
  result = tool::value(c->source_to_content(v, source(), base(), p, q));
  return true;
}

bool richtext_content_to_bytes(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  result = c ? tool::value::make_bytes(c->content_bytes(false)) : tool::value();
  return true;
}

bool richtext_bytes_to_content(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  // Arguments are checked before the view, so wrong ones give an error value even when there is no
  // view.
  if (argc < 1 || !argv[0].is_bytes()) {
    result = tool::value::make_error("bad source");
    return true;
  }
  if (argc < 2 || !argv[1].is_string()) {
    result = tool::value::make_error("bad document url");
    return true;
  }
  host_view* v = view_of_editor(c);
  if (!v) {
    result = tool::value(false);
    return true;
  }
  tool::array<uint8_t> bytes(argv[0].get_bytes());
  // The encoding is named here, so the bytes are expected to be UTF-8; load passes an empty name
  // instead.
  c->load_content(v, c->self(), resolve_script_url(c, argv[1].get_chars()), bytes(), tool::string("utf-8"));
  result = tool::value(true);
  return true;
}

bool richtext_save(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  richtext_ctl* c = editor_of(a);
  tool::ustring path = argc > 0 ? argv[0].get_string() : tool::ustring();
  host_view* v = view_of_editor(c);
  // A missing or empty path gives false without save being called.
  result = tool::value(v && path.length() && c->save(v, path()));
  return true;
}

bool richtext_get_url(hom_asset_t* a, tool::value& out) {
  richtext_ctl* c = editor_of(a);
  // Without an editor this is an empty string, not undefined.
  out = tool::value(tool::utf8_to_ustring(c ? c->content_url()() : tool::chars()));
  return true;
}

bool richtext_put_url(hom_asset_t* a, const tool::value& val) {
  richtext_ctl* c = editor_of(a);
  // The address belongs to the loaded document, which has to be the first child element of the
  // editor. If it isn't there, false is returned and nothing is set.
  element* first = c && c->self() ? c->self()->first_element_child() : nullptr;
  if (!first || !first->is_document()) return false;
  static_cast<document*>(first)->set_url(tool::ustring_to_utf8(val.get_chars())());
  return true;
}

bool richtext_get_modified(hom_asset_t* a, tool::value& out) {
  richtext_ctl* c = editor_of(a);
  out = tool::value(c && c->is_modified());
  return true;
}

bool richtext_get_body(hom_asset_t* a, tool::value& out) {
  richtext_ctl* c = editor_of(a);
  element* r = c ? c->root() : nullptr;
  // Script sees null as long as there is no root.
  out = r ? tool::value::make_resource(r) : tool::value::make_null();
  return true;
}

}  // namespace

// The tables and the record are static because the returned pointer has to outlive the call. A
// null setter, as for isModified and body, leaves a property without a way to write it.
const hom_class_record* richtext_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "url", richtext_get_url, richtext_put_url},
      {nullptr, "isModified", richtext_get_modified, nullptr},
      {nullptr, "body", richtext_get_body, nullptr},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "load", 2, richtext_load},
      {nullptr, "loadEmpty", 0, richtext_load_empty},
      {nullptr, "contentToSource", 0, richtext_content_to_source},
      {nullptr, "sourceToContent", 4, richtext_source_to_content},
      {nullptr, "contentToBytes", 0, richtext_content_to_bytes},
      {nullptr, "bytesToContent", 2, richtext_bytes_to_content},
      {nullptr, "save", 1, richtext_save},
  };
  static const hom_class_record record = make_class_record("richtext", properties, methods);
  return &record;
}

}  // namespace html::behavior
