// Operating-system information and services: version levels, special folders, the executable's
// folder, path splitting and normalising, the computer name and opening documents.
#pragma once
#include "base/slice.h"
#include "base/string.h"
#include "sys/wintypes.h"

namespace tool {

// Version levels; callers compare them numerically (for example: at least 305).
//   274 Windows 2000 or older   275 XP and later 5.x   288 Vista   304 Windows 7
//   305 Windows 7 SP1           320 Windows 8          321 Windows 8.1
//   336 Windows 10 before build 17134   337 from build 17134   338 from build 18362
int os_version();
// "Windows-10", "Windows-7.1", ...; "Unknown" for any other level.
const char* os_level_name(int level);
// The name of the running system's level, computed once.
const char* os_name();
bool is_windows_version_or_greater(WORD major, WORD minor, WORD service_pack_major);

// Special folders by index, selected by names (compared exactly):
//   1 "applications"  2 "appdata" "appData" "USER_APPDATA"  3 "home" "USER_HOME"  4 "desktop"
//   5 "downloads" "DOWNLOADS"  6 "documents" "USER_DOCUMENTS"  7 "music"  8 "videos"
//   9 "pictures"  10 "root"; 0 (the desktop) for any other name.
int special_folder_index(chars name);
// Empty on failure (and for "root", which has no path).
ustring get_special_folder(int index);

// The executable's folder, ending in a separator, followed by `file_name`.
ustring get_executable_folder(wchars file_name = wchars());

namespace path {
// Drive ("c:" or empty), folder (up to and including the last separator), file name without its
// extension, extension (from the last '.' of the file name, dot included).
void split(wchars path, ustring& drive, ustring& folder, ustring& name, ustring& extension);
void split(chars path, string& drive, string& folder, string& name, string& extension);
// The absolute path with '/' separators, keeping a trailing '/'; the path unchanged when it
// cannot be resolved.
ustring full(wchars path);
}  // namespace path

// True when the path names something that is not a folder.
bool file_exists(wchars path);

// The fully qualified DNS name with `dns_name` set (when the system offers it), else the
// NetBIOS name; empty when neither is known.
ustring computer_name(bool dns_name);

// Opens a document or URL with its default program.
bool shell_open(wchars path_or_url);

}  // namespace tool
