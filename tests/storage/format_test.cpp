/*
 * Checks the stored forms of values and the file header without opening a store. Values are packed
 * to bytes and compared with literal byte strings, dates are converted both ways, and the decoder
 * is given input that is cut short or claims too much. The header check starts from one sound
 * header and spoils it one way at a time.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "storage/format.h"

namespace {

using namespace storage;

std::string packed(int type, const std::string& bytes) {
  std::string out;
  append_packed(out, type, bytes.data(), uint32_t(bytes.size()));
  return out;
}

// The low four bits of the first byte hold the type and the high four the count. A high half of 0
// says that a 4-byte little-endian count follows, so an empty string needs the long form too:
// length 15 gives F7, length 16 gives 07 10 00 00 00.
TEST(FormatTest, StringsAndBytesTakeTheShortCountFormUpToFifteen) {
  struct row {
    size_t length;
    std::string head;
  } rows[] = {
      {0, std::string("\x07\0\0\0\0", 5)},
      {1, "\x17"},
      {15, "\xF7"},
      {16, std::string("\x07\x10\0\0\0", 5)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.length);
    std::string text(r.length, 'x');
    EXPECT_EQ(packed(type_string, text), r.head + text);
  }
  std::string header;
  append_packed(header, type_object_header, nullptr, 0);
  EXPECT_EQ(header, std::string("\x09\0\0\0\0", 5));  // an object without properties
}

TEST(FormatTest, DatesCountTenThousandthsOfAMillisecondFrom1601) {
  EXPECT_EQ(date_to_stored(0), 116444736000000LL);
  EXPECT_EQ(date_to_stored(1.5), 116444736015000LL);
  // A date is multiplied by 10000 and added to the fixed offset, so 1.5 adds 15000. Here the
  // product is -0.9, which truncates to 0.
  EXPECT_EQ(date_to_stored(-0.00009), 116444736000000LL);  // truncated toward zero
  EXPECT_EQ(stored_to_date(116444736000000LL), 0);
  EXPECT_EQ(stored_to_date(date_to_stored(1700000000123.0)), 1700000000123.0);
}

TEST(FormatTest, DecodingStopsAtTheEndOfTheBuffer) {
  // Each value is cut one byte short: nothing may be read past the end.
  std::string values[] = {
      packed(type_string, "hello"), packed(type_string, std::string(40, 'a')), packed(type_bytes, "xy"),
      std::string("\x04\x01\x02\x03\x04", 5), std::string("\x06", 1) + std::string(8, '\0'),
      std::string("\x0A", 1) + std::string(8, '\1'), std::string("\x03\x01", 2),
  };
  for (const std::string& v : values) {
    SCOPED_TRACE(v.size());
    std::string cut = v.substr(0, v.size() - 1);
    const uint8_t* at = reinterpret_cast<const uint8_t*>(cut.data());
    const uint8_t* start = at;
    packed_value out;
    EXPECT_FALSE(decode_packed(at, start + cut.size(), out));
    // A failed decode must leave the cursor where it was. The uncut value is then decoded to show
    // that the missing byte alone caused the refusal.
    EXPECT_EQ(at, start);
    const uint8_t* whole = reinterpret_cast<const uint8_t*>(v.data());
    EXPECT_TRUE(decode_packed(whole, whole + v.size(), out));
  }
  // A count past the record and unknown types are refused.
  std::string hostile[] = {std::string("\x07\xFF\xFF\xFF\x7F", 5) + "abc", std::string("\x08\x00\x00\x01\x00", 5),
                           "\x0C", "\x0F"};
  // The first two claim 0x7FFFFFFF and 65536 bytes, with three and none following.
  for (const std::string& v : hostile) {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(v.data());
    packed_value out;
    EXPECT_FALSE(decode_packed(at, at + v.size(), out));
  }
}

TEST(FormatTest, HeaderSoundnessChecks) {
  file_header h{};
  h.initialized = 1;
  root_record& r = h.root[0];
  // Both areas fit in the 90112 bytes: 4096 + 10240 * 4 = 45056, where the second starts, and that
  // one ends at 86016. The second root stays all zero, so the header is sound only while root 0 is
  // current.
  r = {90112, 4096, 45056, 10240, 10240, 4099, 0, 4, 0, 0};
  EXPECT_TRUE(header_sound(h));
  struct row {
    const char* what;
    void (*spoil)(file_header&);
  } rows[] = {
      {"current root 2", [](file_header& x) { x.current_root = 2; }},
      {"not initialized", [](file_header& x) { x.initialized = 0; }},
      {"dirty 2", [](file_header& x) { x.dirty = 2; }},
      {"index past size", [](file_header& x) { x.root[0].index_offset = 90112; }},
      {"areas past size", [](file_header& x) { x.root[0].index_size = x.root[0].shadow_index_size = 20000; }},
      {"used past index", [](file_header& x) { x.root[0].used = 10241; }},
      {"used below first id", [](file_header& x) { x.root[0].used = 4098; }},
      {"no bitmap", [](file_header& x) { x.root[0].bitmap_end = 3; }},
      {"unequal areas", [](file_header& x) { x.root[0].shadow_index_size = 10241; }},
      {"the other root", [](file_header& x) { x.current_root = 1; }},
  };
  // Each row spoils a fresh copy, so faults do not add up. With 20000 entries an area takes 80000
  // bytes: the first would still end at 84096, but the second would end at 125056, past the size.
  for (const row& w : rows) {
    file_header copy = h;
    w.spoil(copy);
    EXPECT_FALSE(header_sound(copy)) << w.what;
  }
}

}  // namespace
