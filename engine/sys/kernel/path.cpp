/*
 * Converts Windows path text for POSIX calls, resolves paths by text alone without consulting
 * symbolic links, and copies results out to sized buffers.
 */
#include "sys/kernel/path.h"

#include <unistd.h>

#include <cerrno>

#include <vector>

#include "sys/nls/utf.h"

namespace sys {

std::string native_path(LPCWSTR path) {
  if (!path) return std::string();
  std::string out = to_utf8(std::u16string_view(path));
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string absolute_path(std::string_view path) {
  std::string whole;
  if (path.empty() || path.front() != '/') {
    std::vector<char> cwd(4096);
    while (!getcwd(cwd.data(), cwd.size())) {
      // ERANGE means the buffer was too small; it doubles until the directory fits.
      if (errno != ERANGE) return std::string();
      cwd.resize(cwd.size() * 2);
    }
    whole = cwd.data();
    whole += '/';
  }
  whole += path;

  // These views point into whole, which must not change while they are in use.
  std::vector<std::string_view> kept;
  std::string_view rest(whole);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // At the root there is nothing to drop, so /../a gives /a.
      if (!kept.empty()) kept.pop_back();
      continue;
    }
    kept.push_back(part);
  }
  std::string out;
  for (std::string_view part : kept) {
    out += '/';
    out += part;
  }
  if (out.empty() || whole.back() == '/') out += '/';
  return out;
}

DWORD copy_path_out(std::u16string_view text, LPWSTR buffer, DWORD size) {
  // A size equal to the length is short, as the terminator needs a place: abc needs 4.
  if (!buffer || size <= text.size()) return DWORD(text.size() + 1);
  text.copy(buffer, text.size());
  buffer[text.size()] = 0;
  return DWORD(text.size());
}

}  // namespace sys
