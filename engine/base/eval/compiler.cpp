// The parser and code emitter of the expression compiler.
#include "base/eval/compiler.h"
#include <cstdarg>
#include "base/eval/names.h"
#include "base/eval/number.h"
#include "base/format.h"
#include "base/number_read.h"
#include "base/utf.h"
#include "base/value_text.h"

namespace tool::eval {

// Counts the nesting of the recursive descent.
struct eval_compiler::nesting_guard {
  // Refers to the compiler's own counter, so guards on different native frames share it. cond,
  // mul_expr and unary_expr hold one, which covers recursion through '#', '/' and '^' as well as
  // parentheses: ((1)) reaches depth 9, three for each level.
  int& depth;
  explicit nesting_guard(eval_compiler* c) : depth(c->depth_) {
    if (++depth > max_nesting) c->fail(PE_TOO_DEEP, "expression is nested too deeply");
  }
  ~nesting_guard() { --depth; }
};

// The names of one function body while it is compiled. A name's index is the slot written into the
// bytecode, so entries are appended and never moved.
struct eval_compiler::scope {
  scope* parent = nullptr;
  array<uint32_t> names;  // parameters first, then assigned names in order of first assignment
};

// What a parse level hands to the level above: a value not yet loaded into the accumulator (so a
// plain name or a member stays assignable), or `computed` once it is there.
struct eval_compiler::operand {
  // The order matters: assignable() accepts name and whatever follows it.
  enum kind_t { computed, constant, name, attribute, state, property };
  kind_t kind = computed;
  uint32_t id = 0;  // constant index or name id

  static operand of(kind_t k, uint32_t id) {
    operand d;
    d.kind = k;
    d.id = id;
    return d;
  }
  bool assignable() const { return kind >= name; }
};

namespace {

// Low byte first, the layout that emit_operand and write32 produce: the bytes 2C 01 00 00 give
// 300.
int32_t read32(const array<uint8_t>& code, int at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | code[at + i];
  return int32_t(v);
}
void write32(array<uint8_t>& code, int at, int32_t value) {
  uint32_t v = uint32_t(value);
  for (int i = 0; i < 4; ++i) code[at + i] = uint8_t(v >> (8 * i));
}

}  // namespace

// start_line is 0-based, since fail adds one. The class declares top_ before scope_, so top_ is
// set when scope_ copies it.
eval_compiler::eval_compiler(conduit* target, chars source_url, int start_line, const_resolver* constants)
    : conduit_(target), line_(start_line), top_(new scope), scope_(top_), constants_(constants) {
  conduit_->add_ref();
  conduit_->source = string(source_url);
}

// A parse_error thrown inside a function literal leaves scope_ on an inner scope, so the chain is
// freed up to top_ first.
eval_compiler::~eval_compiler() {
  while (scope_ != top_) {
    scope* s = scope_;
    scope_ = s->parent;
    delete s;
  }
  delete top_;
  conduit_->release();
}

void eval_compiler::fail(int32_t code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  string message = error_message(format, args);
  va_end(args);
  throw parse_error(code, message, line_ + 1);
}

void eval_compiler::fail_unexpected(uint32_t t) {
  fail(PE_UNEXPECTED_TOKEN, "unexpected token '%S'", token_name(t).c_str());
}

void eval_compiler::fail_required(uint32_t got, const char* requirement) {
  ustring what = utf8_to_ustring(chars(requirement));
  fail(PE_REQUIRED, "got '%S' but required %S", token_name(got).c_str(), what.c_str());
}

// ---- emission

void eval_compiler::mark_line() {
  if (line_ == last_line_marked_) return;
  last_line_marked_ = line_;
  conduit_->code.push(OP_LINE);
  emit_operand(line_);
}

// A LINE marker may go out before the opcode, so an offset taken before this call can be that of
// the marker.
void eval_compiler::emit(opcode op) {
  mark_line();
  conduit_->code.push(op);
}

// Writes raw bytes with no line check, so it must directly follow its opcode or that opcode's
// previous operand.
void eval_compiler::emit_operand(int32_t v) {
  uint8_t b[4] = {uint8_t(v), uint8_t(uint32_t(v) >> 8), uint8_t(uint32_t(v) >> 16),
                  uint8_t(uint32_t(v) >> 24)};
  conduit_->code.push(b, 4);
}

int eval_compiler::code_length() const { return conduit_->code.length(); }

void eval_compiler::patch(int at, int32_t v) { write32(conduit_->code, at, v); }

int eval_compiler::top_names_count() const { return top_->names.length(); }

// Forward jumps that share a target form a chain through their placeholders, each holding the
// offset of the previous one (0 ends it).
int eval_compiler::emit_jump(opcode op, int chain) {
  emit(op);
  // The opcode is already in the code, so this offset is at least 1 and cannot be mistaken for the
  // 0 that ends a chain.
  int at = code_length();
  emit_operand(chain);
  return at;
}

void eval_compiler::patch_chain(int chain, int target) {
  while (chain) {
    // Must be read before patch overwrites it. With 12 stored at offset 30 and 0 at offset 12, a
    // chain of 30 patches both and stops.
    int previous = read32(conduit_->code, chain);
    patch(chain, target);
    chain = previous;
  }
}

// ---- operand descriptors

bool eval_compiler::find_local(uint32_t name_id, uint32_t& address) const {
  // The search runs from the innermost scope outwards, so an inner name hides an outer one. The
  // address has the number of scopes crossed in its high 16 bits and the slot in the low ones:
  // slot 2 of the enclosing function is 0x10002.
  uint32_t depth = 0;
  for (const scope* s = scope_; s; s = s->parent, ++depth) {
    int index = s->names.index_of(name_id);
    if (index >= 0) {
      address = (depth << 16) | uint32_t(index);
      return true;
    }
  }
  return false;
}

// Marks the operand computed once its code is out, so a second load emits nothing. For the member
// kinds the object must already be in the accumulator, where postfix_expr puts it.
void eval_compiler::load(operand& d) {
  switch (d.kind) {
    case operand::computed:
      return;
    case operand::constant:
      emit(OP_CONST);
      emit_operand(int32_t(d.id));
      break;
    case operand::name: {
      uint32_t address;
      if (find_local(d.id, address)) {
        emit(OP_LOADL);
        emit_operand(int32_t(address));
      } else {
        // No open scope has the name at this point, so it is looked up by id at run time. In x = x
        // + 1 with a new x, the right side is compiled before store adds the name, and so it reads
        // through GETVAR.
        emit(OP_GETVAR);
        emit_operand(int32_t(d.id));
      }
      break;
    }
    case operand::attribute:
      emit(OP_GETATTR);
      emit_operand(int32_t(d.id));
      break;
    case operand::state:
      emit(OP_GETSTATE);
      emit_operand(int32_t(d.id));
      break;
    case operand::property:
      emit(OP_GETPROP);
      emit_operand(int32_t(d.id));
      break;
  }
  d.kind = operand::computed;
}

// The object of a member target sits in the accumulator, which the right side is about to
// overwrite. The push saves it, so this has to run before the right side is compiled.
void eval_compiler::before_store(const operand& d) {
  if (d.kind == operand::attribute || d.kind == operand::state || d.kind == operand::property) emit(OP_PUSH);
}

void eval_compiler::store(operand& d) {
  switch (d.kind) {
    case operand::name: {
      uint32_t address;
      if (!find_local(d.id, address)) {
        // A new name joins the innermost scope, where the depth is 0, so the slot alone is the
        // whole address. A name found further out is assigned there instead.
        address = uint32_t(scope_->names.length());
        scope_->names.push(d.id);
      }
      emit(OP_STOREL);
      emit_operand(int32_t(address));
      break;
    }
    case operand::attribute:
      emit(OP_SETATTR);
      emit_operand(int32_t(d.id));
      break;
    case operand::state:
      emit(OP_SETSTATE);
      emit_operand(int32_t(d.id));
      break;
    case operand::property:
      emit(OP_SETPROP);
      emit_operand(int32_t(d.id));
      break;
    default:
      fail(PE_NOT_LVALUE, "is not an l-value");
  }
  // The operand now stands for the accumulator and is not assignable: a = b = 1 fails at the
  // second '='.
  d.kind = operand::computed;
}

// Emits nothing; the CONST instruction is written when the operand is loaded.
eval_compiler::operand eval_compiler::constant(const value& v) {
  return operand::of(operand::constant, conduit_->add_constant(v));
}

// ---- grammar, lowest precedence first

void eval_compiler::compile_statement() {
  operand d = statement();
  load(d);
}

// Both operators leave their result in the accumulator, so list -> f -> g pushes what the first
// EACH produced and enumerates that with g.
eval_compiler::operand eval_compiler::statement() {
  operand d = cond();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t == '=') {
      if (!d.assignable()) fail(PE_NOT_LVALUE, "is not an l-value");
      before_store(d);
      operand right = cond();
      load(right);
      store(d);
    } else if (t == T_ARROW) {
      load(d);
      emit(OP_PUSH);
      enumeration_target();
      emit(OP_EACH);
    } else {
      push_back(t);
      return d;
    }
  }
}

void eval_compiler::enumeration_target() {
  // primary would accept other tokens too, so the kind is checked first. The text of the token
  // survives the push back, because the lexer clears it only when it reads a new token.
  uint32_t t = eval_next_token();
  if (t != T_NAME && t != T_FUNCTION)
    fail_required(t, "function name or function declaration: '(' params ')' statement ");
  push_back(t);
  operand target = primary();
  load(target);
}

// For c ? a # b the code is c, JF to b, a, JMP to the end, b. The else part goes through cond
// again, so a further '?' there nests to the right.
eval_compiler::operand eval_compiler::cond() {
  nesting_guard guard(this);
  operand d = or_expr();
  uint32_t t = eval_next_token();
  if (t != '?') {
    push_back(t);
    return d;
  }
  load(d);
  int to_else = emit_jump(OP_JF, 0);
  operand then = or_expr();
  // or_expr stops at '=', so an assignment in the true branch, as in c ? x = 1 # y, has to be
  // handled here.
  while ((t = eval_next_token()) == '=') {
    if (!then.assignable()) fail(PE_NOT_LVALUE, "is not an l-value");
    before_store(then);
    operand right = or_expr();
    load(right);
    store(then);
  }
  load(then);
  if (t == '#') {
    int to_end = emit_jump(OP_JMP, 0);
    patch_chain(to_else, code_length());
    operand otherwise = cond();
    load(otherwise);
    patch_chain(to_end, code_length());
  } else {
    push_back(t);
    patch_chain(to_else, code_length());  // a false condition stays in the accumulator
  }
  return operand();
}

// In a || b || c the jumps after a and b share one target behind c, so the accumulator ends up
// with the first true value, or else with c.
eval_compiler::operand eval_compiler::or_expr() {
  operand d = and_expr();
  int chain = 0;
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != T_OR) {
      push_back(t);
      break;
    }
    load(d);
    chain = emit_jump(OP_JT, chain);
    d = and_expr();
  }
  // Without any '||' the operand goes up unloaded, which keeps a plain name assignable.
  if (chain) {
    load(d);
    patch_chain(chain, code_length());
  }
  return d;
}

// The same scheme as or_expr with JF: the result is the first false value, or else the last
// operand.
eval_compiler::operand eval_compiler::and_expr() {
  operand d = range_expr();
  int chain = 0;
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != T_AND) {
      push_back(t);
      break;
    }
    load(d);
    chain = emit_jump(OP_JF, chain);
    d = range_expr();
  }
  if (chain) {
    load(d);
    patch_chain(chain, code_length());
  }
  return d;
}

// Takes at most one '..', so ranges do not chain. Both ends may be sums: 1..n+1 ends at n+1.
eval_compiler::operand eval_compiler::range_expr() {
  operand d = bitor_expr();
  uint32_t t = eval_next_token();
  if (t != T_RANGE) {
    push_back(t);
    return d;
  }
  load(d);
  emit(OP_PUSH);
  operand right = bitor_expr();
  load(right);
  emit(OP_RANGE);
  return operand();
}

// The left value is pushed, the right one stays in the accumulator, and the operator combines the
// two. load marks d computed, so later rounds go on from the accumulator and the operators group
// to the left.
eval_compiler::operand eval_compiler::bitor_expr() {
  operand d = bitand_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '|') {
      push_back(t);
      return d;
    }
    load(d);
    emit(OP_PUSH);
    operand right = bitand_expr();
    load(right);
    emit(OP_BITOR);
  }
}

// Comparisons bind tighter than '&' here: a & b == c is a & (b == c).
eval_compiler::operand eval_compiler::bitand_expr() {
  operand d = rel_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '&') {
      push_back(t);
      return d;
    }
    load(d);
    emit(OP_PUSH);
    operand right = rel_expr();
    load(right);
    emit(OP_BITAND);
  }
}

// Comparisons group to the left: a < b < c compares the result of a < b with c.
eval_compiler::operand eval_compiler::rel_expr() {
  operand d = add_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    opcode op;
    switch (t) {
      case '<':
        op = OP_LT;
        break;
      case T_LE:
        op = OP_LE;
        break;
      case '>':
        op = OP_GT;
        break;
      case T_GE:
        op = OP_GE;
        break;
      case T_EQ:
        op = OP_EQ;
        break;
      case T_NE:
        op = OP_NE;
        break;
      case T_LIKE:
        op = OP_LIKE;
        break;
      default:
        push_back(t);
        return d;
    }
    load(d);
    emit(OP_PUSH);
    operand right = add_expr();
    load(right);
    emit(op);
  }
}

// Call arguments and the expressions embedded in a text call start at this level, because it
// leaves ',' and '>' to the caller.
eval_compiler::operand eval_compiler::add_expr() {
  operand d = mul_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '+' && t != '-') {
      push_back(t);
      return d;
    }
    load(d);
    emit(OP_PUSH);
    operand right = mul_expr();
    load(right);
    emit(t == '+' ? OP_ADD : OP_SUB);
  }
}

// '*' is left-associative; '/' and '%' take a whole mul expression as their right operand, so
// 8 / 4 / 2 is 8 / (4 / 2): style sheets are written against that.
eval_compiler::operand eval_compiler::mul_expr() {
  nesting_guard guard(this);
  operand d = unary_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '*' && t != '/' && t != '%') {
      push_back(t);
      return d;
    }
    load(d);
    emit(OP_PUSH);
    // The recursion takes in the products that follow: 8 / 4 * 2 is 8 / (4 * 2), which is 1, while
    // 2 * 6 / 3 is (2 * 6) / 3, which is 4.
    operand right = t == '*' ? unary_expr() : mul_expr();
    load(right);
    emit(t == '*' ? OP_MUL : t == '/' ? OP_DIV : OP_MOD);
  }
}

// A prefix operator applies once, after a right-associative '^' chain.
eval_compiler::operand eval_compiler::unary_expr() {
  nesting_guard guard(this);
  uint32_t prefix = eval_next_token();
  if (prefix != '!' && prefix != '+' && prefix != '-') {
    push_back(prefix);
    prefix = 0;
  }
  operand d = postfix_expr();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '^') {
      push_back(t);
      break;
    }
    load(d);
    emit(OP_PUSH);
    // Recursing into unary_expr groups to the right, 2 ^ 3 ^ 2 being 2 ^ 9, and allows a signed
    // exponent such as 2 ^ -1.
    operand right = unary_expr();
    load(right);
    emit(OP_POW);
  }
  if (prefix) {
    // The sign applies to the finished power, so -2 ^ 2 is -4. '+' emits no operator, but the load
    // still makes +x unassignable.
    load(d);
    if (prefix == '!')
      emit(OP_NOT);
    else if (prefix == '-')
      emit(OP_NEG);
  }
  return d;
}

// The last member stays unloaded: a.b.c emits the loads of a and b and returns c as a descriptor,
// which the caller can read or assign to.
eval_compiler::operand eval_compiler::postfix_expr() {
  operand d = primary();
  for (;;) {
    uint32_t t = eval_next_token();
    if (t != '.' && t != ':' && t != T_PROP) {
      push_back(t);
      return d;
    }
    uint32_t n = eval_next_token();
    if (n != T_NAME) fail_unexpected(n);
    // Copied, because reading the token after the name clears the lexer's text.
    ustring name(token_text());
    load(d);
    if (t == '.') {
      uint32_t after = eval_next_token();
      if (after == '(') {
        call(name(), true);
        continue;
      }
      push_back(after);
    }
    uint32_t id = names_table::intern(name());
    d = operand::of(t == '.' ? operand::attribute : t == ':' ? operand::state : operand::property, id);
  }
}

eval_compiler::operand eval_compiler::primary() {
  uint32_t t = eval_next_token();
  switch (t) {
    case T_EOF:
      return operand();  // an empty expression emits nothing
    case '(': {
      // The statements run in order and the accumulator keeps the value of the last; the commas
      // between them are optional.
      for (;;) {
        t = eval_next_token();
        if (t == ')') break;
        // Without this test the loop would not end, since primary accepts the end of the input as
        // an empty expression.
        if (t == T_EOF) fail_required(t, ")");
        push_back(t);
        compile_statement();
        t = eval_next_token();
        if (t != ',') push_back(t);
      }
      return operand();
    }
    case T_NUMBER:
      return constant(parse(ustring(token_text())));
    case T_LENGTH:
      return constant(whole_number(token_text()));
    case T_STRING:
      return constant(value::make_string(token_text(), string_kind::plain));
    case T_CHAR: {
      wchars text = token_text();
      // The lexer leaves at most two units, and two mean a caret form: '^A' becomes 0x80000041 and
      // 'A' becomes 0x41.
      uint32_t code = 0;
      if (text.length == 2)
        code = text[1] | (text[0] == '^' ? 0x80000000u : 0);
      else if (text.length == 1)
        code = text[0];
      return constant(value::make_int(int32_t(code)));
    }
    case T_CONST: {
      // Resolved while compiling, so the bytecode refers to the value and not to the name. Without
      // a resolver any @name is an error.
      value v;
      if (!constants_ || !constants_->resolve(token_text(), v)) {
        ustring name(token_text());
        fail(PE_UNKNOWN_CONSTANT, "unknown variable '%S'", name.c_str());
      }
      return constant(v);
    }
    case T_NAME: {
      ustring name(token_text());
      uint32_t after = eval_next_token();
      if (after != '(') {
        push_back(after);
        return operand::of(operand::name, names_table::intern(name()));
      }
      if (name == u"url") {
        // No token is pushed back here, so the cursor stands just past the '('. Reading up to ')'
        // as quoted text keeps the // of an address from being skipped as a comment.
        token_text_.clear();
        read_quoted(')');
        return constant(value::make_string(token_text(), string_kind::url));
      }
      // The default callee; call replaces it when a local has the name.
      emit(OP_ENV);
      call(name(), false);
      return operand();
    }
    case T_TRUE:
      emit(OP_TRUE);
      return operand();
    case T_FALSE:
      emit(OP_FALSE);
      return operand();
    case T_NULL:
      emit(OP_UNDEF);
      return operand();
    case T_CANCEL:
      emit(OP_CANCEL);
      return operand();
    case T_SELF:
      emit(OP_SELF);
      return operand();
    case T_FUNCTION:
      function_literal();
      return operand();
    case T_RETURN: {
      uint32_t after = eval_next_token();
      push_back(after);
      if (after == ',' || after == ';')
        emit(OP_UNDEF);
      else
        compile_statement();
      emit(OP_RET);
      return operand();
    }
    case T_DURATION: {
      // the digits before the final s; "ms" reads milliseconds
      wchars text = token_text();
      double seconds = 0;
      // For 250ms the token text is 250m. The test below relies on to_double moving text past the
      // digits, which leaves m and gives 0.25 seconds.
      to_double(text, seconds);
      bool ms = text == wchars(u"m");
      return constant(value::make_duration(ms ? seconds / 1000 : seconds, ms ? 1 : 0));
    }
    default:
      fail_unexpected(t);
  }
}

// A plain call finds its callee in the accumulator (the environment, or a local holding a
// closure); a method call finds the object left of the full stop there.
void eval_compiler::call(wchars name, bool method) {
  uint32_t id = names_table::intern(name);
  // This has to be decided before another token is read, because text_call takes raw characters
  // from just past the '('.
  if (name.first() == '$') {
    text_call(id);
    return;
  }
  uint32_t address;
  if (!method && find_local(id, address)) {
    emit(OP_LOADL);
    emit_operand(int32_t(address));
  }
  emit(OP_PUSH);
  // Starts at 1 for the callee or object just pushed, so f(a, b) emits a count of 3.
  int count = 1;
  uint32_t t = eval_next_token();
  if (t != ')') {
    push_back(t);
    for (;;) {
      // A comparison as an argument needs its own parentheses, as in f((a < b)).
      operand argument = add_expr();
      load(argument);
      emit(OP_PUSH);
      ++count;
      t = eval_next_token();
      if (t == ',') continue;
      if (t == ')' || t == T_EOF) break;
      fail_unexpected(t);
    }
  }
  emit(OP_CALL);
  emit_operand(int32_t(id));
  emit_operand(count);
}

// $name(raw text <expression> raw text ...): the callee receives one string, the raw pieces joined
// with the values of the embedded expressions.
void eval_compiler::text_call(uint32_t name_id) {
  emit(OP_PUSH);
  read_raw_text();
  operand d = constant(value::make_string(token_text(), string_kind::plain));
  for (;;) {
    uint32_t t = eval_next_token();
    if (t == '<') {
      load(d);
      emit(OP_PUSH);
      operand embedded = add_expr();
      load(embedded);
      emit(OP_ADD);
    } else if (t == '>') {
      load(d);
      emit(OP_PUSH);
      // The '>' that add_expr pushed back has been consumed by now, so raw reading resumes right
      // behind it.
      read_raw_text();
      operand piece = constant(value::make_string(token_text(), string_kind::plain));
      load(piece);
      emit(OP_ADD);
    } else if (t == ')') {
      load(d);
      break;
    } else {
      fail_unexpected(t);
    }
  }
  emit(OP_PUSH);
  emit(OP_CALL);
  emit_operand(int32_t(name_id));
  emit_operand(2);
}

void eval_compiler::function_literal() {
  scope* s = new scope;
  // The link lets the body address outer names, with a depth above 0.
  s->parent = scope_;
  scope_ = s;
  for (;;) {
    uint32_t t = eval_next_token();
    if (t == ')' || t == T_EOF) break;
    if (t == ',') continue;
    if (t != T_NAME) fail_required(t, "')'");
    s->names.push(names_table::intern(token_text()));
  }
  // The body is emitted in place, so the surrounding code has to jump over it to reach CLOSURE.
  int over_body = emit_jump(OP_JMP, 0);
  mark_line();  // the body starts at its ENTER
  int body = code_length();
  emit(OP_ENTER);
  int count_at = code_length();
  emit_operand(0);
  compile_statement();
  // Assignments in the body may have added names: @(x) y = x with a new y makes the count 2.
  patch(count_at, s->names.length());
  emit(OP_RET);
  patch_chain(over_body, code_length());
  emit(OP_CLOSURE);
  emit_operand(body);
  scope_ = s->parent;
  delete s;
}

wchars compile_list(eval_compiler& c, wchars text) {
  // Must come before the first emit, since it resets the remembered line that decides on a LINE
  // marker.
  c.set_text(text);
  c.emit(OP_ENTER);
  int count_at = c.code_length();
  c.emit_operand(0);
  eval_compiler::operand d = c.or_expr();
  int chain = 0;
  for (;;) {
    uint32_t t = c.eval_next_token();
    if (t != ',') {
      c.push_back(t);
      break;
    }
    c.load(d);
    // A true item jumps to the final RET with its value still in the accumulator, so the later
    // items are not evaluated.
    chain = c.emit_jump(OP_JT, chain);
    d = c.or_expr();
  }
  c.load(d);
  c.patch_chain(chain, c.code_length());
  c.patch(count_at, c.top_names_count());
  c.emit(OP_RET);
  return c.rest();
}

}  // namespace tool::eval
