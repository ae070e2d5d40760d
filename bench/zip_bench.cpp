// The gzip decoder and the ZIP lister against their libraries used directly: zlib's inflate into
// a buffer of the known size, and minizip reading every entry of the same archive from a file.
#include <benchmark/benchmark.h>
#include <minizip/unzip.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <vector>
#include "../tests/net/zip_maker.h"
#include "net/cabinet.h"
#include "net/zlib_codec.h"

namespace {

// Whole rows are added until n is reached, so the text can run past it by part of a row. Rows are
// 38 to 40 bytes long: for 8000 the loop stops after 203 rows, at 8010 bytes.
std::string sample_text(size_t n) {
  std::string s;
  s.reserve(n);
  for (size_t i = 0; s.size() < n; ++i)
    s += "<p class=\"row\">item " + std::to_string(i % 977) + " of the list</p>\n";
  return s;
}

// The result must have a gzip wrapper, since BM_zlib_inflate accepts no other kind. It is copied
// with an explicit length because packed data may contain zero bytes.
std::string gzip_of(const std::string& text) {
  tool::array<uint8_t> out;
  tool::zlib_transform(true, tool::bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size()), out,
                       false);
  return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.length()));
}

// The output array starts empty in each round and the decoder is not told the final size, so
// making room for the output is part of the time.
void BM_gunzip_buffer(benchmark::State& state) {
  std::string text = sample_text(size_t(state.range(0)));
  std::string packed = gzip_of(text);
  for (auto _ : state) {
    tool::array<uint8_t> out;
    tool::gunzip_buffer(tool::bytes(reinterpret_cast<const uint8_t*>(packed.data()), packed.size()), out);
    benchmark::DoNotOptimize(out.head());
  }
  // Throughput counts unpacked bytes, using the text's real size and not the requested one, which
  // it may exceed.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_gunzip_buffer)->Arg(64 << 10)->Arg(4 << 20);

void BM_zlib_inflate(benchmark::State& state) {
  std::string text = sample_text(size_t(state.range(0)));
  std::string packed = gzip_of(text);
  for (auto _ : state) {
    // The exact size is known here, but the vector also zero-fills it in each round, and that is
    // timed too.
    std::vector<uint8_t> out(text.size());
    z_stream zs{};
    // 31 is 15 + 16: the largest window (32 KB), with a gzip header and trailer expected.
    inflateInit2(&zs, 31);
    zs.next_in = reinterpret_cast<Bytef*>(packed.data());
    zs.avail_in = uInt(packed.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    // One call with Z_FINISH is enough because the input is complete and the output has room for
    // the whole text.
    inflate(&zs, Z_FINISH);
    inflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_zlib_inflate)->Arg(64 << 10)->Arg(4 << 20);

// Makes 200 entries of 8010 bytes each, about 1.6 MB of text before packing.
std::string sample_zip() {
  std::vector<test_zip::entry> entries;
  for (int i = 0; i < 200; ++i)
    entries.push_back({"pages/p" + std::to_string(i) + ".htm", sample_text(8000), true});
  return test_zip::make(entries);
}

// The cabinet and the byte array are made anew in each round, so no round starts with entries from
// the one before.
void BM_cabinet_list_zip(benchmark::State& state) {
  std::string zip = sample_zip();
  for (auto _ : state) {
    tool::cabinet cab;
    tool::array<uint8_t> bytes(tool::bytes(reinterpret_cast<const uint8_t*>(zip.data()), zip.size()));
    tool::cabinet_list_zip(cab, bytes, tool::string("file:///app.zip/"));
    benchmark::DoNotOptimize(cab.size());
  }
}
BENCHMARK(BM_cabinet_list_zip);

// The archive is written before the loop and removed after it, so a round covers opening, reading
// and closing it.
void BM_minizip_from_file(benchmark::State& state) {
  std::string zip = sample_zip();
  std::string path = "/tmp/halvir-zip-bench.zip";
  FILE* f = fopen(path.c_str(), "wb");
  fwrite(zip.data(), 1, zip.size(), f);
  fclose(f);
  std::vector<uint8_t> piece(8192);
  for (auto _ : state) {
    unzFile zf = unzOpen(path.c_str());
    size_t total = 0;
    // Stepping past the last entry returns a code other than UNZ_OK, which ends the loop.
    for (int rc = unzGoToFirstFile(zf); rc == UNZ_OK; rc = unzGoToNextFile(zf)) {
      std::vector<uint8_t> content;
      unzOpenCurrentFile(zf);
      int got;
      // Zero means the end of the entry and a negative result an error; both stop the reading. An
      // 8010-byte entry fits in one 8192-byte piece, so the second call returns 0.
      while ((got = unzReadCurrentFile(zf, piece.data(), unsigned(piece.size()))) > 0)
        content.insert(content.end(), piece.begin(), piece.begin() + got);
      unzCloseCurrentFile(zf);
      total += content.size();
    }
    unzClose(zf);
    benchmark::DoNotOptimize(total);
  }
  remove(path.c_str());
}
BENCHMARK(BM_minizip_from_file);

}  // namespace
