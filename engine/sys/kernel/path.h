// Path text shared by the layer's file, module and shell functions.
#pragma once

#include <string>
#include <string_view>

#include "sys/wintypes.h"

namespace sys {

// A Windows path in UTF-8 with '\' turned into '/', the form the POSIX calls take.
std::string native_path(LPCWSTR path);

// The absolute form of a path: relative to the working directory, with "." and ".." resolved
// and repeated separators merged, a trailing separator kept. Empty when the working directory
// cannot be read.
std::string absolute_path(std::string_view path);

// Copies text to a caller's buffer as the Windows path calls do: the length without the
// terminator when it fits, otherwise the size needed with the terminator (nothing written).
DWORD copy_path_out(std::u16string_view text, LPWSTR buffer, DWORD size);

}  // namespace sys
