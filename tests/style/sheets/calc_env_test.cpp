// calc() lengths run as scripts for the element they size: percentages through the conversion that
// asked, the element's attributes and states, functions over related elements, and expressions
// that cannot run.
#include <gtest/gtest.h>

#include "base/eval/compiler.h"
#include "base/utf.h"
#include "style/sheets/calc_env.h"
#include "style/values/length_expression.h"
#include "style_fixtures.h"

namespace {

tool::handle<html::length_expression> compile(const char16_t* text) {
  tool::handle<tool::eval::conduit> code(new tool::eval::conduit);
  tool::eval::eval_compiler compiler(code, tool::chars("t.css"), 1, nullptr);
  tool::eval::compile_list(compiler, tool::wchars(text));
  return new html::length_expression(code, tool::ustring(text));
}

struct CalcEnv : ::testing::Test {
  void SetUp() override { html::install_expression_evaluator(); }
  tool::handle<html::element> doc =
      style_test::make_document("<div id=box><p id=a w=12px n=3>x</p><p id=b></p><p id=c></p></div>");
};

TEST_F(CalcEnv, ExpressionsRunForTheElementTheySize) {
  struct row {
    const char16_t* text;
    const char* element;
    float want;
  } rows[] = {
      {u"50% - 10px", "a", 190},  // percentages of the conversion's base (400)
      {u"10px", "a", 10},
      {u"2 * 15px + 1in", "a", 126},
      {u"self.w + 1px", "a", 13},             // an attribute with a unit reads as a length
      {u"self.n * 10px", "a", 30},            // a number attribute reads as a number
      {u"self.missing || 2px", "a", 2},  // an absent attribute is undefined
      {u"children() * 5px", "box", 15},
      {u"self:index * 7px", "b", 14},  // 1-based position among the element children
      {u"child(2) && 1px || 2px", "box", 1},
      {u"child(4) && 1px || 2px", "box", 2},  // no fourth child
      {u"parent() && 1px || 2px", "a", 1},
      {u"3.7", "a", 3},  // a plain number is whole pixels, truncated
  };
  for (const row& r : rows) {
    html::element* el = style_test::by_id(doc, r.element);
    ASSERT_NE(el, nullptr);
    tool::handle<html::length_expression> e = compile(r.text);
    html::element_context ctx(nullptr, el);
    html::pixels px(ctx, html::length_triple::make_expression(e.ptr()), {400, 300});
    EXPECT_EQ(px.width_px(), r.want) << tool::ustring_to_utf8(r.text).c_str();
    // The conversion keeps its expression: asked again, it answers the same.
    EXPECT_EQ(px.width_px(), r.want) << tool::ustring_to_utf8(r.text).c_str();
    EXPECT_TRUE(html::pixels::expression_evaluable(ctx, tool::value::make_native(e.ptr())));
  }
}

TEST_F(CalcEnv, ExpressionsThatCannotRunConvertToZeroAndAreNotEvaluable) {
  html::element* a = style_test::by_id(doc, "a");
  for (const char16_t* text : {u"no_such_function(1)", u"self:no_such_state || 2px", u"\"text\""}) {
    tool::handle<html::length_expression> e = compile(text);
    html::element_context ctx(nullptr, a);
    html::pixels px(ctx, html::length_triple::make_expression(e.ptr()), {400, 300});
    EXPECT_EQ(px.width_px(), 0) << tool::ustring_to_utf8(text).c_str();
    EXPECT_FALSE(html::pixels::expression_evaluable(ctx, tool::value::make_native(e.ptr())))
        << tool::ustring_to_utf8(text).c_str();
  }
}

}  // namespace
