// The Cassowary constraint solver: an incremental simplex over linear constraints, some required,
// the others held as well as their strengths allow (the weighted errors of the non-required ones
// are minimised). Layout sizes grid tracks with it.
//
// Only what layout asks of it is offered: constraints are added (never removed), and edit variables
// are held near 0 at their strength (no values are suggested). A bound on the work is this
// solver's own addition. A required constraint that
// contradicts the required ones already added is refused with UnsatisfiableConstraint and leaves
// the solver as it was, so that the caller can go on with the next one.
#pragma once
#include <cstdint>
#include <memory>
#include "base/kiwi/constraint.h"
#include "base/kiwi/errors.h"
#include "base/kiwi/variable.h"

namespace kiwi {

class Solver {
 public:
  Solver();
  ~Solver();
  Solver(const Solver&) = delete;
  Solver& operator=(const Solver&) = delete;

  // Throws DuplicateConstraint for one already added, UnsatisfiableConstraint for a required one
  // that cannot hold together with the required constraints before it.
  void addConstraint(const Constraint& constraint);
  bool hasConstraint(const Constraint& constraint) const;
  // Holds the variable at its edit value (0 until suggested) with a strength below required;
  // throws DuplicateEditVariable or BadRequiredStrength.
  void addEditVariable(const Variable& variable, double strength);
  bool hasEditVariable(const Variable& variable) const;
  // Writes the solved value into every variable the constraints name.
  void updateVariables();
  // Forgets every constraint and variable.
  void reset();
  // Bounds the work of the solves to come (cells of rows visited, about; 0 for no bound): past it
  // an operation throws InternalSolverError. Models of thousands of interlinked constraints can
  // take the simplex a long time; a caller with a cheaper answer at hand sets a bound.
  void setWorkLimit(uint64_t cells);

 private:
  class tableau;
  std::unique_ptr<tableau> t_;
};

}  // namespace kiwi
