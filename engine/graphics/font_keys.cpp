// The pool key of fonts and family lists, shared by both rendering backends.
#include "graphics/font_keys.h"

#include <cstring>

#include "base/string.h"

namespace gool {

namespace {
// Six characters are not enough to spot padding beyond these ASCII ones: a no-break space stays
// part of the name.
bool is_family_list_space(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
}  // namespace

// Mixes whole four-byte blocks first, then the 1 to 3 leftover bytes, then the length.
uint32_t murmur3_32(const void* data, size_t length, uint32_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint32_t c1 = 0xcc9e2d51, c2 = 0x1b873593;
  uint32_t h = seed;
  auto rotl = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
  size_t blocks = length / 4;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    // Copying the block lets data start at any address; the bytes are read in the machine's own
    // order.
    std::memcpy(&k, p + i * 4, 4);
    k *= c1;
    k = rotl(k, 15);
    k *= c2;
    h ^= k;
    h = rotl(h, 13);
    h = h * 5 + 0xe6546b64;
  }
  const uint8_t* tail = p + blocks * 4;
  uint32_t k = 0;
  // The cases fall through to gather the leftover bytes, lowest first; with none left, h stays as
  // it is.
  switch (length & 3) {
    case 3:
      k ^= uint32_t(tail[2]) << 16;
      [[fallthrough]];
    case 2:
      k ^= uint32_t(tail[1]) << 8;
      [[fallthrough]];
    case 1:
      k ^= tail[0];
      k *= c1;
      k = rotl(k, 15);
      k *= c2;
      h ^= k;
  }
  // Without the length, the byte "a" and "a" followed by a zero byte would hash alike, since a
  // zero tail byte changes nothing.
  h ^= uint32_t(length);
  h ^= h >> 16;
  h *= 0x85ebca6b;
  h ^= h >> 13;
  h *= 0xc2b2ae35;
  h ^= h >> 16;
  return h;
}

uint32_t font::pool_hash() const {
  uint32_t h = murmur3_32(family.c_str(), family.length() * sizeof(char16_t), 37);
  uint32_t size_bits;
  std::memcpy(&size_bits, &size, 4);
  // Each step depends on the h before it, so the order of the fields counts. These and the family
  // are the fields same_key compares; a field added there belongs here too.
  for (uint32_t v : {uint32_t(weight), uint32_t(italic), size_bits, uint32_t(design_metrics)})
    h = (h ^ (v + 0x9e3779b9 + (h << 6) + (h >> 2)));
  return h;
}

tool::array<tool::ustring> split_family_list(const tool::ustring& list) {
  tool::array<tool::ustring> items;
  const char16_t* p = list.c_str();
  size_t n = list.length(), start = 0;
  // Running to n inclusive makes the end act as a separator, so the last item is stored too:
  // "Arial; , Verdana" gives "Arial" and "Verdana".
  for (size_t i = 0; i <= n; ++i) {
    if (i < n && p[i] != ',' && p[i] != ';') continue;
    size_t a = start, b = i;
    while (a < b && is_family_list_space(p[a])) ++a;
    while (b > a && is_family_list_space(p[b - 1])) --b;
    if (b > a) items.push(tool::ustring(tool::wchars(p + a, b - a)));
    start = i + 1;
  }
  return items;
}

// The length test comes first because the comparison reads six characters.
bool is_system_item(const tool::ustring& item) {
  return item.length() >= 6 && tool::eq_ci(tool::wchars(item.c_str(), 6), tool::wchars(u"system", 6));
}

}  // namespace gool
