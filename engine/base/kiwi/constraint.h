// A constraint of the solver: a linear relation (<=, >= or ==) between two expressions, kept as
// one expression compared with zero, with the strength at which the solver should hold it.
// Constraints are shared handles: copies are the same constraint. `a <= b | strength::weak` makes
// a weak one.
#pragma once
#include <memory>
#include "base/kiwi/expression.h"
#include "base/kiwi/strength.h"

namespace kiwi {

enum RelationalOperator { OP_LE, OP_GE, OP_EQ };

class Constraint {
 public:
  // The null constraint (answers true to !c).
  Constraint() = default;
  // expression op 0; like terms are merged and the strength clipped.
  Constraint(const Expression& expression, RelationalOperator op, double strength = strength::required);
  // The same relation at another strength.
  Constraint(const Constraint& other, double strength);

  const Expression& expression() const { return data_->expression; }
  RelationalOperator op() const { return data_->op; }
  double strength() const { return data_->strength; }
  bool operator!() const { return !data_; }
  // An identity for maps keyed by constraint.
  const void* id() const { return data_.get(); }

 private:
  struct Data {
    Expression expression;
    RelationalOperator op = OP_EQ;
    double strength = strength::required;
  };
  std::shared_ptr<const Data> data_;
};

Constraint operator==(const Expression& a, const Expression& b);
Constraint operator<=(const Expression& a, const Expression& b);
Constraint operator>=(const Expression& a, const Expression& b);
inline Constraint operator|(const Constraint& c, double strength) { return Constraint(c, strength); }

}  // namespace kiwi
