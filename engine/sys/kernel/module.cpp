/*
 * Imitates DLL loading with a table of modules whose functions are already in the process, filled
 * from sys::exported_functions(). A load finds the entry by lower-case file name and raises its
 * count, and the entry's address is the module handle. Handle lookups require a count above 0, so
 * a module must be loaded before GetProcAddress finds anything in it. The functions in sys change
 * the table at run time to make modules or exports appear and vanish, all under the table's mutex.
 */
#include "sys/kernel/module.h"

#include <unistd.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "sys/exports.h"
#include "sys/kernel/error.h"
#include "sys/nls/utf.h"

namespace {

struct function_entry {
  std::string name;
  FARPROC address;
};

// Entries are never removed from the table. An absent module keeps its entry, so old handles still
// compare correctly and attempts are remembered.
struct module_entry {
  std::u16string file_name;  // lower case
  bool present = true;
  int load_count = 0;
  int attempts = 0;
  std::vector<function_entry> functions;
};

// Folds ASCII letters only; other characters must match exactly.
std::u16string lower(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return out;
}

struct module_table {
  std::mutex mutex;
  std::deque<module_entry> modules;  // a deque: handles point at entries, which never move

  module_table() { restore(); }

  // Callers hold the mutex, here and in the other lookups; only the constructor runs without it.
  module_entry* find(std::u16string_view file_name) {
    std::u16string key = lower(file_name);
    for (module_entry& m : modules)
      if (m.file_name == key) return &m;
    return nullptr;
  }
  module_entry& find_or_add(std::u16string_view file_name) {
    if (module_entry* m = find(file_name)) return *m;
    modules.push_back(module_entry{lower(file_name), true, 0, 0, {}});
    return modules.back();
  }
  // Marks every entry absent and empties it, then adds the built-in exports back. Load counts and
  // attempts carry over, and a module known only through add_function ends up absent.
  void restore() {
    for (module_entry& m : modules) {
      m.present = false;
      m.functions.clear();
    }
    for (const sys::exported_function& f : sys::exported_functions()) {
      module_entry& m = find_or_add(f.module);
      m.present = true;
      m.functions.push_back(function_entry{f.name, f.address});
    }
  }
  // Compares addresses without dereferencing the handle, so any value may be passed.
  module_entry* from_handle(HMODULE module) {
    for (module_entry& m : modules)
      if (reinterpret_cast<HMODULE>(&m) == module) return &m;
    return nullptr;
  }
};

module_table& table() {
  static auto* t = new module_table;
  return *t;
}

// The executable's handle: an address that is no module entry.
char g_executable_module;
HMODULE executable_handle() { return reinterpret_cast<HMODULE>(&g_executable_module); }

// The file name a load asks for, or empty when it names a folder other than the system folder.
std::u16string requested_file_name(LPCWSTR path) {
  std::u16string text(path);
  for (char16_t& c : text)
    if (c == u'\\') c = u'/';
  size_t slash = text.find_last_of(u'/');
  // "foo" becomes "foo.dll", while "bar\foo.dll" gives an empty name because its folder is not the
  // system one. The folder comparison is case-sensitive.
  std::u16string name = slash == std::u16string::npos ? text : text.substr(slash + 1);
  if (slash != std::u16string::npos && text.substr(0, slash) != sys::system_folder()) return std::u16string();
  if (name.find(u'.') == std::u16string::npos) name += u".dll";
  return name;
}

std::string executable_path() {
  std::vector<char> buffer(4096);
  ssize_t n;
  // readlink cuts a long path silently and adds no terminator, so a result that fills the buffer
  // is retried with twice the room.
  while ((n = readlink("/proc/self/exe", buffer.data(), buffer.size())) >= ssize_t(buffer.size()))
    buffer.resize(buffer.size() * 2);
  return n < 0 ? std::string() : std::string(buffer.data(), size_t(n));
}

}  // namespace

namespace sys {

const char16_t* system_folder() { return u"/usr/lib/halvir/system32"; }

void remove_module(const char16_t* file_name) {
  std::lock_guard<std::mutex> lock(table().mutex);
  // The load count stays, so handles already held keep working while new loads fail.
  if (module_entry* m = table().find(file_name)) m->present = false;
}

void remove_function(const char16_t* file_name, const char* function) {
  std::lock_guard<std::mutex> lock(table().mutex);
  if (module_entry* m = table().find(file_name))
    std::erase_if(m->functions, [&](const function_entry& f) { return f.name == function; });
}

void add_function(const char16_t* file_name, const char* function, FARPROC address) {
  std::lock_guard<std::mutex> lock(table().mutex);
  module_entry& m = table().find_or_add(file_name);
  m.present = true;
  // Appended at the end: a function already listed under the same name is still found first.
  m.functions.push_back(function_entry{function, address});
}

void restore_modules() {
  std::lock_guard<std::mutex> lock(table().mutex);
  table().restore();
}

int library_load_attempts(const char16_t* file_name) {
  std::lock_guard<std::mutex> lock(table().mutex);
  // Uses the same name rules as a load, so "foo" and "foo.dll" share one count.
  module_entry* m = table().find(requested_file_name(file_name));
  return m ? m->attempts : 0;
}

}  // namespace sys

HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD /*flags*/) {
  if (!file_name || !*file_name || reserved) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string name = requested_file_name(file_name);
  std::lock_guard<std::mutex> lock(table().mutex);
  if (name.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  module_entry* found = table().find(name);
  if (!found) {  // kept, absent, so its attempts are counted
    // find_or_add would mark the new entry present, and the load would then succeed.
    table().modules.push_back(module_entry{lower(name), false, 0, 0, {}});
    found = &table().modules.back();
  }
  module_entry& m = *found;
  // Counted before the presence check, so failed loads are included; paths outside the system
  // folder never get this far.
  ++m.attempts;
  if (!m.present) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // Repeated loads return the same handle, and each needs its own FreeLibrary.
  ++m.load_count;
  return reinterpret_cast<HMODULE>(&m);
}

HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) { return LoadLibraryExW(file_name, nullptr, 0); }

HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name) {
  if (!module_name) return executable_handle();
  std::u16string name = requested_file_name(module_name);
  std::lock_guard<std::mutex> lock(table().mutex);
  module_entry* m = name.empty() ? nullptr : table().find(name);
  // Finds only modules that are loaded now, and leaves the count alone.
  if (!m || m->load_count == 0) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<HMODULE>(m);
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  std::lock_guard<std::mutex> lock(table().mutex);
  module_entry* m = table().from_handle(module);
  if (!m || m->load_count == 0) {
    // The executable is a valid module without exports here, so it gets a different error from an
    // unknown or unloaded handle.
    SetLastError(module == executable_handle() ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Must come before the ordinal test, which would take null for ordinal 0.
  if (!name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // A value below 0x10000 is an ordinal; the table lists exports by ordinal as "#n".
  std::string wanted = reinterpret_cast<uintptr_t>(name) < 0x10000
                           ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                           : std::string(name);
  // Ordinal 7 is searched as "#7"; the first match wins.
  for (const function_entry& f : m->functions)
    if (f.name == wanted) return f.address;
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> lock(table().mutex);
  module_entry* m = table().from_handle(module);
  if (!m || m->load_count == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // At 0 the handle stops being accepted until the module is loaded again, which yields the same
  // address.
  --m->load_count;
  return TRUE;
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  std::u16string path;
  if (!module || module == executable_handle()) {
    path = sys::to_utf16(executable_path());
  } else {
    std::lock_guard<std::mutex> lock(table().mutex);
    module_entry* m = table().from_handle(module);
    if (!m || m->load_count == 0) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return 0;
    }
    path = std::u16string(sys::system_folder()) + u"/" + m->file_name;
  }
  // Empty when the executable's link could not be read.
  if (path.empty()) {
    SetLastError(ERROR_GEN_FAILURE);
    return 0;
  }
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // The terminator needs room too: a 10-character path with size 10 stores 9 characters and a
  // zero, and returns 10.
  if (path.size() >= size) {
    path.copy(buffer, size - 1);
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  path.copy(buffer, path.size());
  buffer[path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return DWORD(path.size());
}
