#include "sys/ole/com.h"

#include <mutex>
#include <vector>

#include "sys/nls/mlang.h"
#include "sys/spell/spell_checker_factory.h"

namespace {

struct com_class {
  CLSID clsid;
  sys::com_class_factory make;
};

// The classes the layer implements.
std::vector<com_class> default_classes() {
  return {
      {CLSID_CMultiLanguage, &sys::nls::create_multi_language},
      {CLSID_SpellCheckerFactory, &sys::spell::create_spell_checker_factory},
  };
}

std::mutex g_mutex;
std::vector<com_class>& classes() {
  static auto* table = new std::vector<com_class>(default_classes());
  return *table;
}

thread_local int t_init_count = 0;

}  // namespace

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD) { return t_init_count++ == 0 ? S_OK : S_FALSE; }
HRESULT WINAPI CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }
void WINAPI CoUninitialize() {
  if (t_init_count > 0) --t_init_count;
}

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  sys::com_class_factory make = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const com_class& c : classes())
      if (c.clsid == clsid) make = c.make;
  }
  return make ? make(iid, object) : REGDB_E_CLASSNOTREG;
}

namespace sys {

void remove_com_class(const CLSID& clsid) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto& table = classes();
  for (auto it = table.begin(); it != table.end();)
    it = it->clsid == clsid ? table.erase(it) : it + 1;
}

void restore_com_classes() {
  std::lock_guard<std::mutex> lock(g_mutex);
  classes() = default_classes();
}

}  // namespace sys
