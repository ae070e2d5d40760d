// Asset: the script objects of native assets (controls). Its properties and methods come from the
// asset's class record: a property read calls the entry's getter, a write its setter; a method is
// a script function of the declared parameter count.
#include <cstring>
#include "base/utf.h"
#include "dom/ports/control.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_members.h"

namespace qjs {

namespace {

void finalize_asset(JSRuntime* rt, JSValue val);
int asset_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
int asset_set_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst value, JSValueConst receiver,
                       int flags);

// Only own-property lookup and assignment are replaced. QuickJS answers reads and "in" through the
// lookup; with no name-listing hook, the record's members do not show up in Object.keys.
JSClassExoticMethods asset_exotic = {&asset_get_own_property, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     &asset_set_property};
script_class asset_class{"Asset", &finalize_asset, &asset_exotic};

void finalize_asset(JSRuntime*, JSValue val) {
  // Gives back the reference that wrap_asset took.
  if (auto* a = static_cast<hom_asset_t*>(JS_GetOpaque(val, asset_class.id)); a && a->isa)
    a->isa->asset_release(a);
}

hom_asset_t* asset_of(JSValueConst obj) {
  // Null before the class has an id, for objects of another class, and for an asset whose isa is
  // cleared.
  auto* a = asset_class.id ? static_cast<hom_asset_t*>(JS_GetOpaque(obj, asset_class.id)) : nullptr;
  return a && a->isa ? a : nullptr;
}

const hom_class_record* record_of(hom_asset_t* a) {
  return a && a->isa->asset_get_passport ? a->isa->asset_get_passport(a) : nullptr;
}

// The function carries only the method's index in data[0]. The asset and its record are found
// again from this_val at each call, so the index is checked against the record found now, not the
// one it was read from.
JSValue call_method(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int, JSValue* data) {
  return member(ctx, [&] {
    hom_asset_t* a = asset_of(this_val);
    if (!a) throw om::type_error("The asset is gone");
    const hom_class_record* rec = record_of(a);
    int32_t index = 0;
    JS_ToInt32(ctx, &index, data[0]);
    if (!rec || index < 0 || index >= rec->method_count) throw om::type_error("The asset is gone");
    tool::array<tool::value> args;
    for (int i = 0; i < argc; ++i) args.push(script_to_value(ctx, argv[i]));
    tool::value result;
    // With no arguments the pointer is null, because an empty array has no first element to point
    // at.
    if (!rec->methods[index].call(a, unsigned(args.length()), args.length() ? &args[0] : nullptr, result)) {
      // A method that refuses its arguments says why in an error value.
      if (result.is_error_string()) throw om::type_error(tool::ustring_to_utf8(result.get_chars()).c_str());
      throw om::type_error("The asset is gone");
    }
    return value_to_script(ctx, result);
  });
}

// Searches the record's properties, then its methods, then the get_property fallback; the first
// that answers wins. Returns 1 when found, 0 to let the engine go on to the prototype, -1 with an
// exception pending. desc is null when only presence is asked: the getter still runs, but no value
// is made.
int asset_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop) {
  hom_asset_t* a = asset_of(obj);
  const hom_class_record* rec = record_of(a);
  if (!rec) return FALSE;
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) return -1;
  int answer = FALSE;
  for (int i = 0; i < rec->property_count && !answer; ++i)
    if (std::strcmp(rec->properties[i].name, name) == 0) {
      tool::value v;
      // A missing or refusing getter does not end the search, so a method or the fallback may
      // still supply the name.
      if (rec->properties[i].get && rec->properties[i].get(a, v)) {
        if (desc) {
          desc->flags = JS_PROP_ENUMERABLE | (rec->properties[i].set ? JS_PROP_WRITABLE : 0);
          desc->value = value_to_script(ctx, v);
          desc->getter = desc->setter = JS_UNDEFINED;
        }
        answer = TRUE;
      }
    }
  for (int i = 0; i < rec->method_count && !answer; ++i)
    if (std::strcmp(rec->methods[i].name, name) == 0) {
      if (desc) {
        // Each read makes a new function object, so asset.f === asset.f is false. The index is a
        // plain integer and needs no freeing.
        JSValue index = JS_NewInt32(ctx, i);
        desc->flags = 0;
        desc->value = JS_NewCFunctionData(ctx, &call_method, rec->methods[i].parameter_count, 0, 1, &index);
        desc->getter = desc->setter = JS_UNDEFINED;
      }
      answer = TRUE;
    }
  if (!answer && rec->get_property) {
    tool::value v;
    if (rec->get_property(a, name, v)) {
      if (desc) {
        desc->flags = JS_PROP_ENUMERABLE;
        desc->value = value_to_script(ctx, v);
        desc->getter = desc->setter = JS_UNDEFINED;
      }
      answer = TRUE;
    }
  }
  JS_FreeCString(ctx, name);
  return answer;
}

// Tries the matching property's setter, then set_property, which also gets names whose setter is
// missing or refused. A dead asset throws; an asset without a record just answers FALSE, as does a
// value nobody took.
int asset_set_property(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst value, JSValueConst, int) {
  hom_asset_t* a = asset_of(obj);
  const hom_class_record* rec = record_of(a);
  if (!a) {
    JS_ThrowTypeError(ctx, "The asset is gone");
    return -1;
  }
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) return -1;
  tool::value v = script_to_value(ctx, value);
  bool done = false;
  for (int i = 0; rec && i < rec->property_count && !done; ++i)
    if (std::strcmp(rec->properties[i].name, name) == 0 && rec->properties[i].set) done = rec->properties[i].set(a, v);
  if (!done && rec && rec->set_property) done = rec->set_property(a, name, v);
  JS_FreeCString(ctx, name);
  return done ? TRUE : FALSE;
}

}  // namespace

JSValue wrap_asset(JSContext* ctx, hom_asset_t* asset) {
  if (!asset || !asset->isa) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(asset_class.id));
  if (JS_IsException(obj)) return obj;
  // The reference is taken only once the object exists, so a failed creation leaves the count
  // unchanged.
  asset->isa->asset_add_ref(asset);
  JS_SetOpaque(obj, asset);
  return obj;
}

// Asset objects are made by native code only: the class has a prototype and no constructor.
void define_asset_class(JSContext* ctx, JSValueConst) {
  // Must come first, since the prototype is stored under the class id. JS_SetClassProto takes over
  // proto, so it is not freed here.
  register_class(JS_GetRuntime(ctx), asset_class);
  JSValue proto = JS_NewObject(ctx);
  if (!JS_IsException(proto)) JS_SetClassProto(ctx, asset_class.id, proto);
}

}  // namespace qjs
