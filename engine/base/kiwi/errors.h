// What the solver throws: a required constraint it cannot satisfy, misuse of constraints and edit
// variables, and a failure of its own working.
#pragma once
#include <exception>
#include <string>
#include "base/kiwi/constraint.h"

namespace kiwi {

// Carries a solver failure to the caller as five exception types whose only common base is
// std::exception. Where a constraint or variable is the cause, the exception holds a handle to it;
// handles are shared, so a catcher can compare its id() with the ones it kept.
class UnsatisfiableConstraint : public std::exception {
 public:
  explicit UnsatisfiableConstraint(Constraint c) : constraint_(std::move(c)) {}
  const char* what() const noexcept override { return "The constraint can not be satisfied."; }
  const Constraint& constraint() const { return constraint_; }

 private:
  Constraint constraint_;
};

// Detection goes by id(), not by meaning: two constraints built separately from the same
// expression are not duplicates, while a copied handle is.
class DuplicateConstraint : public std::exception {
 public:
  explicit DuplicateConstraint(Constraint c) : constraint_(std::move(c)) {}
  const char* what() const noexcept override { return "The constraint has already been added to the solver."; }
  const Constraint& constraint() const { return constraint_; }

 private:
  Constraint constraint_;
};

class DuplicateEditVariable : public std::exception {
 public:
  explicit DuplicateEditVariable(Variable v) : variable_(std::move(v)) {}
  const char* what() const noexcept override { return "The edit variable has already been added to the solver."; }
  const Variable& variable() const { return variable_; }

 private:
  Variable variable_;
};

// The strength is clipped before the test, so any value at or above required leads here.
class BadRequiredStrength : public std::exception {
 public:
  const char* what() const noexcept override { return "A required strength cannot be used in this context."; }
};

class InternalSolverError : public std::exception {
 public:
  explicit InternalSolverError(std::string message) : message_(std::move(message)) {}
  // The pointer stays valid only as long as this exception object.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace kiwi
