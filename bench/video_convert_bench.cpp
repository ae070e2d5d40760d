// Video frames into the engine's BGRA bitmaps: I420 and NV12 at 1920 x 1080 through the engine's
// table converters, against GStreamer's videoconvert (its GstVideoConverter, one thread) doing the
// same conversion into BGRA.
#include <benchmark/benchmark.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <vector>

#include "graphics/image/bitmap.h"
#include "graphics/image/color_space.h"

namespace {

// Both benchmarks size their frames, converters and bitmaps from these, so the two sides work on
// the same number of pixels.
constexpr int kW = 1920, kH = 1080;

// A frame of a gradient, so the tables are read all over.
std::vector<uint8_t> gradient_frame() {
  // Both formats take 12 bits a pixel: a full-size luma plane, then chroma at half size in each
  // direction. That makes 1920 * 1080 * 3 / 2 = 3,110,400 bytes, with no padding between rows.
  std::vector<uint8_t> f(size_t(kW) * kH * 3 / 2);
  // The cast keeps the low 8 bits. The division adds one per row: byte 1920 is 13440 + 1 = 13441,
  // which is stored as 129.
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint8_t(i * 7 + i / kW);
  return f;
}

void BM_EngineConvert(benchmark::State& state) {
  int32_t code = int32_t(state.range(0));
  std::vector<uint8_t> frame = gradient_frame();
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(kW, kH), false, true));
  // Made before the loop, like the bitmap, so building the converter is not part of the time per
  // frame.
  tool::handle<gool::color_space_converter> conv = gool::make_color_space_converter(code, kW, kH);
  for (auto _ : state) benchmark::DoNotOptimize(gool::upload_frame(b, frame.data(), frame.size(), conv));
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}
BENCHMARK(BM_EngineConvert)->Arg(gool::COLOR_SPACE_I420)->Arg(gool::COLOR_SPACE_NV12)->Unit(benchmark::kMillisecond);

void BM_GstVideoConvert(benchmark::State& state) {
  gst_init(nullptr, nullptr);
  // Only the two formats registered below reach this choice, so anything other than I420 means
  // NV12.
  GstVideoFormat from = state.range(0) == gool::COLOR_SPACE_I420 ? GST_VIDEO_FORMAT_I420 : GST_VIDEO_FORMAT_NV12;
  GstVideoInfo in, out;
  gst_video_info_set_format(&in, from, kW, kH);
  gst_video_info_set_format(&out, GST_VIDEO_FORMAT_BGRA, kW, kH);
  // The converter takes ownership of this structure, which is why it is not freed here.
  GstStructure* options = gst_structure_new("options", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT, 1u, nullptr);
  GstVideoConverter* conv = gst_video_converter_new(&in, &out, options);
  std::vector<uint8_t> frame = gradient_frame();
  // Wraps the vector's memory without copying it and with no release callback, so `frame` must
  // outlive `src`.
  GstBuffer* src = gst_buffer_new_wrapped_full(GstMemoryFlags(0), frame.data(), frame.size(), 0, frame.size(), nullptr, nullptr);
  GstBuffer* dst = gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&out), nullptr);
  GstVideoFrame sf, df;
  // Each buffer is mapped once around the whole loop, so the time covers the conversion alone.
  gst_video_frame_map(&sf, &in, src, GST_MAP_READ);
  gst_video_frame_map(&df, &out, dst, GST_MAP_WRITE);
  for (auto _ : state) gst_video_converter_frame(conv, &sf, &df);
  gst_video_frame_unmap(&sf);
  gst_video_frame_unmap(&df);
  gst_buffer_unref(src);
  gst_buffer_unref(dst);
  gst_video_converter_free(conv);
  state.SetItemsProcessed(state.iterations());
  state.SetLabel("frames");
}
BENCHMARK(BM_GstVideoConvert)->Arg(gool::COLOR_SPACE_I420)->Arg(gool::COLOR_SPACE_NV12)->Unit(benchmark::kMillisecond);

}  // namespace

