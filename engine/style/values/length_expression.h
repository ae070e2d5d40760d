// The compiled form of calc(): an expression of the style-sheet expression language that a length
// slot holds (unit `expression`) and that is evaluated anew, in the element's context, each time
// the length is converted to pixels.
#pragma once
#include <atomic>
#include "base/eval/conduit.h"
#include "base/object.h"
#include "base/string.h"

namespace html {

class length_expression : public tool::object {
 public:
  HALVIR_TYPE_TOKEN(length_expression, tool::object)
  length_expression(tool::eval::conduit* code, const tool::ustring& text) : code(code), text(text) {}

  tool::handle<tool::eval::conduit> code;
  tool::ustring text;                 // the text between the parentheses, for diagnostics
  mutable std::atomic<bool> reported{false};  // a failure to run is reported once
};

// The length expression a value holds (a native object value); null for any other value.
inline length_expression* value_length_expression(const tool::value& v) {
  return v.is_native() ? dynamic_cast<length_expression*>(v.get_native()) : nullptr;
}

}  // namespace html
