// The script class URL: a parsed absolute URL with its parts, made from a text and an optional
// base, over the engine's own URL parser.
#include "base/url.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

// Declared ahead of its body because url_class takes its address, while the body needs
// url_class.id to find the pointer.
void finalize_url(JSRuntime*, JSValue val);

script_class url_class{"URL", &finalize_url};

// Each script object owns its tool::url and frees it here. An object whose pointer was never set
// gives null, which delete ignores.
void finalize_url(JSRuntime*, JSValue val) {
  delete static_cast<tool::url*>(JS_GetOpaque(val, url_class.id));
}

// JS_GetOpaque2 has already raised a TypeError when this_val is of another class, so js_error only
// carries that pending exception out. The reference lasts no longer than the script object.
const tool::url& url_of(JSContext* ctx, JSValueConst this_val) {
  auto* u = static_cast<tool::url*>(JS_GetOpaque2(ctx, this_val, url_class.id));
  if (!u) throw om::js_error();
  return *u;
}

JSValue construct_url(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    if (argc < 1) throw om::type_error("URL: text expected");
    tool::string text = value_to_string(ctx, argv[0]);
    // A base passed as undefined counts as absent, but null is converted to text like other
    // values.
    if (argc >= 2 && !JS_IsUndefined(argv[1]))
      text = tool::combine_url(value_to_string(ctx, argv[1])(), text());
    auto* u = new tool::url();
    // Parsing alone is not enough: a relative text given without a base must be refused too.
    if (!u->parse_url(text()) || !u->is_absolute()) {
      delete u;
      throw om::type_error("Invalid URL");
    }
    // The engine keeps a "#" that follows the query in the query; scripts expect the fragment.
    int h = u->search().index_of('#');
    // With search "a=1#top" and an empty hash, h is 3: the hash becomes "top" and the search
    // "a=1". The hash is copied first, because the second assignment cuts it off the search.
    if (h >= 0 && u->hash.is_empty()) {
      u->hash = u->search().sub(size_t(h) + 1);
      u->search = u->search().sub(0, size_t(h));
    }
    // The prototype comes from new_target, so an instance of a script subclass gets the subclass's
    // methods. A failed read is passed on as obj and handled by the check below.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    JSValue obj = JS_IsException(proto) ? proto : JS_NewObjectProtoClass(ctx, proto, url_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) {
      // Until JS_SetOpaque runs, no script object owns u, so the failure path deletes it by hand.
      delete u;
      throw om::js_error();
    }
    JS_SetOpaque(obj, u);
    return obj;
  });
}

// The parts; `magic` picks one.
enum part { HREF, PROTOCOL, HOST, HOSTNAME, PORT, PATHNAME, SEARCH, HASH, ORIGIN, USERNAME, PASSWORD };

// The port text is empty when the port is unset or equals the default: with default_port 443, port
// 443 gives "" and 8443 gives "8443". HOST and PORT both rely on this.
tool::string part_of(const tool::url& u, int which) {
  tool::string port =
      u.port > 0 && u.port != u.default_port ? tool::string::format("%d", u.port) : tool::string();
  switch (which) {
    case HREF:
      return u.compose();
    case PROTOCOL:
      return u.protocol + ':';
    case HOST:
      return port.is_empty() ? u.hostname : u.hostname + ':' + port;
    case HOSTNAME:
      return u.hostname;
    case PORT:
      return port;
    case PATHNAME:
      return u.path;
    case SEARCH:
      return u.search.is_empty() ? tool::string() : tool::string("?") + u.search;
    case HASH:
      return u.hash.is_empty() ? tool::string() : tool::string("#") + u.hash;
    case ORIGIN: {
      tool::string origin = u.protocol + ':';
      // Reuses HOST, so a default port is left out of the origin as well.
      if (u.authority || !u.hostname.is_empty()) origin += tool::string("//") + part_of(u, HOST);
      return origin;
    }
    case USERNAME:
      return u.username;
    case PASSWORD:
      return u.password;
  }
  return tool::string();
}

JSValue get_part(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  return om::guarded(ctx, [&] { return new_string(ctx, part_of(url_of(ctx, this_val), magic)()); });
}

// Getters with a magic number take the form of functions bound per part.
JSCFunctionListEntry part_entry(const char* name, int which) {
  JSCFunctionListEntry e{};
  e.name = name;
  e.prop_flags = JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CGETSET_MAGIC;
  e.magic = int16_t(which);
  // The lambda captures nothing, so it converts to the plain function pointer the entry needs. The
  // setter stays null from e{}, which makes the property read-only.
  e.u.getset.get.getter_magic = [](JSContext* ctx, JSValueConst this_val, int magic) {
    return get_part(ctx, this_val, 0, nullptr, magic);
  };
  return e;
}

const JSCFunctionListEntry url_functions[] = {
    part_entry("href", HREF),
    part_entry("protocol", PROTOCOL),
    part_entry("host", HOST),
    part_entry("hostname", HOSTNAME),
    part_entry("port", PORT),
    part_entry("pathname", PATHNAME),
    part_entry("search", SEARCH),
    part_entry("hash", HASH),
    part_entry("origin", ORIGIN),
    part_entry("username", USERNAME),
    part_entry("password", PASSWORD),
    function_entry("toString", 0, get_part, HREF),
    function_entry("toJSON", 0, get_part, HREF),
};

}  // namespace

void define_url(JSContext* ctx, JSValueConst global) {
  define_class(ctx, url_class, url_functions, int(std::size(url_functions)), construct_url, 1, global);
}

}  // namespace qjs
