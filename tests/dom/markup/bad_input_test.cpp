// Mutated documents: whatever the bytes, the scanner ends with a token stream, reads nothing past
// the input and never lets a marker or a NUL into a token.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>
#include "dom/markup/scanner.h"

using html::markup::scanner;

namespace {

std::string data_dir() {
  // The environment variable wins. Otherwise the data is looked for relative to this source file,
  // which needs the source tree to be present at run time.
  if (const char* dir = std::getenv("HALVIR_TEST_DATA")) return std::string(dir) + "/html/";
  std::string here = __FILE__;
  return here.substr(0, here.find_last_of('/')) + "/../data/html/";
}

// A file that cannot be opened gives an empty vector, which the test rejects before it starts
// mutating.
std::vector<uint8_t> load(const std::string& file) {
  std::ifstream f(data_dir() + file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void mutate(std::vector<uint8_t>& b, std::mt19937& rng) {
  // The string holds a NUL of its own, so its length must come from sizeof. The - 1 at the uses
  // drops only the terminator.
  static const char interesting[] = "<>&;/='\"!#.|()-[]?\r\n\t \0\x86\x87\xC2\xEF\xBB\xBF\xFF\xFE";
  // Returns an index below n, or 0 for an empty range, where the modulo would divide by zero.
  auto pick = [&](size_t n) { return n ? size_t(rng() % n) : 0; };
  int edits = 1 + int(rng() % 8);
  for (int i = 0; i < edits; ++i) {
    // Can equal b.size(), so insertions may append. The cases that overwrite a byte check for that
    // position first.
    size_t at = pick(b.size() + 1);
    switch (rng() % 6) {
      case 0:
        if (at < b.size()) b[at] = uint8_t(rng());
        break;
      case 1:
        b.insert(b.begin() + long(at), uint8_t(interesting[pick(sizeof interesting - 1)]));
        break;
      case 2:
        // The end is clamped to the buffer, so an erase near the end removes fewer bytes or none.
        b.erase(b.begin() + long(at), b.begin() + long(std::min(b.size(), at + pick(16))));
        break;
      case 3: {
        size_t from = pick(b.size()), n = std::min(b.size() - from, pick(64));
        // Copied out first, because a vector must not be given a range of its own elements to
        // insert.
        std::vector<uint8_t> copy(b.begin() + long(from), b.begin() + long(from + n));
        b.insert(b.begin() + long(at), copy.begin(), copy.end());
        break;
      }
      case 4:
        b.resize(at);
        break;
      default:
        if (at < b.size()) b[at] = uint8_t(interesting[pick(sizeof interesting - 1)]);
    }
  }
}

bool clean(tool::wchars text) {
  for (char16_t c : text)
    if (c == 0 || c == 0x86 || c == 0x87) return false;
  return true;
}

bool clean(tool::chars name) {
  for (char c : name)
    if (c == 0) return false;
  // Names must also be followed by a zero byte, so that they can be used as C strings.
  return name.start[name.length] == 0;
}

TEST(MarkupBadInput, MutatedDocumentsAlwaysScanToTheEnd) {
  const char* fixtures[] = {"sample.html", "sample-utf16le.html", "sample-1251.html"};
  const char* charsets[] = {"", "windows-1251", "shift_jis", "utf-8", "system"};
  // A fixed seed repeats the same mutations in each run, so a reported file and round can be
  // reproduced.
  std::mt19937 rng(20240607);
  for (const char* file : fixtures) {
    const std::vector<uint8_t> original = load(file);
    ASSERT_FALSE(original.empty()) << file;
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(std::string(file) + " round " + std::to_string(round));
      std::vector<uint8_t> bytes = original;
      mutate(bytes, rng);
      std::vector<uint8_t> part = original;
      mutate(part, rng);
      // Exact-size copies: reading one byte past either is an error the sanitizer reports.
      std::vector<uint8_t> input(bytes), include(part);

      html::istream in(tool::bytes(input.data(), input.size()), "doc.htm");
      in.set_code_page(charsets[rng() % std::size(charsets)]);
      // An empty name passes whatever clean says about it.
      auto definer = [](tool::chars name, tool::wchars) { EXPECT_TRUE(clean(name) || name.length == 0); };
      auto resolver = [](tool::chars, tool::stream_o<char16_t>& sink) { return sink.put(u'R'); };
      scanner s(in, resolver, definer);
      // Allows two tokens per input byte plus 16: 100 and 50 bytes give 316. A scanner that stops
      // advancing then ends the loop and fails the check below instead of hanging.
      const size_t budget = 2 * (input.size() + include.size()) + 16;
      size_t tokens = 0;
      int include_at = int(rng() % 64);
      std::string tag;
      for (int kind = s.next_token(); kind != scanner::tk_end && tokens <= budget; kind = s.next_token()) {
        ++tokens;
        EXPECT_TRUE(clean(s.token_text()));
        EXPECT_TRUE(clean(s.tag_name()));
        EXPECT_TRUE(clean(s.attribute_name()));
        // Remembered here because the decision about raw text is made later, at the end of the
        // head.
        if (kind == scanner::tk_tag_start) tag.assign(s.tag_name().start, s.tag_name().length);
        // tokens is at least 1 here, so a drawn 0 means a round without an include. Otherwise the
        // second document is pushed in the middle of the scan.
        if (tokens == size_t(include_at))
          in.push_include("doc.htm", "part.htm", tool::bytes(include.data(), include.size()));
        // The content of these elements is read as raw text up to the matching end tag. Each such
        // read counts towards the budget too, and reaching the end of input inside it finishes the
        // round.
        if (kind == scanner::tk_head_end && (tag == "script" || tag == "style" || tag == "textarea")) {
          std::u16string end = u"</" + std::u16string(tag.begin(), tag.end()) + u">";
          ++tokens;
          if (s.read_raw_text(tool::wchars(end.data(), end.size())) == scanner::tk_end) break;
          EXPECT_TRUE(clean(s.token_text()));
        }
      }
      EXPECT_LE(tokens, budget) << "the scanner stopped making progress";
    }
  }
}

}  // namespace
