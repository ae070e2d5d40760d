// VNodes: the script Arrays that JSX elements evaluate to, [tag, props, kids], told apart from
// literal arrays by the mark in the Array's host slot, which scripts cannot set.
#pragma once
#include "quickjs.h"

namespace qjs {

constexpr uint32_t vnode_mark = 0xAFED;

// A new Array of the arguments, in order, carrying the VNode mark (the default JSX function).
JSValue make_vnode(JSContext* ctx, int argc, JSValueConst* argv);

// A dense Array of exactly 3 items with the mark, whose props are null or an object and whose kids
// are null or an Array.
bool is_vnode(JSContext* ctx, JSValueConst v);

// Item i of a VNode (0 tag, 1 props, 2 kids) as a new reference.
JSValue vnode_item(JSContext* ctx, JSValueConst vnode, uint32_t i);
// A tag whose text is empty or "fragment" (a function or other object never is one).
bool is_fragment_tag(JSContext* ctx, JSValueConst tag);
bool is_fragment_vnode(JSContext* ctx, JSValueConst vnode);
// The element tag id of a VNode's string tag, registering a new name; 0 for no VNode or a tag
// that is no string.
uint32_t vnode_tag_id(JSContext* ctx, JSValueConst vnode);
// ["fragment", null, kids] with the mark.
JSValue make_fragment(JSContext* ctx, JSValueConst kids);

// How deep component chains, nested kid arrays and nested VNodes may go (as deep as markup nests)
// before a build or patch gives up with a RangeError: a component that renders itself or an Array
// holding itself would otherwise never end, or end the process with a stack overflow.
constexpr int max_vnode_depth = 512;
[[noreturn]] void throw_too_deep();

// The own enumerable string and symbol keys of an object, in the engine's order (none for a
// value that is no object); a failure of the engine leaves its exception pending and throws.
class own_keys {
 public:
  own_keys(JSContext* ctx, JSValueConst obj);
  ~own_keys();
  own_keys(const own_keys&) = delete;
  own_keys& operator=(const own_keys&) = delete;
  uint32_t size() const { return count_; }
  JSAtom operator[](uint32_t i) const { return names_[i].atom; }

 private:
  JSContext* ctx_;
  JSPropertyEnum* names_ = nullptr;
  uint32_t count_ = 0;
};

// A new plain object with the own enumerable properties of `props` (none when it is no object).
JSValue clone_props(JSContext* ctx, JSValueConst props);

// The global `Zurared`: isNode, tagOf, kidsOf, propsOf and cloneOf.
void define_zurared(JSContext* ctx, JSValueConst global);

}  // namespace qjs
