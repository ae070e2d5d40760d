/*
 * Checks the kiwi constraint solver, from its strength scale up to a model of thousands of
 * constraints. Models are written with operators on Variable; the | operator attaches a strength,
 * and a constraint without one is required. A solver takes constraints one by one, and
 * updateVariables then writes the solution into the variables, so it has to run before value() is
 * read. Input that can't be taken is reported by exceptions.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/kiwi/solver.h"

namespace {

using namespace kiwi;

// The levels weigh a million, a thousand and one. required is all three at their limit of 1000:
// 1000000000 + 1000000 + 1000 = 1001001000. clip keeps a strength between 0 and that value.
TEST(KiwiStrength, LevelsAndRequired) {
  EXPECT_DOUBLE_EQ(strength::required, 1001001000.0);
  EXPECT_DOUBLE_EQ(strength::strong, 1000000.0);
  EXPECT_DOUBLE_EQ(strength::medium, 1000.0);
  EXPECT_DOUBLE_EQ(strength::weak, 1.0);
  EXPECT_DOUBLE_EQ(strength::create(2000, 0, 0), 1000000000.0);  // a level stops at 1000
  EXPECT_DOUBLE_EQ(strength::clip(-4), 0.0);
  EXPECT_DOUBLE_EQ(strength::clip(2e12), strength::required);
}

// Everything moves to the left side, so x + 2y + x == 10 - y is stored as 2x + 3y - 10 == 0.
TEST(KiwiConstraint, LikeTermsMergeAndSidesMoveLeft) {
  Variable x("x"), y("y");
  Constraint c = (x + 2.0 * y + x == 10 - y) | strength::weak;
  ASSERT_EQ(c.expression().terms().size(), 2u);
  EXPECT_TRUE(c.expression().terms()[0].variable().equals(x));
  EXPECT_DOUBLE_EQ(c.expression().terms()[0].coefficient(), 2.0);
  EXPECT_DOUBLE_EQ(c.expression().terms()[1].coefficient(), 3.0);
  EXPECT_DOUBLE_EQ(c.expression().constant(), -10.0);
  EXPECT_EQ(c.op(), OP_EQ);
  EXPECT_DOUBLE_EQ(c.strength(), strength::weak);
  EXPECT_TRUE(!Constraint());
}

// One small model per row: the constraints, then the values the solver must reach.
TEST(KiwiSolver, SolvesModels) {
  struct row_case {
    const char* name;
    double x, y;
  };
  Variable x("x"), y("y");
  // Each model gets a fresh solver, but x and y are shared and keep their values after it is gone.
  // A variable that a model leaves out would show the previous result, so models about x alone
  // also pull y to 0.
  auto solve = [&](const std::vector<Constraint>& cs) {
    Solver s;
    for (const Constraint& c : cs) s.addConstraint(c);
    s.updateVariables();
  };
  const row_case expected[] = {
      {"required sum, weak preference", 8, 2},
      {"required bound beats the preference", 5, 5},
      {"strong beats weak", 20, 0},
      {"the heavier of two weak preferences", 30, 0},
      {"inequalities only: slack stays at the bound", 3, 7},
      {"proportions at 0.6 share a required total", 100, 200},
  };
  // Breaking a constraint costs its strength times the distance. In the fourth model x = 30 costs
  // 0.5 * 20 = 10 and x = 10 costs 1.0 * 20 = 20, so 30 wins, with no compromise in between.
  std::vector<std::vector<Constraint>> models = {
      {x + y == 10, (x == 8) | strength::weak},
      {x + y == 10, x <= 5, (x == 8) | strength::weak},
      {(x == 10) | strength::weak, (x == 20) | strength::strong, (y == 0) | strength::weak},
      {(x == 10) | 0.5, (x == 30) | 1.0, (y == 0) | strength::weak},
      {x >= 3, x + y == 10, (x == 0) | strength::weak},
      {},
  };
  // The grid's model: a flex unit, two tracks of weights 1000 and 2000 and a required total.
  Variable u("u");
  // Fills the empty last slot. x = 1000u and y = 2000u with a total of 300 give u = 0.1, so x is
  // 100 and y is 200.
  models[5] = {(x >= 0) | 0.9, (1000.0 * u == x) | 0.6, (y >= 0) | 0.9, (2000.0 * u == y) | 0.6, x + y == 300};
  for (size_t i = 0; i < models.size(); ++i) {
    solve(models[i]);
    EXPECT_NEAR(x.value(), expected[i].x, 1e-6) << expected[i].name;
    EXPECT_NEAR(y.value(), expected[i].y, 1e-6) << expected[i].name;
  }
}

// Without a suggestion an edit variable is held at 0 with its strength. The required x >= 5
// overrides that. For y, breaking the bound costs 0.5 * 7 = 3.5 and leaving 0 would cost 1.0 * 7 =
// 7, so y stays.
TEST(KiwiSolver, EditVariablesHoldTheirValueWithoutSuggestions) {
  Solver s;
  Variable x("x"), y("y");
  s.addEditVariable(x, 1.0);
  s.addEditVariable(y, 1.0);
  EXPECT_TRUE(s.hasEditVariable(x));
  s.addConstraint(x >= 5);
  s.addConstraint((y >= 7) | 0.5);  // weaker than the edit: y stays at 0
  s.updateVariables();
  EXPECT_NEAR(x.value(), 5, 1e-9);
  EXPECT_NEAR(y.value(), 0, 1e-9);
  EXPECT_THROW(s.addEditVariable(x, 1.0), DuplicateEditVariable);
  // An edit has to be able to give way, so the required strength is refused.
  EXPECT_THROW(s.addEditVariable(Variable("z"), strength::required), BadRequiredStrength);
}

TEST(KiwiSolver, RefusedRequiredConstraintLeavesTheSolverAsItWas) {
  Variable x("x"), y("y");
  struct refusal {
    const char* name;
    std::vector<Constraint> before;
    Constraint refused;
  };
  // The last case needs the bounds taken together: x >= 6 and y >= 6 make the sum at least 12,
  // which rules out 9, though neither bound does so alone.
  const refusal cases[] = {
      {"two required equalities", {x == 10, y == x + 1}, x == 20},
      {"an inequality against an upper bound", {x <= 10, y == x + 1, (x == 10) | strength::weak}, x >= 15},
      {"a sum against the parts' bounds", {x >= 6, y >= 6, y == x + 1}, x + y <= 9},
  };
  for (const refusal& c : cases) {
    Solver s;
    for (const Constraint& k : c.before) s.addConstraint(k);
    EXPECT_THROW(s.addConstraint(c.refused), UnsatisfiableConstraint) << c.name;
    EXPECT_FALSE(s.hasConstraint(c.refused)) << c.name;
    // The earlier model still holds and the solver takes more constraints.
    s.addConstraint((x == 10) | strength::medium);
    s.updateVariables();
    EXPECT_NEAR(x.value(), 10, 1e-6) << c.name;
    // y == x + 1 is part of each earlier model, so 11 shows that it survived the refused
    // constraint.
    EXPECT_NEAR(y.value(), 11, 1e-6) << c.name;
  }
  Solver s;
  Constraint c = x == 1;
  s.addConstraint(c);
  EXPECT_THROW(s.addConstraint(c), DuplicateConstraint);
  // EXPECT_THROW would not let the test look into the exception, so it is caught by hand. It
  // carries the refused constraint, stored as x - 2 == 0, hence the constant -2.
  try {
    s.addConstraint(x == 2);
    ADD_FAILURE() << "a contradiction was accepted";
  } catch (const UnsatisfiableConstraint& e) {
    EXPECT_STREQ(e.what(), "The constraint can not be satisfied.");
    EXPECT_DOUBLE_EQ(e.constraint().expression().constant(), -2.0);
  }
}

// Thousands of constraints: every variable bounded below and pulled toward 0, and one required sum
// over all of them that only the weakest pull gives way to.
TEST(KiwiSolver, ThousandsOfConstraintsSolve) {
  const int n = 3000;
  std::vector<Variable> v(n);
  Solver s;
  Expression sum;
  for (int i = 0; i < n; ++i) {
    s.addConstraint(v[i] >= i);
    s.addConstraint((v[i] == 0) | (i == 0 ? 0.5 : 1.0));
    sum += v[i];
  }
  // The lower bounds add up to 2999 * 3000 / 2 = 4498500, and the required sum asks for 1000 more.
  // Raising v[0] costs 0.5 per unit against 1.0 for the others, so v[0] takes the whole 1000 and
  // the rest stay at their bounds.
  double least = double(n - 1) * n / 2;
  s.addConstraint(sum == least + 1000);
  s.updateVariables();
  EXPECT_NEAR(v[0].value(), 1000, 1e-6);
  // ASSERT stops at the first wrong value instead of reporting thousands.
  for (int i = 1; i < n; ++i) ASSERT_NEAR(v[i].value(), i, 1e-6) << i;
  s.reset();
  EXPECT_FALSE(s.hasConstraint(sum == least + 1000));
  // A bound on the work stops a long solve with an error.
  s.setWorkLimit(1000);
  EXPECT_THROW(
      {
        for (int i = 0; i < n; ++i) s.addConstraint(v[i] == sum / n);
      },
      InternalSolverError);
}

}  // namespace
