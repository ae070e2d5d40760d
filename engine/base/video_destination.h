// The interfaces through which a host application that decodes video itself feeds frames into a
// "video" or "custom-video" element, and through which the element's script class drives the
// host's player. Hosts include this header through halvir.h (C++ only).
#pragma once
#include <cstdint>
#include "base/asset.h"

namespace halvir {

// Names get_interface answers to; both give the same object.
inline constexpr const char* VIDEO_DESTINATION_INTERFACE = "halvir.video-destination";
inline constexpr const char* FRAGMENTED_VIDEO_DESTINATION_INTERFACE = "halvir.fragmented-video-destination";

// The host's player, an asset whose count the engine holds while it is the stream's transport.
// Called on the window's thread.
class video_transport : public om::asset<video_transport> {
 public:
  virtual bool play() = 0;
  virtual void stop() = 0;
  virtual void unload() = 0;
  virtual void is_ended(bool& ended) = 0;
  // The getters answer true when they set their out value.
  virtual bool get_position(double& seconds) = 0;
  virtual void set_position(double seconds) = 0;
  virtual bool get_duration(double& seconds) = 0;
  virtual bool get_volume(double& volume) = 0;  // 0 to 1
  virtual void set_volume(double volume) = 0;
  virtual bool get_balance(double& balance) = 0;  // -1 to 1
  virtual void set_balance(double balance) = 0;
};

// The element's side. Every operation may be called from any thread.
class video_destination {
 public:
  virtual long add_destination_ref() = 0;
  // The element's control goes with the last reference.
  virtual long release_destination() = 0;
  // For either interface name: a new reference in `out` and true.
  virtual bool get_interface(const char* name, video_destination** out) = 0;
  // True while the element is in a window's document.
  virtual bool is_bound() = 0;
  // A stream of width x height frames in the colour space (1 YV12, 2 I420, 3 NV12, 4 YUY2,
  // 5 RGB24, 6 RGB555, 7 RGB565, 8 RGB32 with alpha, 9 BGR32 with alpha; other codes copy 32-bit
  // pixels), with the host's player or none; a new start replaces the stream.
  virtual bool start_stream(int32_t width, int32_t height, int32_t color_space, video_transport* transport) = 0;
  virtual bool stop_stream() = 0;
  // A whole frame, packed; false when refused (no stream, not bound, too short).
  virtual bool push_frame(const uint8_t* data, uint32_t size) = 0;
  // A frame whose rows start `stride` bytes apart (packed formats only).
  virtual bool push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) = 0;

 protected:
  ~video_destination() = default;
};

class fragmented_video_destination : public video_destination {
 public:
  // A rectangle of the frame at (x, y); false when it does not lie inside the frame or the bytes
  // are fewer than its size needs.
  virtual bool push_fragment(const uint8_t* data, uint32_t size, int32_t x, int32_t y, int32_t width,
                             int32_t height) = 0;

 protected:
  ~fragmented_video_destination() = default;
};

}  // namespace halvir
