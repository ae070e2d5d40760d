// Short video clips made at test time by GStreamer's own tools (videotestsrc through an encoder
// into a file), so no media file is committed or downloaded.
#pragma once
#include <cstdlib>
#include <string>

#include "temp_dir.h"

namespace test_support {

// Encodes `frames` frames of videotestsrc's pattern `pattern` at width x height and 30 frames a
// second with the encoder `encoder` (vp8enc, vp9enc) into a WebM file in `dir`; the file's path, or
// empty when the pipeline failed.
inline std::string make_webm_clip(const temp_dir& dir, const std::string& name, const std::string& encoder,
                                  int width, int height, int frames, const std::string& pattern = "smpte") {
  std::string file = dir / name;
  std::string command = "gst-launch-1.0 -q videotestsrc num-buffers=" + std::to_string(frames) +
                        " pattern=" + pattern + " ! video/x-raw,format=I420,width=" + std::to_string(width) +
                        ",height=" + std::to_string(height) + ",framerate=30/1 ! " + encoder +
                        " ! webmmux ! filesink location=" + file + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0 ? file : std::string();
}

}  // namespace test_support
