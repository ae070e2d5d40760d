/*
 * Keeps an in-process registry of DWORD values in one locked store. Writers make keys under a
 * folded path; RegOpenKeyExW looks such a path up and hands out the record's own address as the
 * handle, which RegQueryValueExW and RegCloseKey check against the open counts before using it.
 */
#include "sys/kernel/registry.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "sys/kernel/error.h"

namespace {

struct key_record {
  std::map<std::u16string, DWORD> dwords;  // names folded to lower case
};

// Keys are never removed, so an open handle stays valid for the life of the process.
struct store {
  std::mutex lock;
  std::map<std::u16string, std::unique_ptr<key_record>> keys;  // "root\\path", folded
  std::unordered_map<key_record*, int> open;                   // handles handed out and not closed
};

// Never destroyed, so calls made while static objects are torn down still find it.
store& the_store() {
  static store* s = new store();
  return *s;
}

// Lowers ASCII letters only and drops trailing backslashes; null reads as empty.
std::u16string fold(const char16_t* s) {
  std::u16string out;
  for (; s && *s; ++s) out += (*s >= u'A' && *s <= u'Z') ? char16_t(*s + 32) : *s;
  while (!out.empty() && out.back() == u'\\') out.pop_back();
  return out;
}

bool is_root(HKEY k) { return k == HKEY_CURRENT_USER || k == HKEY_LOCAL_MACHINE; }

std::u16string key_path(HKEY root, const char16_t* path) {
  return (root == HKEY_CURRENT_USER ? u"hkcu\\" : u"hklm\\") + fold(path);
}

// Call with the lock held. Only the full path is made: writing under a\b does not make a openable.
key_record* find_or_make(store& s, HKEY root, const char16_t* path) {
  auto& slot = s.keys[key_path(root, path)];
  if (!slot) slot = std::make_unique<key_record>();
  return slot.get();
}

}  // namespace

LONG WINAPI RegOpenKeyExW(HKEY root, const WCHAR* sub_key, DWORD, REGSAM, HKEY* result) {
  if (!result || !is_root(root)) return LONG(ERROR_INVALID_PARAMETER);
  *result = nullptr;
  store& s = the_store();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.keys.find(key_path(root, sub_key));
  if (it == s.keys.end()) return LONG(ERROR_FILE_NOT_FOUND);
  // Opening a key twice gives the same handle with a count of 2, so it takes two closes.
  ++s.open[it->second.get()];
  *result = reinterpret_cast<HKEY>(it->second.get());
  return LONG(ERROR_SUCCESS);
}

LONG WINAPI RegQueryValueExW(HKEY key, const WCHAR* name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  store& s = the_store();
  std::lock_guard<std::mutex> g(s.lock);
  auto* k = reinterpret_cast<key_record*>(key);
  // Tested before k is dereferenced, so a closed handle or a predefined root fails here instead.
  if (!s.open.count(k)) return LONG(ERROR_INVALID_HANDLE);
  auto it = k->dwords.find(fold(name));
  if (it == k->dwords.end()) return LONG(ERROR_FILE_NOT_FOUND);
  if (type) *type = REG_DWORD;
  if (data) {
    if (!size) return LONG(ERROR_INVALID_PARAMETER);
    // The type has been written by now, even when the data does not fit.
    if (*size < sizeof(DWORD)) {
      *size = sizeof(DWORD);
      return LONG(ERROR_MORE_DATA);
    }
    std::memcpy(data, &it->second, sizeof(DWORD));
  }
  if (size) *size = sizeof(DWORD);
  return LONG(ERROR_SUCCESS);
}

LONG WINAPI RegCloseKey(HKEY key) {
  store& s = the_store();
  std::lock_guard<std::mutex> g(s.lock);
  // Keys live as long as the process; closing only forgets that the handle was handed out.
  auto it = s.open.find(reinterpret_cast<key_record*>(key));
  if (it == s.open.end()) return LONG(ERROR_INVALID_HANDLE);
  if (--it->second == 0) s.open.erase(it);
  return LONG(ERROR_SUCCESS);
}

namespace sys {
namespace registry {

void set_dword(HKEY root, const char16_t* path, const char16_t* name, DWORD value) {
  if (!is_root(root)) return;
  store& s = the_store();
  std::lock_guard<std::mutex> g(s.lock);
  find_or_make(s, root, path)->dwords[fold(name)] = value;
}

void remove_value(HKEY root, const char16_t* path, const char16_t* name) {
  if (!is_root(root)) return;
  store& s = the_store();
  std::lock_guard<std::mutex> g(s.lock);
  auto it = s.keys.find(key_path(root, path));
  if (it != s.keys.end()) it->second->dwords.erase(fold(name));
}

}  // namespace registry
}  // namespace sys
