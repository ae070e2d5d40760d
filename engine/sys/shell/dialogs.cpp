/*
 * Turns the Win32 common-dialog structures into a file_dialog_request, lets a provider answer it
 * with a list of paths, and packs the answer back into the caller's buffers or an item id list.
 * Open, save and folder requests go through ask, which picks the installed provider or the zenity
 * default. An empty list means cancelled throughout. The provider pointer is shared by all threads
 * under dialogs_mutex, while the error code is kept per thread, so it must be read on the thread
 * that showed the dialog.
 */
#include "sys/shell/dialogs.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"
#include "sys/ole/task_memory.h"
#include "sys/user/driver.h"

extern char** environ;

namespace {

std::mutex dialogs_mutex;
sys::file_dialog_provider* g_provider = nullptr;  // null: the default
thread_local DWORD g_dialog_error = 0;

// The provider is copied under the lock and called after the lock is released. A dialog can stay
// open for long, and a provider that itself installs another one would otherwise deadlock on the
// non-recursive mutex.
std::vector<std::u16string> ask(const sys::file_dialog_request& request) {
  sys::file_dialog_provider provider;
  {
    std::lock_guard<std::mutex> lock(dialogs_mutex);
    if (g_provider) provider = *g_provider;
  }
  return provider ? provider(request) : sys::zenity_file_dialog(request);
}

std::u16string text_of(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Windows paths use '\'; the answers are '/' separated.
std::u16string slashes(std::u16string s) {
  for (char16_t& c : s)
    if (c == u'\\') c = u'/';
  return s;
}

BOOL file_dialog(OPENFILENAMEW* ofn, sys::file_dialog_request::kind_t kind) {
  // Cleared first so that a cancel, which also returns FALSE, can be told from a failure by its
  // error code of 0.
  g_dialog_error = 0;
  if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEW) || !ofn->lpstrFile || ofn->nMaxFile < 2) {
    g_dialog_error = CDERR_STRUCTSIZE;
    return FALSE;
  }
  sys::file_dialog_request rq;
  rq.kind = kind;
  rq.multiple = kind == sys::file_dialog_request::OPEN && (ofn->Flags & OFN_ALLOWMULTISELECT);
  rq.owner = ofn->hwndOwner;
  rq.title = text_of(ofn->lpstrTitle);
  rq.default_extension = text_of(ofn->lpstrDefExt);
  rq.folder = slashes(text_of(ofn->lpstrInitialDir));
  rq.file_name = slashes(text_of(ofn->lpstrFile));
  // Without an initial folder, the folder part of the start name is used: "/tmp/a.txt" becomes
  // folder "/tmp/" and name "a.txt".
  if (rq.folder.empty()) {
    size_t cut = rq.file_name.rfind(u'/');
    if (cut != std::u16string::npos) {
      rq.folder = rq.file_name.substr(0, cut + 1);
      rq.file_name = rq.file_name.substr(cut + 1);
    }
  }
  for (LPCWSTR f = ofn->lpstrFilter; f && *f;) {
    std::u16string description(f);
    f += description.size() + 1;
    std::u16string pattern(f);
    // An empty pattern means f already stands on the closing NUL. Stepping over it would read past
    // the end of the list, so f stays there and the loop ends.
    f += pattern.size() + (*f ? 1 : 0);
    rq.filters.emplace_back(description, pattern);
  }
  std::vector<std::u16string> chosen = ask(rq);
  if (chosen.empty()) return FALSE;
  if (!rq.multiple) chosen.resize(1);
  // One file: its path. Several: the folder they share, then their names.
  std::u16string out;
  WORD offset = 0;
  if (chosen.size() == 1) {
    out = chosen[0];
    size_t cut = out.rfind(u'/');
    // The offset is the index of the name in the buffer: for "/tmp/a.txt" the last slash is at 4,
    // so it is 5.
    offset = WORD(cut == std::u16string::npos ? 0 : cut + 1);
    out.push_back(0);
  } else {
    // The folder is taken from the first path and the others lose theirs, so the answers are
    // expected to share one folder. "/tmp/a" and "/tmp/b" give "/tmp", "a", "b", each NUL-ended,
    // with offset 5.
    size_t cut = chosen[0].rfind(u'/');
    std::u16string folder = cut == std::u16string::npos ? std::u16string() : chosen[0].substr(0, cut);
    out = folder;
    out.push_back(0);
    offset = WORD(out.size());
    for (const std::u16string& path : chosen) {
      size_t at = path.rfind(u'/');
      out += at == std::u16string::npos ? path : path.substr(at + 1);
      out.push_back(0);
    }
  }
  // This second NUL is added to a single path too, so the 10 characters of "/tmp/a.txt" need a
  // buffer of 12.
  out.push_back(0);
  if (out.size() > ofn->nMaxFile) {
    g_dialog_error = FNERR_BUFFERTOOSMALL;
    // The path itself is not copied in part; just the needed size is stored, capped at what a WORD
    // holds.
    if (ofn->nMaxFile >= 2) *reinterpret_cast<WORD*>(ofn->lpstrFile) = WORD(std::min<size_t>(out.size(), 0xFFFF));
    return FALSE;
  }
  std::memcpy(ofn->lpstrFile, out.data(), out.size() * sizeof(char16_t));
  ofn->nFileOffset = offset;
  // A dot before the last slash belongs to a folder name, so "/x.d/file" gives 0, while
  // "/tmp/a.txt" gives 7. In a multiple answer a NUL takes the place of the first path's slash, so
  // the same index fits there.
  size_t dot = chosen[0].rfind(u'.');
  size_t slash = chosen[0].rfind(u'/');
  ofn->nFileExtension =
      WORD(dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash) ? 0 : dot + 1);
  return TRUE;
}

// An item id list of one path: the item's byte count (2 + the path's bytes with its NUL), the
// path, then the closing zero count.
PIDLIST_ABSOLUTE make_list(const std::u16string& path) {
  // For "/a" the item is 2 + 3 * 2 = 8 bytes and the allocation 10. The count is stored in 16
  // bits, hence the limit below.
  size_t item = 2 + (path.size() + 1) * sizeof(char16_t);
  if (item > 0xFFFF) return nullptr;
  auto* bytes = static_cast<uint8_t*>(CoTaskMemAlloc(item + 2));
  if (!bytes) return nullptr;
  uint16_t cb = uint16_t(item);
  std::memcpy(bytes, &cb, 2);
  std::memcpy(bytes + 2, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  std::memset(bytes + item, 0, 2);
  return reinterpret_cast<PIDLIST_ABSOLUTE>(bytes);
}

// Runs the program, answering what it wrote on its output (up to 1 MiB) when it ended with 0.
bool run_for_output(std::vector<std::string> args, std::string& out) {
  int fds[2];
  if (pipe(fds) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which must not change until the spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int err = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end has to be closed before reading, or read would never report the end of
  // the output.
  close(fds[1]);
  if (err != 0) {
    close(fds[0]);
    return false;
  }
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Output beyond the limit is still read but dropped, so the child cannot block on a full pipe.
    if (out.size() < (1u << 20)) out.append(buffer, size_t(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool on_path(const char* program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  std::string all(path);
  for (size_t at = 0; at <= all.size();) {
    size_t end = all.find(':', at);
    if (end == std::string::npos) end = all.size();
    std::string candidate = all.substr(at, end - at) + "/" + program;
    // Empty PATH entries are skipped: in "/usr/bin::/bin" the middle one has end equal to at.
    if (end > at && access(candidate.c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

namespace sys {

void install_file_dialog_provider(file_dialog_provider provider) {
  std::lock_guard<std::mutex> lock(dialogs_mutex);
  // Calls already running are not affected, since ask works on its own copy of the provider.
  delete g_provider;
  g_provider = provider ? new file_dialog_provider(std::move(provider)) : nullptr;
}

std::vector<std::u16string> zenity_file_dialog(const file_dialog_request& request) {
  if (std::strcmp(user::current_driver().name(), "x11") != 0 || !on_path("zenity")) return {};
  if (request.kind == file_dialog_request::PRINTER) {
    std::vector<std::string> list = {"zenity", "--list", "--column=Printer", "--hide-header"};
    list.push_back("--title=" + (request.title.empty() ? std::string("Print Setup") : to_utf8(request.title)));
    for (const std::u16string& name : request.choices) list.push_back(to_utf8(name));
    std::string picked;
    // A non-zero exit, which is how zenity reports a cancel, gives the empty answer.
    if (!run_for_output(list, picked)) return {};
    while (!picked.empty() && (picked.back() == '\n' || picked.back() == '\r')) picked.pop_back();
    if (picked.empty()) return {};
    return {to_utf16(picked)};
  }
  std::vector<std::string> args = {"zenity", "--file-selection"};
  if (request.kind == file_dialog_request::SAVE) args.push_back("--save");
  if (request.kind == file_dialog_request::FOLDER) args.push_back("--directory");
  if (request.multiple) {
    args.push_back("--multiple");
    // Paths are split at newlines below, so zenity's default separator '|' may appear in a name.
    args.push_back("--separator=\n");
  }
  if (!request.title.empty()) args.push_back("--title=" + to_utf8(request.title));
  std::u16string start = request.folder;
  // The closing slash makes zenity open the folder itself instead of preselecting it in its
  // parent, and it joins the file name when there is one.
  if (!start.empty() && start.back() != u'/') start.push_back(u'/');
  start += request.file_name;
  if (!start.empty()) args.push_back("--filename=" + to_utf8(start));
  // Windows separates patterns with ';' and zenity with spaces: "Text" with "*.txt;*.log" becomes
  // "Text | *.txt *.log".
  for (const auto& [description, pattern] : request.filters) {
    std::string patterns = to_utf8(pattern);
    for (char& c : patterns)
      if (c == ';') c = ' ';
    args.push_back("--file-filter=" + to_utf8(description) + " | " + patterns);
  }
  std::string out;
  if (!run_for_output(args, out)) return {};
  std::vector<std::u16string> chosen;
  // Empty lines are dropped, and a last line without a newline still counts.
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (end > at) chosen.push_back(to_utf16(out.substr(at, end - at)));
    at = end + 1;
  }
  return chosen;
}

std::vector<std::u16string> ask_dialog_provider(const file_dialog_request& request) { return ask(request); }

void set_dialog_error(DWORD error) { g_dialog_error = error; }

}  // namespace sys

BOOL WINAPI GetOpenFileNameW(OPENFILENAMEW* ofn) { return file_dialog(ofn, sys::file_dialog_request::OPEN); }

BOOL WINAPI GetSaveFileNameW(OPENFILENAMEW* ofn) { return file_dialog(ofn, sys::file_dialog_request::SAVE); }

DWORD WINAPI CommDlgExtendedError() { return g_dialog_error; }

PIDLIST_ABSOLUTE WINAPI SHBrowseForFolderW(BROWSEINFOW* info) {
  if (!info) return nullptr;
  sys::file_dialog_request rq;
  rq.kind = sys::file_dialog_request::FOLDER;
  rq.owner = info->hwndOwner;
  rq.title = text_of(info->lpszTitle);
  // The start folder comes in as the root list, when there is one.
  if (info->pidlRoot) {
    char16_t start[MAX_PATH];
    // A root list that names no path leaves the folder empty, and the dialog opens without a start
    // folder.
    if (SHGetPathFromIDListW(info->pidlRoot, start)) rq.folder = start;
  }
  std::vector<std::u16string> chosen = ask(rq);
  if (chosen.empty()) return nullptr;
  if (info->pszDisplayName) {
    std::u16string name = chosen[0];
    // The search starts one character before the end, so a closing slash is not taken as the cut.
    // "/home/docs" gives "docs", and "/" alone is kept whole.
    size_t cut = name.rfind(u'/', name.size() > 1 ? name.size() - 2 : 0);
    if (cut != std::u16string::npos && name.size() > 1) name = name.substr(cut + 1);
    // Longer names are cut to leave room for the NUL in the caller's MAX_PATH characters.
    if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
    std::memcpy(info->pszDisplayName, name.c_str(), (name.size() + 1) * sizeof(char16_t));
  }
  return make_list(chosen[0]);
}

PIDLIST_ABSOLUTE WINAPI ILCreateFromPathW(LPCWSTR path) {
  if (!path || std::char_traits<char16_t>::length(path) >= MAX_PATH) return nullptr;
  return make_list(slashes(path));
}

BOOL WINAPI SHGetPathFromIDListW(PCIDLIST_ABSOLUTE list, LPWSTR path) {
  if (!list || !path) return FALSE;
  auto* bytes = reinterpret_cast<const uint8_t*>(list);
  uint16_t cb;
  std::memcpy(&cb, bytes, 2);
  // A count below 4 has no room for even one character after the 2 count bytes; this covers the
  // empty list, whose count is 0.
  if (cb < 4) return FALSE;
  size_t chars = (cb - 2) / sizeof(char16_t);
  std::u16string text(chars, u'\0');
  std::memcpy(text.data(), bytes + 2, chars * sizeof(char16_t));
  // The stored count includes the path's NUL, so the text is cut at the first NUL: a count of 8
  // gives 3 characters, and "/a" keeps 2.
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  if (text.size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text.c_str(), (text.size() + 1) * sizeof(char16_t));
  return TRUE;
}
