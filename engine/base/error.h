// tool::error: the base of the exceptions the engine throws (parsers, decoders, broken invariants
// of tree operations). It carries a narrow message text.
#pragma once
#include <exception>
#include "base/string.h"

namespace tool {

class error : public std::exception {
 public:
  explicit error(const char* text) : text_(text) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const string& message() const { return text_; }

 private:
  string text_;
};

}  // namespace tool
