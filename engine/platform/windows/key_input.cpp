/*
 * Converts Windows key messages into engine key codes and reads the modifier keys as flags. Key
 * messages use the asynchronous key state and mouse messages the state that belongs to the
 * message, both through one shared flag builder.
 */
#include "platform/windows/key_input.h"

#include <mutex>

#include "base/func_proxy.h"
#include "graphics/key_tables.h"
#include "sys/user/input.h"
#include "sys/user/message.h"

namespace mswin {
namespace {

// A pressed key sets the top bit, which makes the SHORT negative. The right Shift sets both
// KS_SHIFT and KS_RIGHT_SHIFT.
uint32_t flags_from(SHORT (*state)(int)) {
  uint32_t f = 0;
  if (state(VK_CONTROL) < 0) f |= KS_CONTROL;
  if (state(VK_SHIFT) < 0) f |= KS_SHIFT;
  if (state(VK_MENU) < 0) f |= KS_ALT;
  if (state(VK_RSHIFT) < 0) f |= KS_RIGHT_SHIFT;
  if (state(VK_LWIN) < 0 || state(VK_RWIN) < 0) f |= KS_WINDOWS;
  return f;
}

SHORT WINAPI key_state(int vk) { return GetKeyState(vk); }
SHORT WINAPI async_key_state(int vk) { return GetAsyncKeyState(vk); }

bool is_key_message(UINT m) {
  return m == WM_KEYDOWN || m == WM_KEYUP || m == WM_SYSKEYDOWN || m == WM_SYSKEYUP;
}

}  // namespace

bool translate_key_code(UINT vk, LPARAM lparam, int& key_code) {
  const bool extended = lparam & (LPARAM(1) << 24);
  if (vk == UINT(VK_CONTROL)) {
    if (extended) {
      key_code = 345;  // right Control
      return true;
    }
    // AltGr arrives as a left Control and a right Alt with the same time: the Control is made up.
    MSG next;
    // The peek leaves the message queued, so the right Alt still arrives on its own.
    if (PeekMessageW(&next, nullptr, 0, 0, PM_NOREMOVE) && is_key_message(next.message) &&
        next.wParam == WPARAM(VK_MENU) && (next.lParam & (LPARAM(1) << 24)) &&
        LONG(next.time) == GetMessageTime())
      return false;
    key_code = 341;
    return true;
  }
  // The input method has taken this key; its text comes through the composition messages.
  if (vk == UINT(VK_PROCESSKEY)) return false;
  static std::once_flag tables;
  std::call_once(tables, gool::build_key_tables);
  // Nine bits index the table, the scan code plus the extended bit: Up gives 0x148, while 8 on the
  // numeric pad gives 0x048.
  key_code = gool::key_by_scan_code[(uint32_t(lparam) >> 16) & 0x1FF];
  return true;
}

uint32_t key_state_flags(LPARAM lparam) {
  uint32_t f = flags_from(async_key_state);
  if (lparam & (LPARAM(1) << 24)) f |= KS_EXTENDED;
  return f;
}

uint32_t key_state_flags() { return flags_from(key_state); }

int current_input_device_type() {
  // Looked up at run time, so a system without this function yields 0 instead of failing to load.
  static func_proxy<BOOL(WINAPI*)(INPUT_MESSAGE_SOURCE*)> source_of(u"user32.dll",
                                                                    "GetCurrentInputMessageSource");
  INPUT_MESSAGE_SOURCE source{IMDT_UNAVAILABLE, IMO_UNAVAILABLE};
  if (!source_of.bind() || !source_of(&source)) return 0;
  return int(source.deviceType);
}

}  // namespace mswin
