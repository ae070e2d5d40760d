#include "sys/shell/execute.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

extern char** environ;

namespace {

std::mutex g_execute_mutex;
std::condition_variable g_done;
std::string* g_opener = nullptr;  // null: xdg-open
int g_running = 0;

void fail(LPSHELLEXECUTEINFOW info, DWORD error, INT_PTR code) {
  info->hInstApp = reinterpret_cast<HINSTANCE>(code);
  SetLastError(error);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The local file a target names: the text itself when it has no URL scheme, the decoded path of a
// "file:" URL; empty for other URLs (the opener decides about those).
std::string local_file_of(const std::string& target) {
  size_t colon = target.find(':');
  bool scheme = colon != std::string::npos && colon >= 2;
  for (size_t i = 0; scheme && i < colon; ++i) {
    char c = target[i];
    scheme = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
  }
  if (!scheme) return target;
  std::string name = target.substr(0, colon);
  for (char& c : name) c = char(c | 0x20);
  if (name != "file") return std::string();
  std::string rest = target.substr(colon + 1);
  if (rest.rfind("//", 0) == 0) {
    size_t slash = rest.find('/', 2);
    rest = slash == std::string::npos ? std::string("/") : rest.substr(slash);
  }
  size_t end = rest.find_first_of("?#");
  if (end != std::string::npos) rest.resize(end);
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    int hi, lo;
    if (rest[i] == '%' && i + 2 < rest.size() && (hi = hex_digit(rest[i + 1])) >= 0 && (lo = hex_digit(rest[i + 2])) >= 0) {
      path += char(hi * 16 + lo);
      i += 2;
    } else {
      path += rest[i];
    }
  }
  return path;
}

}  // namespace

namespace sys {

void set_shell_opener(const char* program) {
  std::lock_guard<std::mutex> lock(g_execute_mutex);
  delete g_opener;
  g_opener = program ? new std::string(program) : nullptr;
}

void wait_for_shell_openers() {
  std::unique_lock<std::mutex> lock(g_execute_mutex);
  g_done.wait(lock, [] { return g_running == 0; });
}

}  // namespace sys

BOOL WINAPI ShellExecuteExW(LPSHELLEXECUTEINFOW info) {
  if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->hProcess = nullptr;
  if (info->lpVerb && std::u16string_view(info->lpVerb) != u"open") {
    fail(info, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC);
    return FALSE;
  }
  if (!info->lpFile || !*info->lpFile) {
    fail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    return FALSE;
  }
  if (info->lpParameters && *info->lpParameters) {
    fail(info, ERROR_NOT_SUPPORTED, SE_ERR_NOASSOC);
    return FALSE;
  }
  std::string target = sys::to_utf8(info->lpFile);
  // A file that is not there is reported here: the opener would start and fail on its own.
  std::string file = local_file_of(target);
  struct stat st;
  if (!file.empty() && stat(file.c_str(), &st) != 0) {
    fail(info, ERROR_FILE_NOT_FOUND, SE_ERR_FNF);
    return FALSE;
  }
  if (target[0] == '-') target = "./" + target;

  std::unique_lock<std::mutex> lock(g_execute_mutex);
  std::string opener = g_opener ? *g_opener : "xdg-open";
  char* argv[] = {opener.data(), target.data(), nullptr};
  pid_t child = 0;
  int err = posix_spawnp(&child, opener.c_str(), nullptr, nullptr, argv, environ);
  if (err != 0) {
    lock.unlock();
    errno = err;
    fail(info, sys::error_from_errno(err),
         err == ENOENT   ? SE_ERR_FNF
         : err == ENOMEM ? SE_ERR_OOM
                         : SE_ERR_ACCESSDENIED);
    return FALSE;
  }
  ++g_running;
  lock.unlock();
  // The opener hands the document to its program and exits; nobody waits for it but the reaper.
  auto reap = [child] {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::lock_guard<std::mutex> done(g_execute_mutex);
    --g_running;
    g_done.notify_all();
  };
  try {
    std::thread(reap).detach();
  } catch (const std::system_error&) {
    reap();  // no thread to spare: wait here rather than leave a zombie
  }
  info->hInstApp = reinterpret_cast<HINSTANCE>(INT_PTR(42));
  return TRUE;
}
