/*
 * Looks up system functions on demand and remembers both successes and failures. Each proxy links
 * itself into a global list while it lives. The first bind finds or loads the library through a
 * shared table, then publishes the outcome in tried_, after which calls skip the lock.
 * reset_bindings empties the table and walks the list to make the proxies bind again.
 */
#include "base/func_proxy.h"
#include "base/array.h"
#include "base/global_lock.h"
#include "base/string.h"
#include "sys/shell/folders.h"
#include "sys/windows.h"

namespace mswin {
namespace {

struct loaded_library {
  tool::ustring file_name;
  HMODULE module = nullptr;  // null: loading failed, not tried again
};

// Every library that any proxy loaded, by its name as the proxies write it. Guarded by the
// global lock.
tool::array<loaded_library>& loaded_libraries() {
  // Allocated and never deleted, so proxies can still bind during static destruction.
  static auto* table = new tool::array<loaded_library>;
  return *table;
}

func_proxy_base* g_proxies = nullptr;  // guarded by the global lock

}  // namespace

func_proxy_base::func_proxy_base(const char16_t* library, const char* function)
    : library_(library), function_name_(function) {
  tool::critical_section::guard lock(tool::global_lock());
  // New proxies go to the head. A null prev_ marks the head, which the destructor relies on when
  // unlinking.
  next_ = g_proxies;
  if (next_) next_->prev_ = this;
  g_proxies = this;
}

func_proxy_base::~func_proxy_base() {
  tool::critical_section::guard lock(tool::global_lock());
  if (prev_)
    prev_->next_ = next_;
  else
    g_proxies = next_;
  if (next_) next_->prev_ = prev_;
  function_ = nullptr;
  module_ = nullptr;
}

bool func_proxy_base::bind() {
  // Acquire pairs with the release store below, so a thread that sees true also sees the final
  // function_.
  if (tried_.load(std::memory_order_acquire)) return function_ != nullptr;
  tool::critical_section::guard lock(tool::global_lock());
  // Another thread may have finished binding while this one waited for the lock.
  if (tried_.load(std::memory_order_relaxed)) return function_ != nullptr;

  tool::wchars name(library_);
  HMODULE module = nullptr;
  bool known = false;
  for (const loaded_library& l : loaded_libraries())
    if (l.file_name() == name) {
      module = l.module;
      known = true;
      break;
    }
  if (!known) {
    WCHAR folder[MAX_PATH];
    if (!SHGetSpecialFolderPathW(nullptr, folder, CSIDL_SYSTEM, FALSE)) {
      // The failure is final for this proxy but leaves no table entry, so others naming the
      // library still try.
      tried_.store(true, std::memory_order_release);
      return false;
    }
    tool::ustring path(folder);
    path += u'\\';
    path += name;
    module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // A null module is recorded too, which spares later proxies a repeated load.
    loaded_libraries().push(loaded_library{tool::ustring(name), module});
  }
  if (module) {
    function_ = GetProcAddress(module, function_name_);
    module_ = function_ ? module : nullptr;
  }
  tried_.store(true, std::memory_order_release);
  return function_ != nullptr;
}

void reset_bindings() {
  tool::critical_section::guard lock(tool::global_lock());
  // Modules are not freed, so function pointers handed out earlier still point into loaded code.
  loaded_libraries().clear();
  for (func_proxy_base* p = g_proxies; p; p = p->next_) {
    p->function_ = nullptr;
    p->module_ = nullptr;
    p->tried_.store(false, std::memory_order_release);
  }
}

}  // namespace mswin
