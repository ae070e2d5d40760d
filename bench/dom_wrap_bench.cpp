// Wrapping elements for scripts and reading a member through the wrapper: 100,000 elements of a
// document each wrapped (the first wrapping makes and caches the object; later ones find it) and
// their `id` read from script, against a bare engine class whose objects carry an opaque native
// and one getter (the engine's own floor for a native member read).
#include <benchmark/benchmark.h>
#include <string>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "base/utf.h"
#include "null_script_host.h"
#include "quickjs.h"
#include "xdomjs/context.h"
#include "xdomjs/dom_binding.h"

namespace {

constexpr int element_count = 100000;

using null_host = bench::null_script_host;

tool::handle<html::document> make_document() {
  tool::handle<html::document> doc = new html::document(tool::chars("http://example.com/"), html::TAG_HTML);
  for (int i = 0; i < element_count; ++i) {
    tool::handle<html::element> el(new html::element(html::TAG_DIV));
    el->attributes.set(html::ATTR_ID, tool::utf8_to_ustring(tool::string::format("e%d", i)()));
    doc->append_child(el, nullptr);
  }
  return doc;
}

const char read_ids[] =
    "(function (list) { var n = 0; for (var i = 0; i < list.length; ++i) n += list[i].id.length; return n; })";

// Our binding: wrap every element (wrap_node) into an array, then read `id` through each.
void BM_WrapAndReadId(benchmark::State& state) {
  null_host host;
  tool::handle<html::document> doc = make_document();
  tool::handle<qjs::context> cx = new qjs::context(doc, &host);
  JSContext* ctx = cx->ctx();
  JSValue fn = JS_Eval(ctx, read_ids, sizeof(read_ids) - 1, "<bench>", JS_EVAL_TYPE_GLOBAL);
  for (auto _ : state) {
    JSValue list = JS_NewArray(ctx);
    for (int i = 0; i < element_count; ++i)
      JS_SetPropertyUint32(ctx, list, uint32_t(i), qjs::wrap_node(ctx, doc->children[i]));
    JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 1, &list);
    benchmark::DoNotOptimize(r);
    JS_FreeValue(ctx, r);
    JS_FreeValue(ctx, list);
  }
  JS_FreeValue(ctx, fn);
  cx = nullptr;
  state.SetItemsProcessed(state.iterations() * element_count);
}

// The floor: a bare class with an opaque native and one getter, objects made anew each round.
JSClassID bare_class_id = 0;

JSValue bare_get_id(JSContext* ctx, JSValueConst this_val) {
  auto* el = static_cast<html::element*>(JS_GetOpaque(this_val, bare_class_id));
  if (!el) return JS_ThrowTypeError(ctx, "no native");
  tool::ustring id = el->attributes.find(html::ATTR_ID);
  return JS_NewStringLen(ctx, tool::ustring_to_utf8(id()).c_str(), size_t(id.length()));
}

void BM_BareClassReadId(benchmark::State& state) {
  tool::handle<html::document> doc = make_document();
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JS_NewClassID(&bare_class_id);
  JSClassDef def{};
  def.class_name = "Bare";
  JS_NewClass(rt, bare_class_id, &def);
  JSValue proto = JS_NewObject(ctx);
  JSCFunctionListEntry getter{};
  getter.name = "id";
  getter.prop_flags = JS_PROP_CONFIGURABLE;
  getter.def_type = JS_DEF_CGETSET;
  getter.u.getset.get.getter = bare_get_id;
  JS_SetPropertyFunctionList(ctx, proto, &getter, 1);
  JS_SetClassProto(ctx, bare_class_id, proto);
  JSValue fn = JS_Eval(ctx, read_ids, sizeof(read_ids) - 1, "<bench>", JS_EVAL_TYPE_GLOBAL);
  for (auto _ : state) {
    JSValue list = JS_NewArray(ctx);
    for (int i = 0; i < element_count; ++i) {
      JSValue obj = JS_NewObjectClass(ctx, int(bare_class_id));
      JS_SetOpaque(obj, doc->children[i].ptr());
      JS_SetPropertyUint32(ctx, list, uint32_t(i), obj);
    }
    JSValue r = JS_Call(ctx, fn, JS_UNDEFINED, 1, &list);
    benchmark::DoNotOptimize(r);
    JS_FreeValue(ctx, r);
    JS_FreeValue(ctx, list);
  }
  JS_FreeValue(ctx, fn);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  state.SetItemsProcessed(state.iterations() * element_count);
}

BENCHMARK(BM_WrapAndReadId)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareClassReadId)->Unit(benchmark::kMillisecond);

}  // namespace
