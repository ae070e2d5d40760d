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

}  // namespace qjs
