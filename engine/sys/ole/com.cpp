/*
 * Creates COM objects from a table of class ids, contexts and make functions, which starts as a
 * copy of the exported classes. One mutex guards the table, while initialisation is a plain count
 * per thread that object creation doesn't consult.
 */
#include "sys/ole/com.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "sys/exports.h"
#include "sys/ole/task_memory.h"

namespace {

using com_class = sys::exported_class;

std::mutex g_mutex;
// Call with g_mutex held. The table is never destroyed, so it stays usable by code that runs
// during exit.
std::vector<com_class>& classes() {
  static auto* table = new std::vector<com_class>(sys::exported_classes());
  return *table;
}

thread_local int t_init_count = 0;

}  // namespace

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_init_count++ == 0 ? S_OK : S_FALSE; }
HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void WINAPI CoUninitialize() {
  // An unmatched call leaves the count at zero, so the next initialisation still returns S_OK.
  if (t_init_count > 0) --t_init_count;
}
HRESULT WINAPI OleInitialize(LPVOID reserved) { return CoInitialize(reserved); }
void WINAPI OleUninitialize() { CoUninitialize(); }

bool sys::com_initialized() { return t_init_count > 0; }

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  HRESULT (*make)(const GUID&, void**) = nullptr;
  {
    // The lock covers only the lookup. The make function runs after it is released, so a class may
    // create other objects through this function without deadlocking.
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const com_class& c : classes())
      if (c.clsid == clsid && (context & c.context)) make = c.make;
  }
  return make ? make(iid, object) : REGDB_E_CLASSNOTREG;
}

namespace sys {

void remove_com_class(const CLSID& clsid) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& table = classes();
  // erase returns the element after the removed one, so the iterator stays valid and duplicates go
  // too.
  for (auto it = table.begin(); it != table.end();) it = it->clsid == clsid ? table.erase(it) : it + 1;
}

void restore_com_classes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  classes() = sys::exported_classes();
}

}  // namespace sys

HRESULT WINAPI StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  char narrow[40];
  snprintf(narrow, sizeof narrow, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", unsigned(clsid.Data1),
           unsigned(clsid.Data2), unsigned(clsid.Data3), clsid.Data4[0], clsid.Data4[1], clsid.Data4[2],
           clsid.Data4[3], clsid.Data4[4], clsid.Data4[5], clsid.Data4[6], clsid.Data4[7]);
  // 38 characters and the terminator, which the loop below copies as well.
  auto* out = static_cast<WCHAR*>(CoTaskMemAlloc(39 * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  for (int i = 0; i < 39; ++i) out[i] = WCHAR(narrow[i]);
  *text = out;
  return S_OK;
}
