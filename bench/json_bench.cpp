// Reading and writing JSON documents of 1 MB and 20 MB against RapidJSON, over UTF-16 (our text
// type) and over UTF-8 (RapidJSON's home ground), and the memory a parsed 20 MB document takes.
// The argument of each benchmark is the document's size in megabytes.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <cstdlib>
#include <map>
#include <string>
#include "base/utf.h"
#include "base/value.h"
#include "base/xjson.h"
#include "base/xjson_lexer.h"
#include "peak_memory.h"

namespace {

using utf16_document = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;

// glibc maps each large block afresh until freeing such a mapping raises its threshold. Until then
// the peers' growing buffers (RapidJSON's parse stack and output buffer) take a new mapping, and
// its page faults, on every run: one large block freed at start leaves malloc as a process that
// has run a while has it, whatever our own allocator did before.
const bool malloc_settled = [] {
  void* p = std::malloc(size_t(30) << 20);
  benchmark::DoNotOptimize(p);
  std::free(p);
  return true;
}();

// Records of the kinds that documents carry: ints, floats, short strings with escapes and
// non-ASCII text, booleans, null, small arrays and nested objects.
std::string make_document(size_t megabytes) {
  std::string s = "{\"items\":[";
  for (int i = 0; s.size() < megabytes * 1024 * 1024; ++i) {
    if (i) s += ',';
    std::string n = std::to_string(i);
    s += "{\"id\":" + n + ",\"name\":\"item " + n + "\",\"active\":" + (i % 3 ? "true" : "false") +
         ",\"price\":" + std::to_string(i % 1000) + "." + std::to_string(i % 4 * 25) +
         ",\"tags\":[\"red\",\"green\",\"caf\xc3\xa9\"],\"position\":{\"x\":" + std::to_string(-i) +
         ",\"y\":" + std::to_string(i * 7 % 500) + ",\"z\":0.5},\"note\":\"line\\nwith \\\"quotes\\\"\"" +
         ",\"parent\":null}";
  }
  return s + "]}";
}

struct document_texts {
  std::string utf8;
  tool::ustring utf16;
};

const document_texts& document(size_t megabytes) {
  static std::map<size_t, document_texts> made;
  auto it = made.find(megabytes);
  if (it == made.end()) {
    document_texts d;
    d.utf8 = make_document(megabytes);
    d.utf16 = tool::u8::to_ustring(tool::chars(d.utf8.data(), d.utf8.size()));
    it = made.emplace(megabytes, std::move(d)).first;
  }
  return it->second;
}

const std::string& document_utf8(const benchmark::State& state) {
  return document(size_t(state.range(0))).utf8;
}
const tool::ustring& document_utf16(const benchmark::State& state) {
  return document(size_t(state.range(0))).utf16;
}

void BM_halvir_parse(benchmark::State& state) {
  const tool::ustring& text = document_utf16(state);
  for (auto _ : state) {
    tool::value v = tool::xjson::parse(text());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

// Letting go of a parsed tree alone: the parse runs outside the timed part.
void BM_halvir_destroy(benchmark::State& state) {
  const tool::ustring& text = document_utf16(state);
  for (auto _ : state) {
    state.PauseTiming();
    tool::value v = tool::xjson::parse(text());
    state.ResumeTiming();
    v.clear();
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

void BM_rapidjson_parse_utf16(benchmark::State& state) {
  const tool::ustring& text = document_utf16(state);
  for (auto _ : state) {
    utf16_document d;
    d.Parse(text.c_str());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

void BM_rapidjson_parse_utf8(benchmark::State& state) {
  const std::string& text = document_utf8(state);
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_halvir_write(benchmark::State& state) {
  tool::value v = tool::xjson::parse(document_utf16(state)());
  for (auto _ : state) {
    tool::ustring out = tool::xjson::to_text(v, tool::xjson::json);
    benchmark::DoNotOptimize(out.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

void BM_rapidjson_write_utf16(benchmark::State& state) {
  utf16_document d;
  d.Parse(document_utf16(state).c_str());
  using buffer = rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>>;
  for (auto _ : state) {
    buffer out;
    rapidjson::Writer<buffer, rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> writer(out);
    d.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

void BM_rapidjson_write_utf8(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(document_utf8(state).data(), document_utf8(state).size());
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    d.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

// The lexer alone over the same text: every token, nothing built from them.
void BM_halvir_lex(benchmark::State& state) {
  const tool::ustring& text = document_utf16(state);
  for (auto _ : state) {
    tool::xjson::lexer lx{text()};
    size_t sum = 0;
    for (int t; (t = lx.next()) != tool::xjson::token_end;) sum += size_t(t) + lx.text().length;
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8(state).size()));
}

// Peak and held memory of a parsed 20 MB document, each reader from the same text.
constexpr size_t memory_document_mb = 20;

void BM_memory_halvir_parse(benchmark::State& state) {
  const tool::ustring& text = document(memory_document_mb).utf16;
  bench_memory::report(state, [&](const std::function<void()>& measure_held) {
    tool::value v = tool::xjson::parse(text());
    measure_held();
    benchmark::DoNotOptimize(v);
  });
}

void BM_memory_rapidjson_parse_utf16(benchmark::State& state) {
  const tool::ustring& text = document(memory_document_mb).utf16;
  bench_memory::report(state, [&](const std::function<void()>& measure_held) {
    utf16_document d;
    d.Parse(text.c_str());
    measure_held();
    benchmark::DoNotOptimize(d.HasParseError());
  });
}

void BM_memory_rapidjson_parse_utf8(benchmark::State& state) {
  const std::string& text = document(memory_document_mb).utf8;
  bench_memory::report(state, [&](const std::function<void()>& measure_held) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    measure_held();
    benchmark::DoNotOptimize(d.HasParseError());
  });
}

// The memory runs come first, before any parse has left freed memory in the process.
BENCHMARK(BM_memory_halvir_parse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memory_rapidjson_parse_utf16)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_memory_rapidjson_parse_utf8)->Iterations(1)->Unit(benchmark::kMillisecond);

// Peers side by side for each size.
#define JSON_BENCH(fn) BENCHMARK(fn)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond)
JSON_BENCH(BM_halvir_parse);
JSON_BENCH(BM_rapidjson_parse_utf16);
JSON_BENCH(BM_rapidjson_parse_utf8);
JSON_BENCH(BM_halvir_write);
JSON_BENCH(BM_rapidjson_write_utf16);
JSON_BENCH(BM_rapidjson_write_utf8);
JSON_BENCH(BM_halvir_lex);
// Last: the parses it runs untimed leave the heap in a state that would shift the peers' figures.
JSON_BENCH(BM_halvir_destroy);

}  // namespace
