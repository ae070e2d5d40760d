/*
 * Checks the MD5 digest against known hex strings, once for texts and a million-byte run and once
 * for lengths near the block boundary. Both tests go through one helper that hashes a byte vector
 * and formats the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/md5.h"

namespace {

std::string md5_hex(const std::vector<uint8_t>& data) {
  uint8_t digest[16];
  // The digest goes into the caller's buffer, and the call must also return that same buffer.
  EXPECT_EQ(tool::md5_digest(tool::bytes(data.data(), data.size()), digest), digest);
  return tool::digest_to_hex(digest).c_str();
}

std::vector<uint8_t> of(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// Expected digests computed once with coreutils md5sum.
TEST(Md5, MatchesTheReferenceSuite) {
  struct row {
    const char* text;
    const char* hex;
  } rows[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const row& r : rows) EXPECT_EQ(md5_hex(of(r.text)), r.hex) << r.text;
  EXPECT_EQ(md5_hex(std::vector<uint8_t>(1'000'000, 'a')), "7707d6ae4e027c70eea2a935c2296f21");
}

// Padding adds one 0x80 byte and an eight-byte length, so 55 bytes still fit one 64-byte block (55
// + 1 + 8 = 64) while 56 need a second. 119 and 120 repeat that edge one block later.
TEST(Md5, PaddingAroundBlockEdges) {
  struct row {
    size_t length;
    const char* hex;
  } rows[] = {
      {55, "c9e512626618c9980ef21a96597af94c"},  {56, "ecde7caa08e9f5657c863df107cac60a"},
      {63, "2f0301069e1c40af7f6c8f843b1b13f2"},  {64, "b6bf87c24b1bc334e2541387a92b981b"},
      {65, "f168246f08b6134d66bd2a10343fa9f1"},  {119, "d5dc3d8264de3aa24dee105910ee27fe"},
      {120, "bcc139b3848923904860d1eefd6e5923"}, {128, "3e85b70ffc8df5c735ecf2a8f14f1bee"},
  };
  for (const row& r : rows) {
    std::vector<uint8_t> data(r.length);
    for (size_t i = 0; i < r.length; ++i) data[i] = uint8_t(i * 31 + 7);
    EXPECT_EQ(md5_hex(data), r.hex) << r.length;
  }
}

}  // namespace
