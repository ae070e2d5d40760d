// Shell items and their pictures: SHCreateItemFromParsingName makes an item for an existing file or
// folder, and the item's IShellItemImageFactory draws its thumbnail (a PNG picture scaled to fit) or
// its icon, taken from the freedesktop icon themes by the kind of file.
#pragma once

#include <string>
#include <vector>

#include "sys/gdi/gdi.h"
#include "sys/ole/unknown.h"
#include "sys/user/user_types.h"

typedef int SIIGBF;
inline constexpr SIIGBF SIIGBF_RESIZETOFIT = 0x00;
inline constexpr SIIGBF SIIGBF_BIGGERSIZEOK = 0x01;
inline constexpr SIIGBF SIIGBF_MEMORYONLY = 0x02;
inline constexpr SIIGBF SIIGBF_ICONONLY = 0x04;
inline constexpr SIIGBF SIIGBF_THUMBNAILONLY = 0x08;

struct IShellItemImageFactory : IUnknown {
  // A 32-bit top-down DIB section of premultiplied BGRA, at most `size` (square icons exactly).
  virtual HRESULT WINAPI GetImage(SIZE size, SIIGBF flags, HBITMAP* bitmap) = 0;
};
inline constexpr IID IID_IShellItemImageFactory = {
    0xBCC18B79, 0xBA16, 0x442F, {0x80, 0xC4, 0x8A, 0x59, 0xC3, 0x0C, 0x46, 0x3B}};

// The path's item (backslashes or slashes); the error of a missing file, E_NOINTERFACE for an
// interface other than IShellItemImageFactory. With the bind context sys::name_only_binding() the
// file is not looked at: the item is a plain file of that name, whether it exists or not.
HRESULT WINAPI SHCreateItemFromParsingName(LPCWSTR path, void* bind_context, REFIID iid, void** item);

namespace sys {

// The bind context that makes items from names alone (as file-system bind data does).
void* name_only_binding();

// The icon themes searched, in order (folders holding "NxN/<context>/<name>.png").
void set_icon_theme_folders(const std::vector<std::string>& folders);
// The PNG file of the named icon nearest above the size (else the largest below) across the
// themes; empty when no theme has it.
std::string find_theme_icon(const std::string& name, int size);
// The name of the icon that stands for a file ("inode-directory", "image-x-generic", ...).
std::string icon_name_for(const std::string& native_path, bool is_directory);

}  // namespace sys
