// The shell's icons of files, folders and file names as bitmaps: one cache per icon size of the
// shell's system image lists, keyed by path, so that a path is asked of the shell once per size.
#pragma once
#include "graphics/image/bitmap.h"
#include "graphics/image/stock_image.h"
#include "sys/shell/image_list.h"

namespace gool {

// Icon `index` of the image list drawn into a bitmap of the size: drawn over transparency; an icon
// drawn without any alpha takes its transparency from the list's mask.
tool::handle<bitmap> image_list_icon_bitmap(gool::size size, HIMAGELIST list, int index);

namespace icon {

class file_icon_list : public bitmap_list {
 public:
  // The shell's system image list of that size index (SHIL_LARGE, SHIL_SMALL, SHIL_EXTRALARGE,
  // SHIL_SYSSMALL, SHIL_JUMBO); a list the shell does not give makes no bitmaps.
  explicit file_icon_list(int size_index);
  ~file_icon_list() override;
  file_icon_list(const file_icon_list&) = delete;
  file_icon_list& operator=(const file_icon_list&) = delete;

  // The icon of the path ('/' or '\\' separated): with use_real_file the shell reads the file or
  // folder (a path it cannot read has none); otherwise only the name counts. "." stands for a
  // folder. Null when the shell has no icon.
  tool::handle<bitmap> make_bitmap(const tool::ustring& path, bool use_real_file) override;

 private:
  IImageList* list_ = nullptr;
};

// The process-wide list of a size index, made on first use; with `destroy` the list is dropped
// (and null answered). Null for an index outside 0-4.
file_icon_list* file_icon_list_of(int size_index, bool destroy = false);

}  // namespace icon
}  // namespace gool
