/*
 * Turns a VNode tree into elements and text nodes, one builder per VNode. build resolves
 * components, picks or makes the element, applies the props, then flattens the kids and recurses
 * through add_kid, collecting nodes that are inserted in a single call. apply_props works in two
 * passes: convert_prop sorts each prop into the member lists, and the attributes, state values,
 * handlers and styles are then applied in that order. Script failures travel as om::js_error, so
 * script references are kept in owners that release them while the stack unwinds.
 */
#include "xdomjs/vnode_builder.h"
#include <cstring>
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/data_holders.h"
#include "dom/element_state.h"
#include "dom/text.h"
#include "view/element_state_change.h"
#include "view/event.h"
#include "view/host_view.h"
#include "view/html_text.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_components.h"

namespace qjs {

using html::element;

kid_list::~kid_list() {
  for (JSValue v : items_) JS_FreeValue(ctx_, v);
}

namespace {

// A scoped script value.
struct builder_held {
  // The reference is released on a throw as well as on a normal exit. Do not copy one: each copy
  // would free the same reference.
  JSContext* ctx;
  JSValue v;
  ~builder_held() { JS_FreeValue(ctx, v); }
};

void flatten_array(JSContext* ctx, JSValueConst items, element* parent, kid_list& out, int depth);

// One kid: function components expanded, then kept, opened or dropped.
void flatten_item(JSContext* ctx, JSValue item_in, element* parent, kid_list& out, int depth) {
  // Takes over the caller's reference to the item, so flatten_array has nothing to free, even when
  // a component throws.
  builder_held item{ctx, item_in};
  builder_held kid{ctx, expand_function_components(ctx, item.v, parent, depth)};
  if (is_vnode(ctx, kid.v)) {
    // An ordinary VNode is kept whole. Its own kids are flattened later, when add_kid builds it.
    if (!is_fragment_vnode(ctx, kid.v)) {
      out.push(JS_DupValue(ctx, kid.v));
      return;
    }
    // A fragment disappears here and its kids take its place in the list, one level deeper in the
    // depth count.
    builder_held kids{ctx, vnode_item(ctx, kid.v, 2)};
    if (JS_IsArray(ctx, kids.v) > 0) flatten_array(ctx, kids.v, parent, out, depth + 1);
    return;
  }
  if (JS_IsArray(ctx, kid.v) > 0) {
    flatten_array(ctx, kid.v, parent, out, depth + 1);
    return;
  }
  if (JS_IsString(kid.v)) {
    out.push(JS_DupValue(ctx, kid.v));
    return;
  }
  // Only false is dropped, not every falsy value: the kids [0, false, true, null] leave the
  // strings "0" and "true".
  if (JS_IsNull(kid.v) || JS_IsUndefined(kid.v) || JS_IsUninitialized(kid.v) ||
      (JS_IsBool(kid.v) && !JS_VALUE_GET_BOOL(kid.v)))
    return;
  JSValue text = JS_ToString(ctx, kid.v);
  // A value that cannot become a string, such as a symbol, ends the whole build with the pending
  // exception.
  if (JS_IsException(text)) throw om::js_error();
  out.push(text);
}

void flatten_array(JSContext* ctx, JSValueConst items, element* parent, kid_list& out, int depth) {
  // An Array that holds itself comes back here with depth one higher each time and is stopped when
  // depth reaches 513.
  if (depth > max_vnode_depth) throw_too_deep();
  int64_t n = 0;
  builder_held len{ctx, JS_GetPropertyStr(ctx, items, "length")};
  if (JS_IsException(len.v) || JS_ToInt64(ctx, &n, len.v) < 0) throw om::js_error();
  // The length is read once, before any component runs. Items a component appends meanwhile are
  // not visited, and removed ones normally read as undefined and are dropped. The upper bound
  // keeps the cast to uint32_t exact.
  for (int64_t i = 0; i < n && i < 0xFFFFFFFF; ++i) {
    JSValue item = JS_GetPropertyUint32(ctx, items, uint32_t(i));
    if (JS_IsException(item)) throw om::js_error();
    flatten_item(ctx, item, parent, out, depth);
  }
}

// The name of a script value's type for diagnostics.
tool::string type_name(JSContext* ctx, JSValueConst v) {
  switch (JS_VALUE_GET_TAG(v)) {
    case JS_TAG_INT: return "integer";
    case JS_TAG_BOOL: return "bool";
    case JS_TAG_NULL: return "null";
    case JS_TAG_UNDEFINED: return "undefined";
    case JS_TAG_UNINITIALIZED: return "internal";
    case JS_TAG_EXCEPTION: return "exception";
    case JS_TAG_FLOAT64: return "float";
    case JS_TAG_FUNCTION_BYTECODE: return "bytecode";
    case JS_TAG_MODULE: return "module";
    case JS_TAG_STRING: return "string";
    case JS_TAG_SYMBOL: return "symbol";
    case JS_TAG_BIG_FLOAT: return "big float";
    case JS_TAG_BIG_INT: return "big int";
    case JS_TAG_BIG_DECIMAL: return "big decimal";
    case JS_TAG_OBJECT: break;
    default: return "void";
  }
  // "[object Name]" of the object's class.
  builder_held fn{ctx, JS_Eval(ctx, "Object.prototype.toString", 25, "<type>", JS_EVAL_TYPE_GLOBAL)};
  builder_held text{ctx, JS_IsFunction(ctx, fn.v) ? JS_Call(ctx, fn.v, v, 0, nullptr) : JS_UNDEFINED};
  // The exception is taken and freed because this text only serves a message; a failure here must
  // not stay pending in the engine. The name then falls back to Object.
  if (JS_IsException(text.v)) JS_FreeValue(ctx, JS_GetException(ctx));
  tool::string s = JS_IsString(text.v) ? value_to_string(ctx, text.v) : tool::string("Object");
  // Cuts off the eight leading characters and the closing bracket: "[object Date]" gives Date.
  if (s.length() > 9 && std::strncmp(s.c_str(), "[object ", 8) == 0) return tool::string(s().sub(8, size_t(s.length() - 1)));
  return s;
}

bool is_plain_scalar(JSContext* ctx, JSValueConst v) {
  return JS_IsString(v) || JS_IsNumber(v) || JS_IsBigInt(ctx, v) || JS_IsBool(v);
}

// State names a prop or a state value may set, with their bits.
struct state_name {
  const char* name;
  html::element_state bits;
};
constexpr state_name state_names[] = {
    {"link", html::state_bits::LINK},         {"hover", html::state_bits::HOVER},
    {"active", html::state_bits::ACTIVE},     {"focus", html::state_bits::FOCUS},
    {"visited", html::state_bits::VISITED},   {"current", html::state_bits::CURRENT},
    {"checked", html::state_bits::CHECKED},   {"disabled", html::state_bits::DISABLED},
    {"readonly", html::state_bits::READ_ONLY}, {"read-only", html::state_bits::READ_ONLY},
    {"expanded", html::state_bits::EXPANDED}, {"collapsed", html::state_bits::COLLAPSED},
    {"incomplete", html::state_bits::INCOMPLETE}, {"busy", html::state_bits::BUSY},
    {"selected", html::state_bits::SELECTED}, {"invalid", html::state_bits::INVALID},
};

html::element_state state_bits_of(const tool::string& name) {
  // 0 means the name is no state; apply_state_values relies on that to skip such an entry.
  for (const state_name& s : state_names)
    if (name == s.name) return s.bits;
  return 0;
}

// A style property name from a script name: backgroundColor gives background-color.
tool::string style_name(tool::chars name) {
  tool::string out;
  for (size_t i = 0; i < name.length; ++i) {
    char c = name[i];
    // A leading capital gets a hyphen too, so WebkitMask gives -webkit-mask. Names already written
    // with hyphens and small letters pass unchanged.
    if (c >= 'A' && c <= 'Z') {
      out += '-';
      out += char(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// The atom's text, at most 63 bytes.
tool::string atom_text(JSContext* ctx, JSAtom a) {
  const char* s = JS_AtomToCString(ctx, a);
  if (!s) {
    // A failed conversion is cleared and gives an empty name, so no exception is left pending for
    // a later call to trip over.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return tool::string();
  }
  tool::string r(tool::chars(s, strnlen(s, 63)));
  JS_FreeCString(ctx, s);
  return r;
}

bool same_subscription(const html::subscription& a, const html::subscription& b) {
  // Everything but the handler is compared, which lets apply_handlers swap the function of an
  // existing subscription instead of adding a second one.
  return a.group == b.group && a.code == b.code && a.reason == b.reason && a.sinking == b.sinking &&
         a.custom_name == b.custom_name && a.ns == b.ns && a.selector == b.selector && a.command_name == b.command_name;
}

}  // namespace

void flatten_kids(JSContext* ctx, JSValueConst vnode, element* parent, kid_list& out, int depth) {
  builder_held kids{ctx, vnode_item(ctx, vnode, 2)};
  if (JS_IsArray(ctx, kids.v) > 0) flatten_array(ctx, kids.v, parent, out, depth);
}

// The cast gives null both for no view and for a view that is no host_view; the scope then does
// nothing.
update_scope::update_scope(html::view* v, element* el) : v_(dynamic_cast<html::host_view*>(v)) {
  pushed_ = v_ && el && v_->push_update_scope(el);
}

update_scope::~update_scope() {
  // Pops only what this object pushed, so a refused push cannot unbalance the scopes of others.
  if (pushed_) v_->pop_update_scope();
}

vnode_builder::vnode_builder(JSContext* ctx, JSValueConst vnode, element* host, int depth)
    : cx_(ctx), vnode_(JS_DupValue(ctx, vnode)), host_(host), depth_(depth) {}

vnode_builder::~vnode_builder() {
  JS_FreeValue(cx_.ctx, vnode_);
  JS_FreeValue(cx_.ctx, style_);
}

tool::handle<element> vnode_builder::build(bool prepend) {
  JSContext* ctx = cx_.ctx;
  if (depth_ > max_vnode_depth) throw_too_deep();
  // vnode_ is about to be replaced by what the component rendered, but the tag and props as first
  // received are still needed for the record below.
  builder_held received{ctx, JS_DupValue(ctx, vnode_)};
  tool::handle<element> supplied;
  JSValue resolved = render_vnode(ctx, vnode_, supplied, host_, depth_);
  JS_FreeValue(ctx, vnode_);
  // Replaced only after render_vnode has returned. If it throws, vnode_ still holds the old
  // reference and the destructor frees it once.
  vnode_ = resolved;
  if (!is_vnode(ctx, vnode_)) return nullptr;
  html::view* v = cx_.view();
  if (supplied) {
    // An element supplied by a component is used as it is; the tag of the rendered VNode is not
    // consulted.
    result_ = supplied;
  } else if (is_fragment_vnode(ctx, vnode_)) {
    if (!host_) return nullptr;
    result_ = host_;
    if (v) v->mark_update_scope(host_, 1);
  } else {
    result_ = new element(vnode_tag_id(ctx, vnode_));
  }
  // The host belongs to someone else, so a fragment leaves no record on it. For a component the
  // record names the component and its props, not the tag it rendered; null props are stored as
  // undefined.
  if (result_ != host_) {
    builder_held self{ctx, wrap_node(ctx, result_)};
    if (JS_IsObject(self.v)) {
      const runtime_atoms& a = runtime_of(ctx)->atoms();
      JSValue props = vnode_item(ctx, received.v, 1);
      if (JS_SetProperty(ctx, self.v, a.symbol_factory, vnode_item(ctx, received.v, 0)) < 0 ||
          JS_SetProperty(ctx, self.v, a.symbol_props, JS_IsNull(props) ? JS_UNDEFINED : props) < 0)
        throw om::js_error();
    }
  }
  apply_props(result_);
  kid_list kids(ctx);
  flatten_kids(ctx, vnode_, result_, kids, depth_);
  // kids owns the values until the end of this function, so add_kid only borrows them.
  for (size_t i = 0; i < kids.size(); ++i) add_kid(kids[i]);
  if (nodes_.length()) {
    if (prepend)
      result_->insert_children(0, nodes_(), v);
    else
      result_->append_children(nodes_(), v);
  }
  // For a fragment the caller gets null and finds the nodes through built_nodes.
  return result_ != host_ ? result_ : nullptr;
}

void vnode_builder::add_kid(JSValueConst kid) {
  if (is_vnode(cx_.ctx, kid)) {
    // The element being built is the host of its kids, and depth grows by one per nested VNode, so
    // endless rendering ends in the RangeError at the top of build.
    vnode_builder sub(cx_.ctx, kid, result_, depth_ + 1);
    if (tool::handle<element> el = sub.build(false))
      nodes_.push(tool::handle<html::node>(el.ptr()));
    else
      for (const tool::handle<html::node>& n : sub.nodes_) nodes_.push(n);
    return;
  }
  // flatten_kids leaves only VNodes and strings, so what arrives here is text.
  nodes_.push(tool::handle<html::node>(new html::text(value_to_wstring(cx_.ctx, kid))));
}

void vnode_builder::convert_prop(JSAtom name_atom, JSValueConst value) {
  JSContext* ctx = cx_.ctx;
  tool::string name = atom_text(ctx, name_atom);
  auto starts = [&](const char* prefix) { return std::strncmp(name.c_str(), prefix, std::strlen(prefix)) == 0; };
  // The order of the tests matters. This one precedes the check for null and undefined, so a null
  // value is still recorded, and the return keeps it from also becoming an attribute.
  if (name == "value") {
    state_values_.emplace_back(name, script_to_value(ctx, value));
    return;
  }
  if (name == "style" && JS_IsObject(value)) {
    // The previous style object is released first; freeing the initial undefined does nothing.
    JS_FreeValue(ctx, style_);
    style_ = JS_DupValue(ctx, value);
    return;
  }
  if (name == "style") {
    attributes_.set(html::intern_symbol_locked("style"), value_to_wstring(ctx, value));
    return;
  }
  if (starts("state-")) {
    // The prefix is cut off, so state-checked is recorded as checked and state-html as html. An
    // undefined value is recorded too, since apply_state_values takes it to mean on.
    state_values_.emplace_back(tool::string(name().sub(6)), script_to_value(ctx, value));
    return;
  }
  if (starts("on") && JS_IsFunction(ctx, value)) {
    // onClick gives the event click. Names are compared in lower case, so onClick and onclick
    // share one entry and the later function wins. A prop starting with "on" whose value is no
    // function goes on to the attribute path.
    tool::ustring event = tool::utf8_to_ustring(tool::string(name().sub(2)).to_lower()());
    tool::value fn = script_to_value(ctx, value);
    for (auto& h : handlers_)
      if (h.first == event) {
        h.second = fn;
        return;
      }
    handlers_.emplace_back(event, fn);
    return;
  }
  // The attribute is simply not listed, so null or undefined never shows up as text in the markup.
  if (JS_IsNull(value) || JS_IsUndefined(value)) return;
  uint32_t id = html::intern_symbol_locked(name.c_str());
  if (is_plain_scalar(ctx, value)) {
    // These four count twice: recorded as a state here and set as an attribute below.
    if (name == "checked" || name == "disabled" || name == "expanded" || name == "collapsed")
      state_values_.emplace_back(name, script_to_value(ctx, value));
  } else {
    builder_held tag{ctx, vnode_item(ctx, vnode_, 0)};
    tool::string text = tool::string::format("JSX:invalid property value of type %s for attribute %s of %s element\n",
                                             type_name(ctx, value).c_str(), name.c_str(),
                                             value_to_string(ctx, tag.v).c_str());
    // This only reports. The attribute is still set below, from the text of the value.
    debug_output(ctx, 1, tool::utf8_to_ustring(text())());
  }
  attributes_.set(id, value_to_wstring(ctx, value));
}

void vnode_builder::apply_props(element* el) {
  if (!el) return;
  JSContext* ctx = cx_.ctx;
  builder_held props{ctx, vnode_item(ctx, vnode_, 1)};
  if (JS_IsObject(props.v)) {
    own_keys keys(ctx, props.v);
    for (uint32_t i = 0; i < keys.size(); ++i) {
      builder_held value{ctx, JS_GetProperty(ctx, props.v, keys[i])};
      // Reading a prop can run a script getter. All props are read before the element is touched,
      // so a throw here leaves it unchanged.
      if (JS_IsException(value.v)) throw om::js_error();
      convert_prop(keys[i], value.v);
    }
  }
  // A new element takes the attributes in the order the props gave them.
  if (el->attributes.size() == 0)
    for (int i = 0; i < attributes_.size(); ++i) el->set_attribute(attributes_.at(i).name, attributes_.at(i).value, cx_.view());
  else
    el->set_attributes(attributes_, cx_.view());
  apply_state_values(el);
  apply_handlers(el);
  apply_style(el);
}

void vnode_builder::apply_state_values(element* el) {
  // Gathered from the last entry to the first, so the first of a name wins.
  tool::value value, data;
  tool::ustring html_text;
  int values = 0, datas = 0, htmls = 0;
  html::element_state set_mask = 0, clear_mask = 0;
  for (auto it = state_values_.rbegin(); it != state_values_.rend(); ++it) {
    const tool::string& name = it->first;
    const tool::value& given = it->second;
    if (name == "value") {
      value = given;
      ++values;
    } else if (name == "data") {
      data = given;
      ++datas;
    } else if (name == "html") {
      html_text = given.is_string() ? given.get_string() : tool::value_to_text(given);
      ++htmls;
    } else if (html::element_state bits = state_bits_of(name)) {
      // Undefined is on, and a string is on when it is not empty: "" switches the state off, while
      // "false" switches it on. Other values go by get_bool, with false as the default.
      bool on = given.is_undefined() || (given.is_string() ? given.get_string().length() > 0 : given.get_bool(false));
      // Expanded given as off does not clear a bit but sets COLLAPSED, so expanded: false has the
      // same effect as collapsed: true.
      if (on)
        set_mask |= bits;
      else if (bits & html::state_bits::EXPANDED)
        set_mask |= html::state_bits::COLLAPSED;
      else
        clear_mask |= bits;
    }
  }
  // Done ahead of the early return, whose test does not count data.
  if (datas) set_script_data(el, data);
  if (!values && !htmls && !set_mask && !clear_mask) return;
  html::view* v = cx_.view();
  auto* hv = dynamic_cast<html::host_view*>(v);
  bool attached = el->get_document() != nullptr;
  auto give_value = [&](bool compare) {
    if (!values) return;
    // With compare set, a value equal to the current one is not written again.
    if (compare && hv) {
      tool::value current;
      if (hv->get_element_value(el, current) && current == value) return;
    }
    if (attached && el->behaviors && hv)
      hv->set_element_value(el, value);
    else
      html::add_value(*el, value);  // taken when the element's controls exist
  };
  // Without a view the bits are written straight to the element; with one, change_element_state
  // carries out the change.
  if (!v || v->mark_update_scope(el, 8)) {
    if (set_mask) {
      if (v) v->change_element_state(el, set_mask, true);
      else el->state |= set_mask;
    }
    if (clear_mask) {
      if (v) v->change_element_state(el, clear_mask, false);
      else el->state &= ~clear_mask;
    }
    give_value(true);
  } else {
    // Inside an update scope of this element: the bits change directly and the scope's end
    // re-lays the element out.
    if (set_mask) {
      // Must come before the bits are merged: the event is posted only when CURRENT goes from off
      // to on, and afterwards that could no longer be told.
      if ((set_mask & html::state_bits::CURRENT) && !(el->state & html::state_bits::CURRENT))
      {
        tool::handle<html::event_behavior> e(new html::event_behavior(el, el, 29, 0));
        if (hv) hv->post_event(e.ptr(), false);
      }
      el->state |= set_mask;
      el->flags |= 0x2;
    }
    if (clear_mask) {
      // Only bits in CHANGEABLE_STATES can be cleared this way; others in the mask are left as
      // they are.
      el->state &= ~(clear_mask & html::CHANGEABLE_STATES);
      html::element_state both = html::state_bits::EXPANDED | html::state_bits::COLLAPSED;
      // Keeps the two states opposite: collapsed given as false has only COLLAPSED in the mask, so
      // EXPANDED is switched on.
      if ((clear_mask & both) != both) {
        if (clear_mask & html::state_bits::EXPANDED) el->state |= html::state_bits::COLLAPSED;
        if (clear_mask & html::state_bits::COLLAPSED) el->state |= html::state_bits::EXPANDED;
      }
      el->flags |= 0x2;
    }
    give_value(false);
  }
  // A value takes precedence: when value and html are both given, the html is ignored.
  if (values || !htmls) return;
  // The markup is the content now: patching leaves it alone. The same markup is not parsed twice.
  el->flags2 = (el->flags2 & ~html::element_flags::RECONCILIATION_MASK) | (1u << html::element_flags::RECONCILIATION_SHIFT);
  html::html_holder* held = html::held_html(*el);
  if (!held) {
    // An empty holder is attached first and then looked up, so the markup has a place to be
    // remembered for the next comparison.
    html::add_html(*el, tool::ustring());
    held = html::held_html(*el);
  }
  // Equal text alone is not enough: an element that has no children gets the markup loaded again.
  if (held->text == html_text && el->children.length()) return;
  held->text = html_text;
  // Kept in a named variable because the byte range passed below only points into it.
  tool::string bytes = tool::ustring_to_utf8(html_text());
  html::load_html_into(v, el, tool::bytes(reinterpret_cast<const uint8_t*>(bytes.c_str()), size_t(bytes.length())),
                       html::INSERT_CONTENT, tool::string());
}

void vnode_builder::set_script_data(element* el, const tool::value& data) {
  JSContext* ctx = cx_.ctx;
  builder_held obj{ctx, wrap_node(ctx, el)};
  if (!JS_IsObject(obj.v)) return;
  // Written through the script object's data property; the new value's reference passes to the
  // engine.
  JS_SetPropertyStr(ctx, obj.v, "data", value_to_script(ctx, data));
}

void vnode_builder::apply_handlers(element* el) {
  if (handlers_.empty()) return;
  auto& list = el->edit_extras().subscriptions;
  for (const auto& [name, fn] : handlers_) {
    tool::handle<html::subscription> made(new html::subscription());
    // Subscriptions are matched by their parsed parts, not by the raw name, so two spellings that
    // parse alike end up as one entry.
    made->parse(name());
    made->handler = fn;
    bool found = false;
    for (auto& s : list)
      if (same_subscription(*s, *made)) {
        s->handler = fn;
        found = true;
        break;
      }
    if (!found) list.push(made);
  }
}

void vnode_builder::apply_style(element* el) {
  // style_ stays undefined unless a prop gave an object, so most elements leave here.
  if (!JS_IsObject(style_)) return;
  JSContext* ctx = cx_.ctx;
  html::view* v = cx_.view();
  html::document* doc = cx_.document();
  html::style_services* ss = html::installed_style_services();
  if (!v || !doc || !ss) return;
  own_keys keys(ctx, style_);
  // Names and values are gathered before the update begins, so script getters run, and may throw,
  // before any style is changed.
  std::vector<std::pair<int, tool::ustring>> entries;
  for (uint32_t i = 0; i < keys.size(); ++i) {
    tool::string name = style_name(atom_text(ctx, keys[i])());
    int id = html::css_property::lookup(name());
    builder_held value{ctx, JS_GetProperty(ctx, style_, keys[i])};
    if (JS_IsException(value.v)) throw om::js_error();
    // A name the lookup does not know gets id 0 and is still handed to the parser with the others.
    entries.emplace_back(id < 0 ? 0 : id, value_to_wstring(ctx, value.v));
  }
  el->update_runtime_styles(
      v, doc,
      [&](html::style_prop_bag& map) {
        bool changed = false;
        // The |= makes every entry get parsed; a short-circuiting || would stop after the first
        // one that changed something.
        for (const auto& [id, text] : entries) changed |= ss->parse_runtime_style(map, doc, id, text());
        return changed;
      },
      false);
}

}  // namespace qjs
