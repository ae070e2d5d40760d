// URL parsing, composing and resolving, and the name lookups of documents and requests.
#include <benchmark/benchmark.h>
#include "base/charset.h"
#include "base/mime.h"
#include "base/url.h"

namespace {

void BM_url_parse_compose(benchmark::State& state) {
  for (auto _ : state) {
    tool::url u("https://user:pw@Example.COM:8443/app/ui/main.htm?x=1&y=2#top");
    benchmark::DoNotOptimize(u.compose().c_str());
  }
}

void BM_combine_url(benchmark::State& state) {
  for (auto _ : state) {
    tool::string r =
        tool::combine_url(tool::chars("http://h/app/ui/main.htm"), tool::chars("../img/./x.png"));
    benchmark::DoNotOptimize(r.c_str());
  }
}

void BM_unescape(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(tool::url::unescape(tool::chars("/a%20b/%C3%A9t%C3%A9/x%2Fy")).c_str());
}

// The last entries of the table are the slowest to reach in order.
void BM_mime_type_of_extension(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(tool::mime_type_of_extension(tool::chars("htm")).start);
    benchmark::DoNotOptimize(tool::mime_type_of_extension(tool::chars("zsh")).start);
  }
}

void BM_charset_code_page(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(tool::charset_code_page(tool::chars("Windows-1251")));
}

BENCHMARK(BM_url_parse_compose);
BENCHMARK(BM_combine_url);
BENCHMARK(BM_unescape);
BENCHMARK(BM_mime_type_of_extension);
BENCHMARK(BM_charset_code_page);

}  // namespace
