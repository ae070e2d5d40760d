// Linear expressions over solver variables: a term is a variable times a coefficient, an
// expression a sum of terms plus a constant. Variables, terms and numbers convert to expressions,
// so `2.0 * x + y - 10` reads as it is written.
#pragma once
#include <utility>
#include <vector>
#include "base/kiwi/variable.h"

namespace kiwi {

class Term {
 public:
  Term(Variable variable, double coefficient = 1.0) : variable_(std::move(variable)), coefficient_(coefficient) {}

  const Variable& variable() const { return variable_; }
  double coefficient() const { return coefficient_; }
  double value() const { return coefficient_ * variable_.value(); }

 private:
  Variable variable_;
  double coefficient_;
};

class Expression {
 public:
  Expression(double constant = 0.0) : constant_(constant) {}
  Expression(const Variable& variable) : terms_{Term(variable)} {}
  Expression(Term term) : terms_{std::move(term)} {}
  Expression(std::vector<Term> terms, double constant = 0.0) : terms_(std::move(terms)), constant_(constant) {}

  const std::vector<Term>& terms() const { return terms_; }
  double constant() const { return constant_; }
  // The value with the variables' current values.
  double value() const {
    double r = constant_;
    for (const Term& t : terms_) r += t.value();
    return r;
  }

  Expression& operator+=(const Expression& other) {
    terms_.insert(terms_.end(), other.terms_.begin(), other.terms_.end());
    constant_ += other.constant_;
    return *this;
  }
  Expression& operator*=(double k) {
    for (Term& t : terms_) t = Term(t.variable(), t.coefficient() * k);
    constant_ *= k;
    return *this;
  }

 private:
  std::vector<Term> terms_;
  double constant_ = 0.0;
};

inline Expression operator+(Expression a, const Expression& b) { return a += b; }
inline Expression operator*(Expression a, double k) { return a *= k; }
inline Expression operator*(double k, Expression a) { return a *= k; }
inline Expression operator/(Expression a, double k) { return a *= 1.0 / k; }
inline Expression operator-(Expression a) { return a *= -1.0; }
inline Expression operator-(Expression a, Expression b) { return a += (b *= -1.0); }

}  // namespace kiwi
