// A variable of the constraint solver: a shared handle to a named value. Copies of a variable are
// the same variable; the solver writes the value when asked to update its variables.
#pragma once
#include <memory>
#include <string>

namespace kiwi {

class Variable {
 public:
  Variable() : data_(std::make_shared<Data>()) {}
  explicit Variable(std::string name) : data_(std::make_shared<Data>()) { data_->name = std::move(name); }

  const std::string& name() const { return data_->name; }
  void setName(std::string name) { data_->name = std::move(name); }
  double value() const { return data_->value; }
  void setValue(double value) { data_->value = value; }
  // Whether both handles name one variable.
  bool equals(const Variable& other) const { return data_ == other.data_; }
  // An identity for maps keyed by variable.
  const void* id() const { return data_.get(); }

 private:
  struct Data {
    std::string name;
    double value = 0.0;
  };
  std::shared_ptr<Data> data_;
};

}  // namespace kiwi
