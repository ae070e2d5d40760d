// The names of the engine's key codes (the "code" names of keyboard events) and the text form of a
// key with its modifiers that "accesskey" attributes and menus use: "^" for Control, nothing for
// Alt, "!" for neither, then "_" for Shift and the key's name ("^_KeyS" is Control+Shift+S).
#pragma once
#include <cstdint>
#include "base/string.h"

namespace html {

// The key's name ("KeyA", "Digit0", "F2", "NumpadEnter", ...); empty for codes without one.
tool::wchars key_code_name(uint32_t key_code);
// The code of a key name; 0 when no key has it.
uint32_t key_code_of_name(tool::wchars name);
// Empty for Shift alone (the state exactly 0x2), for the context-menu key (348) and for keys
// without a name.
tool::ustring access_key_text(uint32_t key_code, uint32_t key_state);
// What a menu shows for an access-key text: "Ctrl+S" for "^KeyS", "Alt+F" for "KeyF", "F2" for
// "!F2". Only the first prefix character turns into words.
tool::ustring access_key_display_text(tool::wchars text);

}  // namespace html
