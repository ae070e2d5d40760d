/*
 * Rebuilds a 64-bit little-endian ELF file as its loaded front part, a new table of section names
 * and a new section header table, in that order. The first steps check the tables and ranges
 * against the file's size and find how many leading bytes must stay; the next pick and renumber
 * the sections to keep; the last write the result and point the ELF header at it. Kept bytes stay
 * at their old offsets, so the program headers need no change. The output is assigned only at the
 * end, so a refusal leaves it untouched.
 */
#include "elf_strip.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace halrun {

namespace {

// Byte offsets and values of the ELF64 structures read here.
constexpr size_t EHDR_SIZE = 64, PHDR_SIZE = 56, SHDR_SIZE = 64;
// Such a section has no bytes in the file (.bss is one), so its offset and size are not held
// against the file's size.
constexpr uint32_t SHT_NOBITS = 8;
// SHF_ALLOC marks a section that occupies memory at run time; SHF_INFO_LINK says that the info
// field is a section index and has to be renumbered.
constexpr uint64_t SHF_ALLOC = 0x2, SHF_INFO_LINK = 0x40;
constexpr uint16_t SHN_LORESERVE = 0xFF00;

// Values are put together byte by byte, so neither the host's byte order nor the alignment of p
// matters.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(get16(p)) | uint32_t(get16(p + 2)) << 16; }
uint64_t get64(const uint8_t* p) { return uint64_t(get32(p)) | uint64_t(get32(p + 4)) << 32; }
void put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, uint16_t(v));
  put16(p + 2, uint16_t(v >> 16));
}
void put64(uint8_t* p, uint64_t v) {
  put32(p, uint32_t(v));
  put32(p + 4, uint32_t(v >> 32));
}

// Whether [offset, offset + size) lies inside a file of `total` bytes.
bool fits(uint64_t offset, uint64_t size, uint64_t total) { return offset <= total && size <= total - offset; }

// A decoded section header. The header pointer leads into the caller's input, which must outlive
// it.
struct section {
  const uint8_t* header;
  uint32_t name, type;
  uint64_t flags, offset, size;
  uint32_t link, info;
};

}  // namespace

bool strip_unloaded_sections(const std::vector<uint8_t>& elf, std::vector<uint8_t>& out) {
  const uint64_t total = elf.size();
  const uint8_t* f = elf.data();
  if (total < EHDR_SIZE || std::memcmp(f, "\x7f" "ELF", 4) != 0 || f[4] != 2 /* 64-bit */ ||
      f[5] != 1 /* little-endian */)
    return false;
  const uint64_t phoff = get64(f + 32), shoff = get64(f + 40);
  const uint16_t phentsize = get16(f + 54), phnum = get16(f + 56);
  const uint16_t shentsize = get16(f + 58), shnum = get16(f + 60), shstrndx = get16(f + 62);
  // Extended numbering (65,280 sections or more) is not worth the code: such files are copied.
  if (shoff == 0 || shnum == 0 || shnum >= SHN_LORESERVE || shstrndx >= shnum || shentsize != SHDR_SIZE ||
      !fits(shoff, uint64_t(shnum) * SHDR_SIZE, total))
    return false;
  if (phnum && (phentsize != PHDR_SIZE || !fits(phoff, uint64_t(phnum) * PHDR_SIZE, total))) return false;

  // What the loader reads: the headers, every segment, every loaded section.
  uint64_t keep = EHDR_SIZE;
  if (phnum) keep = std::max<uint64_t>(keep, phoff + uint64_t(phnum) * PHDR_SIZE);
  for (uint16_t i = 0; i < phnum; ++i) {
    const uint8_t* ph = f + phoff + uint64_t(i) * PHDR_SIZE;
    uint64_t offset = get64(ph + 8), filesz = get64(ph + 32);
    if (!fits(offset, filesz, total)) return false;
    // The range check has to come first: after it this sum can neither wrap nor pass the end of
    // the file.
    keep = std::max(keep, offset + filesz);
  }
  std::vector<section> sections(shnum);
  for (uint16_t i = 0; i < shnum; ++i) {
    section& s = sections[i];
    s.header = f + shoff + uint64_t(i) * SHDR_SIZE;
    s.name = get32(s.header);
    s.type = get32(s.header + 4);
    s.flags = get64(s.header + 8);
    s.offset = get64(s.header + 24);
    s.size = get64(s.header + 32);
    s.link = get32(s.header + 40);
    s.info = get32(s.header + 44);
    if (s.type != SHT_NOBITS && !fits(s.offset, s.size, total)) return false;
    if ((s.flags & SHF_ALLOC) && s.type != SHT_NOBITS) keep = std::max(keep, s.offset + s.size);
  }
  const section& names = sections[shstrndx];
  if (names.type == SHT_NOBITS) return false;
  auto name_of = [&](const section& s) -> std::string {
    // A name offset outside the table reads as an empty name, and strnlen stops at the table's end
    // if the last name has no terminating zero.
    if (s.name >= names.size) return std::string();
    const char* start = reinterpret_cast<const char*>(f + names.offset + s.name);
    size_t room = size_t(names.size - s.name);
    return std::string(start, strnlen(start, room));
  };

  // The null section, the loaded ones and the table of names stay, in their order.
  std::vector<uint16_t> new_index(shnum, 0);
  std::vector<uint16_t> kept;
  for (uint16_t i = 0; i < shnum; ++i)
    if (i == 0 || (sections[i].flags & SHF_ALLOC) || i == shstrndx) {
      // Dropped sections keep the initial 0, the index of the null section. With sections 0
      // (null), 1 (loaded), 2 (debug) and 3 (names), kept is {0, 1, 3} and new_index is {0, 1, 0,
      // 2}.
      new_index[i] = uint16_t(kept.size());
      kept.push_back(i);
    }
  if (kept.size() == shnum) return false;  // nothing to drop

  // Offset 0 holds the empty name, which sections without a name share. After it ".text" would
  // start at 1 and ".data" at 7.
  std::string table(1, '\0');
  std::vector<uint32_t> name_at(shnum, 0);
  for (uint16_t i : kept) {
    std::string n = name_of(sections[i]);
    if (n.empty()) continue;
    name_at[i] = uint32_t(table.size());
    table += n;
    table += '\0';
  }

  std::vector<uint8_t> r(elf.begin(), elf.begin() + std::ptrdiff_t(keep));
  // Rounds up to a multiple of 8 and fills with zeros: 1001 becomes 1008.
  r.resize((r.size() + 7) & ~size_t(7), 0);
  const uint64_t table_offset = r.size();
  r.insert(r.end(), table.begin(), table.end());
  r.resize((r.size() + 7) & ~size_t(7), 0);
  const uint64_t headers_offset = r.size();
  for (uint16_t i : kept) {
    const section& s = sections[i];
    uint8_t h[SHDR_SIZE];
    std::memcpy(h, s.header, SHDR_SIZE);
    put32(h, name_at[i]);
    // Links name other sections by index; a link to a dropped one is no longer there.
    put32(h + 40, s.link < shnum ? new_index[s.link] : 0);
    if (s.flags & SHF_INFO_LINK) put32(h + 44, s.info < shnum ? new_index[s.info] : 0);
    // Only the table of names has moved; the other headers keep their offset and size.
    if (i == shstrndx) {
      put64(h + 24, table_offset);
      put64(h + 32, table.size());
    }
    r.insert(r.end(), h, h + SHDR_SIZE);
  }
  put64(r.data() + 40, headers_offset);
  put16(r.data() + 60, uint16_t(kept.size()));
  put16(r.data() + 62, new_index[shstrndx]);
  // Padding and the new tables can outweigh what was dropped, and then the copy is of no use.
  if (r.size() >= elf.size()) return false;
  out = std::move(r);
  return true;
}

}  // namespace halrun
