// Patching an element from a VNode: the element and its subtree are made to match the VNode while
// every node that can be kept is kept (its script object, controls, component instance, run-time
// styles and state): matching children are morphed in place, moved children are moved, and only
// what has no counterpart is built or removed. Children match by kind, tag (or the component that
// made them) and key ("id", "key", "value" of options and buttons, "name"). The whole patch is one
// update scope of the view, so the tree is restyled once.
#pragma once
#include "base/resource.h"
#include "base/string.h"
#include "dom/element.h"
#include "dom/text.h"
#include "quickjs.h"

namespace qjs {

// Options of one patch.
struct morph_options {
  virtual ~morph_options() = default;
  // Asked before a kept text node takes a new text.
  virtual bool may_change_text(html::text*, tool::wchars) const { return true; }
  bool children_only = false;
};

// The option byte: 255 patches the element itself, 1 its children only, 0 the element too.
constexpr uint8_t patch_whole = 255;

// Patches the element (through its first control's mutation target) from the VNode: the patched
// element, or null when the patch built none or a script error of component code was turned into
// an error event (code 243) to `el`. Throws "operation disabled" and the render errors.
tool::handle<html::element> patch_element(JSContext* ctx, html::element* el, JSValueConst vnode, uint8_t option);

// The pending script exception of component code as an error event (code 243, data {message,
// stack}) sent to the element; reported when no handler takes it.
void send_component_error(JSContext* ctx, html::element* el);

// The two halves: the node made to match the value (a new node when none is given or it cannot be
// kept; null when nothing results), and the element's children made to match the VNode's kids.
tool::handle<html::node> morph_element(JSContext* ctx, const morph_options& o, html::node* n, JSValueConst value,
                                       int depth = 0);
void morph_children(JSContext* ctx, const morph_options& o, JSValueConst vnode, html::element* el, int depth = 0);

// Element.patch(vnode, childrenOnly).
JSValue element_patch(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

}  // namespace qjs
