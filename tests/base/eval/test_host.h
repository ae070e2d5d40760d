// A host object for expression tests: variables, attributes, state flags and properties in maps,
// pixel conversion of px/ppx (1:1) and em (16 px), and a few methods.
#pragma once
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "base/eval/compiler.h"
#include "base/eval/vm.h"
#include "base/utf.h"
#include "base/value_text.h"

namespace eval_test {

using tool::value;
using tool::wchars;

// A lookup answers false for a name its map lacks, and the machine turns that into its not found
// errors, except for variables, which then evaluate to value().
class fake_host : public tool::object {
 public:
  std::map<std::u16string, value> vars, attrs, states, props;
  std::vector<std::u16string> var_reads;
  std::vector<value> items;  // what each() offers
  bool truth = true;

  static std::u16string key(wchars n) { return std::u16string(n.start, n.length); }
  static bool find(const std::map<std::u16string, value>& m, wchars n, value& out) {
    auto it = m.find(key(n));
    if (it == m.end()) return false;
    out = it->second;
    return true;
  }

  bool get_var(wchars n, value& out) override {
    // Noted before the lookup, so a name the map lacks counts as a read too; an empty list proves
    // that the host was not asked.
    var_reads.push_back(key(n));
    return find(vars, n, out);
  }
  bool get_attr(wchars n, value& out) override { return find(attrs, n, out); }
  bool set_attr(wchars n, const value& v) override { return set(attrs, n, v); }
  bool get_state(wchars n, value& out) override { return find(states, n, out); }
  bool set_state(wchars n, const value& v) override { return set(states, n, v); }
  bool get_prop(wchars n, value& out) override { return find(props, n, out); }
  bool set_prop(wchars n, const value& v) override { return set(props, n, v); }

  // echo(x) answers x; $-methods answer their text argument; sum(...) adds ints.
  bool call(wchars n, unsigned argc, const value* argv, value& out) override {
    std::u16string name = key(n);
    // For an empty name, name[0] reads the terminating zero of the string, so no length check is
    // needed. A $-method arrives with a single argument: its text, with the embedded values
    // already put in.
    if ((name == u"echo" || name[0] == u'$') && argc == 1) {
      out = argv[0];
      return true;
    }
    if (name == u"sum") {
      int s = 0;
      for (unsigned i = 0; i < argc; ++i) s += argv[i].get_int();
      out = value(s);
      return true;
    }
    return false;
  }
  bool to_pixels(const value& v, int32_t& px) override {
    if (!v.is_length()) return false;
    // Lengths are kept as thousandths, so 0.5em is 500 * 16 / 1000 = 8, and fractions of a pixel
    // are dropped. Other units answer false, which is how 1vw + 1 gets its error.
    auto unit = tool::length_unit(v.units());
    if (unit == tool::length_unit::px || unit == tool::length_unit::ppx)
      px = v.thousandths() / 1000;
    else if (unit == tool::length_unit::em)
      px = v.thousandths() * 16 / 1000;
    else
      return false;
    return true;
  }
  void each(const enumerator& f) override {
    for (const value& v : items)
      if (!f(v)) break;
  }
  bool is_true() override { return truth; }

 private:
  static bool set(std::map<std::u16string, value>& m, wchars n, const value& v) {
    auto it = m.find(key(n));
    if (it == m.end()) return false;  // only known members are writable
    it->second = v;
    return true;
  }
};

// Resolves @name constants from a map.
struct fake_constants : tool::eval::const_resolver {
  std::map<std::u16string, value> values;
  bool resolve(wchars name, value& out) override { return fake_host::find(values, name, out); }
};

// Compiles a comma list; fails the test when text is left over.
inline tool::handle<tool::eval::conduit> compile(const char16_t* text, int start_line = 0,
                                                 tool::eval::const_resolver* constants = nullptr) {
  tool::handle<tool::eval::conduit> c(new tool::eval::conduit);
  tool::eval::eval_compiler compiler(c, "test.css", start_line, constants);
  wchars rest = tool::eval::compile_list(compiler, wchars(text));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that has to return one.
  EXPECT_TRUE(rest.empty()) << "left over: " << tool::ustring_to_utf8(rest).c_str();
  return c;
}

inline value run(tool::eval::conduit* c, tool::object* env, tool::object* self = nullptr) {
  // A new machine for each run keeps the locals of one run from reaching the next; run-time errors
  // pass to the caller.
  tool::eval::vm machine(c, env, self);
  return machine.run();
}

// Same type, unit word and value; shows both texts when they differ.
inline ::testing::AssertionResult same_value(const value& got, const value& want) {
  // Type and unit count besides ==, so that 10px does not pass for 10ppx, or an int for a float of
  // the same value.
  if (got.type() == want.type() && got.units() == want.units() && got == want)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got type " << got.type() << " unit " << got.units() << " '"
         << tool::ustring_to_utf8(tool::value_to_text(got, u"?")()).c_str() << "', want type " << want.type()
         << " unit " << want.units() << " '"
         << tool::ustring_to_utf8(tool::value_to_text(want, u"?")()).c_str() << "'";
}

// The converted text is a temporary that lives until the return is done, long enough for
// std::string to copy it.
inline std::string utf8(const char16_t* text) { return tool::ustring_to_utf8(wchars(text)).c_str(); }

}  // namespace eval_test
