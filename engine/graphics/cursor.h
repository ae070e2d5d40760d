// Mouse cursors: the shared system cursors by index, cursors made from image bytes (a Windows
// cursor file, or any image with its hot spot at the top-left corner), and cursors made from an
// image with a hot spot. A cursor owns its handle and destroys it when it goes.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "graphics/geom.h"
#include "sys/gdi/gdi.h"

namespace gool {

class image;

class cursor : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(cursor, tool::resource)
  cursor() = default;
  cursor(HCURSOR h, const tool::ustring& name) : name(name), handle_(h), owned_(h != nullptr) {}
  ~cursor() override;
  cursor(const cursor&) = delete;
  cursor& operator=(const cursor&) = delete;

  // System cursors: 0 arrow, 1 I-beam, 2 wait, 3 cross, 4 up arrow, 5 to 8 the sizing arrows (NW-SE,
  // NE-SW, W-E, N-S), 9 size-all, 10 no, 11 app-starting, 12 help, 13 hand, 14 drag-copy and
  // 15 drag-move (the executable's own; null handles here, where executables carry no cursors),
  // 16 no cursor at all. Made once, kept for the process; null above 16.
  static tool::handle<cursor> system_cursor(int index);
  // A cursor from bytes: a Windows cursor file with its own hot spot, else any image the image
  // reader decodes, hot spot at the top-left corner. Null when the bytes are neither.
  static tool::handle<cursor> from_bytes(tool::bytes data, const tool::string& url);
  // A cursor of the image with the hot spot; null when the image has no pixels.
  static tool::handle<cursor> from_image(image* img, point hot_spot, const tool::ustring& name);

  HCURSOR handle() const { return handle_; }
  int32_t tag = -1;
  tool::ustring name;  // the URL or name it came from; empty for system cursors

 private:
  HCURSOR handle_ = nullptr;
  bool owned_ = false;  // system cursors are the system's
  friend struct cursor_access;
};

}  // namespace gool
