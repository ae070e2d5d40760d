// The compiled unit of the style-sheet expression language and the errors of compiling and running it.
#pragma once
#include <cstdarg>
#include <cstdint>
#include "base/array.h"
#include "base/error.h"
#include "base/object.h"
#include "base/pool.h"
#include "base/scope.h"
#include "base/string.h"
#include "base/value.h"

namespace tool::eval {

// The message of a compile or run-time error, formatted by the engine's printf; at most 1,022
// characters are kept.
string error_message(const char* format, va_list args);

// Compile error; the line is 1-based, the source is left empty by the compiler.
struct parse_error : error {
  parse_error(int32_t code, const string& message, int32_t line)
      : error(message.c_str()), code(code), message(message), line(line) {}
  int32_t code;
  string message;
  string source;
  int32_t line;
};

// Run-time error; carries the unit's source URL and the 1-based line of the failing instruction.
struct eval_runtime_error : error {
  eval_runtime_error(int32_t code, const string& message, const string& source, int32_t line)
      : error(message.c_str()), code(code), message(message), source(source), line(line) {}
  int32_t code;
  string message;
  string source;
  int32_t line;
};

// Supplies the values of constant references (@name) while compiling.
class const_resolver {
 public:
  virtual ~const_resolver() = default;
  virtual bool resolve(wchars name, value& out) = 0;
};

// Bytecode and constants of one compilation. One conduit may be run any number of times, each run
// on a fresh vm; its constant pool may be shared between threads and is guarded by its own lock.
// Constants intern by value equality and by their unit word too, so a URL and a plain string of
// the same text stay two constants.
struct constant_traits {
  static uint32_t hash(const value& v) { return v.hash(); }
  static bool equal(const value& a, const value& b) { return a.units() == b.units() && a == b; }
};

class conduit : public object {
 public:
  explicit conduit(conduit* parent = nullptr) : parent(parent) {}

  handle<conduit> parent;
  array<uint8_t> code;
  string source;  // the source URL, reported by run-time errors

  // Interns a value in the constant pool: equal values share one index.
  uint32_t add_constant(const value& v);
  value constant(uint32_t index);
  int constant_count();

 private:
  critical_section lock_;
  pool<value, constant_traits> constants_;
};

}  // namespace tool::eval
