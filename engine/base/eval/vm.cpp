// The interpreter loop, frames, calls, enumerations and member access.
#include "base/eval/vm.h"
#include <cstdarg>
#include <cstdio>
#include "base/eval/names.h"
#include "base/eval/opcodes.h"
#include "base/format.h"
#include "base/value_text.h"

namespace tool::eval {

namespace {

// Marks a resource value as a closure; closure_of checks it before casting, because other
// resources can sit in a value too.
constexpr uint32_t closure_unit = 0xF000;
// Marks a null as the cancel signal, so that a function returning a plain null does not stop an
// enumeration.
constexpr uint32_t cancel_unit = 0xAFED;

// Builds the number byte by byte, low byte first, so operands need no alignment. The bytes 01 00
// 02 00 give 0x00020001, which as a local address means depth 2, index 1.
int32_t read32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

vm::vm(conduit* code, object* env, object* self) : conduit_(code), env_(env), self_(self) {
  // With a stand-by object here, the rest of the interpreter can use env_ without null checks.
  if (!env_) env_ = new object;  // answers nothing
}

vm::~vm() {
  // Frames that closures captured may be reachable from their own locals; cut those links.
  for (handle<frame>& f : captured_frames_) {
    // A local can hold a closure whose captured handle points back at this frame, a cycle that
    // reference counts alone never free. A closure that outlives the run therefore finds its
    // captured locals gone.
    f->locals.clear();
    f->function.clear();
  }
}

value vm::make_closure(closure* c) {
  value v = value::make_resource(c);
  v.set_units(closure_unit);
  return v;
}

vm::closure* vm::closure_of(const value& v) {
  if (!v.is_resource() || v.units() != closure_unit) return nullptr;
  return static_cast<closure*>(v.get_resource());
}

value vm::cancel_value() {
  value v = value::make_null();
  v.set_units(cancel_unit);
  return v;
}

bool vm::is_cancel(const value& v) { return v.is_null() && v.units() == cancel_unit; }

// Strings are true here even when empty, whereas OP_NOT gives true for an empty string. The two
// tests are separate, so a change to one does not carry over to the other.
bool vm::is_true(const value& v) {
  switch (v.type()) {
    case t_undefined:
    case t_null:
      return false;
    case t_float:
      return v.get_double() != 0;  // NaN is true
    case t_int:
    case t_bool:
      return v.get_int() != 0;
    case t_native: {
      object* o = v.get_native();
      return o && o->is_true();
    }
    default:
      return true;
  }
}

void vm::fail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  string message = error_message(format, args);
  va_end(args);
  // line_ holds the operand of the last OP_LINE executed and counts from 0; the reported line
  // counts from 1.
  throw eval_runtime_error(code, message, conduit_->source, line_ + 1);
}

void vm::fail_named(int32_t code, const char* format, uint32_t name_id) {
  fail(code, format, names_table::name_of(name_id).c_str());
}

// An empty stack gives undefined, so an operator without a pushed left operand still gets a value
// to work on.
value vm::pop() {
  if (stack_.is_empty()) return value();
  return stack_.pop();
}

value vm::run() {
  stack_.clear();
  acc_.clear();
  // The budget is refilled only here. Closures called by enumerations run in nested interpret
  // calls that count down the same number.
  steps_left_ = step_limit_;
  int size = conduit_->code.length();
  if (size == 0) return value();
  // The whole code is treated as the body of a function at offset 0. ENTER stores the accumulator
  // as the frame's function, so the closure has to be there before interpret starts.
  acc_ = make_closure(new closure(0, nullptr));
  args_ = -1;
  argc_ = 0;
  return_address_ = size;
  interpret(0);
  return acc_;
}

// Sets up by hand what call() leaves for ENTER (closure in acc_, arguments on the stack, argc_ and
// the return address), then runs the body to its end in a nested interpret.
value vm::call_closure(const value& fn, const value& item) {
  closure* c = closure_of(fn);
  if (!c) fail(RE_NOT_A_FUNCTION, "is not a function");
  const array<uint8_t>& code = conduit_->code;
  int body = c->body;
  // Looks ahead at the body's first instruction: one opcode byte and four operand bytes must fit
  // before the count is read. A body that declares no locals has nowhere to put the item, so it is
  // not pushed.
  bool takes_item =
      body >= 0 && body + 5 <= code.length() && code[body] == OP_ENTER && read32(code.head() + body + 1) >= 1;
  acc_ = fn;
  // Fills the callee's slot, which enter() skips when it copies the arguments.
  stack_.push(value::make_native(env_));
  if (takes_item) stack_.push(item);
  argc_ = takes_item ? 2 : 1;
  args_ = stack_.length() - argc_;
  return_address_ = code.length();
  interpret(body);
  return acc_;
}

// Runs from `start` until the code ends (false) or a RET brings the frames back to their number
// at the start (true). Interpretations nest: enumerations call closures from inside EACH.
bool vm::interpret(int start) {
  // Tells this interpretation's own return from those of calls made inside it; see OP_RET.
  const int frames_at_start = frames_.length();
  const uint8_t* code = conduit_->code.head();
  const int size = conduit_->code.length();
  int pc = start;
  while (pc >= 0 && pc < size) {
    if (steps_left_ == 0)
      fail(RE_STEP_LIMIT, "evaluation stopped: more than %u steps", unsigned(step_limit_));
    --steps_left_;
    uint8_t op = code[pc++];
    int operands = operand_count(op);
    // An instruction whose operands would run past the end of the code ends the run before they
    // are read.
    if (pc + 4 * operands > size) return false;
    int32_t a = operands ? read32(code + pc) : 0;
    int32_t b = operands > 1 ? read32(code + pc + 4) : 0;
    // pc now points at the next instruction. Jumps overwrite it and calls save it as the return
    // address, so it must move before the switch.
    pc += 4 * operands;
    switch (op) {
      case OP_LINE:
        line_ = a;
        break;
      case OP_PUSH:
        stack_.push(acc_);
        break;
      case OP_POP:
        if (!stack_.is_empty()) acc_ = stack_.pop();
        break;
      case OP_ADD:
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
      case OP_MOD:
      case OP_POW: {
        // Binary operators take the left operand from the stack and the right one from the
        // accumulator.
        value l = pop();
        acc_ = arithmetic(op, l, acc_);
        break;
      }
      case OP_NEG:
        // Ints are negated as unsigned because -2147483648 has no positive counterpart in 32 bits;
        // it wraps to itself. A value that is neither float nor int becomes undefined.
        if (acc_.is_float())
          acc_ = value(-acc_.get_double());
        else if (acc_.is_int())
          acc_ = value(int(0u - uint32_t(acc_.get_int())));
        else
          acc_.clear();
        break;
      case OP_NOT: {
        bool r;
        switch (acc_.type()) {
          case t_bool:
            r = !acc_.get_bool();
            break;
          case t_float:
            r = acc_.get_double() == 0;
            break;
          case t_int:
            r = acc_.get_int() == 0;
            break;
          case t_string:
            r = acc_.get_chars().empty();
            break;
          default:
            r = !acc_.get_bool();
            break;
        }
        acc_ = value(r);
        break;
      }
      case OP_CONST:
        acc_ = conduit_->constant(uint32_t(a));
        break;
      case OP_TRUE:
        acc_ = value(true);
        break;
      case OP_FALSE:
        acc_ = value(false);
        break;
      case OP_UNDEF:
        acc_.clear();
        break;
      case OP_CANCEL:
        acc_ = cancel_value();
        break;
      case OP_ENV:
        acc_ = value::make_native(env_);
        break;
      case OP_SELF:
        acc_ = self_ ? value::make_native(self_) : value();
        break;
      case OP_GETCONST: {
        value v;
        ustring name = names_table::name_of(uint32_t(a));
        // A missing constant is an error, while OP_GETVAR turns a missing variable into undefined.
        if (!env_->get_var(name(), v)) fail(RE_CONSTANT_NOT_FOUND, "constant '%S' not found", name.c_str());
        acc_ = v;
        break;
      }
      case OP_GETATTR:
      case OP_GETSTATE:
      case OP_GETPROP:
        member_get(op, uint32_t(a));
        break;
      case OP_SETATTR:
      case OP_SETSTATE:
      case OP_SETPROP:
        member_set(op, uint32_t(a));
        break;
      case OP_LOADL: {
        // The high 16 bits select the frame and the low 16 the slot. When the frame chain is too
        // short the load gives undefined.
        frame* f = frame_at(uint32_t(a));
        acc_ = f ? f->locals.get_item(a & 0xFFFF) : value();
        break;
      }
      case OP_STOREL:
        if (frame* f = frame_at(uint32_t(a))) {
          // ENTER with a count of 0 makes no array, so the first store creates it. The accumulator
          // is left alone and remains the value of the assignment.
          if (!f->locals.is_array()) f->locals = value::make_array(0);
          f->locals.set_item(a & 0xFFFF, acc_);
        }
        break;
      case OP_CALL:
        // pc goes by reference: calling a closure only redirects this loop, while built-ins and
        // host methods finish inside call().
        call(uint32_t(a), b, pc);
        break;
      case OP_RET: {
        if (frames_.is_empty()) return true;
        // The popped handle keeps the frame alive while its return offset is read. The result is
        // already in the accumulator.
        handle<frame> f = frames_.pop();
        pc = f->return_offset;
        // If EACH runs with 2 live frames, the body's ENTER makes 3 and its RET brings them back
        // to 2, which hands control to the C++ caller. A function called by that body goes from 4
        // to 3, so the loop continues at its return offset.
        if (frames_.length() <= frames_at_start) return true;
        break;
      }
      case OP_EACH:
        each();
        break;
      case OP_JF:
        // The tested value stays in the accumulator, so the code at the target can still use it as
        // a result.
        if (!is_true(acc_)) pc = a;
        break;
      case OP_JT:
        if (is_true(acc_)) pc = a;
        break;
      case OP_JMP:
        pc = a;
        break;
      case OP_LT:
      case OP_LE:
      case OP_GT:
      case OP_GE: {
        value l = pop();
        acc_ = compare(op, l, acc_);
        break;
      }
      case OP_EQ:
      case OP_NE: {
        value l = pop();
        value r = equal(l, acc_);
        // Only a real bool is flipped. A comparison with undefined gives undefined for NE as well
        // as EQ, and conditional jumps take that as false.
        if (op == OP_NE && r.is_bool()) r = value(!r.get_bool());
        acc_ = r;
        break;
      }
      case OP_BITOR: {
        value l = pop();
        acc_ = value(int(l.get_int() | acc_.get_int()));
        break;
      }
      case OP_BITAND: {
        value l = pop();
        acc_ = value(int(l.get_int() & acc_.get_int()));
        break;
      }
      case OP_ENTER:
        enter(a);
        break;
      case OP_CLOSURE: {
        frame* f = frames_.is_empty() ? nullptr : frames_.last().ptr();
        // The flag puts a frame on the clean-up list once, however many closures are made in it.
        // The closure's own handle keeps the frame alive after its RET.
        if (f && !f->captured) {
          f->captured = true;
          captured_frames_.push(handle<frame>(f));
        }
        acc_ = make_closure(new closure(a, f));
        break;
      }
      case OP_RANGE: {
        value l = pop();
        acc_ = value::make_range(l.get_int(), acc_.get_int());
        break;
      }
      case OP_GETVAR: {
        value v;
        // The clear drops anything the host may have written before it answered false.
        if (!env_->get_var(names_table::name_of(uint32_t(a))(), v)) v.clear();
        acc_ = v;
        break;
      }
      case OP_LIKE: {
        value l = pop();
        ustring text = value_to_text(l), pattern = value_to_text(acc_);
        // A result of 0 counts as a match.
        acc_ = value(like(text(), pattern()) == 0);
        break;
      }
      default: {
        char message[1024];
        size_t n = format_fixed(message, "unknown bytecode=%d\n", int(op));
        std::fwrite(message, 1, n, stdout);
        break;
      }
    }
  }
  return false;
}

// Relies on what the caller left behind: acc_ holds the closure, return_address_ the place to go
// back to, and argc_ the stack entries to take, callee included.
void vm::enter(int32_t count) {
  // Checked before the new frame is made, so with a limit of 200 the 201st live frame is refused.
  if (uint32_t(frames_.length()) >= depth_limit_)
    fail(RE_DEPTH_LIMIT, "evaluation stopped: more than %u nested calls", unsigned(depth_limit_));
  handle<frame> f(new frame);
  f->return_offset = return_address_;
  f->function = acc_;
  int given = argc_ > 0 ? argc_ : 0;
  if (given > stack_.length()) given = stack_.length();
  if (count > 0) {
    f->locals = value::make_array(count);
    // With 5 stack entries and 3 given, the callee is at 2 and the arguments at 3 and 4; they
    // become locals 0 and 1, ahead of the function's other locals.
    int first = stack_.length() - given + 1;  // the argument after the callee
    for (int i = 0; i + 1 < given; ++i) f->locals.set_item(i, stack_[first + i]);
  }
  // Callee and arguments leave the stack together, so what the caller had pushed earlier is on top
  // again during the body.
  stack_.size(stack_.length() - given);
  // Reset so that another ENTER cannot take the same arguments twice.
  argc_ = 0;
  args_ = -1;
  frames_.push(f);
}

// The frame a local address refers to: `depth` steps out through the frames the called closures
// captured, starting at the innermost frame.
vm::frame* vm::frame_at(uint32_t address) const {
  frame* f = frames_.is_empty() ? nullptr : frames_.last().ptr();
  for (uint32_t depth = address >> 16; depth && f; --depth) {
    // Follows where functions were written, not who called them: each step goes to the frame in
    // which the current closure was made.
    closure* c = closure_of(f->function);
    f = c ? c->captured.ptr() : nullptr;
  }
  return f;
}

void vm::call(uint32_t id, int32_t count, int& pc) {
  if (count < 0) count = 0;
  // Keeps args_ from going negative when the operand asks for more entries than the stack holds.
  if (count > stack_.length()) count = stack_.length();
  argc_ = count;
  args_ = stack_.length() - count;
  // The result starts as null, which is what remains if the callee writes nothing.
  acc_ = value::make_null();
  if (count == 0) return;
  const value& callee = stack_[args_];
  if (closure* c = closure_of(callee)) {
    // The arguments stay on the stack for ENTER, and acc_ must hold the closure because ENTER
    // records it as the frame's function.
    return_address_ = pc;
    acc_ = callee;
    pc = c->body;  // its ENTER takes the arguments
    return;
  }
  const value* argv = stack_.head() + args_ + 1;
  int argn = count - 1;
  bool handled = true;
  if (callee.is_string()) {
    handled = string_method(id, callee, argv, argn, acc_);
  } else if (callee.is_native()) {
    object* o = callee.get_native();
    // On the environment object built-ins are tried first, so one that accepts the call hides a
    // host method of the same name.
    handled = o && ((o == env_.ptr() && builtin(id, argv, argn, acc_)) ||
                    o->call(names_table::name_of(id)(), unsigned(argn), argv, acc_));
  } else if (callee.is_object() && callee.units() == 1) {
    handled = false;
  }
  if (!handled) fail_named(RE_FUNCTION_NOT_FOUND, "function '%S' not found", id);
  // Dropped only after the call, since argv points into the stack.
  stack_.size(stack_.length() - count);
}

void vm::each() {
  value left = pop();
  value fn = acc_;
  // Checked before looking at the left side, so a non-function fails even when there is nothing to
  // enumerate.
  if (!closure_of(fn)) fail(RE_NOT_A_FUNCTION, "is not a function");
  if (left.is_string()) {
    ustring text = left.get_string();
    // The function gets each UTF-16 code unit as an int. The accumulator ends up with the last
    // call's result, unlike arrays and host objects, which give true.
    for (char16_t unit : text) {
      acc_ = call_closure(fn, value(int(unit)));
      if (is_cancel(acc_)) break;
    }
  } else if (left.is_range()) {
    int32_t start = left.range_start(), end = left.range_end();
    // Both ends are included. The counter is 64-bit because a 32-bit one could not step past an
    // end of 2147483647.
    for (int64_t i = start; i <= end; ++i) {
      acc_ = call_closure(fn, value(int(i)));
      if (is_cancel(acc_)) break;
    }
  } else if (left.is_array() || left.is_native()) {
    // Returning false asks the enumeration to stop, which happens once the function gives the
    // cancel value.
    auto step = [&](const value& item) { return !is_cancel(call_closure(fn, item)); };
    if (left.is_array())
      left.each([&](const value&, const value& item) { return step(item); });
    else if (object* o = left.get_native())
      o->each(step);
    acc_ = value(true);
  } else {
    fail(RE_NOT_ENUMERABLE, "left side is not enumerable");
  }
}

void vm::member_get(uint8_t op, uint32_t id) {
  // Moved out because acc_ is both the object to read from and the place for the result.
  value o = std::move(acc_);
  acc_.clear();
  // Strings are not host objects, so their length, counted in UTF-16 units, has to be answered
  // before the lookups below.
  if (op == OP_GETATTR && id == N_LENGTH && o.is_string()) {
    acc_ = value(int(o.get_chars().length));
    return;
  }
  if (o.is_undefined() || o.is_null()) {
    // fail_named throws, so reaching the last call in this chain means the opcode is OP_GETPROP.
    if (op == OP_GETATTR) fail_named(RE_ATTRIBUTE_ON_NULL, "attempt to get/set attribute '%S' on null", id);
    if (op == OP_GETSTATE) fail_named(RE_STATE_ON_NULL, "attempt to get/set state '%S' on null", id);
    fail_named(RE_PROPERTY_ON_NULL, "attempt to get/set property '%S' on null", id);
  }
  if (object* obj = o.is_native() ? o.get_native() : nullptr) {
    ustring name = names_table::name_of(id);
    bool found = op == OP_GETATTR    ? obj->get_attr(name(), acc_)
                 : op == OP_GETSTATE ? obj->get_state(name(), acc_)
                                     : obj->get_prop(name(), acc_);
    if (found) return;
    acc_.clear();
  }
  if (op == OP_GETSTATE) fail_named(RE_STATE_NOT_FOUND, "state flag '%S' not found", id);
  fail_named(RE_ATTRIBUTE_NOT_FOUND, "attribute '%S' not found", id);
}

void vm::member_set(uint8_t op, uint32_t id) {
  // The object comes from the stack and the new value is in the accumulator, where it stays as the
  // result of the assignment.
  value o = pop();
  if (o.is_undefined() || o.is_null()) {
    if (op == OP_SETATTR) fail_named(RE_ATTRIBUTE_ON_NULL, "attempt to get/set attribute '%S' on null", id);
    if (op == OP_SETSTATE) fail_named(RE_STATE_ON_NULL, "attempt to get/set state '%S' on null", id);
    fail_named(RE_PROPERTY_ON_NULL, "attempt to get/set property '%S' on null", id);
  }
  if (object* obj = o.is_native() ? o.get_native() : nullptr) {
    ustring name = names_table::name_of(id);
    bool done = op == OP_SETATTR    ? obj->set_attr(name(), acc_)
                : op == OP_SETSTATE ? obj->set_state(name(), acc_)
                                    : obj->set_prop(name(), acc_);
    if (done) return;
  }
  if (op == OP_SETSTATE) fail_named(RE_STATE_READ_ONLY, "state flag '%S' not found or is read only", id);
  fail_named(RE_ATTRIBUTE_READ_ONLY, "attribute '%S' not found or is read only", id);
}

}  // namespace tool::eval
