// Length, Angle and Duration: makers, constructors, texts, coercions and the overloaded operators.
#include <gtest/gtest.h>
#include "script_fixture.h"
#include "support/caught_script.h"

using script_test::script_fixture;

namespace {

// Fixture for unit value scripts that may throw. Rows go through check, so a script error comes
// back as text to compare instead of ending the run.
class unit_values : public script_fixture {
 protected:
  // The code is wrapped before it runs, so a thrown error is compared as "RangeError: divisor is
  // too small", in the same way as a plain value.
  std::string check(const std::string& code) { return run(test_support::caught_script(code)); }
};

TEST_F(unit_values, ValuesPrintMeasureAndCompute) {
  // The rows pin down rounding and range: 1.0005 prints as 1.001px, Length 10 - 15 keeps its sign
  // as -5px, but Duration 20 - 50 stops at 0ms. valueOf gives pixels for a length (1 in is 96) and
  // milliseconds for a duration (1.5 s is 1500).
  struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Length.px(1.0005)", "1.001px"},
      {"Length.px(2) * Length.px(3)", "6px"},
      {"Length.px(2) / Length.px(0)", "RangeError: divisor is too small"},
      {"Length.px(10) + Length.px(5)", "15px"},
      {"Length.px(10) - Length.px(15)", "-5px"},
      {"Length.pct(50)", "50%"},
      {"[Length.percentOfWidth(50), Length.percentOfWidth(50).units].join()", "width(50%),width(50%)"},
      {"new Length(3, 'em')", "3em"},
      {"new Length(3, 'parsecs')", "TypeError: unknown length unit: parsecs"},
      {"[Length.px(4) < Length.px(5), Length.px(4) == Length.px(4), -Length.px(4)].join()", "true,true,-4px"},
      {"var l = Length.px(1); ++l; l", "2px"},
      {"Length.in(1).valueOf()", "96"},
      {"Length.px(2) * 3", "TypeError: operator *: no function defined"},  // mixing with a number is refused
      {"Duration.s(1.5).valueOf()", "1500"},
      {"[Duration.s(1.5), Duration.ms(20), Duration.ms(-5)].join()", "1.5s,20ms,0ms"},
      {"Duration.ms(20) - Duration.ms(50)", "0ms"},
      {"new Duration(2, 'hours')", "TypeError: unknown duration unit: hours"},
      {"[Angle.deg(90), Angle.deg(90).units].join()", "90deg,deg"},
      {"var a = Angle.deg(90); ++a; a", "91deg"},
      {"Angle.rad(1) / Angle.rad(0)", "RangeError: divisor is too small"},
      {"new Angle(1, 'x')", "TypeError: unknown angle unit: x"},
      {"new Length(1)", "TypeError: value and units expected"},
      {"Object.prototype.toString.call(Duration.ms(1))", "[object Duration]"},
  };
  // EXPECT rather than ASSERT lets the later rows run after a mismatch, and the streamed code
  // names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(check(c.code), c.expected) << c.code;
}

}  // namespace
