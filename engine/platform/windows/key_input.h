// Keyboard and mouse translation for the view: Windows key messages become the engine's key codes
// (GLFW's numbering, through the scan-code table) with the modifier flags the view expects.
#pragma once

#include <cstdint>

#include "sys/user/user_types.h"

namespace mswin {

// Modifier flags of input events.
enum key_state_flag : uint32_t {
  KS_CONTROL = 0x01,
  KS_SHIFT = 0x02,
  KS_ALT = 0x04,
  KS_RIGHT_SHIFT = 0x08,
  KS_WINDOWS = 0x10,
  KS_EXTENDED = 0x20,
};

// The key code of a key message; false when the message is not to reach the view (the left
// Control that Windows makes up for AltGr, keys the input method owns).
bool translate_key_code(UINT virtual_key, LPARAM lparam, int& key_code);
// Flags of a key message (the keys' asynchronous state and the extended bit of lParam).
uint32_t key_state_flags(LPARAM lparam);
// Flags of a mouse message (the keys' state as of the message).
uint32_t key_state_flags();
// The device of the message being handled: 1 keyboard, 2 mouse, ...; 0 when the system cannot say.
int current_input_device_type();

}  // namespace mswin
