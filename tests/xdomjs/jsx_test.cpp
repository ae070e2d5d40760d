// JSX in a context: elements evaluate to VNodes through the default JSX function, which scripts may
// replace with another object only.
#include <gtest/gtest.h>
#include "script_fixture.h"
#include "xdomjs/vnode.h"

using script_test::script_fixture;

namespace {

class script_jsx : public script_fixture {
 protected:
  // The completion value belongs to the caller, so it is freed here once the mark has been read.
  bool vnode(const std::string& code) {
    JSValue v = JS_UNDEFINED;
    EXPECT_TRUE(cx->eval(tool::chars(code.c_str(), code.size()), tool::chars("jsx.js"), &v)) << out.text;
    bool r = qjs::is_vnode(ctx(), v);
    JS_FreeValue(ctx(), v);
    return r;
  }
};

TEST_F(script_jsx, AnElementEvaluatesToAVNode) {
  // x is a global, so the scripts run after this one in the same test still see it.
  EXPECT_EQ(run("var x = 5; JSON.stringify(<div id=\"a\">{x}</div>)"), R"(["div",{"id":"a"},[5]])");
  EXPECT_TRUE(vnode("<div id=\"a\">{x}</div>"));
  EXPECT_TRUE(vnode("<></>"));
  EXPECT_EQ(run("(<></>)[0] === ''"), "true");
}

TEST_F(script_jsx, OnlyTheDefaultFunctionMarksVNodes) {
  EXPECT_FALSE(vnode("['div', null, []]")) << "a literal array lacks the mark";
  // The mark depends on the arguments: properties may be null but not undefined or left out, and
  // the children must be an array. Pushing a fourth item onto a marked array loses the mark.
  EXPECT_TRUE(vnode("JSX('div', null, [])"));
  EXPECT_FALSE(vnode("JSX('div', undefined, [])"));
  EXPECT_FALSE(vnode("JSX('div')"));
  EXPECT_FALSE(vnode("JSX('div', {}, 'kids')"));
  EXPECT_FALSE(vnode("var v = JSX('div', {}, []); v.push(1); v"));
  EXPECT_EQ(run("JSX.length + JSX.name"), "3JSX");
}

TEST_F(script_jsx, TheGlobalTakesObjectsOnly) {
  EXPECT_EQ(run("try { JSX = 5; 'set' } catch (e) { e.name }"), "TypeError");
  EXPECT_EQ(run("try { JSX = null; 'set' } catch (e) { e.name }"), "TypeError");
  // Comes last because it replaces the function for the rest of this context.
  EXPECT_EQ(run("JSX = (t, p, k) => 'custom ' + t; <b/>"), "custom b");
}

}  // namespace
