/*
 * Runs compiled expressions on the machine and compares the result, or the error raised, with
 * tables of expected ones. The fixture gives each test two fresh hosts: env answers variables and
 * free calls, self answers what the text reaches through self. Text is compiled into a conduit,
 * which a new vm then runs against these hosts. Two tests work without a table: one runs hand-made
 * bytecode, the other random edits of seed expressions.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <random>
#include <string>
#include "base/eval/compiler.h"
#include "base/eval/opcodes.h"
#include "base/eval/vm.h"
#include "test_host.h"

using namespace tool::eval;
using eval_test::fake_host;
using eval_test::same_value;
using eval_test::utf8;
using tool::handle;
using tool::length_unit;
using tool::string_kind;
using tool::value;
using tool::wchars;

namespace {

class EvalVm : public ::testing::Test {
 protected:
  handle<fake_host> env{new fake_host};
  handle<fake_host> self{new fake_host};

  value eval(const char16_t* text) { return eval_test::run(eval_test::compile(text), env, self); }

  // Runs the text and answers the run-time error it raises.
  eval_runtime_error error_of(const char16_t* text, int start_line = 0, uint32_t steps = vm::default_step_limit,
                              uint32_t depth = vm::default_depth_limit) {
    // Compiling stays outside the try block, so a parse error is not mistaken for the run-time
    // error the caller asks for.
    handle<conduit> unit = eval_test::compile(text, start_line);
    vm machine(unit, env, self);
    machine.set_limits(steps, depth);
    try {
      machine.run();
    } catch (const eval_runtime_error& e) {
      return e;
    }
    ADD_FAILURE() << "no error: " << utf8(text);
    return eval_runtime_error(0, "", "", 0);
  }
};

// Whole-number arithmetic on lengths answers in ppx, whatever the unit was: 1em * 2 is 16 * 2 =
// 32, or 32000 thousandths.
value ppx(int px) { return value::make_thousandths(px * 1000, length_unit::ppx); }

}  // namespace

// Division and multiplication group to the right: 8/4/2 is 8/(4/2) = 4 and 8/2*2 is 8/(2*2) = 2.
// At the top level a comma list goes on after a false item, so 0, 5 gives 5 but 3, 5 gives 3,
// while in parentheses the last item is the value: (x = 2, x * 3) gives 6. Dividing by zero gives
// an empty value, not an error.
TEST_F(EvalVm, ExpressionValues) {
  env->vars[u"width"] = value(200);
  // In the colours red sits in the lowest byte: rgb(1, 2, 300) caps 300 at 255 and gives 0xFF0201.
  // The alpha of rgba goes into the top byte, where 0.5 becomes 0x80. Enumerating a string passes
  // character codes, so "ab" adds up to 97 + 98 = 195, and cancel ends an enumeration early: in
  // 1..3 the count stops at 2.
  struct {
    const char16_t* text;
    value want;
  } cases[] = {
      // the language's own associativity
      {u"8/4/2", value(4)},
      {u"8/2*2", value(2)},
      {u"2^3^2", value(512)},
      {u"-2^2", value(-4)},
      {u"2 + 3 * 4 - 1", value(13)},
      // numbers
      {u"7/2", value(3)},
      {u"7.0/2", value(3.5)},
      {u"1/0", value()},
      {u"1%0", value()},
      {u"1.5%0", value()},
      {u"-7%3", value(-1)},
      {u"7.5%2", value(1.5)},
      {u"2^0.5 > 1.41", value(true)},
      {u"2147483647 + 1", value(int(INT32_MIN))},
      {u"(-2147483647 - 1) / -1", value(int(INT32_MIN))},  // wraps
      {u"2^40", value(0)},                                 // truncated into 32 bits
      {u"1 + 2.5", value(3.5)},
      {u"\"a\" + 1", value(u"a1")},
      {u"7 | 8", value(15)},
      {u"6 & 3", value(2)},
      // lengths, through the host's pixels
      {u"10px + 2", ppx(12)},
      {u"1em * 2", ppx(32)},
      {u"10px - 1em", ppx(-6)},
      {u"10px / 4", value::make_thousandths(2500, length_unit::ppx)},
      {u"10px / 0", value()},
      {u"10px % 4", ppx(2)},
      {u"10px + 1.5", value(11.5)},
      {u"length(\"10px\")", value::make_thousandths(10000, length_unit::px)},
      {u"length(\"10pxq\")", value()},
      {u"length(3)", ppx(3)},
      {u"int(1em)", value(16)},
      {u"int(\"12\")", value(12)},
      {u"pixels(2.7)", value(2)},
      {u"float(3)", value(3.0)},
      // literals
      {u"10px", value::make_thousandths(10000, length_unit::px)},
      {u"5%", value::make_thousandths(5000, length_unit::percent)},
      {u"10pxq", value()},
      {u"3s", value::make_duration(3)},
      {u"250ms", value::make_duration(0.25, 1)},
      {u"'^A'", value(int(0x80000041u))},
      {u"'A'", value(65)},
      {u"''", value(0)},
      {u"url(a.png)", value::make_string(wchars(u"a.png"), string_kind::url)},
      {u"1..3", value::make_range(1, 3)},
      // comparisons and logic
      {u"1 < null", value()},
      {u"\"ab\" < \"b\"", value(true)},
      {u"\"ab\" < \"a\"", value(false)},
      {u"2 == 2.0", value(true)},
      {u"\"x\" != \"x\"", value(false)},
      {u"\"abc\" like \"a*\"", value(true)},
      {u"!0", value(true)},
      {u"!\"\"", value(true)},
      {u"(\"\" ? 1 # 2)", value(1)},  // an empty string is true to jumps
      {u"(0 ? 2)", value(0)},         // the false condition stays
      {u"0 || 5", value(5)},
      {u"0 && 5", value(0)},
      {u"0, 5", value(5)},
      {u"3, 5", value(3)},
      // built-ins and strings
      {u"limit(5, 1, 3)", value(3)},
      {u"limit(0, 1)", value(1)},
      {u"min(3, 1, 2)", value(1)},
      {u"max(\"a\", \"b\")", value(u"b")},
      {u"min()", value()},
      {u"rgb(1, 2, 300)", value::make_color(0xFF0201)},
      {u"rgba(255, 0, 0, 0.5)", value::make_color(0x800000FF)},
      {u"\"abc\".length", value(3)},
      {u"\"abc\".substr(-2)", value(u"bc")},
      {u"\"abc\".substr(1, 5)", value(u"")},
      {u"\"abc\".substr(1, 1)", value(u"b")},
      {u"\"aBc\".toUpper()", value(u"ABC")},
      {u"\"ABC\".toLower()", value(u"abc")},
      {u"\"b\".compare(\"a\")", value(1)},
      {u"\"a\".compare(\"A\", true)", value(0)},
      // collation order, not code points: é sorts beside e, before f
      {u"\"\u00e9\".compare(\"f\")", value(-1)},
      {u"\"\u00c9T\u00c9\".compare(\"\u00e9t\u00e9\", true)", value(0)},
      {u"\"a.png\".toUrl()", value::make_string(wchars(u"a.png"), string_kind::url)},
      // host variables, members and calls
      {u"width > 100", value(true)},
      {u"unknown", value()},
      {u"sum(1, 2, 3)", value(6)},
      {u"$echo(a <1 + 1> b (c))", value(u"a 2 b (c)")},
      // locals, closures and enumerations
      {u"(x = 2, x * 3)", value(6)},
      {u"(f = @(a) a * 2, f(21))", value(42)},
      {u"(k = 3, f = @(a) a + k, f(1))", value(4)},
      {u"(f = @(a) (return a + 1, 0), f(1))", value(2)},
      {u"(n = 0, 1..4 -> @(i) n = n + i, n)", value(10)},
      {u"(n = 0, 1..3 -> @(i) (n = n + 1, i == 2 ? cancel # i), n)", value(2)},
      {u"(1..3 -> @(i) i == 2 ? cancel # i)", vm::cancel_value()},
      {u"(1..3 -> @(i) i * 10)", value(30)},
      {u"(n = 0, \"ab\" -> @(c) n = n + c, n)", value(195)},
      {u"(n = 0, self -> @(v) n = n + v)", value(true)},
      {u"(f = @() 5, 1..2 -> f)", value(5)},  // a closure without parameters
  };
  // Read by the row that enumerates self. That enumeration answers true, not the last body value 1
  // + 2 = 3; over a range the last body value is the answer, as the row giving 30 shows.
  self->items = {value(1), value(2)};
  for (auto& c : cases) EXPECT_TRUE(same_value(eval(c.text), c.want)) << utf8(c.text);
}

TEST_F(EvalVm, MembersOfTheSelfObject) {
  self->attrs[u"title"] = value(u"t");
  self->states[u"hover"] = value(true);
  self->props[u"size"] = value(3);
  // The separator picks the map: . reads attributes, : states and :: properties. The string on the
  // left turns + into joining, so t, true and 3 become ttrue3.
  EXPECT_TRUE(same_value(eval(u"self.title + self:hover + self::size"), value(u"ttrue3")));
  EXPECT_TRUE(same_value(eval(u"(self.title = \"x\", self:hover = false, self::size = 4)"), value(4)));
  EXPECT_TRUE(same_value(self->attrs[u"title"], value(u"x")));
  EXPECT_TRUE(same_value(self->states[u"hover"], value(false)));
  EXPECT_TRUE(same_value(self->props[u"size"], value(4)));
  self->truth = false;
  EXPECT_TRUE(same_value(eval(u"(self ? 1 # 2)"), value(2)));
}

// A failed write and a failed read have separate codes: 2 and 3 for attributes, 4 and 5 for state
// flags. The host has no variable called nothing, so it evaluates to null and the error speaks of
// null, not of a missing variable. 1vw fails because the fake host cannot convert that unit.
TEST_F(EvalVm, RuntimeErrors) {
  struct {
    const char16_t* text;
    int code;
    const char* message;
  } cases[] = {
      {u"\"a\" - \"b\"", 1, "is not a number"},
      {u"(self.ro = 1)", 2, "attribute 'ro' not found or is read only"},
      {u"(5).x", 3, "attribute 'x' not found"},
      {u"self::nope", 3, "attribute 'nope' not found"},
      {u"(self:ro = 1)", 4, "state flag 'ro' not found or is read only"},
      {u"self:nope", 5, "state flag 'nope' not found"},
      {u"nothing()", 6, "function 'nothing' not found"},
      {u"\"abc\".nope()", 6, "function 'nope' not found"},
      {u"1vw + 1", 7, "bad length unit value"},
      {u"(3 -> @(x) x)", 9, "left side is not enumerable"},
      {u"(1..2 -> f)", 10, "is not a function"},
      {u"limit(1)", 12, "wrong number of arguments"},
      {u"rgb(1, 2)", 12, "wrong number of arguments"},
      {u"nothing.x", 13, "attempt to get/set attribute 'x' on null"},
      {u"null::p", 14, "attempt to get/set property 'p' on null"},
      {u"nothing:hover", 15, "attempt to get/set state 'hover' on null"},
  };
  for (auto& c : cases) {
    eval_runtime_error e = error_of(c.text);
    EXPECT_EQ(e.code, c.code) << utf8(c.text);
    EXPECT_STREQ(e.message.c_str(), c.message) << utf8(c.text);
  }
}

TEST_F(EvalVm, ErrorsCarryTheSourceAndLine) {
  eval_runtime_error e = error_of(u"0,\n\n limit(1)", 10);
  EXPECT_EQ(e.line, 13);
  EXPECT_STREQ(e.source.c_str(), "test.css");
}

// A style sheet's endless loop or recursion ends with an error instead of hanging the UI thread.
TEST_F(EvalVm, StepBudgetAndDepthLimit) {
  // Assigning f = 0 first makes f a local name before the closure body is compiled; without it the
  // f inside would be looked up in the host and the recursion would not happen. The last row
  // recurses through an enumeration, which has to count against the depth limit as a direct call
  // does.
  struct {
    const char16_t* text;
    uint32_t steps;
    int code;
  } cases[] = {
      {u"(n = 0, 0..2147483647 -> @(i) n = n + 1)", vm::default_step_limit, RE_STEP_LIMIT},
      {u"(\"x\" -> @(c) (1..2147483647 -> @(i) i))", 100000, RE_STEP_LIMIT},
      {u"(f = 0, f = @(n) f(n + 1), f(1))", vm::default_step_limit, RE_DEPTH_LIMIT},
      {u"(f = 0, f = @(n) (1..1 -> f), f(1))", vm::default_step_limit, RE_DEPTH_LIMIT},  // nested enumerations
  };
  for (auto& c : cases) {
    eval_runtime_error e = error_of(c.text, 0, c.steps);
    EXPECT_EQ(e.code, c.code) << utf8(c.text);
    EXPECT_FALSE(e.message.is_empty());
  }
  // A hundred rounds cannot fit in 50 steps, and f(10) needs 11 nested calls where 5 are allowed.
  // The messages name the limit that was set.
  EXPECT_STREQ(error_of(u"(n = 0, 1..100 -> @(i) n = n + 1)", 0, 50).message.c_str(),
               "evaluation stopped: more than 50 steps");
  EXPECT_STREQ(error_of(u"(f = 0, f = @(n) n > 0 ? f(n - 1) # 0, f(10))", 0, 1000, 5).message.c_str(),
               "evaluation stopped: more than 5 nested calls");
  // within the default limits
  EXPECT_TRUE(same_value(eval(u"(f = 0, f = @(n) n > 0 ? n + f(n - 1) # 0, f(100))"), value(5050)));
  EXPECT_TRUE(same_value(eval(u"(n = 0, 1..10000 -> @(i) n = n + 1, n)"), value(10000)));
}

TEST_F(EvalVm, ConduitRunsAgainOnFreshMachines) {
  handle<conduit> unit = eval_test::compile(u"(n = 0, 1..3 -> @(i) n = n + i, n)");
  EXPECT_EQ(eval_test::run(unit, env).get_int(), 6);
  EXPECT_EQ(eval_test::run(unit, env).get_int(), 6);
}

TEST_F(EvalVm, UnknownOpcodesAreReportedAndSkipped) {
  handle<conduit> unit(new conduit);
  // OP_ENTER takes a four-byte operand, here 0 for no locals. 99 must stay a value that no opcode
  // uses; it is skipped as a single byte, so OP_TRUE behind it still runs.
  for (uint8_t b : {uint8_t(OP_ENTER), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(0), uint8_t(99),
                    uint8_t(OP_TRUE), uint8_t(OP_RET)})
    unit->code.push(b);
  testing::internal::CaptureStdout();
  value r = eval_test::run(unit, env);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unknown bytecode=99\n");
  EXPECT_TRUE(same_value(r, value(true)));
}

// Mutations of seed expressions: every text compiles or fails with a parse error, and running
// what compiles ends or fails with a run-time error.
TEST_F(EvalVm, MutatedInputNeverCrashes) {
  const char16_t* seeds[] = {
      u"(f = @(a, b) a * b + 1, f(2, 3)) > 6 ? limit(1, 2, 3) # rgba(1, 2, 3, 0.5)",
      u"(n = 0, 1..5 -> @(i) (n = n + i, i == 3 ? cancel # i), n)",
      u"width > 100px && self:hover || \"a\".substr(-1) like \"*\" , 2^3^2 / 4 % 3",
      u"$echo(x <1 + 2> y (z)) + url(a.png) + 'x' + '^A' + 3s + 10em + @c",
      u"(self.a = 1, self::b = 2, self:c = 3, return self.a, -7 % 3 .. 4)",
      u"// line\n/* block */ \"s\\n\".toUpper().length + min(1, 2.5, \"3\") - max()",
  };
  const char16_t alphabet[] = u"()@,.:;#?!<>=+-*/%^&|'\"$ \n0123456789abcsxyz_";
  // A fixed seed gives the same texts on every run, so a failure can be repeated.
  std::mt19937 random(12345);
  eval_test::fake_constants constants;
  constants.values[u"c"] = value(1);
  for (int round = 0; round < 3000; ++round) {
    std::u16string text = seeds[random() % (sizeof(seeds) / sizeof(seeds[0]))];
    for (int edits = 1 + int(random() % 4); edits > 0; --edits) {
      // The range includes the end of the text, so edits can append; erasing and copying need a
      // unit at that place and check for it.
      size_t at = random() % (text.size() + 1);
      switch (random() % 4) {
        case 0:
          if (at < text.size()) text.erase(at, 1 + random() % 3);
          break;
        case 1:
          // The extra - 1 leaves out the closing zero of the alphabet.
          text.insert(at, 1, alphabet[random() % (sizeof(alphabet) / sizeof(alphabet[0]) - 1)]);
          break;
        case 2:
          if (at < text.size()) text.insert(at, text.substr(at, random() % 8));
          break;
        default:
          text.insert(at, 1, char16_t(random() % 0x3000));
          break;
      }
    }
    handle<conduit> unit(new conduit);
    try {
      eval_compiler compiler(unit, "fuzz.css", 0, &constants);
      // Pointer and length are passed because an edit may have put a zero unit into the text.
      compile_list(compiler, wchars(text.data(), text.size()));
    } catch (const parse_error&) {
      continue;
    }
    vm machine(unit, env, self);
    // Edits can turn 1..5 into a huge range; the low limits end such a run quickly, which matters
    // across 3000 rounds.
    machine.set_limits(20000, 50);
    try {
      machine.run();
    } catch (const eval_runtime_error&) {
    }
  }
}
