// The application archive appended to an executable: the archive bytes, their size as a 32-bit
// little-endian integer and the 32-bit little-endian marker 0x0000AFED. Reading it from a file,
// and assembling a new executable from a launcher and an archive.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace halrun {

inline constexpr uint32_t APPENDED_ARCHIVE_MARKER = 0x0000AFED;

struct appended_archive {
  enum state_t { none, found, corrupt } state = none;
  std::vector<uint8_t> bytes;  // the archive when found
  uint64_t payload_start = 0;  // where the launcher's own bytes end (the file's size when none)
  std::string error;           // what is wrong when corrupt
};

// Reads the trailer of the file. A marker whose size field reaches before the start of the file
// (or leaves no room for the trailer) is corrupt: it is refused rather than read.
appended_archive read_appended_archive(const std::string& path);

// Writes out = the launcher's own bytes (without any archive it carries, and stripped of what is
// not loaded when it is an ELF file, see elf_strip.h) + archive + trailer, and makes it executable. False with a message when a file cannot be read or written.
bool assemble_executable(const std::string& launcher, const std::vector<uint8_t>& archive,
                         const std::string& out, std::string& error);

}  // namespace halrun
