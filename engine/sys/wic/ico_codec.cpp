// ICO and CUR files: a directory of entries, each a DIB with its AND mask. Entries stored as PNG
// are listed but not decoded here: the graphics core's PNG reader takes them.
#include "sys/wic/frame_codec.h"

namespace sys::wic {

namespace {
bool is_png(const uint8_t* p, size_t n) {
  return n >= 8 && p[0] == 0x89 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G';
}
}  // namespace

bool ico_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out) {
  if (size < 6 || u16(data) != 0 || (u16(data + 2) != 1 && u16(data + 2) != 2)) return false;
  uint32_t count = u16(data + 4);
  if (count == 0 || 6 + uint64_t(count) * 16 > size) return false;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = data + 6 + i * 16;
    frame_info info;
    info.length = u32(e + 8);
    info.offset = u32(e + 12);
    if (info.length == 0 || uint64_t(info.offset) + info.length > size) return false;
    const uint8_t* image = data + info.offset;
    if (is_png(image, info.length)) {
      info.width = e[0] ? e[0] : 256;
      info.height = e[1] ? e[1] : 256;
      info.format = GUID_WICPixelFormat32bppBGRA;
    } else if (!dib_header(image, info.length, true, info)) {
      return false;
    }
    out.push_back(info);
  }
  return true;
}

bool ico_decode(const uint8_t* data, size_t size, const frame_info& info, std::vector<uint8_t>& out) {
  if (uint64_t(info.offset) + info.length > size) return false;
  const uint8_t* image = data + info.offset;
  if (is_png(image, info.length)) return false;
  return dib_decode(image, info.length, 0, true, out);
}

}  // namespace sys::wic
