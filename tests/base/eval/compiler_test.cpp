/*
 * Tests the expression compiler from single tokens up to finished code. The lexer tests pull
 * tokens one at a time; the compiler tests pass text to compile_list or drive the statement rule
 * themselves, then look at the parse error, the text left over or the constants, or run the result
 * against a fake host. The compiler writes its code into the conduit it was given, so the conduit
 * is what a test keeps and runs.
 */
#include <gtest/gtest.h>
#include <vector>
#include "base/eval/compiler.h"
#include "base/eval/names.h"
#include "base/eval/opcodes.h"
#include "test_host.h"

using namespace tool::eval;
using eval_test::fake_host;
using eval_test::utf8;
using tool::handle;
using tool::value;
using tool::wchars;

namespace {

struct lexed {
  uint32_t token;
  std::u16string text;
};

std::vector<lexed> lex(const char16_t* text) {
  handle<conduit> c(new conduit);
  eval_compiler compiler(c, "", 0);
  compiler.set_text(wchars(text));
  std::vector<lexed> out;
  for (uint32_t t; (t = compiler.eval_next_token()) != T_EOF;) {
    wchars tt = compiler.token_text();
    out.push_back({t, std::u16string(tt.start, tt.length)});
  }
  return out;
}

}  // namespace

TEST(EvalLexer, TokensAndTheirText) {
  struct {
    const char16_t* text;
    std::vector<lexed> tokens;
  } cases[] = {
      {u"1.5.2", {{T_NUMBER, u"1.5"}, {'.', u""}, {T_NUMBER, u"2"}}},
      {u"1..5", {{T_NUMBER, u"1"}, {T_RANGE, u""}, {T_NUMBER, u"5"}}},
      {u"10px 5% 3s 2* 50%%",
       {{T_LENGTH, u"10px"}, {T_LENGTH, u"5%"}, {T_DURATION, u"3"}, {T_LENGTH, u"2*"}, {T_LENGTH, u"50%%"}}},
      {u"2*3 7%x 1#(",
       {{T_NUMBER, u"2"},
        {'*', u""},
        {T_NUMBER, u"3"},
        {T_NUMBER, u"7"},
        {'%', u""},
        {T_NAME, u"x"},
        {T_NUMBER, u"1"},
        {'#', u""},
        {'(', u""}}},
      {u"a-b -webkit-box - x", {{T_NAME, u"a-b"}, {T_NAME, u"-webkit-box"}, {'-', u""}, {T_NAME, u"x"}}},
      {u"and or like True self",
       {{T_AND, u"and"}, {T_OR, u"or"}, {T_LIKE, u"like"}, {T_NAME, u"True"}, {T_SELF, u"self"}}},
      {u"-> <= >= == != && || :: @( @c",
       {{T_ARROW, u""},
        {T_LE, u""},
        {T_GE, u""},
        {T_EQ, u""},
        {T_NE, u""},
        {T_AND, u""},
        {T_OR, u""},
        {T_PROP, u""},
        {T_FUNCTION, u""},
        {T_CONST, u"c"}}},
      {u"\"a\\n\\\"b\" 'x' '^A' 'AB' 'abc' ''",
       {{T_STRING, u"a\n\"b"},
        {T_CHAR, u"x"},
        {T_CHAR, u"^A"},
        {T_CHAR, u"B"},
        {T_CHAR, std::u16string(1, 0)},
        {T_CHAR, u""}}},
      {u"a // line\n/* block\n */ b /* open", {{T_NAME, u"a"}, {T_NAME, u"b"}}},
      {u"\"unterminated", {{T_STRING, u"unterminated"}}},
  };
  for (auto& c : cases) {
    std::vector<lexed> got = lex(c.text);
    ASSERT_EQ(got.size(), c.tokens.size()) << utf8(c.text);
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].token, c.tokens[i].token) << utf8(c.text) << " #" << i;
      // Tokens below 256 are the character itself and have no text worth comparing; the empty
      // strings in their rows are fillers.
      if (c.tokens[i].token >= 256) {
        EXPECT_TRUE(got[i].text == c.tokens[i].text) << utf8(c.text) << " #" << i;
      }
    }
  }
}

// The count starts at the given line, 4, and rises with each line break: after a, after the line
// comment, inside the block comment and inside the string. That gives 4 + 4 = 8 once b is read.
TEST(EvalLexer, CountsLinesInCommentsAndStrings) {
  handle<conduit> c(new conduit);
  eval_compiler compiler(c, "", 4);
  compiler.set_text(u"a\n// x\n/* \n */ \"s\nt\" b");
  compiler.eval_next_token();
  EXPECT_EQ(compiler.line(), 4);
  compiler.eval_next_token();
  compiler.eval_next_token();
  EXPECT_EQ(compiler.line(), 8);
}

TEST(EvalCompiler, ParseErrors) {
  struct {
    const char16_t* text;
    int code;
    const char* message;
    int line;
  } cases[] = {
      {u"1 ~ 2", 0, "unknown character with code 0x7e", 1},
      {u"1 /= 2", 1, "unexpected token '='", 1},  // no such operator
      {u"1 + )", 1, "unexpected token ')'", 1},
      {u"--1", 1, "unexpected token '-'", 1},
      {u"x.5", 1, "unexpected token 'number'", 1},
      {u"echo(1 < 2)", 1, "unexpected token '<'", 1},
      {u"$t(a <1>= b)", 1, "unexpected token '>='", 1},
      {u"(1,\n 2", 2, "got '<eof>' but required )", 2},
      {u"@(a 5) a", 2, "got 'number' but required ')'", 1},
      {u"(a -> 5)", 2,
       "got 'number' but required function name or function declaration: '(' params ')' statement ", 1},
      {u"(1 = 2)", 3, "is not an l-value", 1},
      {u"(1 ? 2 # 3 = 4)", 3, "is not an l-value", 1},
      {u"@missing", 5, "unknown variable 'missing'", 1},
      {u"// comment\n)", 1, "unexpected token ')'", 2},
  };
  for (auto& c : cases) {
    handle<conduit> unit(new conduit);
    eval_compiler compiler(unit, "a.css", 0);
    try {
      compile_list(compiler, wchars(c.text));
      ADD_FAILURE() << "compiled: " << utf8(c.text);
    } catch (const parse_error& e) {
      EXPECT_EQ(e.code, c.code) << utf8(c.text);
      EXPECT_STREQ(e.message.c_str(), c.message) << utf8(c.text);
      EXPECT_EQ(e.line, c.line) << utf8(c.text);
      EXPECT_TRUE(e.source.is_empty());
    }
  }
}

TEST(EvalCompiler, ErrorLineCountsFromTheStartLine) {
  handle<conduit> unit(new conduit);
  eval_compiler compiler(unit, "a.css", 9);
  try {
    compile_list(compiler, u"1,\n\n)");
    FAIL();
  } catch (const parse_error& e) {
    EXPECT_EQ(e.line, 12);
  }
}

TEST(EvalCompiler, RestOfTheText) {
  struct {
    const char16_t* text;
    const char16_t* rest;
  } cases[] = {
      {u"a b", u""},         // the second name was read and pushed back
      {u"a = 1", u" 1"},     // an assignment is no list item
      {u"1, 2 ; x", u" x"},  // a token after the list ends it
  };
  for (auto& c : cases) {
    handle<conduit> unit(new conduit);
    eval_compiler compiler(unit, "", 0);
    // The rest begins behind the last token read, so the token that ended the list, be it b, = or
    // ;, is not part of it.
    wchars rest = compile_list(compiler, wchars(c.text));
    EXPECT_TRUE(rest == wchars(c.rest)) << utf8(c.text);
  }
}

TEST(EvalCompiler, SourceUrlGoesIntoTheConduit) {
  handle<conduit> unit(new conduit);
  eval_compiler compiler(unit, "file:///a.css", 0);
  EXPECT_STREQ(unit->source.c_str(), "file:///a.css");
}

// A slot is shared only when value and kind both agree. The string a and url(a) have the same
// text, and 1 equals 1.0, but merging either pair would change what an expression gives, so six
// items need four slots.
TEST(EvalCompiler, ConstantsAreInternedByValueAndKind) {
  handle<conduit> unit = eval_test::compile(u"(\"a\", \"a\", url(a), 1, 1.0, 1)");
  EXPECT_EQ(unit->constant_count(), 4);  // "a", url(a), 1, 1.0
}

TEST(EvalCompiler, ConstantReferencesResolveAtCompileTime) {
  eval_test::fake_constants constants;
  constants.values[u"gap"] = value(40);
  // The resolver's 40 goes into the code itself, so running asks the host for no variable: 40 + 2
  // = 42.
  handle<conduit> unit = eval_test::compile(u"@gap + 2", 0, &constants);
  handle<fake_host> env(new fake_host);
  EXPECT_EQ(eval_test::run(unit, env).get_int(), 42);
  EXPECT_TRUE(env->var_reads.empty());
}

// The statement-list compiler of element style scripts drives the lexer, the statement rule and
// emit directly.
namespace {
handle<conduit> compile_statements(const char16_t* text) {
  handle<conduit> unit(new conduit);
  eval_compiler c(unit, "", 0);
  c.set_text(wchars(text));
  c.emit(OP_ENTER);
  // The number of local names is known only after the last statement, so OP_ENTER first gets a
  // zero operand, whose position is kept for the patch below.
  int count_at = c.code_length();
  c.emit_operand(0);
  for (;;) {
    uint32_t t = c.eval_next_token();
    if (t == T_EOF || t == ';') break;
    if (t == ',') continue;
    // compile_statement reads its first token itself, so the one taken here to look for the end
    // goes back.
    c.push_back(t);
    c.compile_statement();
  }
  c.patch(count_at, c.top_names_count());
  c.emit(OP_RET);
  return unit;
}
}  // namespace

TEST(EvalCompiler, NamesAreLocalOnlyAfterTheirFirstAssignment) {
  handle<fake_host> env(new fake_host);
  env->vars[u"x"] = value(7);
  EXPECT_EQ(eval_test::run(compile_statements(u"x = 1, x"), env).get_int(), 1);
  EXPECT_TRUE(env->var_reads.empty());

  // When y = x is compiled, x has no assignment yet, so it becomes a host lookup and gives 7; the
  // later x = 1 makes a local and leaves y alone.
  value r = eval_test::run(compile_statements(u"y = x, x = 1, y"), env);
  EXPECT_EQ(r.get_int(), 7);  // the first x came from the host
  EXPECT_EQ(env->var_reads, std::vector<std::u16string>{u"x"});
}

TEST(EvalNames, FixedIdsAndInterning) {
  EXPECT_EQ(names_table::intern(u"length"), N_LENGTH);
  EXPECT_EQ(names_table::intern(u"toUrl"), N_TO_URL);
  EXPECT_TRUE(names_table::name_of(N_RGBA) == u"rgba");
  uint32_t id = names_table::intern(u"some-new-name");
  EXPECT_GT(id, uint32_t(N_TO_URL));
  EXPECT_EQ(names_table::intern(u"some-new-name"), id);
  EXPECT_NE(names_table::intern(u"Length"), N_LENGTH);  // case-sensitive
  EXPECT_TRUE(names_table::name_of(0xFFFFFF).is_empty());
}

TEST(EvalCompiler, DeepNestingIsAnErrorNotACrash) {
  // The units make the parser recurse through different rules, and the depth check must stop it
  // before the native stack runs out. The parentheses stay open, so the texts would fail in any
  // case; the error code shows that depth was the reason.
  for (const char16_t* unit : {u"(", u"-(", u"2^", u"1/", u"@()", u"1?1#"}) {
    std::u16string text = u"(";
    for (int i = 0; i < 5000; ++i) text += unit;
    text += u"1";
    handle<conduit> c(new conduit);
    eval_compiler compiler(c, "", 0);
    try {
      compile_list(compiler, wchars(text.data(), text.size()));
      ADD_FAILURE() << utf8(unit);
    } catch (const parse_error& e) {
      EXPECT_EQ(e.code, PE_TOO_DEEP) << utf8(unit);
    }
  }
}
