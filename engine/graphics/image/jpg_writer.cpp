// JPEG encoding through libjpeg with a destination of our own (a 256-byte buffer emptied into the
// output) and an error handler that jumps back instead of ending the process.
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "graphics/image/image_writer.h"
#include "graphics/image/pixels.h"

namespace gool {

namespace {

// State of one encode, reached from libjpeg's callbacks through client_data. It lives on the heap,
// outside the frame of write, so the row vector and the flags keep their values across a longjmp
// and the destructor still runs on the failure return.
struct jpg_job {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_destination_mgr dest{};
  std::jmp_buf jump;
  tool::array<uint8_t>* output = nullptr;
  bool failed = false;
  JOCTET buffer[256];
  std::vector<JSAMPLE> row;
  bool created = false;
  int before = 0;  // the output's length before the write, restored on failure
  ~jpg_job() {
    if (created) jpeg_destroy_compress(&cinfo);
  }
};

jpg_job* job_of(j_common_ptr c) { return static_cast<jpg_job*>(c->client_data); }

// libjpeg's error_exit must not return; the jump lands at setjmp in write, whose frame must still
// be on the stack.
[[noreturn]] void fail_jump(j_common_ptr c) { std::longjmp(job_of(c)->jump, 1); }
void no_message(j_common_ptr) {}

void start_buffer(j_compress_ptr c) {
  jpg_job* job = job_of(reinterpret_cast<j_common_ptr>(c));
  job->dest.next_output_byte = job->buffer;
  job->dest.free_in_buffer = sizeof job->buffer;
}
// libjpeg calls this when the buffer is full, so all 256 bytes go out whatever free_in_buffer
// says. A failed push is only recorded: TRUE keeps the encoder going, and write checks failed at
// the end.
boolean empty_buffer(j_compress_ptr c) {
  jpg_job* job = job_of(reinterpret_cast<j_common_ptr>(c));
  if (!job->output->push(job->buffer, int(sizeof job->buffer))) job->failed = true;
  start_buffer(c);
  return TRUE;
}
void finish_buffer(j_compress_ptr c) {
  jpg_job* job = job_of(reinterpret_cast<j_common_ptr>(c));
  // The last piece may be partial: with 56 bytes free, 200 are pushed.
  int used = int(sizeof job->buffer - job->dest.free_in_buffer);
  if (used && !job->output->push(job->buffer, used)) job->failed = true;
}

}  // namespace

int32_t jpg_writer::write(image* img, int32_t quality) {
  tool::handle<bitmap> b = bitmap_to_encode(img);
  if (!b) return 0;
  const pixel_view v = b->view();
  auto job = std::make_unique<jpg_job>();
  job->before = output->length();
  job->output = output;
  job->cinfo.client_data = job.get();
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = fail_jump;
  job->err.output_message = no_message;
  // Set before the first libjpeg call that can fail. A jump returns here with a nonzero value, and
  // the output shrinks to its earlier length, dropping bytes already pushed.
  if (setjmp(job->jump)) {
    output->size(job->before);
    return 0;
  }
  jpeg_create_compress(&job->cinfo);
  job->created = true;
  job->dest.init_destination = start_buffer;
  job->dest.empty_output_buffer = empty_buffer;
  job->dest.term_destination = finish_buffer;
  job->cinfo.dest = &job->dest;
  job->cinfo.image_width = JDIMENSION(v.width);
  job->cinfo.image_height = JDIMENSION(v.height);
  job->cinfo.input_components = 3;
  job->cinfo.in_color_space = JCS_RGB;
  // Needs in_color_space set first, since the defaults are chosen from it.
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, quality, TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);
  job->row.resize(size_t(v.width) * 3);
  for (int32_t y = 0; y < v.height; ++y) {
    const argb* src = v.row(y);
    JSAMPLE* d = job->row.data();
    for (int32_t x = 0; x < v.width; ++x) {
      argb s = argb_demultiply(src[x]);
      *d++ = s.red;
      *d++ = s.green;
      *d++ = s.blue;
    }
    JSAMPROW rows[1] = {job->row.data()};
    jpeg_write_scanlines(&job->cinfo, rows, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  if (job->failed) {
    output->size(job->before);
    return 0;
  }
  return output->length();
}

}  // namespace gool
