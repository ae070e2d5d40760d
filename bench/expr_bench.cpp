// Compiling and running the expressions style sheets carry: a media query and a calc() body, and
// an enumeration loop for the interpreter's raw step rate.
#include <benchmark/benchmark.h>
#include "base/eval/compiler.h"
#include "base/eval/vm.h"

namespace {

using namespace tool::eval;
using tool::handle;
using tool::value;
using tool::wchars;

// The media variables of a window and pixels of px and em lengths.
class media_host : public tool::object {
 public:
  // Returns true and fills out for the four known names. For another name it returns false and
  // leaves out untouched.
  bool get_var(wchars name, value& out) override {
    if (name == wchars(u"width"))
      out = value(1280);
    else if (name == wchars(u"height"))
      out = value(800);
    else if (name == wchars(u"orientation"))
      out = value(u"landscape");
    else if (name == wchars(u"resolution"))
      out = value(1.5);
    else
      return false;
    return true;
  }
  // Converts a length held in thousandths to whole pixels, dropping the fraction, and refuses
  // values that aren't lengths. An em counts as 16 px and every other unit is taken as pixels.
  bool to_pixels(const value& v, int32_t& px) override {
    if (!v.is_length()) return false;
    // Multiplying before dividing keeps fractional ems: 0.5em is 500 thousandths, and 500 * 16 /
    // 1000 gives 8 px, where dividing first would give 0.
    px = tool::length_unit(v.units()) == tool::length_unit::em ? v.thousandths() * 16 / 1000
                                                               : v.thousandths() / 1000;
    return true;
  }
};

// Against media_host the first condition holds, with width 1280 and landscape, and the second
// doesn't, since the resolution is 1.5.
const char16_t media_query[] =
    u"width >= 600 && width < 1440 && orientation == \"landscape\", resolution > 2";
// At 16 px per em, 2 * 1em is 32 px and max has to choose between 4 px and 8 px, so both units
// meet in one expression.
const char16_t calc_body[] = u"(100px - 2 * 1em) / 3 + max(4px, 0.5em)";
const char16_t loop[] = u"(n = 0, 1..1000 -> @(i) n = n + i, n)";

// The compiler is local and writes into the unit, which the returned handle keeps alive after the
// compiler is gone.
handle<conduit> compile(const char16_t* text) {
  handle<conduit> unit(new conduit);
  eval_compiler compiler(unit, "bench.css", 0);
  compile_list(compiler, wchars(text));
  return unit;
}

// Every iteration compiles into a new conduit, so creating and releasing it is included in the
// time.
void compile_text(benchmark::State& state, const char16_t* text) {
  for (auto _ : state) {
    handle<conduit> unit = compile(text);
    benchmark::DoNotOptimize(unit->code.head());
  }
}

void run_text(benchmark::State& state, const char16_t* text) {
  // Compiled once outside the loop, so only execution is timed.
  handle<conduit> unit = compile(text);
  handle<media_host> host(new media_host);
  for (auto _ : state) {
    // A new machine for each iteration starts from a clean state, while the compiled unit and the
    // host are reused. The one host object fills both host arguments.
    vm machine(unit, host, host);
    value r = machine.run();
    benchmark::DoNotOptimize(r);
  }
}

void BM_compile_media_query(benchmark::State& s) { compile_text(s, media_query); }
void BM_run_media_query(benchmark::State& s) { run_text(s, media_query); }
void BM_compile_calc(benchmark::State& s) { compile_text(s, calc_body); }
void BM_run_calc(benchmark::State& s) { run_text(s, calc_body); }
void BM_run_loop_1000(benchmark::State& s) { run_text(s, loop); }

}  // namespace

BENCHMARK(BM_compile_media_query);
BENCHMARK(BM_run_media_query);
BENCHMARK(BM_compile_calc);
BENCHMARK(BM_run_calc);
BENCHMARK(BM_run_loop_1000);
