// Single-pass compiler of the style-sheet expression language: a lexer over UTF-16 text and a
// recursive-descent parser that emits bytecode straight into a conduit, with no syntax tree.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/eval/conduit.h"
#include "base/eval/opcodes.h"
#include "base/string.h"

namespace tool::eval {

// Token codes: a code below 256 is the character itself; 0 is the end of the input.
enum token : uint32_t {
  T_EOF = 0,
  T_NUMBER = 256,
  T_LENGTH = 257,
  T_STRING = 258,
  T_CHAR = 260,
  T_CONST = 261,
  T_NAME = 262,
  T_TRUE = 263,
  T_FALSE = 264,
  T_NULL = 265,
  T_CANCEL = 266,
  T_SELF = 267,
  T_ARROW = 268,     // ->
  T_LE = 269,        // <=
  T_GE = 270,        // >=
  T_EQ = 271,        // ==
  T_NE = 272,        // !=
  T_FUNCTION = 274,  // @(
  T_AND = 275,       // && and
  T_OR = 276,        // || or
  T_RETURN = 277,
  T_PROP = 278,   // ::
  T_RANGE = 279,  // ..
  T_DURATION = 280,
  T_ANGLE = 281,
  T_LIKE = 282,
};

// Compile error codes.
enum parse_error_code : int32_t {
  PE_UNKNOWN_CHARACTER = 0,
  PE_UNEXPECTED_TOKEN = 1,
  PE_REQUIRED = 2,
  PE_NOT_LVALUE = 3,
  PE_UNKNOWN_CONSTANT = 5,
  PE_TOO_DEEP = 6,
};

// The text of a token code as messages show it.
ustring token_name(uint32_t token);

class eval_compiler {
 public:
  // Nesting of sub-expressions beyond this is a compile error, so hostile text cannot exhaust the
  // native stack.
  static constexpr int max_nesting = 200;

  eval_compiler(conduit* target, chars source_url, int start_line, const_resolver* constants = nullptr);
  eval_compiler(const eval_compiler&) = delete;
  eval_compiler& operator=(const eval_compiler&) = delete;
  ~eval_compiler();

  // Lexer. set_text starts reading a text; the rest is what follows the last token read (a
  // pushed-back token counts as read).
  void set_text(wchars text);
  uint32_t eval_next_token();
  void push_back(uint32_t token) { pushed_back_ = token; }
  wchars rest() const { return wchars(cur_, size_t(end_ - cur_)); }
  wchars token_text() const { return token_text_(); }
  int line() const { return line_; }

  // Compiles one statement and leaves its value in the accumulator.
  void compile_statement();

  // Code emission: emit writes a LINE marker first when the line changed since the last one.
  void emit(opcode op);
  void emit_operand(int32_t v);
  int code_length() const;
  void patch(int at, int32_t v);
  // Number of names (parameters and assigned locals) of the top-level scope.
  int top_names_count() const;

  conduit* target() const { return conduit_; }

 private:
  struct scope;
  struct operand;
  struct nesting_guard;

  // lexer
  bool at_end() const { return cur_ >= end_; }
  void skip_space_and_comments();
  void read_quoted(char16_t terminator);
  void read_raw_text();
  uint32_t read_number();
  bool starts_operand(const char16_t* p) const;
  [[noreturn]] void fail(int32_t code, const char* format, ...);
  [[noreturn]] void fail_unexpected(uint32_t token);
  [[noreturn]] void fail_required(uint32_t got, const char* requirement);

  // grammar: every level hands an operand descriptor to the level above
  operand statement();
  operand cond();
  operand or_expr();
  operand and_expr();
  operand range_expr();
  operand bitor_expr();
  operand bitand_expr();
  operand rel_expr();
  operand add_expr();
  operand mul_expr();
  operand unary_expr();
  operand postfix_expr();
  operand primary();
  operand constant(const value& v);
  void call(wchars name, bool method);
  void text_call(uint32_t name_id);
  void function_literal();
  void enumeration_target();

  void load(operand& d);
  void before_store(const operand& d);
  void store(operand& d);
  bool find_local(uint32_t name_id, uint32_t& address) const;

  int emit_jump(opcode op, int chain);
  void patch_chain(int chain, int target);
  void mark_line();

  friend wchars compile_list(eval_compiler& c, wchars text);

  conduit* conduit_;
  const char16_t* begin_ = nullptr;
  const char16_t* end_ = nullptr;
  const char16_t* cur_ = nullptr;
  int line_ = 0;
  int last_line_marked_ = -1;
  array<char16_t> token_text_;
  uint32_t pushed_back_ = 0;
  scope* top_;
  scope* scope_;
  const_resolver* constants_;
  int depth_ = 0;
};

// Compiles a comma-separated list: it yields its first true item, or else its last one. Returns the
// text after the last token read; callers treat a non-empty rest as a failed parse. Throws
// parse_error.
wchars compile_list(eval_compiler& c, wchars text);

}  // namespace tool::eval
