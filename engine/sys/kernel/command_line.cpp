/*
 * Builds the command line text and splits such a text into arguments. The text comes from the
 * replacement if one is set, otherwise from /proc/self/cmdline, which is read again on each
 * request. The replacement is shared by all threads and is read and written under line_lock; the
 * splitter works on its argument alone and needs no lock.
 */
#include "sys/kernel/command_line.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

std::mutex& line_lock() {
  static std::mutex m;
  return m;
}

std::u16string& replaced() {
  // Never destroyed, so calls made while the program exits still find a live string.
  static auto* s = new std::u16string();
  return *s;
}

std::u16string from_utf8(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    // The lead byte gives the number of continuation bytes and its own payload bits. For C3 A9,
    // extra is 1, C3 & 1F is 3, and (3 << 6) | 29 gives E9.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) cp = c & (0x3F >> extra);
    size_t j = 1;
    for (; j <= size_t(extra) && i + j < s.size(); ++j)
      cp = (cp << 6) | (static_cast<unsigned char>(s[i + j]) & 0x3F);
    i += j;
    if (cp >= 0x10000) {
      // Code points above FFFF need a surrogate pair: 1F600 less 10000 is F600, which gives D83D
      // and DE00.
      cp -= 0x10000;
      out += char16_t(0xD800 + (cp >> 10));
      out += char16_t(0xDC00 + (cp & 0x3FF));
    } else {
      out += char16_t(cp);
    }
  }
  return out;
}

// The program's arguments, quoted where needed.
std::u16string own_command_line() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string line;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    std::u16string arg = from_utf8(all.substr(start, end - start));
    if (!line.empty()) line += u' ';
    // An empty argument needs quotes too, or it would vanish among the blanks when the text is
    // split.
    bool quote = arg.empty() || arg.find_first_of(u" \t") != std::u16string::npos;
    if (quote) line += u'"';
    line += arg;
    if (quote) line += u'"';
    start = end + 1;
  }
  return line;
}

}  // namespace

LPWSTR WINAPI GetCommandLineW() {
  // Each call gives a buffer that lives as long as the process (a replaced text keeps its own).
  static thread_local std::u16string copy;
  std::lock_guard<std::mutex> g(line_lock());
  copy = replaced().empty() ? own_command_line() : replaced();
  return copy.data();
}

LPWSTR* WINAPI CommandLineToArgvW(LPCWSTR line, int* count) {
  if (!count) return nullptr;
  std::vector<std::u16string> args;
  // A null line is treated as empty and yields one empty program name, so the result has at least
  // one element.
  const char16_t* p = line ? line : u"";
  // The program name: up to the next blank, or between quotes without escapes.
  std::u16string first;
  if (*p == u'"') {
    for (++p; *p && *p != u'"'; ++p) first += *p;
    if (*p) ++p;
  } else {
    for (; *p && *p != u' ' && *p != u'\t'; ++p) first += *p;
  }
  args.push_back(first);
  for (;;) {
    while (*p == u' ' || *p == u'\t') ++p;
    if (!*p) break;
    std::u16string arg;
    bool quoted = false;
    while (*p && (quoted || (*p != u' ' && *p != u'\t'))) {
      size_t slashes = 0;
      while (*p == u'\\') ++slashes, ++p;
      // Backslashes are special only before a quote. Two before it give one backslash and the
      // quote toggles quoting; three give one backslash and a literal quote. Inside quotes, a
      // doubled quote gives one literal quote and quoting stays on.
      if (*p == u'"') {
        arg.append(slashes / 2, u'\\');
        if (slashes % 2) {
          arg += u'"';
          ++p;
        } else if (quoted && p[1] == u'"') {
          arg += u'"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        arg.append(slashes, u'\\');
        if (*p && (quoted || (*p != u' ' && *p != u'\t'))) arg += *p++;
      }
    }
    args.push_back(arg);
  }
  // The pointers come first and the texts follow in the same block, so a single LocalFree releases
  // everything.
  size_t bytes = sizeof(LPWSTR) * args.size();
  for (auto& a : args) bytes += (a.size() + 1) * sizeof(char16_t);
  auto* block = static_cast<LPWSTR*>(LocalAlloc(0, bytes));
  if (!block) return nullptr;
  auto* text = reinterpret_cast<char16_t*>(block + args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    block[i] = text;
    std::memcpy(text, args[i].c_str(), (args[i].size() + 1) * sizeof(char16_t));
    text += args[i].size() + 1;
  }
  *count = int(args.size());
  return block;
}

// The flags are ignored and the memory is always zeroed. A request for 0 bytes takes 1, so null
// means failure only.
HLOCAL WINAPI LocalAlloc(UINT, SIZE_T bytes) { return std::calloc(1, bytes ? bytes : 1); }

HLOCAL WINAPI LocalFree(HLOCAL memory) {
  std::free(memory);
  return nullptr;
}

namespace sys {

void set_command_line(const std::u16string& text) {
  std::lock_guard<std::mutex> g(line_lock());
  replaced() = text;
}

}  // namespace sys
