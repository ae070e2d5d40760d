/*
 * Keeps a process-wide colourisation colour and a per-window table of frame margins and
 * attributes. The Dwm calls check their arguments and write the table; the functions in sys::dwm
 * read it back and report false for anything never set. One mutex guards the table, while the
 * colour is a separate atomic and needs no lock.
 */
#include "sys/dwm/dwmapi.h"

#include <atomic>
#include <map>
#include <mutex>

#include "sys/user/window.h"

namespace {

constexpr DWORD default_colorization = 0xC40078D7;
std::atomic<DWORD> colorization{default_colorization};

// Windows' DWM state, by handle; a handle reused after its window went starts over only when set.
struct dwm_window_state {
  // Kept apart from the margins because setting an attribute also creates the entry, and all-zero
  // margins are a value a caller may set.
  bool has_margins = false;
  MARGINS margins{};
  std::map<DWORD, DWORD> attributes;
};

// A function-local static is built on first use, so the lock and the table work even when called
// during another file's static initialisation.
std::mutex& dwm_state_lock() {
  static std::mutex m;
  return m;
}

std::map<HWND, dwm_window_state>& dwm_states() {
  static std::map<HWND, dwm_window_state> s;
  return s;
}

}  // namespace

HRESULT WINAPI DwmGetColorizationColor(DWORD* color, BOOL* opaque_blend) {
  // The blend flag is TRUE for a top byte of 0xFF alone: the default 0xC40078D7 has 0xC4 there and
  // answers FALSE.
  if (!color || !opaque_blend) return E_INVALIDARG;
  *color = colorization.load();
  *opaque_blend = (*color >> 24) == 0xFF ? TRUE : FALSE;
  return S_OK;
}

HRESULT WINAPI DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) {
  if (!margins || !IsWindow(hwnd)) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(dwm_state_lock());
  dwm_window_state& st = dwm_states()[hwnd];
  st.has_margins = true;
  st.margins = *margins;
  return S_OK;
}

HRESULT WINAPI DwmSetWindowAttribute(HWND hwnd, DWORD attribute, LPCVOID value, DWORD size) {
  if (!value || size != sizeof(DWORD) || !IsWindow(hwnd)) return E_INVALIDARG;
  std::lock_guard<std::mutex> g(dwm_state_lock());
  dwm_states()[hwnd].attributes[attribute] = *static_cast<const DWORD*>(value);
  return S_OK;
}

namespace sys::dwm {

bool frame_margins(HWND hwnd, MARGINS& out) {
  std::lock_guard<std::mutex> g(dwm_state_lock());
  auto it = dwm_states().find(hwnd);
  // Uses find, since operator[] would add an entry for each window merely asked about.
  if (it == dwm_states().end() || !it->second.has_margins) return false;
  out = it->second.margins;
  return true;
}

bool window_attribute(HWND hwnd, DWORD attribute, DWORD& out) {
  std::lock_guard<std::mutex> g(dwm_state_lock());
  auto it = dwm_states().find(hwnd);
  if (it == dwm_states().end()) return false;
  auto a = it->second.attributes.find(attribute);
  if (a == it->second.attributes.end()) return false;
  out = a->second;
  return true;
}

void set_colorization_color(DWORD argb) { colorization.store(argb ? argb : default_colorization); }

}  // namespace sys::dwm
