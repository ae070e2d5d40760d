// "file-icon", "shell-icon" and "file-thumbnail": an element whose content image is the shell's
// picture of a file named by its "filename" parameter: the icon of the name's kind (the file is not
// looked at), the icon of the real file or folder, or a thumbnail of the file made on the worker
// pool. "icon-size" picks the size: "small", "large", "x-large", "xx-large" or the system default.
// A document from a network host does not get pictures of local files.
#pragma once
#include <cstdint>
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "graphics/image/image.h"

namespace html {
namespace behavior {

class fileicon_ctl : public ctl {
 public:
  static constexpr int32_t UNDEFINED = int32_t(0x80000000u);

  tool::chars behavior_name() const override { return tool::chars("file-icon"); }
  gool::image* get_image(view* v, element* el) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;

  // Whether the picture comes from the name alone.
  virtual bool by_name_only() const { return true; }
  // Fetches the picture of `file_name` at `icon_size` into `image`.
  virtual void load(view* v, element* el);

  int32_t icon_size = UNDEFINED;
  tool::handle<gool::image> image;
  tool::ustring file_name;
  int32_t state = 255;  // 255 nothing loaded, 1 loaded for the name and size, 0 changed
};

class shellicon_ctl : public fileicon_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("shell-icon"); }
  bool by_name_only() const override { return false; }
};

class filethumbnail_ctl : public fileicon_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("file-thumbnail"); }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void load(view* v, element* el) override;
  // A thumbnail task finished (on the thread that started it) with its picture or none.
  void thumbnail_done(tool::handle<gool::image> picture);

  tool::weak_handle<view> owner;
  element* element_ = nullptr;
};

// The picture of a file at a pixel size from the shell: the icon of its kind (from the name alone
// when `name_only`), or with `thumbnail` a picture of its content. Null when there is none.
tool::handle<gool::image> shell_picture(const tool::ustring& path, int32_t pixels, bool name_only, bool thumbnail);

void register_file_icon_behaviors();

}  // namespace behavior
}  // namespace html
