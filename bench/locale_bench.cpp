// Locale formatting and comparison through the layer, against ICU called directly (the library
// the layer stands on), and the source tokenizer and wide scanf over generated text.
#include <benchmark/benchmark.h>
#include <unicode/coll.h>
#include <unicode/numfmt.h>

#include <memory>
#include <string>

#include "base/locale.h"
#include "base/text/tokenizer.h"
#include "base/text/wide_scanf.h"
#include "sys/nls/compare.h"
#include "sys/nls/number_format.h"

namespace {

// The locale name is looked up by each call and no format structure is given, so the locale's own
// defaults decide the digits and grouping.
void layer_number_format(benchmark::State& state) {
  char16_t out[256];
  for (auto _ : state)
    benchmark::DoNotOptimize(GetNumberFormatEx(u"de-DE", 0, u"1234567.891", nullptr, out, 256));
}
BENCHMARK(layer_number_format);

void icu_number_format(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  // The formatter is made once outside the loop, so only formatting is timed here, while the
  // layer's call gets a locale name every time.
  std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(icu::Locale("de_DE"), status));
  f->setMinimumFractionDigits(2);
  f->setMaximumFractionDigits(2);
  icu::UnicodeString out;
  for (auto _ : state) {
    // format() appends to its output, so without this the string would grow with each iteration
    // and the timing would drift.
    out.remove();
    benchmark::DoNotOptimize(f->format(1234567.891, out));
  }
}
BENCHMARK(icu_number_format);

void base_format_date(benchmark::State& state) {
  tool::datetime d;
  tool::datetime::make(2024, 3, 7, 14, 5, 9, d);
  for (auto _ : state) benchmark::DoNotOptimize(tool::locale::format_date(u"en-US", d, u"long"));
}
BENCHMARK(base_format_date);

// The strings differ in U+00DF against "ss" at index 4 and in the case of the N, so comparing code
// units alone can't find them equal.
const char16_t* k_a = u"Stra\u00DFenbahnhaltestelle Nord";
const char16_t* k_b = u"Strassenbahnhaltestelle nord";

void layer_compare(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(CompareStringEx(u"de-DE", NORM_IGNORECASE, k_a, -1, k_b, -1, nullptr, nullptr, 0));
}
BENCHMARK(layer_compare);

void icu_compare(benchmark::State& state) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("de_DE"), status));
  // Secondary strength drops case differences and keeps accents, the nearest counterpart of
  // NORM_IGNORECASE above.
  c->setStrength(icu::Collator::SECONDARY);
  for (auto _ : state) benchmark::DoNotOptimize(c->compare(k_a, -1, k_b, -1, status));
}
BENCHMARK(icu_compare);

std::u16string source_text() {
  std::u16string s;
  // The doubled backslash leaves one in the text, so the tokenizer meets an escaped quote inside a
  // quoted string on each line.
  for (int i = 0; i < 2000; ++i)
    s += u"width: calc(12px + 1.5em); /* note */ color: #a0b0c0; name-x = 'it\\'s';\n";
  return s;
}

void tokenizer(benchmark::State& state) {
  std::u16string text = source_text();
  for (auto _ : state) {
    // A source is used up by one pass, so each iteration builds a new source and tokenizer over
    // the same text.
    tool::tokenizer::text_source src{tool::wchars(text.data(), text.size())};
    tool::tokenizer t(src, true);
    int n = 0;
    while (t.next_token() != tool::tokenizer::END) ++n;
    benchmark::DoNotOptimize(n);
  }
  // The text is UTF-16, so each code unit counts as two bytes.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(tokenizer);

// Drops each converted value, which leaves scanning and conversion as the work being timed.
struct null_sink : tool::scanf_sink {
  void put_chars(const char16_t*, size_t) override {}
  void put_double(double) override {}
  void put_float(float) override {}
  void put_long(int32_t) override {}
  void put_long_count(int32_t) override {}
  void put_int(int32_t) override {}
  void put_int_count(int32_t) override {}
  void put_short(int16_t) override {}
  void put_short_count(int16_t) override {}
};

void wide_scanf(benchmark::State& state) {
  null_sink sink;
  for (auto _ : state) {
    tool::scanf_text_source src{tool::wchars(u"42 abc 0x1F 3.25e2 [x,y]")};
    // By scanf rules %i reads 0x1F as hexadecimal 31, %lf reads 3.25e2 as 325, and the set takes
    // "x,y" because a bracket right after ^ belongs to the set.
    benchmark::DoNotOptimize(tool::wide_scanf(src, sink, u"%d %s %i %lf [%[^]]"));
  }
}
BENCHMARK(wide_scanf);

}  // namespace
