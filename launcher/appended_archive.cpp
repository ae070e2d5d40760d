/*
 * Reads and writes an application archive carried at the end of an executable. The layout is the
 * program, the archive, then an 8-byte trailer of archive size and marker, both 32-bit
 * little-endian. Assembling reads the launcher's own trailer first, so an archive it already
 * carries is left out of the new program.
 */
#include "appended_archive.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "elf_strip.h"

namespace halrun {

namespace {

// Built byte by byte, so the host's byte order doesn't matter: 10 01 00 00 in hex reads as 0x110,
// or 272.
uint32_t read_le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_le32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

}  // namespace

appended_archive read_appended_archive(const std::string& path) {
  appended_archive r;
  file_ptr f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    r.state = appended_archive::corrupt;
    r.error = "cannot read " + path + ": " + std::strerror(errno);
    return r;
  }
  if (std::fseek(f.get(), 0, SEEK_END) != 0) return r;
  long end = std::ftell(f.get());
  if (end < 0) return r;
  uint64_t file_size = uint64_t(end);
  // Until an archive is found, the program counts as the whole file, which is what
  // assemble_executable then copies.
  r.payload_start = file_size;
  if (file_size < 8) return r;
  uint8_t trailer[8];
  if (std::fseek(f.get(), end - 8, SEEK_SET) != 0 || std::fread(trailer, 1, 8, f.get()) != 8) return r;
  if (read_le32(trailer + 4) != APPENDED_ARCHIVE_MARKER) return r;
  uint64_t size = read_le32(trailer);
  // In a file of 1000 bytes the size may be at most 992; a size of 200 puts the payload at 792.
  // Without this bound the subtraction below could wrap around.
  if (size == 0 || size > file_size - 8) {
    r.state = appended_archive::corrupt;
    r.error = path + ": the appended application archive is damaged (its size field, " + std::to_string(size) +
              " bytes, does not fit in the file of " + std::to_string(file_size) + " bytes)";
    return r;
  }
  r.payload_start = file_size - 8 - size;
  r.bytes.resize(size_t(size));
  if (std::fseek(f.get(), long(r.payload_start), SEEK_SET) != 0 ||
      std::fread(r.bytes.data(), 1, r.bytes.size(), f.get()) != r.bytes.size()) {
    r.state = appended_archive::corrupt;
    r.error = "cannot read the appended application archive of " + path;
    r.bytes.clear();
    return r;
  }
  r.state = appended_archive::found;
  return r;
}

bool assemble_executable(const std::string& launcher, const std::vector<uint8_t>& archive,
                         const std::string& out, std::string& error) {
  if (archive.empty() || archive.size() > UINT32_MAX) {
    error = "the application archive is empty or larger than 4 GiB";
    return false;
  }
  appended_archive own = read_appended_archive(launcher);
  // A payload start of 0 together with the corrupt state means the launcher could not even be
  // opened. A bad size field leaves the start at the file's full length and goes on.
  if (own.state == appended_archive::corrupt && own.bytes.empty() && own.payload_start == 0) {
    error = own.error;
    return false;
  }
  // A damaged trailer of the launcher itself: copy the whole file; the new trailer follows it.
  std::ifstream in(launcher, std::ios::binary);
  if (!in) {
    error = "cannot read " + launcher;
    return false;
  }
  std::vector<uint8_t> bytes(size_t(own.payload_start));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()))) {
    error = "cannot read " + launcher;
    return false;
  }
  // Debug information and symbol tables stay behind: the new program only needs what is loaded.
  std::vector<uint8_t> stripped;
  // When stripping reports false, the program bytes are used as they were read.
  if (strip_unloaded_sections(bytes, stripped)) bytes = std::move(stripped);
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  // The size check at the top makes this cast lossless. Size goes before marker, because the
  // reader expects the marker in the last four bytes.
  put_le32(bytes, uint32_t(archive.size()));
  put_le32(bytes, APPENDED_ARCHIVE_MARKER);
  std::ofstream o(out, std::ios::binary | std::ios::trunc);
  // The stream is closed inside the condition because buffered data may be written only then, and
  // a full disk would otherwise go unnoticed.
  if (!o.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size())) || (o.close(), !o)) {
    error = "cannot write " + out;
    return false;
  }
  // A newly created output file has no execute permission, so it is set explicitly.
  if (::chmod(out.c_str(), 0755) != 0) {
    error = "cannot make " + out + " executable: " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace halrun
