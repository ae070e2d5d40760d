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

namespace tool {

// A broken precondition of an editing step: the text names the condition that did not hold. The
// step that catches it undoes what it had changed.
class exception : public error {
 public:
  using error::error;
};

}  // namespace tool
