// Zurared components: a VNode whose tag is a class with a `render` method, or any other function.
// Resolution turns a component VNode into the VNode of the element it renders, making, reusing or
// replacing the class instance, which is the script object of its element. The life cycle:
// constructor (props, kids), `this` (props, kids, parent), `render` (props, kids, parent);
// componentDidMount once the element is styled in a document; componentWillUnmount when it leaves
// the view or its instance is replaced; componentDidCatch for errors of a patch.
// `Element.componentUpdate` assigns changed state and posts one re-render request.
#pragma once
#include "base/resource.h"
#include "dom/element.h"
#include "quickjs.h"
#include "view/event.h"

namespace qjs {

class context;

// Behavior event codes of components.
enum component_event : uint32_t {
  REACTOR_RENDER_REQUEST = 241,
  COMPONENT_UPDATE_REQUEST = 242,
  COMPONENT_ERROR = 243,
};

// A function whose prototype has a `render` function.
bool is_component_class(JSContext* ctx, JSValueConst tag);

// Component resolution: the VNode to build for `vnode` (a new reference; an Array a function
// component returned; or null). `holder` may hold the element whose instance is reused or
// replaced; a new class instance's element is put there. `parent` goes to the component code.
// Script exceptions and the render errors throw.
JSValue render_vnode(JSContext* ctx, JSValueConst vnode, tool::handle<html::element>& holder, html::element* parent,
                     int depth = 0);

// A kid that is a function component's VNode expanded until it is none (new reference).
JSValue expand_function_components(JSContext* ctx, JSValueConst kid, html::element* parent, int depth);

// The outer props "id", "name", "type" and "key" of the component VNode replace the rendered
// VNode's; its "class" is joined after the rendered class. The rendered props change in place.
// False when the component VNode set none of them.
bool merge_outer_props(JSContext* ctx, JSValueConst rendered, JSValueConst component);

// The view's hooks: componentDidMount, componentWillUnmount (reported, never thrown).
void mount_component(context* cx, html::element* el);
void unmount_component(context* cx, html::element* el);
// The behavior events of components offered to an element's script side: true when handled.
bool handle_component_event(context* cx, html::element* el, html::event* e);

// Element.componentUpdate(state).
JSValue element_component_update(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

}  // namespace qjs
