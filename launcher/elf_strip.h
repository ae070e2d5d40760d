// A copy of an executable without what only debuggers and linkers read: the sections that no
// segment loads (debug information, the symbol and string tables, comments) are dropped, and the
// section table is written anew after what stays. An assembled application carries the stripped
// launcher, a fraction of a build with debug information.
#pragma once
#include <cstdint>
#include <vector>

namespace halrun {

// 64-bit little-endian ELF files only. False, leaving `out` alone, for anything else, for a file
// whose tables do not fit in it, and when there is nothing to drop: the caller then copies the
// file as it is.
bool strip_unloaded_sections(const std::vector<uint8_t>& elf, std::vector<uint8_t>& out);

}  // namespace halrun
