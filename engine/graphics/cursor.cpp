#include "graphics/cursor.h"

#include <cstring>
#include <mutex>

#include "graphics/image/bitmap.h"
#include "graphics/image/image_reader.h"
#include "base/utf.h"
#include "graphics/image/pixels.h"
#include "sys/user/input.h"

namespace gool {

namespace {

// The system's cursor ids of indexes 0 to 13.
constexpr uint16_t system_ids[14] = {32512, 32513, 32514, 32515, 32516, 32642, 32643,
                                     32644, 32645, 32646, 32648, 32650, 32651, 32649};

// A Windows cursor file: the directory's first entry gives the hot spot and where its image is.
// False for bytes that are no cursor file.
bool read_cursor_file(tool::bytes data, point& hot_spot, tool::bytes& image_bytes) {
  auto u16 = [&](size_t at) { return uint16_t(data[at] | data[at + 1] << 8); };
  auto u32 = [&](size_t at) { return uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16; };
  if (data.length < 22 || u16(0) != 0 || u16(2) != 2 || u16(4) == 0) return false;
  uint32_t size = u32(6 + 8), offset = u32(6 + 12);
  if (offset > data.length || size > data.length - offset || size == 0) return false;
  hot_spot = {u16(6 + 4), u16(6 + 6)};
  image_bytes = tool::bytes(data.start + offset, size);
  return true;
}

// A PNG-compressed entry decodes as it is; an uncompressed one is a DIB whose height counts the
// mask too: it becomes an icon file of one entry, which the image reader knows.
tool::handle<image> decode_entry(tool::bytes entry, const tool::string& url) {
  static const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (entry.length >= 8 && std::memcmp(entry.start, png_signature, 8) == 0)
    return load_image_from_bytes(entry, url, nullptr);
  tool::array<uint8_t> ico;
  const uint8_t header[6] = {0, 0, 1, 0, 1, 0};
  ico.push(tool::bytes(header, 6));
  uint8_t dir[16] = {};
  if (entry.length >= 12) {
    dir[0] = entry[4];  // width and height as the DIB header has them (0 stands for 256)
    dir[1] = uint8_t(entry[8] / 2 | entry[9] << 7);
  }
  dir[4] = 1;
  dir[6] = 32;
  uint32_t size = uint32_t(entry.length), offset = 22;
  std::memcpy(dir + 8, &size, 4);
  std::memcpy(dir + 12, &offset, 4);
  ico.push(tool::bytes(dir, 16));
  ico.push(entry);
  return load_image_from_bytes(tool::bytes(ico.head(), size_t(ico.length())), url, nullptr);
}

}  // namespace

cursor::~cursor() {
  if (owned_ && handle_) DestroyCursor(handle_);
}

tool::handle<cursor> cursor::system_cursor(int index) {
  if (index < 0 || index > 16) return nullptr;
  static tool::handle<cursor> made[17];
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i < 17; ++i) {
      HCURSOR h = i < 14 ? LoadCursorW(nullptr, MAKEINTRESOURCEW(system_ids[i])) : nullptr;
      made[i] = new cursor();
      made[i]->handle_ = h;
    }
  });
  return made[index];
}

tool::handle<cursor> cursor::from_bytes(tool::bytes data, const tool::string& url) {
  if (!data.length) return nullptr;
  point hot{0, 0};
  tool::bytes entry;
  tool::handle<image> img;
  if (read_cursor_file(data, hot, entry))
    img = decode_entry(entry, url);
  else
    img = load_image_from_bytes(data, url, nullptr);
  if (!img) return nullptr;
  return from_image(img.ptr(), hot, tool::utf8_to_ustring(url()));
}

tool::handle<cursor> cursor::from_image(image* img, point hot_spot, const tool::ustring& name) {
  if (!img || !img->is_bitmap()) return nullptr;
  HCURSOR h = bitmap_to_cursor_handle(static_cast<bitmap*>(img), hot_spot);
  if (!h) return nullptr;
  return tool::handle<cursor>(new cursor(h, name));
}

}  // namespace gool
