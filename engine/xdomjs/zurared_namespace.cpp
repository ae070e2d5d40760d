// The script namespace `Zurared`: tests on VNodes, their parts, and clones with other props or kids.
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"
#include "xdomjs/runtime.h"
#include "xdomjs/vnode.h"

namespace qjs {

// Collects the enumerable string and symbol keys. A value that is not an object is no error; the
// lookup is simply skipped. On failure the fields are reset before the throw, and the destructor
// will not run for an object whose constructor threw.
own_keys::own_keys(JSContext* ctx, JSValueConst obj) : ctx_(ctx) {
  if (!JS_IsObject(obj)) return;
  if (JS_GetOwnPropertyNames(ctx, &names_, &count_, obj, JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK | JS_GPN_ENUM_ONLY) < 0) {
    names_ = nullptr;
    count_ = 0;
    throw om::js_error();
  }
}

// Every atom in the list carries its own reference, so each is freed before the array itself.
own_keys::~own_keys() {
  for (uint32_t i = 0; i < count_; ++i) JS_FreeAtom(ctx_, names_[i].atom);
  js_free(ctx_, names_);
}

namespace {

// Copies the own enumerable properties of `from` onto `to` by assignment, skipping one name.
void assign_props(JSContext* ctx, JSValueConst to, JSValueConst from, JSAtom skip) {
  own_keys keys(ctx, from);
  for (uint32_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == skip) continue;
    // Getters of the source and setters of the target may run here and throw. JS_SetProperty takes
    // over `v` even when it fails, so it is not freed.
    JSValue v = JS_GetProperty(ctx, from, keys[i]);
    if (JS_IsException(v) || JS_SetProperty(ctx, to, keys[i], v) < 0) throw om::js_error();
  }
}

JSValueConst vnode_arg(JSContext* ctx, int argc, JSValueConst* argv) {
  JSValueConst v = arg(argc, argv, 0);
  if (!is_vnode(ctx, v)) throw om::type_error("not VNode");
  return v;
}

JSValue is_node(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return JS_NewBool(ctx, is_vnode(ctx, arg(argc, argv, 0)));
}

JSValue tag_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] { return vnode_item(ctx, vnode_arg(ctx, argc, argv), 0); });
}

JSValue kids_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // vnode_item hands out a reference of its own, so a value that is no array has to be freed
    // before undefined is returned in its place.
    JSValue kids = vnode_item(ctx, vnode_arg(ctx, argc, argv), 2);
    if (JS_IsArray(ctx, kids) > 0) return kids;
    JS_FreeValue(ctx, kids);
    return JS_UNDEFINED;
  });
}

JSValue props_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValue props = vnode_item(ctx, vnode_arg(ctx, argc, argv), 1);
    if (JS_IsObject(props)) return props;
    JS_FreeValue(ctx, props);
    return JS_UNDEFINED;
  });
}

// A scoped script value.
struct zurared_held {
  JSContext* ctx;
  JSValue v;
  ~zurared_held() { JS_FreeValue(ctx, v); }
};

// Takes the tag from item 0, props from item 1 and kids from item 2 of the old VNode, replacing
// kids only when an array is given. Old props {key: 1, a: 2} with new props {key: 9, b: 3} give
// {key: 1, a: 2, b: 3}. The scoped values release their references on a throw as well.
JSValue clone_of(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    JSValueConst old = vnode_arg(ctx, argc, argv);
    JSValueConst props = arg(argc, argv, 1), kids = arg(argc, argv, 2);
    zurared_held tag{ctx, vnode_item(ctx, old, 0)};
    zurared_held old_props{ctx, vnode_item(ctx, old, 1)};
    zurared_held new_kids{ctx, JS_IsArray(ctx, kids) > 0 ? JS_DupValue(ctx, kids) : vnode_item(ctx, old, 2)};
    zurared_held new_props{ctx, JS_UNDEFINED};
    if (JS_IsObject(props)) {
      // The clone keeps the old key whatever the new props say: it stands for the same item.
      new_props.v = clone_props(ctx, old_props.v);
      if (JS_IsException(new_props.v)) throw om::js_error();
      assign_props(ctx, new_props.v, props, runtime_of(ctx)->atoms().key);
    } else {
      // Without new props both VNodes share the same props object.
      new_props.v = JS_DupValue(ctx, old_props.v);
    }
    JSValueConst items[3] = {tag.v, new_props.v, new_kids.v};
    return make_vnode(ctx, 3, items);
  });
}

const JSCFunctionListEntry zurared_functions[] = {
    function_entry("isNode", 1, is_node),
    function_entry("tagOf", 1, tag_of),
    function_entry("kidsOf", 1, kids_of),
    function_entry("propsOf", 1, props_of),
    function_entry("cloneOf", 3, clone_of),
};

}  // namespace

// Turns a thrown error into JS_EXCEPTION after freeing the half-filled copy, so callers test the
// result instead of catching. Props that are not an object give an empty object.
JSValue clone_props(JSContext* ctx, JSValueConst props) {
  JSValue out = JS_NewObject(ctx);
  if (JS_IsException(out)) return out;
  try {
    assign_props(ctx, out, props, JS_ATOM_NULL);
  } catch (const om::error&) {
    JS_FreeValue(ctx, out);
    return JS_EXCEPTION;
  }
  return out;
}

void define_zurared(JSContext* ctx, JSValueConst global) {
  JSValue ns = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ns, zurared_functions, int(std::size(zurared_functions)));
  // Takes over `ns`, so it is not freed here. With only the configurable flag, scripts can't
  // assign to the name or enumerate it, but can delete or redefine it.
  JS_DefinePropertyValueStr(ctx, global, "Zurared", ns, JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
