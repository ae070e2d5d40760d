// The interpreter of the style-sheet expression language: runs a conduit's bytecode against a host
// object that supplies variables, attributes, state flags, properties and methods.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/object.h"
#include "base/resource.h"
#include "base/value.h"

namespace tool::eval {

// Run-time error codes.
enum eval_error_code : int32_t {
  RE_NOT_A_NUMBER = 1,
  RE_ATTRIBUTE_READ_ONLY = 2,
  RE_ATTRIBUTE_NOT_FOUND = 3,
  RE_STATE_READ_ONLY = 4,
  RE_STATE_NOT_FOUND = 5,
  RE_FUNCTION_NOT_FOUND = 6,
  RE_BAD_LENGTH_UNIT = 7,
  RE_EVENT_NOT_FOUND = 8,
  RE_NOT_ENUMERABLE = 9,
  RE_NOT_A_FUNCTION = 10,
  RE_CONSTANT_NOT_FOUND = 11,
  RE_WRONG_ARGUMENTS = 12,
  RE_ATTRIBUTE_ON_NULL = 13,
  RE_PROPERTY_ON_NULL = 14,
  RE_STATE_ON_NULL = 15,
  RE_STEP_LIMIT = 16,
  RE_DEPTH_LIMIT = 17,
};

// One run of a conduit; made on the caller's stack. Every run has a step budget and a limit on
// nested function frames, so a style sheet's endless loop or recursion ends in an error instead of
// freezing the UI thread or exhausting memory.
class vm {
 public:
  class frame;

  // A function literal's value: the code offset of its ENTER and the frame it was made in.
  class closure : public resource {
   public:
    closure(int32_t body, frame* captured) : body(body), captured(captured) {}
    int32_t body;
    handle<frame> captured;  // null for the closure of a whole run
  };

  class frame : public resource {
   public:
    int32_t return_offset = 0;
    value function;  // the closure value that was called
    value locals;    // array of parameters and locals; undefined when there are none
    bool captured = false;
  };

  static constexpr uint32_t default_step_limit = 1000000;
  static constexpr uint32_t default_depth_limit = 200;

  vm(conduit* code, object* env, object* self = nullptr);
  vm(const vm&) = delete;
  vm& operator=(const vm&) = delete;
  ~vm();

  // Instructions one run may execute, and frames that may be live at once.
  void set_limits(uint32_t steps, uint32_t depth) {
    step_limit_ = steps;
    depth_limit_ = depth;
  }

  // Runs the whole code; the result is the accumulator. Throws eval_runtime_error.
  value run();
  // Calls a closure value with at most one argument (enumerations); draws on the running budget.
  value call_closure(const value& fn, const value& item);

  const value& accumulator() const { return acc_; }
  int line() const { return line_; }

  static value make_closure(closure* c);
  static closure* closure_of(const value& v);
  static value cancel_value();
  static bool is_cancel(const value& v);
  // The truth test of conditional jumps.
  static bool is_true(const value& v);

 private:
  bool interpret(int start);
  void enter(int32_t count);
  frame* frame_at(uint32_t address) const;
  void call(uint32_t id, int32_t count, int& pc);
  void each();
  void member_get(uint8_t op, uint32_t id);
  void member_set(uint8_t op, uint32_t id);
  value pop();

  // arithmetic and comparisons (eval_vm_arith.cpp)
  value arithmetic(uint8_t op, const value& l, const value& r);
  value compare(uint8_t op, const value& l, const value& r);
  value equal(const value& l, const value& r);
  bool length_like(const value& v) const;
  bool pixels_of(const value& v, int32_t& px);
  int32_t pixels_or_fail(const value& v);

  // built-in functions and string methods (builtins.cpp)
  bool builtin(uint32_t id, const value* argv, int argn, value& out);
  bool string_method(uint32_t id, const value& s, const value* argv, int argn, value& out);

  [[noreturn]] void fail(int32_t code, const char* format, ...);
  [[noreturn]] void fail_named(int32_t code, const char* format, uint32_t name_id);

  handle<conduit> conduit_;
  handle<object> env_;
  handle<object> self_;
  array<value> stack_;
  int line_ = 0;
  value acc_;
  array<handle<frame>> frames_;
  array<handle<frame>> captured_frames_;  // their locals are cleared at the end to break cycles
  int args_ = -1;                         // stack index of the callee of the last call
  int argc_ = 0;
  int return_address_ = 0;
  uint32_t step_limit_ = default_step_limit;
  uint32_t depth_limit_ = default_depth_limit;
  uint32_t steps_left_ = 0;
};

}  // namespace tool::eval
