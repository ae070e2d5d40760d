// qjs::vnode_builder: turns one VNode into native nodes. Components are resolved first (their
// element may come from the component instance), then the element gets its props sorted into
// attributes, state values, event handlers and run-time styles, and its kids are flattened and
// built below it. A fragment puts its kids straight into the host. Every element a build makes
// records on its script object what made it ([Symbol.factory]) and with which props
// ([Symbol.props]), which patching reads to recognise it.
#pragma once
#include <utility>
#include <vector>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "dom/attribute_list.h"
#include "dom/element.h"
#include "quickjs.h"
#include "xdomjs/context.h"

namespace html {
class host_view;
}

namespace qjs {

// Pushes an element as the view's update scope while it lives: the changes inside are restyled
// and laid out once, when the outermost scope is popped. Nothing without a view or element.
class update_scope {
 public:
  update_scope(html::view* v, html::element* el);
  ~update_scope();
  update_scope(const update_scope&) = delete;
  update_scope& operator=(const update_scope&) = delete;

 private:
  html::host_view* v_;
  bool pushed_ = false;
};

// Flattened kids: VNodes and strings, owned.
class kid_list {
 public:
  explicit kid_list(JSContext* ctx) : ctx_(ctx) {}
  ~kid_list();
  kid_list(const kid_list&) = delete;
  kid_list& operator=(const kid_list&) = delete;
  void push(JSValue v) { items_.push_back(v); }  // takes the reference
  size_t size() const { return items_.size(); }
  JSValueConst operator[](size_t i) const { return items_[i]; }

 private:
  JSContext* ctx_;
  std::vector<JSValue> items_;
};

// The kids of the VNode with function components expanded, fragments and nested Arrays opened,
// false, null and undefined dropped and other values turned into strings; `parent` is the element
// passed to component functions.
void flatten_kids(JSContext* ctx, JSValueConst vnode, html::element* parent, kid_list& out, int depth = 0);

class vnode_builder {
 public:
  vnode_builder(JSContext* ctx, JSValueConst vnode, html::element* host, int depth = 0);
  ~vnode_builder();
  vnode_builder(const vnode_builder&) = delete;
  vnode_builder& operator=(const vnode_builder&) = delete;

  // Builds the VNode; the element made (or supplied by a component), or null when it is the host
  // or nothing was built. Script exceptions of components propagate as om::js_error; nodes
  // already added to the host stay.
  tool::handle<html::element> build(bool prepend);
  // Makes the element's attributes, state, handlers and run-time styles follow the VNode's props.
  void apply_props(html::element* el);
  // The nodes built from the kids when the build gave no element of its own.
  const tool::array<tool::handle<html::node>>& built_nodes() const { return nodes_; }

 private:
  void convert_prop(JSAtom name, JSValueConst value);
  void add_kid(JSValueConst kid);
  // The script properties that are not attributes: value, inner HTML, data and state names.
  void apply_state_values(html::element* el);
  void set_script_data(html::element* el, const tool::value& data);
  void apply_handlers(html::element* el);
  void apply_style(html::element* el);

  xcontext cx_;
  JSValue vnode_;
  tool::handle<html::element> result_;
  tool::handle<html::element> host_;
  tool::array<tool::handle<html::node>> nodes_;
  html::attribute_list attributes_;
  std::vector<std::pair<tool::string, tool::value>> state_values_;
  JSValue style_ = JS_UNDEFINED;
  std::vector<std::pair<tool::ustring, tool::value>> handlers_;
  int depth_;
};

}  // namespace qjs
