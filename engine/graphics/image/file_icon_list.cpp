/*
 * Fetches the shell's icon for a file name or path as a bitmap. `file_icon_list_of` keeps one list
 * per size index, made on first request; its `make_bitmap` asks the shell for the icon's index,
 * and `image_list_icon_bitmap` draws that icon into a DIB and settles its alpha.
 */
#include "graphics/image/file_icon_list.h"

#include <cstring>
#include <mutex>
#include "base/utf.h"
#include "graphics/image/dib32.h"

namespace gool {

tool::handle<bitmap> image_list_icon_bitmap(gool::size size, HIMAGELIST list, int index) {
  if (size.x <= 0 || size.y <= 0) return nullptr;
  tool::handle<dib32> mask(new dib32(size));
  tool::handle<dib32> picture(new dib32(size));
  if (!mask->is_valid() || !picture->is_valid()) return nullptr;
  // White in the mask means transparent, so pixels the list does not draw on come out with alpha
  // 0.
  std::memset(mask->bits(), 0xFF, size_t(mask->stride()) * size_t(size.y));
  ImageList_DrawEx(list, index, mask->dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_MASK);
  ImageList_DrawEx(list, index, picture->dc(), 0, 0, 0, 0, CLR_NONE, CLR_NONE, ILD_NORMAL);
  // Icons without an alpha channel leave every alpha byte 0 and would be invisible. Only then is
  // alpha taken from the mask: black (0) becomes 255, white (255) becomes 0. One non-zero alpha
  // byte is enough to keep the icon's own alpha.
  bool any_alpha = false;
  for (int32_t y = 0; y < size.y && !any_alpha; ++y)
    for (int32_t x = 0; x < size.x && !any_alpha; ++x)
      any_alpha = picture->bits()[size_t(y) * size_t(picture->stride()) + size_t(x) * 4 + 3] != 0;
  if (!any_alpha)
    for (int32_t y = 0; y < size.y; ++y)
      for (int32_t x = 0; x < size.x; ++x) {
        size_t at = size_t(y) * size_t(picture->stride()) + size_t(x) * 4;
        picture->bits()[at + 3] = uint8_t(255 - mask->bits()[at + 2]);
      }
  return new bitmap(picture->handle(), true);  // the list draws premultiplied pixels
}

namespace icon {

file_icon_list::file_icon_list(int size_index) {
  // A failed request leaves the object usable: `make_bitmap` then returns null.
  if (FAILED(SHGetImageList(size_index, IID_IImageList, reinterpret_cast<void**>(&list_)))) list_ = nullptr;
}

file_icon_list::~file_icon_list() {
  if (list_) ImageList_Destroy(reinterpret_cast<HIMAGELIST>(list_));
}

tool::handle<bitmap> file_icon_list::make_bitmap(const tool::ustring& key, bool use_real_file) {
  if (!list_) return nullptr;
  tool::critical_section::guard g(lock_);
  tool::ustring path = key;
  path.replace_char(u'/', u'\\');
  // With SHGFI_USEFILEATTRIBUTES the shell goes by the name and the attributes passed in, so the
  // file need not exist.
  UINT flags = SHGFI_SYSICONINDEX | (use_real_file ? 0 : SHGFI_USEFILEATTRIBUTES);
  auto by_name = [&]() -> DWORD {
    if (path == u".") return FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DIRECTORY;
    if (path == u"..") return FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_DEVICE;
    return FILE_ATTRIBUTE_NORMAL;
  };
  DWORD attributes;
  if (path.length() >= 2 && path()[1] == u':') {
    // A drive path: the file's own attributes, else those of its name alone.
    attributes = GetFileAttributesW(path.c_str());
    // The file cannot be queried, so the lookup falls back to the name even if the real file was
    // asked for.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      flags |= SHGFI_USEFILEATTRIBUTES;
      attributes = path == u"." ? FILE_ATTRIBUTE_DIRECTORY : path == u".." ? FILE_ATTRIBUTE_DEVICE : FILE_ATTRIBUTE_NORMAL;
    }
  } else {
    attributes = by_name();
  }
  SHFILEINFOW info{};
  if (!SHGetFileInfoW(path.c_str(), attributes, &info, sizeof info, flags)) return nullptr;
  HIMAGELIST list = reinterpret_cast<HIMAGELIST>(list_);
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(list, &cx, &cy)) return nullptr;
  tool::handle<bitmap> made = image_list_icon_bitmap({cx, cy}, list, info.iIcon);
  if (made) made->url = tool::ustring_to_utf8(path());
  return made;
}

// The list stays owned by this table, so callers must not delete it. Passing `destroy` invalidates
// pointers handed out earlier for that size; a later call without it makes a new list. An index
// outside 0 to 4 gives null.
file_icon_list* file_icon_list_of(int size_index, bool destroy) {
  static std::mutex lock;
  static file_icon_list* lists[5] = {};
  if (size_index < 0 || size_index >= 5) return nullptr;
  std::lock_guard<std::mutex> g(lock);
  file_icon_list*& slot = lists[size_index];
  if (destroy) {
    delete slot;
    slot = nullptr;
    return nullptr;
  }
  if (!slot) slot = new file_icon_list(size_index);
  return slot;
}

}  // namespace icon
}  // namespace gool
