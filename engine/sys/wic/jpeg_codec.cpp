// JPEG through libjpeg-turbo, straight into BGRX rows; CMYK and YCCK files come out as CMYK and
// are turned into BGRX here (the library converts them no further). The library's default error
// handler ends the process; ours jumps back and fails the frame instead, as it does for data that
// ends early.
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

// CMYK pixels in place into BGRX. The inks are stored inverted, 255 meaning none: Photoshop, which
// set the practice, writes them so, and browsers and ImageMagick read every CMYK JPEG that way.
void cmyk_to_bgrx(std::vector<uint8_t>& px) {
  for (size_t i = 0; i + 3 < px.size(); i += 4) {
    unsigned c = px[i], m = px[i + 1], y = px[i + 2], k = px[i + 3];
    px[i] = uint8_t((y * k + 127) / 255);
    px[i + 1] = uint8_t((m * k + 127) / 255);
    px[i + 2] = uint8_t((c * k + 127) / 255);
    px[i + 3] = 255;
  }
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
    bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&cinfo);
    const size_t stride = size_t(info.width) * 4;
    out->assign(stride * info.height, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = out->data() + size_t(cinfo.output_scanline) * stride;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    if (cmyk) cmyk_to_bgrx(*out);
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
