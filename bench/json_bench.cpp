// Reading and writing a 1 MB JSON document against RapidJSON, over UTF-16 (our text type) and
// over UTF-8 (RapidJSON's home ground).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <string>
#include "base/utf.h"
#include "base/value.h"
#include "base/xjson.h"

namespace {

using utf16_document = rapidjson::GenericDocument<rapidjson::UTF16<char16_t>>;

// Records of the kinds that documents carry: ints, floats, short strings with escapes and
// non-ASCII text, booleans, null, small arrays and nested objects.
const std::string& document_utf8() {
  static const std::string doc = [] {
    std::string s = "{\"items\":[";
    for (int i = 0; s.size() < 1024 * 1024; ++i) {
      if (i) s += ',';
      std::string n = std::to_string(i);
      s += "{\"id\":" + n + ",\"name\":\"item " + n + "\",\"active\":" + (i % 3 ? "true" : "false") +
           ",\"price\":" + std::to_string(i % 1000) + "." + std::to_string(i % 4 * 25) +
           ",\"tags\":[\"red\",\"green\",\"caf\xc3\xa9\"],\"position\":{\"x\":" + std::to_string(-i) +
           ",\"y\":" + std::to_string(i * 7 % 500) + ",\"z\":0.5},\"note\":\"line\\nwith \\\"quotes\\\"\"" +
           ",\"parent\":null}";
    }
    return s + "]}";
  }();
  return doc;
}

const tool::ustring& document_utf16() {
  static const tool::ustring doc =
      tool::u8::to_ustring(tool::chars(document_utf8().data(), document_utf8().size()));
  return doc;
}

void BM_halvir_parse(benchmark::State& state) {
  const tool::ustring& text = document_utf16();
  for (auto _ : state) {
    tool::value v = tool::xjson::parse(text());
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8().size()));
}

void BM_rapidjson_parse_utf16(benchmark::State& state) {
  const tool::ustring& text = document_utf16();
  for (auto _ : state) {
    utf16_document d;
    d.Parse(text.c_str());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8().size()));
}

void BM_rapidjson_parse_utf8(benchmark::State& state) {
  const std::string& text = document_utf8();
  for (auto _ : state) {
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    benchmark::DoNotOptimize(d.HasParseError());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_halvir_write(benchmark::State& state) {
  tool::value v = tool::xjson::parse(document_utf16()());
  for (auto _ : state) {
    tool::ustring out = tool::xjson::to_text(v, tool::xjson::json);
    benchmark::DoNotOptimize(out.c_str());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8().size()));
}

void BM_rapidjson_write_utf16(benchmark::State& state) {
  utf16_document d;
  d.Parse(document_utf16().c_str());
  using buffer = rapidjson::GenericStringBuffer<rapidjson::UTF16<char16_t>>;
  for (auto _ : state) {
    buffer out;
    rapidjson::Writer<buffer, rapidjson::UTF16<char16_t>, rapidjson::UTF16<char16_t>> writer(out);
    d.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8().size()));
}

void BM_rapidjson_write_utf8(benchmark::State& state) {
  rapidjson::Document d;
  d.Parse(document_utf8().data(), document_utf8().size());
  for (auto _ : state) {
    rapidjson::StringBuffer out;
    rapidjson::Writer<rapidjson::StringBuffer> writer(out);
    d.Accept(writer);
    benchmark::DoNotOptimize(out.GetString());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document_utf8().size()));
}

BENCHMARK(BM_halvir_parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rapidjson_parse_utf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rapidjson_parse_utf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_halvir_write)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rapidjson_write_utf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_rapidjson_write_utf8)->Unit(benchmark::kMillisecond);

}  // namespace
