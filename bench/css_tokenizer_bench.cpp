// Tokenizing a large style sheet the way the style-sheet parser walks it: selectors, declaration
// names and values, each with its own reader.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include "style/syntax/css_tokenizer.h"
#include "style/values/easing.h"

namespace {

using html::css_tokenizer;

// About 500 KB of varied rules: nested selectors, colours, lengths, strings, URLs, calc(),
// functions, variables, comments and media blocks.
const std::u16string& sample_sheet() {
  // The lambda runs on the first call only. Later calls return the same string, so both tokenizer
  // benchmarks read identical text, and views into it stay valid for the life of the program.
  static const std::u16string sheet = [] {
    static const char* const colours[] = {
        "#fff", "#1e90ff", "#33445566", "rgb(12, 34, 56)", "rgba(0,0,0,0.5)", "transparent", "color(accent)"};
    static const char* const props[] = {"margin",    "padding",     "border-width", "width", "height",
                                        "font-size", "line-height", "top",          "left"};
    static const char* const units[] = {"px", "em", "%", "dip", "*", "pt", "rem"};
    std::string s;
    // Holds one formatted piece at a time. snprintf cuts off what doesn't fit, so a longer format
    // needs a check against this size.
    char buf[512];
    // The size is tested before each rule, so the last rule is always complete and the text ends
    // slightly above 500 * 1024 characters.
    for (int i = 0; s.size() < 500 * 1024; ++i) {
      if (i % 40 == 0)
        s += "/* section " + std::to_string(i / 40) + ": generated rules for layout tests */\n";
      // Opens a media block every 25 rules, with widths from 600 to 1200 px. For i = 25, 25 % 7 is
      // 4 and the width is 1000px.
      if (i % 25 == 0) s += "@media screen and (min-width: " + std::to_string(600 + i % 7 * 100) + "px) {\n";
      std::snprintf(buf, sizeof buf,
                    "div.panel-%d > ul li:nth-child(2n+1) a[href^=\"http\"]:hover,\n"
                    "#main-%d .item-%d::before, section.card:not(.hidden) ~ p {\n",
                    i, i % 13, i % 29);
      s += buf;
      // The offsets 3 and 2 make the second unit and the second colour differ from the first in
      // every rule. For i = 0 this writes "margin: 0px 0.0dip", colour #fff and background
      // #33445566.
      std::snprintf(buf, sizeof buf,
                    "  %s: %d%s %d.%d%s;\n  color: %s;\n  background: %s url(images/bg-%d.png) no-repeat "
                    "%d%% 50%%;\n",
                    props[i % 9], i % 97, units[i % 7], i % 13, i % 10, units[(i + 3) % 7], colours[i % 7],
                    colours[(i + 2) % 7], i % 50, i % 100);
      s += buf;
      // Ends the rule with its closing brace; every third rule also gets an !important declaration
      // just before it.
      std::snprintf(buf, sizeof buf,
                    "  font: italic bold %dpx/1.5 \"Segoe UI\", 'Helvetica Neue', sans-serif;\n"
                    "  --gap-%d: %dpx; width: calc(100%% - (2 * %dpx));\n"
                    "  transition: opacity %dms ease-out, transform 0.%ds cubic-bezier(0.2, 0, 0.6, 1);\n"
                    "  transform: rotate(%ddeg) translate(-%dpx, %d.5em);%s\n}\n",
                    10 + i % 8, i % 5, 4 + i % 9, i % 17, 100 + i % 400, 1 + i % 9, i % 360, i % 40, i % 3,
                    i % 3 == 0 ? " display: block !important;" : "");
      s += buf;
      // Closes the media block opened 24 rules earlier.
      if (i % 25 == 24) s += "}\n";
    }
    // The loop can stop in the middle of a media block, and this brace closes the one left open.
    s += "}\n";
    // Copying char by char into char16_t is a correct conversion only because the generated text
    // is plain ASCII.
    return std::u16string(s.begin(), s.end());
  }();
  return sheet;
}

// Walks the sheet as the parser does; answers the number of tokens read.
long walk_sheet(css_tokenizer& tz) {
  long count = 0;
  for (;;) {
    int k = tz.next_selector_token(false, false);  // space is significant in selectors
    ++count;
    if (k == css_tokenizer::tk_end) return count;
    // The condition of an at-rule is passed over as raw text up to its brace and adds nothing to
    // the count beyond the at-name itself.
    if (k == css_tokenizer::tk_at_name) {
      tz.scan_until(u"{");
      continue;
    }
    // Selector tokens are only counted, and so is the brace that closes a media block. An opening
    // brace switches to the declaration readers.
    if (k != '{') continue;
    for (;;) {
      k = tz.next_declaration_token();
      ++count;
      // At the end of the text this leaves only the inner loop. The outer loop then reads once
      // more and needs tk_end again in order to return, so the end is counted more than once on
      // this path.
      if (k == '}' || k == css_tokenizer::tk_end) break;
      // Tokens before the colon belong to the declaration name; the colon hands over to the value
      // reader.
      if (k != ':') continue;
      do {
        k = tz.next_token();
        ++count;
      } while (k != ';' && k != '}' && k != css_tokenizer::tk_end);
      // A semicolon leads to the next declaration. A closing brace straight after a value, as in a
      // rule without a final semicolon, ends the block here.
      if (k != ';') break;
    }
  }
}

void BM_tokenize_style_sheet(benchmark::State& state) {
  const std::u16string& sheet = sample_sheet();
  long tokens = 0;
  for (auto _ : state) {
    // Reading uses up the tokenizer's input, so each iteration needs a new one over the same text.
    css_tokenizer tz(tool::wchars(sheet.data(), sheet.size()), "bench.css", 1);
    // The text never changes, so the count kept from the last iteration stands for all of them.
    tokens = walk_sheet(tz);
    benchmark::DoNotOptimize(tz.src.line);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size() * sizeof(char16_t)));  // UTF-16 bytes
  state.counters["tokens"] = double(tokens);
  state.counters["kchars"] = double(sheet.size()) / 1024;
}
BENCHMARK(BM_tokenize_style_sheet)->Unit(benchmark::kMillisecond);

// Only the value reader over the same text: the cost of numbers, names and raw forms.
void BM_value_reader_only(benchmark::State& state) {
  const std::u16string& sheet = sample_sheet();
  for (auto _ : state) {
    css_tokenizer tz(tool::wchars(sheet.data(), sheet.size()));
    long n = 0;
    while (tz.next_token() != css_tokenizer::tk_end) ++n;
    benchmark::DoNotOptimize(n);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(sheet.size() * sizeof(char16_t)));  // UTF-16 bytes
}
BENCHMARK(BM_value_reader_only)->Unit(benchmark::kMillisecond);

void BM_easing_evaluation(benchmark::State& state) {
  html::ease::easing curves[] = {
      html::ease::easing_from_name(u"ease"), html::ease::easing_from_name(u"elastic-out"),
      html::ease::easing_from_name(u"bounce-in-out"), html::ease::cubic_bezier_easing(0.25, 0.1, 0.25, 1)};
  for (auto _ : state) {
    float sum = 0;
    for (const auto& e : curves)
      for (int i = 0; i <= 100; ++i) sum += e.at(float(i) / 100);
    benchmark::DoNotOptimize(sum);
  }
  // Four curves are sampled at 101 points each, 0 to 100 inclusive, which makes 404 evaluations
  // per iteration.
  state.SetItemsProcessed(int64_t(state.iterations()) * 4 * 101);
}
BENCHMARK(BM_easing_evaluation);

}  // namespace
