// The tableau of the solver. Every constraint becomes a row "basic symbol = constant + sum of
// coefficient x symbol" over four kinds of symbols: external ones for the variables (unrestricted),
// slack ones for inequalities, error ones for the slack of non-required constraints (restricted to
// 0 and more, weighted by strength in the objective) and dummy ones that mark required equalities.
// Adding a constraint substitutes the basic symbols into its row, makes one of its symbols basic
// (or, with none to pick, finds a feasible basis through an artificial variable), then the primal
// simplex minimises the objective.
//
// Pivots follow Bland's rule (the lowest entering symbol, ties of the ratio test to the lowest
// basic symbol), so the simplex cannot cycle. Each symbol keeps the list of the rows it may appear
// in, so a pivot only visits the rows that hold the entering symbol: models of thousands of
// constraints stay fast.
#include "base/kiwi/solver.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kiwi {

namespace {

enum symbol_kind : uint8_t { SYMBOL_EXTERNAL, SYMBOL_SLACK, SYMBOL_ERROR, SYMBOL_DUMMY };
constexpr uint32_t NO_SYMBOL = 0;  // symbol ids start at 1

bool near_zero(double v) { return std::fabs(v) < 1.0e-8; }

struct cell {
  uint32_t symbol;
  double coefficient;
};

// constant + sum of the cells, the cells sorted by symbol.
class row {
 public:
  explicit row(double c = 0.0) : constant(c) {}

  bool contains(uint32_t s) const { return find(s) != cells.end(); }
  double coefficient_for(uint32_t s) const {
    auto it = find(s);
    return it == cells.end() ? 0.0 : it->coefficient;
  }

  // Adds c x s; a coefficient that comes out near zero leaves the row. New symbols go to `added`.
  void add(uint32_t s, double c, std::vector<uint32_t>* added) {
    auto it = std::lower_bound(cells.begin(), cells.end(), s,
                               [](const cell& a, uint32_t b) { return a.symbol < b; });
    if (it != cells.end() && it->symbol == s) {
      it->coefficient += c;
      if (near_zero(it->coefficient)) cells.erase(it);
    } else if (!near_zero(c)) {
      cells.insert(it, cell{s, c});
      if (added) added->push_back(s);
    }
  }

  // Adds k x the other row.
  void add(const row& other, double k, std::vector<uint32_t>* added) {
    constant += other.constant * k;
    // A few cells go in one by one; more are merged through a buffer kept for the next merge, so
    // that long rows (the objective) are not copied whole on every pivot.
    if (other.cells.size() * 8 < cells.size()) {
      for (const cell& c : other.cells) add(c.symbol, c.coefficient * k, added);
      return;
    }
    static thread_local std::vector<cell> merged;
    merged.clear();
    merged.reserve(cells.size() + other.cells.size());
    size_t i = 0, j = 0;
    while (i < cells.size() || j < other.cells.size()) {
      if (j == other.cells.size() || (i < cells.size() && cells[i].symbol < other.cells[j].symbol)) {
        merged.push_back(cells[i++]);
      } else if (i == cells.size() || other.cells[j].symbol < cells[i].symbol) {
        double c = other.cells[j].coefficient * k;
        if (!near_zero(c)) {
          merged.push_back(cell{other.cells[j].symbol, c});
          if (added) added->push_back(other.cells[j].symbol);
        }
        ++j;
      } else {
        double c = cells[i].coefficient + other.cells[j].coefficient * k;
        if (!near_zero(c)) merged.push_back(cell{cells[i].symbol, c});
        ++i, ++j;
      }
    }
    cells.swap(merged);
  }

  void remove(uint32_t s) {
    auto it = find(s);
    if (it != cells.end()) cells.erase(it);
  }

  void reverse_sign() {
    constant = -constant;
    for (cell& c : cells) c.coefficient = -c.coefficient;
  }

  // The row read as 0 = constant + cells, solved for s (which must be in it): s = the rest.
  void solve_for(uint32_t s) {
    auto it = find(s);
    double k = -1.0 / it->coefficient;
    cells.erase(it);
    constant *= k;
    for (cell& c : cells) c.coefficient *= k;
  }

  // The row of lhs ("lhs = constant + cells") solved for rhs instead.
  void solve_for(uint32_t lhs, uint32_t rhs) {
    add(lhs, -1.0, nullptr);
    solve_for(rhs);
  }

  // Replaces s by the row r (the row of s); false when s is not in this row.
  bool substitute(uint32_t s, const row& r, std::vector<uint32_t>* added) {
    auto it = find(s);
    if (it == cells.end()) return false;
    double c = it->coefficient;
    cells.erase(it);
    add(r, c, added);
    return true;
  }

  double constant;
  std::vector<cell> cells;

 private:
  std::vector<cell>::const_iterator find(uint32_t s) const {
    auto it = std::lower_bound(cells.begin(), cells.end(), s,
                               [](const cell& a, uint32_t b) { return a.symbol < b; });
    return it != cells.end() && it->symbol == s ? it : cells.end();
  }
  std::vector<cell>::iterator find(uint32_t s) {
    auto it = std::lower_bound(cells.begin(), cells.end(), s,
                               [](const cell& a, uint32_t b) { return a.symbol < b; });
    return it != cells.end() && it->symbol == s ? it : cells.end();
  }
};

}  // namespace

class Solver::tableau {
 public:
  tableau() { clear(); }

  void clear() {
    kinds.assign(1, SYMBOL_DUMMY);
    rows.clear();
    rows.emplace_back();
    users.assign(1, {});
    seen.assign(1, 0);
    stamp = 0;
    vars.clear();
    constraints.clear();
    edits.clear();
    objective = row();
    artificial.reset();
    infeasible.clear();
    work = 0;
  }

  struct tag {
    uint32_t marker = NO_SYMBOL;
    uint32_t other = NO_SYMBOL;
  };

  void add_constraint(const Constraint& c) {
    if (constraints.count(c.id())) throw DuplicateConstraint(c);
    tag t;
    row r = make_row(c, t);
    uint32_t subject = choose_subject(r, t);
    if (subject == NO_SYMBOL && all_dummies(r)) {
      if (!near_zero(r.constant)) throw UnsatisfiableConstraint(c);
      subject = t.marker;
    }
    if (subject == NO_SYMBOL) {
      if (!add_with_artificial_variable(r)) throw UnsatisfiableConstraint(c);
    } else {
      r.solve_for(subject);
      substitute(subject, r);
      install(subject, std::move(r));
      dual_optimize();
    }
    constraints.emplace(c.id(), constraint_entry{c, t});
    optimize(objective);
  }

  bool has_constraint(const Constraint& c) const { return constraints.count(c.id()) != 0; }

  void add_edit_variable(const Variable& v, double strength) {
    if (edits.count(v.id())) throw DuplicateEditVariable(v);
    strength = strength::clip(strength);
    if (strength == strength::required) throw BadRequiredStrength();
    Constraint c(Expression(v), OP_EQ, strength);
    add_constraint(c);
    edits.emplace(v.id(), edit_entry{v, c});
  }

  bool has_edit_variable(const Variable& v) const { return edits.count(v.id()) != 0; }

  void set_work_limit(uint64_t cells) { work_limit = cells; }

  void update_variables() {
    for (auto& [id, entry] : vars) {
      const row* r = rows[entry.symbol].get();
      entry.variable.setValue(r ? r->constant : 0.0);
    }
  }

 private:
  struct variable_entry {
    Variable variable;
    uint32_t symbol;
  };
  struct constraint_entry {
    Constraint constraint;
    tag t;
  };
  struct edit_entry {
    Variable variable;
    Constraint constraint;
  };

  uint32_t new_symbol(symbol_kind k) {
    kinds.push_back(k);
    rows.emplace_back();
    users.emplace_back();
    seen.push_back(0);
    return uint32_t(kinds.size() - 1);
  }

  uint32_t variable_symbol(const Variable& v) {
    auto it = vars.find(v.id());
    if (it != vars.end()) return it->second.symbol;
    uint32_t s = new_symbol(SYMBOL_EXTERNAL);
    vars.emplace(v.id(), variable_entry{v, s});
    return s;
  }

  // The row becomes the row of the basic symbol b.
  void install(uint32_t b, row&& r) {
    for (const cell& c : r.cells) users[c.symbol].push_back(b);
    rows[b] = std::make_unique<row>(std::move(r));
  }

  void note_added(uint32_t b, const std::vector<uint32_t>& added) {
    for (uint32_t s : added) users[s].push_back(b);
  }

  // The basic symbols whose rows hold s, each once; the symbol's list is pruned on the way.
  const std::vector<uint32_t>& users_of(uint32_t s) {
    if (++stamp == 0) {
      std::fill(seen.begin(), seen.end(), 0);
      stamp = 1;
    }
    std::vector<uint32_t>& list = users[s];
    size_t w = 0;
    for (uint32_t b : list)
      if (rows[b] && seen[b] != stamp && rows[b]->contains(s)) {
        seen[b] = stamp;
        list[w++] = b;
      }
    list.resize(w);
    return list;
  }

  // The constraint's row with the basic symbols substituted, and its marker symbols.
  row make_row(const Constraint& c, tag& t) {
    const Expression& e = c.expression();
    row r(e.constant());
    for (const Term& term : e.terms()) {
      if (near_zero(term.coefficient())) continue;
      uint32_t s = variable_symbol(term.variable());
      if (const row* basic = rows[s].get())
        r.add(*basic, term.coefficient(), nullptr);
      else
        r.add(s, term.coefficient(), nullptr);
    }
    double strength = c.strength();
    switch (c.op()) {
      case OP_LE:
      case OP_GE: {
        double k = c.op() == OP_LE ? 1.0 : -1.0;
        uint32_t slack = new_symbol(SYMBOL_SLACK);
        t.marker = slack;
        r.add(slack, k, nullptr);
        if (strength < strength::required) {
          uint32_t error = new_symbol(SYMBOL_ERROR);
          t.other = error;
          r.add(error, -k, nullptr);
          objective.add(error, strength, nullptr);
        }
        break;
      }
      case OP_EQ:
        if (strength < strength::required) {
          uint32_t plus = new_symbol(SYMBOL_ERROR), minus = new_symbol(SYMBOL_ERROR);
          t.marker = plus;
          t.other = minus;
          r.add(plus, -1.0, nullptr);
          r.add(minus, 1.0, nullptr);
          objective.add(plus, strength, nullptr);
          objective.add(minus, strength, nullptr);
        } else {
          uint32_t dummy = new_symbol(SYMBOL_DUMMY);
          t.marker = dummy;
          r.add(dummy, 1.0, nullptr);
        }
        break;
    }
    if (r.constant < 0.0) r.reverse_sign();
    return r;
  }

  bool restricted_marker(uint32_t s, const row& r) const {
    return s != NO_SYMBOL && (kinds[s] == SYMBOL_SLACK || kinds[s] == SYMBOL_ERROR) && r.coefficient_for(s) < 0.0;
  }

  // An external symbol of the row, else a marker with a negative coefficient, else none.
  uint32_t choose_subject(const row& r, const tag& t) const {
    for (const cell& c : r.cells)
      if (kinds[c.symbol] == SYMBOL_EXTERNAL) return c.symbol;
    if (restricted_marker(t.marker, r)) return t.marker;
    if (restricted_marker(t.other, r)) return t.other;
    return NO_SYMBOL;
  }

  bool all_dummies(const row& r) const {
    for (const cell& c : r.cells)
      if (kinds[c.symbol] != SYMBOL_DUMMY) return false;
    return true;
  }

  // A feasible basis with the row through an artificial variable; false when the row cannot hold,
  // and then the tableau describes the same solutions as before.
  bool add_with_artificial_variable(const row& r) {
    uint32_t art = new_symbol(SYMBOL_SLACK);
    install(art, row(r));
    artificial = std::make_unique<row>(r);
    optimize(*artificial);
    bool success = near_zero(artificial->constant);
    artificial.reset();
    if (rows[art]) {
      // The artificial variable never left the basis, so no other row holds it: dropping its row
      // drops the constraint and keeps everything else.
      std::unique_ptr<row> own = std::move(rows[art]);
      if (!success || own->cells.empty()) return success;
      uint32_t entering = NO_SYMBOL;
      for (const cell& c : own->cells)
        if (kinds[c.symbol] == SYMBOL_SLACK || kinds[c.symbol] == SYMBOL_ERROR) {
          entering = c.symbol;
          break;
        }
      if (entering == NO_SYMBOL) return false;
      own->solve_for(art, entering);
      substitute(entering, *own);
      install(entering, std::move(*own));
    }
    for (uint32_t b : users_of(art)) rows[b]->remove(art);
    users[art].clear();
    objective.remove(art);
    return success;
  }

  void count_work(uint64_t cells) {
    work += cells;
    if (work_limit && work > work_limit) throw InternalSolverError("The solver ran past its work limit.");
  }

  // Replaces the symbol in every row, the objective and the artificial objective.
  void substitute(uint32_t s, const row& r) {
    std::vector<uint32_t> holders = users_of(s), added;
    for (uint32_t b : holders) {
      added.clear();
      row& x = *rows[b];
      count_work(x.cells.size() + r.cells.size());
      if (!x.substitute(s, r, &added)) continue;
      note_added(b, added);
      if (kinds[b] != SYMBOL_EXTERNAL && x.constant < 0.0) infeasible.push_back(b);
    }
    users[s].clear();
    objective.substitute(s, r, nullptr);
    if (artificial) artificial->substitute(s, r, nullptr);
  }

  // Makes `entering` basic in place of `leaving`.
  void pivot(uint32_t leaving, uint32_t entering) {
    std::unique_ptr<row> r = std::move(rows[leaving]);
    r->solve_for(leaving, entering);
    substitute(entering, *r);
    install(entering, std::move(*r));
  }

  // The primal simplex over an objective row.
  void optimize(const row& goal) {
    for (;;) {
      count_work(goal.cells.size());
      uint32_t entering = NO_SYMBOL;
      for (const cell& c : goal.cells)
        if (kinds[c.symbol] != SYMBOL_DUMMY && c.coefficient < 0.0) {
          entering = c.symbol;
          break;
        }
      if (entering == NO_SYMBOL) return;
      uint32_t leaving = NO_SYMBOL;
      double best = std::numeric_limits<double>::max();
      for (uint32_t b : users_of(entering)) {
        if (kinds[b] == SYMBOL_EXTERNAL) continue;
        double k = rows[b]->coefficient_for(entering);
        if (k >= 0.0) continue;
        double ratio = -rows[b]->constant / k;
        if (ratio < best || (ratio == best && b < leaving)) best = ratio, leaving = b;
      }
      if (leaving == NO_SYMBOL) throw InternalSolverError("The objective is unbounded.");
      pivot(leaving, entering);
    }
  }

  // The dual simplex: rows of restricted symbols that went negative are made feasible again.
  void dual_optimize() {
    while (!infeasible.empty()) {
      uint32_t leaving = infeasible.back();
      infeasible.pop_back();
      const row* r = rows[leaving].get();
      if (!r || near_zero(r->constant) || r->constant >= 0.0) continue;
      uint32_t entering = NO_SYMBOL;
      double best = std::numeric_limits<double>::max();
      for (const cell& c : r->cells) {
        if (c.coefficient <= 0.0 || kinds[c.symbol] == SYMBOL_DUMMY) continue;
        double ratio = objective.coefficient_for(c.symbol) / c.coefficient;
        if (ratio < best) best = ratio, entering = c.symbol;
      }
      if (entering == NO_SYMBOL) throw InternalSolverError("Dual optimize failed.");
      pivot(leaving, entering);
    }
  }

  std::vector<symbol_kind> kinds;              // by symbol id
  std::vector<std::unique_ptr<row>> rows;      // by symbol id: the row of a basic symbol, else null
  std::vector<std::vector<uint32_t>> users;    // by symbol id: rows that may hold it (pruned lazily)
  std::vector<uint32_t> seen;                  // by symbol id: stamp of the last users_of visit
  uint32_t stamp = 0;
  std::unordered_map<const void*, variable_entry> vars;
  std::unordered_map<const void*, constraint_entry> constraints;
  std::unordered_map<const void*, edit_entry> edits;
  row objective;
  std::unique_ptr<row> artificial;
  std::vector<uint32_t> infeasible;
  uint64_t work = 0, work_limit = 0;
};

Solver::Solver() : t_(std::make_unique<tableau>()) {}
Solver::~Solver() = default;

void Solver::addConstraint(const Constraint& constraint) {
  if (!constraint) return;
  t_->add_constraint(constraint);
}
bool Solver::hasConstraint(const Constraint& constraint) const { return !!constraint && t_->has_constraint(constraint); }
void Solver::addEditVariable(const Variable& variable, double strength) { t_->add_edit_variable(variable, strength); }
bool Solver::hasEditVariable(const Variable& variable) const { return t_->has_edit_variable(variable); }
void Solver::updateVariables() { t_->update_variables(); }
void Solver::reset() { t_->clear(); }
void Solver::setWorkLimit(uint64_t cells) { t_->set_work_limit(cells); }

}  // namespace kiwi
