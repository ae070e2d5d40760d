/*
 * Resolves component VNodes into the VNodes of ordinary elements and runs the life cycle calls.
 * render_vnode calls a function component, or gets an instance from class_instance and calls its
 * `render`, then recurses while the result is a VNode with a function tag; on the way back
 * merge_outer_props puts outer props on the result. The holder passed through these levels carries
 * the element, whose script object is the class instance. Later updates start in
 * element_component_update, which posts an event; handle_component_event answers it by rendering
 * again and passing the VNode to patch_element.
 */
#include "xdomjs/vnode_components.h"
#include "dom/tag_table.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/script_handlers.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_patch.h"

namespace qjs {

using html::element;

namespace {

// A scoped script value.
struct component_held {
  JSContext* ctx;
  JSValue v;
  // Frees on every exit, also when a C++ exception unwinds. QuickJS ignores the free of undefined
  // or null, so a holder may start with one of these and receive its value later.
  ~component_held() { JS_FreeValue(ctx, v); }
};

// Props and kids as component code receives them: undefined in place of null.
JSValue item_or_undefined(JSContext* ctx, JSValueConst vnode, uint32_t i) {
  JSValue v = vnode_item(ctx, vnode, i);
  return JS_IsNull(v) ? JS_UNDEFINED : v;
}

// Calls component code; a script exception throws, pending promise jobs are asked for.
JSValue call_component(JSContext* ctx, JSValueConst fn, JSValueConst this_val, int argc, JSValueConst* argv) {
  context* c = context::of(ctx);
  JSValue r = c ? c->call(fn, this_val, argc, const_cast<JSValueConst*>(argv))
                : JS_Call(ctx, fn, this_val, argc, const_cast<JSValueConst*>(argv));
  // Asked for before the exception test, so jobs queued by code that then threw still get their
  // turn.
  request_job_pump(ctx);
  // The script exception stays pending in the context; js_error only unwinds to a catch such as
  // the one in patch_element, which fetches it.
  if (JS_IsException(r)) throw om::js_error();
  return r;
}

// Makes the object the element's script object; an object of the Element class that has no
// element yet takes this one as its native.
void bind_instance(JSContext* ctx, element* el, JSValueConst obj) {
  if (JS_GetOpaque(obj, element_class.id) == no_native) {
    // The pointer stored in the object counts as a reference of its own.
    el->ext_add_ref();
    JS_SetOpaque(obj, el);
  }
  // From here on wrap_node and cached_wrapper find this instance for the element, which is how the
  // next render recognizes it.
  if (context* c = context::of(ctx)) el->script_object = new wrapper_ref(c, obj);
}

// Null counts as set: an outer id of null still replaces the rendered id.
bool is_set(JSValueConst v) { return !JS_IsUndefined(v); }

// The class component's instance on the holder's element, made or replaced as needed.
JSValue class_instance(JSContext* ctx, JSValueConst cls, JSValueConst props, JSValueConst kids,
                       tool::handle<element>& holder) {
  JSValueConst args[2] = {props, kids};
  if (holder) {
    component_held obj{ctx, wrap_node(ctx, holder)};
    // An instance of a subclass of cls also passes and is reused. A negative result means the test
    // itself threw.
    int is = JS_IsObject(obj.v) ? JS_IsInstanceOf(ctx, obj.v, cls) : 0;
    if (is < 0) throw om::js_error();
    if (is) return JS_DupValue(ctx, obj.v);
    context* c = context::of(ctx);
    // The old instance is told while it is still the element's script object; after bind_instance
    // the hook would reach the new one.
    if (c) unmount_component(c, holder);
    JSValue made = JS_CallConstructor(ctx, cls, 2, args);
    if (JS_IsException(made)) throw om::js_error();
    bind_instance(ctx, holder, made);
    auto* v = dynamic_cast<html::host_view*>(xcontext(ctx).view());
    if (v && c) {
      // The mount call waits in the queue because the new instance has not rendered yet. The weak
      // handle keeps the queue from prolonging the element's life; if the element is gone by then,
      // the functor does nothing.
      tool::weak_handle<element> weak(holder.ptr());
      tool::handle<context> hold(c);
      v->post_functor(
          [weak, hold] {
            if (tool::handle<element> el = weak.lock()) mount_component(hold, el);
            return true;
          },
          false);
    }
    return made;
  }
  JSValue made = JS_CallConstructor(ctx, cls, 2, args);
  if (JS_IsException(made)) throw om::js_error();
  // The rendered tag is not known yet, so the element starts with TAG_WIDGET and render_vnode sets
  // the real tag afterwards. No mount call is posted on this path, the element is only flagged.
  tool::handle<element> el(new element(html::TAG_WIDGET));
  el->flags2 |= html::element_flags::MOUNT_PENDING;
  bind_instance(ctx, el, made);
  // Assigned last: when the constructor throws, the caller's holder stays empty.
  holder = el;
  return made;
}

}  // namespace

bool is_component_class(JSContext* ctx, JSValueConst tag) {
  if (!JS_IsFunction(ctx, tag)) return false;
  // An arrow function has no `prototype`, so it ends below as a function component. An inherited
  // `render` counts, but one that is only assigned to the instance in the constructor does not.
  component_held proto{ctx, JS_GetPropertyStr(ctx, tag, "prototype")};
  if (JS_IsException(proto.v)) throw om::js_error();
  if (!JS_IsObject(proto.v)) return false;
  component_held render{ctx, JS_GetProperty(ctx, proto.v, runtime_of(ctx)->atoms().render)};
  if (JS_IsException(render.v)) throw om::js_error();
  return JS_IsFunction(ctx, render.v);
}

bool merge_outer_props(JSContext* ctx, JSValueConst rendered, JSValueConst component) {
  component_held outer{ctx, vnode_item(ctx, component, 1)};
  if (!JS_IsObject(outer.v)) return false;
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  // Order matters: entries 0 to 3 are copied over by the loop below, entry 4 is the class and is
  // joined instead.
  JSAtom names[] = {a.id, a.name, a.type, a.key, a.class_};
  JSValue got[5];
  bool any = false;
  for (int i = 0; i < 5; ++i) {
    got[i] = JS_GetProperty(ctx, outer.v, names[i]);
    if (JS_IsException(got[i])) {
      // The guard that frees the whole array is not in place yet, so the values read so far are
      // released by hand.
      for (int k = 0; k < i; ++k) JS_FreeValue(ctx, got[k]);
      throw om::js_error();
    }
    any |= is_set(got[i]);
  }
  struct release {
    JSContext* ctx;
    JSValue* v;
    ~release() {
      for (int i = 0; i < 5; ++i) JS_FreeValue(ctx, v[i]);
    }
  } hold_got{ctx, got};
  // With nothing to merge the rendered VNode is left untouched and gets no props object.
  if (!any) return false;
  component_held props{ctx, vnode_item(ctx, rendered, 1)};
  if (!JS_IsObject(props.v)) {
    // A rendered VNode without props gets an object of its own for the outer ones.
    props.v = JS_NewObject(ctx);
    if (JS_SetPropertyUint32(ctx, rendered, 1, JS_DupValue(ctx, props.v)) < 0) throw om::js_error();
  }
  for (int i = 0; i < 4; ++i)
    if (is_set(got[i]) && JS_SetProperty(ctx, props.v, names[i], JS_DupValue(ctx, got[i])) < 0) throw om::js_error();
  if (is_set(got[4])) {
    component_held inner{ctx, JS_GetProperty(ctx, props.v, a.class_)};
    if (JS_IsException(inner.v)) throw om::js_error();
    JSValue joined;
    if (is_set(inner.v)) {
      // A rendered class "card" and an outer class "wide" give "card wide". Without a rendered
      // class the outer value is passed on as it is, not turned into a string.
      tool::string text = value_to_string(ctx, inner.v) + " " + value_to_string(ctx, got[4]);
      joined = new_string(ctx, text());
    } else {
      joined = JS_DupValue(ctx, got[4]);
    }
    // JS_SetProperty takes over the reference to `joined` even when it fails, so it is not freed
    // here.
    if (JS_SetProperty(ctx, props.v, a.class_, joined) < 0) throw om::js_error();
  }
  return true;
}

JSValue render_vnode(JSContext* ctx, JSValueConst vnode, tool::handle<element>& holder, element* parent, int depth) {
  // Stops a component that keeps rendering itself, directly or through others.
  if (depth > max_vnode_depth) throw_too_deep();
  component_held tag{ctx, vnode_item(ctx, vnode, 0)};
  // A string tag ends the recursion. The kids of that VNode are not resolved here.
  if (JS_IsString(tag.v)) return JS_DupValue(ctx, vnode);
  if (!JS_IsFunction(ctx, tag.v)) return JS_NULL;
  component_held props{ctx, item_or_undefined(ctx, vnode, 1)};
  component_held kids{ctx, item_or_undefined(ctx, vnode, 2)};
  component_held parent_obj{ctx, parent ? wrap_node(ctx, parent) : JS_NULL};
  JSValueConst args[3] = {props.v, kids.v, parent_obj.v};
  component_held result{ctx, JS_UNDEFINED};
  if (is_component_class(ctx, tag.v)) {
    component_held instance{ctx, class_instance(ctx, tag.v, props.v, kids.v, holder)};
    component_held proto{ctx, JS_GetPropertyStr(ctx, tag.v, "prototype")};
    component_held update{ctx, JS_GetPropertyStr(ctx, proto.v, "this")};
    if (JS_IsException(update.v)) throw om::js_error();
    // Called for new and reused instances alike. A reused one is not constructed again, so this is
    // where it can take in changed props before `render` runs.
    if (JS_IsFunction(ctx, update.v)) JS_FreeValue(ctx, call_component(ctx, update.v, instance.v, 3, args));
    // Read from the instance, so a `render` assigned to the object wins over the one of its class.
    component_held render{ctx, JS_GetProperty(ctx, instance.v, runtime_of(ctx)->atoms().render)};
    if (JS_IsException(render.v)) throw om::js_error();
    component_held out{ctx, JS_IsFunction(ctx, render.v) ? call_component(ctx, render.v, instance.v, 3, args) : JS_UNDEFINED};
    // Stricter than for function components: null or an array from a class is an error.
    if (!is_vnode(ctx, out.v)) throw om::type_error("render() must return vnode");
    result.v = render_vnode(ctx, out.v, holder, parent, depth + 1);
    if (is_vnode(ctx, result.v)) {
      if (is_fragment_vnode(ctx, result.v)) throw om::type_error("render() must not return fragment");
      // Replaces the provisional tag from class_instance, or follows a reused instance that now
      // renders another tag.
      if (holder) holder->tag = vnode_tag_id(ctx, result.v);
    }
  } else {
    // A function component sees the script object of the element being patched as `this`, or null
    // when there is none yet.
    component_held self{ctx, holder ? wrap_node(ctx, holder) : JS_NULL};
    component_held out{ctx, call_component(ctx, tag.v, self.v, 3, args)};
    result.v = is_vnode(ctx, out.v) ? render_vnode(ctx, out.v, holder, parent, depth + 1) : JS_DupValue(ctx, out.v);
  }
  if (is_vnode(ctx, result.v)) {
    // Runs from the innermost component outwards. If A renders B with class "b" and B renders a
    // div with class "x", the div gets "x b" first and "x b a" once A's class "a" is added; A's id
    // likewise wins over B's.
    merge_outer_props(ctx, result.v, vnode);
    return JS_DupValue(ctx, result.v);
  }
  // An array is left to the caller; a string, number or undefined result becomes null.
  if (JS_IsArray(ctx, result.v) > 0) return JS_DupValue(ctx, result.v);
  return JS_NULL;
}

JSValue expand_function_components(JSContext* ctx, JSValueConst kid, element* parent, int depth) {
  component_held cur{ctx, JS_DupValue(ctx, kid)};
  for (int round = 0; is_vnode(ctx, cur.v); ++round) {
    component_held tag{ctx, vnode_item(ctx, cur.v, 0)};
    // Class components stop the loop because their instance needs a holder, which only
    // render_vnode has.
    if (!JS_IsFunction(ctx, tag.v) || is_component_class(ctx, tag.v)) break;
    if (depth + round > max_vnode_depth) throw_too_deep();
    component_held props{ctx, item_or_undefined(ctx, cur.v, 1)};
    component_held kids{ctx, item_or_undefined(ctx, cur.v, 2)};
    component_held parent_obj{ctx, parent ? wrap_node(ctx, parent) : JS_NULL};
    JSValueConst args[3] = {props.v, kids.v, parent_obj.v};
    JSValue out = call_component(ctx, tag.v, JS_UNDEFINED, 3, args);
    if (is_vnode(ctx, out)) {
      try {
        // `out` has no holder yet, so it is freed by hand if the merge throws. The current VNode
        // must live until its props have been merged.
        merge_outer_props(ctx, out, cur.v);
      } catch (...) {
        JS_FreeValue(ctx, out);
        throw;
      }
    }
    JS_FreeValue(ctx, cur.v);
    cur.v = out;
  }
  JSValue r = cur.v;
  // The reference moves to the caller; undefined leaves the destructor nothing to free.
  cur.v = JS_UNDEFINED;
  return r;
}

namespace {

// Calls the script object's method by name with no arguments; an exception is reported. With
// `from_class` the method is looked up on the object's prototype chain only: an element leaving
// the view is not asked for its controls' properties.
void call_hook(context* cx, element* el, JSAtom name, bool from_class) {
  if (!cx || !el) return;
  JSContext* ctx = cx->ctx();
  component_held self{ctx, JS_UNDEFINED};
  // An element without a script object has no hook to call, and none is made for it.
  if (!cached_wrapper(el, self.v, ctx)) return;
  component_held where{ctx, from_class ? JS_GetPrototype(ctx, self.v) : JS_DupValue(ctx, self.v)};
  if (!JS_IsObject(where.v)) return;
  component_held fn{ctx, JS_GetProperty(ctx, where.v, name)};
  if (JS_IsException(fn.v)) {
    cx->report_exception();
    return;
  }
  if (!JS_IsFunction(ctx, fn.v)) return;
  tool::handle<context> hold(cx);
  JSValue r = cx->call(fn.v, self.v, 0, nullptr);
  if (JS_IsException(r)) cx->report_exception();
  JS_FreeValue(ctx, r);
  cx->request_job_pump();
}

// Two values as componentUpdate compares them: strings by text, others by identity.
bool same_value(JSContext* ctx, JSValueConst a, JSValueConst b) {
  if (JS_IsString(a) && JS_IsString(b)) return value_to_string(ctx, a) == value_to_string(ctx, b);
  // Values of different tags differ, so an integer 1 and a float 1.0 count as a change.
  int ta = JS_VALUE_GET_NORM_TAG(a), tb = JS_VALUE_GET_NORM_TAG(b);
  if (ta != tb) return false;
  switch (ta) {
    case JS_TAG_INT: return JS_VALUE_GET_INT(a) == JS_VALUE_GET_INT(b);
    case JS_TAG_BOOL: return JS_VALUE_GET_BOOL(a) == JS_VALUE_GET_BOOL(b);
    // NaN is not equal to itself, so a NaN state value counts as a change on each call.
    case JS_TAG_FLOAT64: return JS_VALUE_GET_FLOAT64(a) == JS_VALUE_GET_FLOAT64(b);
    case JS_TAG_NULL:
    case JS_TAG_UNDEFINED: return true;
    // An array or object altered in place is still the same pointer and counts as unchanged; a new
    // copy with equal content counts as changed.
    default: return JS_VALUE_GET_PTR(a) == JS_VALUE_GET_PTR(b);
  }
}

}  // namespace

void mount_component(context* cx, element* el) {
  call_hook(cx, el, runtime_of(cx->ctx())->atoms().component_did_mount, false);
}

void unmount_component(context* cx, element* el) {
  call_hook(cx, el, runtime_of(cx->ctx())->atoms().component_will_unmount, true);
}

bool handle_component_event(context* cx, element* el, html::event* e) {
  JSContext* ctx = cx->ctx();
  tool::handle<context> hold(cx);
  tool::handle<element> hold_el(el);
  component_held self{ctx, JS_UNDEFINED};
  if (!cached_wrapper(el, self.v, ctx)) return false;
  const runtime_atoms& a = runtime_of(ctx)->atoms();
  if (e->type() == COMPONENT_UPDATE_REQUEST) {
    component_held render{ctx, JS_GetProperty(ctx, self.v, a.render)};
    if (JS_IsException(render.v)) {
      cx->report_exception();
      return false;
    }
    if (!JS_IsFunction(ctx, render.v)) return false;
    // Called without arguments here, unlike the first render: the component works from what its
    // instance holds.
    component_held out{ctx, cx->call(render.v, self.v, 0, nullptr)};
    cx->request_job_pump();
    if (JS_IsException(out.v)) {
      // The failure of `render` comes back to this element as a COMPONENT_ERROR event, which leads
      // to componentDidCatch below.
      send_component_error(ctx, el);
      return true;
    }
    if (!is_vnode(ctx, out.v)) return false;
    // patch_element already turns script errors of component code into an event; whatever else it
    // throws arrives here as an exception value and is reported.
    JSValue r = om::guarded(ctx, [&] {
      patch_element(ctx, el, out.v, patch_whole);
      return JS_UNDEFINED;
    });
    if (JS_IsException(r)) cx->report_exception();
    return true;
  }
  // An error of a patch: componentDidCatch(error, source).
  component_held fn{ctx, JS_GetProperty(ctx, self.v, a.component_did_catch)};
  if (JS_IsException(fn.v)) {
    cx->report_exception();
    return false;
  }
  if (!JS_IsFunction(ctx, fn.v)) return false;
  component_held error{ctx, value_to_script(ctx, e->data)};
  auto* be = e->group() == html::HANDLE_BEHAVIOR_EVENT ? static_cast<html::event_behavior*>(e) : nullptr;
  component_held source{ctx, be && be->source() ? wrap_node(ctx, be->source()) : JS_NULL};
  JSValueConst args[2] = {error.v, source.v};
  component_held r{ctx, cx->call(fn.v, self.v, 2, args)};
  cx->request_job_pump();
  // A handler that throws still counts as having handled the event; its own exception is the one
  // reported here.
  if (JS_IsException(r.v)) {
    cx->report_exception();
    return true;
  }
  // Only a literal false declines the error. A handler that returns nothing gives undefined, which
  // counts as handled.
  return !(JS_IsBool(r.v) && !JS_VALUE_GET_BOOL(r.v));
}

JSValue element_component_update(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    JSValueConst state = arg(argc, argv, 0);
    // Without a state object there is nothing to compare, and a render is requested
    // unconditionally.
    if (JS_IsObject(state)) {
      int changes = 0;
      own_keys keys(ctx, state);
      for (uint32_t i = 0; i < keys.size(); ++i) {
        component_held now{ctx, JS_GetProperty(ctx, state, keys[i])};
        if (JS_IsException(now.v)) throw om::js_error();
        component_held was{ctx, JS_GetProperty(ctx, this_val, keys[i])};
        if (JS_IsException(was.v)) throw om::js_error();
        // With `count` at 1, a state of {count: 2} is assigned and leads to a render; the same
        // call again finds no difference and posts nothing. An empty object posts nothing either.
        if (same_value(ctx, now.v, was.v)) continue;
        if (JS_SetProperty(ctx, this_val, keys[i], JS_DupValue(ctx, now.v)) < 0) throw om::js_error();
        ++changes;
      }
      if (!changes) return JS_DupValue(ctx, this_val);
    }
    // Rendering waits until handle_component_event receives the event; by then all the changes
    // above are on the object.
    if (auto* v = dynamic_cast<html::host_view*>(xcontext(ctx).view())) {
      tool::handle<html::event_behavior> e(new html::event_behavior(el, el, COMPONENT_UPDATE_REQUEST, 0));
      v->post_event(e, true);
    }
    return JS_DupValue(ctx, this_val);
  });
}

}  // namespace qjs
