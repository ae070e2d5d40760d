// The key-name table: engine key codes and the names scripts know keys by ("KeyA", "Enter",
// "F5", "NumpadAdd", ...). Names and codes are unique; names compare without ASCII letter case.
#pragma once
#include <cstdint>
#include "base/string.h"

namespace html {

// The name of an engine key code; empty for codes without one.
tool::string key_name_of(uint32_t code);
// The engine key code of a name; -1 when the table has no such name.
int32_t key_code_of(tool::chars name);

}  // namespace html
