// Bytecode of the style-sheet expression language. An instruction is one opcode byte followed by its
// operands, each a 32-bit little-endian integer. Jump targets and closure bodies are absolute code
// offsets; a local address is (depth << 16) | index.
#pragma once
#include <cstdint>

namespace tool::eval {

enum opcode : uint8_t {
  OP_LINE = 0,  // line
  OP_PUSH = 1,
  OP_POP = 2,
  OP_ADD = 3,
  OP_SUB = 4,
  OP_MUL = 5,
  OP_DIV = 6,
  OP_MOD = 7,
  OP_POW = 8,
  OP_NEG = 9,
  OP_NOT = 10,
  OP_CONST = 11,  // constant index
  OP_TRUE = 12,
  OP_FALSE = 13,
  OP_UNDEF = 14,
  OP_CANCEL = 15,
  OP_ENV = 16,
  OP_SELF = 17,
  OP_GETCONST = 18,  // name id
  OP_GETATTR = 19,   // name id
  OP_SETATTR = 20,   // name id
  OP_GETSTATE = 21,  // name id
  OP_SETSTATE = 22,  // name id
  OP_LOADL = 23,     // local address
  OP_STOREL = 24,    // local address
  OP_CALL = 25,      // name id, count (callee included)
  OP_RET = 26,
  OP_EACH = 27,
  OP_JF = 28,   // target
  OP_JT = 29,   // target
  OP_JMP = 30,  // target
  OP_LT = 31,
  OP_LE = 32,
  OP_GT = 33,
  OP_GE = 34,
  OP_EQ = 35,
  OP_NE = 36,
  OP_BITOR = 37,
  OP_BITAND = 38,
  OP_ENTER = 39,    // local count
  OP_CLOSURE = 40,  // body offset
  OP_GETPROP = 41,  // name id
  OP_SETPROP = 42,  // name id
  OP_RANGE = 43,
  OP_GETVAR = 44,  // name id
  OP_LIKE = 45,
};

// Number of 32-bit operands that follow an opcode.
inline int operand_count(uint8_t op) {
  switch (op) {
    case OP_LINE:
    case OP_CONST:
    case OP_GETCONST:
    case OP_GETATTR:
    case OP_SETATTR:
    case OP_GETSTATE:
    case OP_SETSTATE:
    case OP_LOADL:
    case OP_STOREL:
    case OP_JF:
    case OP_JT:
    case OP_JMP:
    case OP_ENTER:
    case OP_CLOSURE:
    case OP_GETPROP:
    case OP_SETPROP:
    case OP_GETVAR:
      return 1;
    case OP_CALL:
      return 2;
    default:
      return 0;
  }
}

}  // namespace tool::eval
