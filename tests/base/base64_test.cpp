/*
 * Checks the base64 encoder against fixed pairs, the decoder against clean and damaged text, and
 * both against the command-line tool of the system. The helpers encode and decode let the tests
 * compare plain strings: each one collects the library's output in an array through a memory
 * stream, then copies it out before the array is destroyed. decode also expects success, so a test
 * that feeds it stray characters checks that they are no error.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include "base/base64.h"

namespace {

std::string encode(const std::string& data) {
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  tool::base64_encode(tool::bytes(reinterpret_cast<const uint8_t*>(data.data()), data.size()), out);
  // The fallback literal keeps a null head() from reaching the std::string constructor, which does
  // not accept one.
  return std::string(text.head() ? text.head() : "", size_t(text.length()));
}

std::string decode(const std::string& text) {
  tool::array<uint8_t> data;
  tool::mem_stream_o<uint8_t> out(data);
  EXPECT_TRUE(tool::base64_decode(tool::chars(text.data(), text.size()), out));
  return std::string(reinterpret_cast<const char*>(data.head()), size_t(data.length()));
}

std::string repeat(const std::string& s, int n) {
  std::string r;
  while (n-- > 0) r += s;
  return r;
}

TEST(Base64, Encode) {
  // 60 bytes make 20 groups of four characters, exactly one line of 80; byte 61 opens a second
  // line as "eA==".
  struct Case {
    std::string data, text;
  } cases[] = {
      {"", ""},
      {"a", "YQ=="},
      {"ab", "YWI="},
      {"abc", "YWJj"},
      {std::string("\0\xFF\xFE", 3), "AP/+"},
      {std::string(60, 'x'), repeat("eHh4", 20)},  // one full line, no line feed after it
      {std::string(61, 'x'), repeat("eHh4", 20) + "\neA=="},
  };
  for (const Case& c : cases) EXPECT_EQ(encode(c.data), c.text) << c.data.size() << " bytes";
}

TEST(Base64, DecodeSkipsWhatIsNotInTheAlphabet) {
  // In "YQ==YQ==" the skipped signs leave YQYQ, the six-bit values 24, 16, 24, 16, which regroup
  // into the bytes 0x61, 0x06, 0x10.
  struct Case {
    std::string text, data;
  } cases[] = {
      {"YWJj", "abc"},
      {"YWJj\n", "abc"},
      {"YWJjZ", "abc"},  // a lone character's bits are dropped
      {"YW Jj\r\n", "abc"},
      {"YWI=", "ab"},
      {"YWI", "ab"},
      {"YQ==YQ==", std::string("a\x06\x10", 3)},  // '=' inside is skipped like any stranger
      {"\xFF\x80!YWJj*", "abc"},
      {"Y", ""},
      {"====", ""},
      {"AP/+", std::string("\0\xFF\xFE", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.text), c.data) << c.text;
  std::string all;
  // 7 is odd, so i * 7 modulo 256 reaches all 256 byte values, three times over.
  for (int i = 0; i < 256 * 3; ++i) all += char(i * 7);
  EXPECT_EQ(decode(encode(all)), all);
}

// The system's base64 tool writes 76-character lines; it must read our 80-character ones.
TEST(Base64, InteroperatesWithTheSystemTool) {
  if (std::system("command -v base64 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no base64 tool";
  std::string data;
  for (int i = 0; i < 500; ++i) data += char(i * 31 + 5);
  auto run = [](const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
      char chunk[512];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, p)) > 0) out.append(chunk, n);
      pclose(p);
    }
    return out;
  };
  std::string dir = testing::TempDir();
  std::string raw = dir + "base64_raw.bin", ours = dir + "base64_ours.txt";
  std::ofstream(raw, std::ios::binary) << data;
  std::ofstream(ours, std::ios::binary) << encode(data);

  std::string theirs = run("base64 " + raw);
  // Without a line feed in the tool's output, the next check would not show that decode steps over
  // one.
  ASSERT_NE(theirs.find('\n'), std::string::npos);
  EXPECT_EQ(decode(theirs), data);
  EXPECT_EQ(decode(run("base64 -w0 " + raw)), data);
  EXPECT_EQ(run("base64 -d " + ours), data);
  std::remove(raw.c_str());
  std::remove(ours.c_str());
}

}  // namespace
