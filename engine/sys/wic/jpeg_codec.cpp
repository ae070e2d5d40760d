// JPEG through libjpeg-turbo, straight into BGRX rows. The library's default error handler ends
// the process; ours jumps back and fails the frame instead, as it does for data that ends early.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "sys/wic/frame_codec.h"

namespace sys::wic {

namespace {

struct error_jump {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

[[noreturn]] void fail_jump(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<error_jump*>(cinfo->err)->jump, 1);
}
void no_message(j_common_ptr) {}
// libjpeg only warns when the data ends early and fills the rest with grey; a cut file fails here.
void on_message(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) fail_jump(cinfo);
}

// Reads the header, then, when `out` is given, the pixels. Locals that live across setjmp are
// kept in the caller's objects so the jump leaves nothing behind.
bool run(const uint8_t* data, size_t size, frame_info& info, std::vector<uint8_t>* out) {
  jpeg_decompress_struct cinfo{};
  error_jump err{};
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = fail_jump;
  err.mgr.output_message = no_message;
  err.mgr.emit_message = on_message;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (out) out->clear();
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  if (!frame_size_fits(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  info.width = cinfo.image_width;
  info.height = cinfo.image_height;
  info.format = GUID_WICPixelFormat32bppBGR;
  if (out) {
    cinfo.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(info.width) * 4;
    out->assign(stride * info.height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out->data() + size_t(cinfo.output_scanline) * stride;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
  }
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool jpeg_frames(const uint8_t* data, size_t size, std::vector<frame_info>& out) {
  frame_info info;
  if (!run(data, size, info, nullptr)) return false;
  info.length = size;
  out.push_back(info);
  return true;
}

bool jpeg_decode(const uint8_t* data, size_t size, const frame_info&, std::vector<uint8_t>& out) {
  frame_info info;
  return run(data, size, info, &out);
}

}  // namespace sys::wic
