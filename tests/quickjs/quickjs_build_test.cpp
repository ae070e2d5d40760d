// Proves the script engine was built with its bignum extension.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include "quickjs.h"

namespace {

// Evaluates short scripts in fresh contexts and compares their results as text, to show which
// number types the built engine offers. Each test owns a runtime and a context through smart
// pointers. The context is declared second and so freed first, as QuickJS requires: a runtime must
// outlive its contexts.
struct runtime_deleter {
  void operator()(JSRuntime* rt) const { JS_FreeRuntime(rt); }
};
struct context_deleter {
  void operator()(JSContext* ctx) const { JS_FreeContext(ctx); }
};

std::string eval_to_string(JSContext* ctx, const char* code) {
  JSValue v = JS_Eval(ctx, code, strlen(code), "<test>", JS_EVAL_TYPE_GLOBAL);
  if (JS_IsException(v)) {
    // Fetching the exception also clears it from the context, and the caller then owns the value.
    JSValue ex = JS_GetException(ctx);
    const char* msg = JS_ToCString(ctx, ex);
    std::string text = std::string("exception: ") + (msg ? msg : "?");
    JS_FreeCString(ctx, msg);
    JS_FreeValue(ctx, ex);
    return text;
  }
  const char* s = JS_ToCString(ctx, v);
  // The text is copied before the engine's string is freed; a failed conversion gives an empty
  // string.
  std::string text = s ? s : "";
  JS_FreeCString(ctx, s);
  JS_FreeValue(ctx, v);
  return text;
}

TEST(QuickJSBuild, BigIntInFreshContext) {
  std::unique_ptr<JSRuntime, runtime_deleter> rt(JS_NewRuntime());
  std::unique_ptr<JSContext, context_deleter> ctx(JS_NewContext(rt.get()));
  // 2 to the 64th exactly; an ordinary number would print 18446744073709552000.
  EXPECT_EQ(eval_to_string(ctx.get(), "String(2n ** 64n)"), "18446744073709551616");
  EXPECT_EQ(eval_to_string(ctx.get(), "typeof (2n ** 64n)"), "bigint");
}

TEST(QuickJSBuild, BignumIntrinsics) {
  std::unique_ptr<JSRuntime, runtime_deleter> rt(JS_NewRuntime());
  std::unique_ptr<JSContext, context_deleter> ctx(JS_NewContext(rt.get()));
  JS_AddIntrinsicBigFloat(ctx.get());
  JS_AddIntrinsicBigDecimal(ctx.get());
  JS_AddIntrinsicOperators(ctx.get());
  JS_EnableBignumExt(ctx.get(), 1);
  EXPECT_EQ(eval_to_string(ctx.get(), "typeof 1.5l"), "bigfloat");
  EXPECT_EQ(eval_to_string(ctx.get(), "String(1.5l + 2.25l)"), "3.75");
  EXPECT_EQ(eval_to_string(ctx.get(), "typeof 0.1m"), "bigdecimal");
  // Decimal arithmetic is exact here, where binary doubles give 0.30000000000000004.
  EXPECT_EQ(eval_to_string(ctx.get(), "String(0.1m + 0.2m)"), "0.3");
  EXPECT_EQ(eval_to_string(ctx.get(), "typeof Operators"), "function");
}

TEST(QuickJSBuild, BigFloatLiteralNeedsTheExtension) {
  std::unique_ptr<JSRuntime, runtime_deleter> rt(JS_NewRuntime());
  std::unique_ptr<JSContext, context_deleter> ctx(JS_NewContext(rt.get()));
  // No intrinsics were added to this context, so the global is absent.
  EXPECT_EQ(eval_to_string(ctx.get(), "typeof BigFloat"), "undefined");
}

}  // namespace
