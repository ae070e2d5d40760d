/*
 * Brings a relation between two expressions to the form "expression op 0" for the solver. The
 * operators subtract the right side from the left, so x >= 10 becomes x - 10 >= 0; the constructor
 * then merges like terms, clips the strength and stores the result in shared data.
 */
#include "base/kiwi/constraint.h"
#include <unordered_map>
#include <vector>

namespace kiwi {

namespace {

// Like terms merged, in the order their variables first appear (so that solving is repeatable).
Expression reduced(const Expression& e) {
  std::vector<Term> terms;
  std::unordered_map<const void*, size_t> at;
  for (const Term& t : e.terms()) {
    // The index offered is where a new term would go; for a repeated variable emplace keeps the
    // old one. So x + y + 2x becomes 3x + y.
    auto [it, added] = at.emplace(t.variable().id(), terms.size());
    if (added)
      terms.push_back(t);
    else
      terms[it->second] = Term(t.variable(), terms[it->second].coefficient() + t.coefficient());
  }
  return Expression(std::move(terms), e.constant());
}

}  // namespace

Constraint::Constraint(const Expression& expression, RelationalOperator op, double strength) {
  auto d = std::make_shared<Data>();
  d->expression = reduced(expression);
  d->op = op;
  d->strength = strength::clip(strength);
  data_ = std::move(d);
}

Constraint::Constraint(const Constraint& other, double strength) {
  if (!other.data_) return;
  // The data is duplicated because other copies may share it and must keep their strength.
  auto d = std::make_shared<Data>(*other.data_);
  d->strength = strength::clip(strength);
  data_ = std::move(d);
}

Constraint operator==(const Expression& a, const Expression& b) { return Constraint(a - b, OP_EQ); }
Constraint operator<=(const Expression& a, const Expression& b) { return Constraint(a - b, OP_LE); }
Constraint operator>=(const Expression& a, const Expression& b) { return Constraint(a - b, OP_GE); }

}  // namespace kiwi
