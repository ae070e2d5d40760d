// tool::audio: a sound clip held as its encoded bytes, decoded and played on the default output
// device. The device's thread pulls frames through the data callback; on_data and on_end tell a
// subclass (on that thread) that frames went out and that the clip ran out or the device stopped.
#pragma once
#include <atomic>
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "sys/audio/miniaudio.h"

namespace tool {

class audio : public resource {
 public:
  enum state_t { STOPPED = 0, PLAYING = 1, PAUSED = 2 };
  enum start_result { STARTED = 0, CANNOT_OPEN = -2, CANNOT_START = -3 };

  audio() = default;
  ~audio() override;
  audio(const audio&) = delete;
  audio& operator=(const audio&) = delete;

  // Opens the decoder over `data`; false when no decoder takes the bytes.
  bool open_decoder();
  // Opens and starts the device at the decoder's format (the decoder must be open).
  start_result start();

  virtual void on_data() {}
  virtual void on_end() {}
  // Stops and closes the device and the decoder.
  virtual void stop();
  virtual void pause() { state = PAUSED; }
  virtual void resume() {
    if (state == PAUSED) state = PLAYING;
  }

  // Frames delivered over the clip's length; false before the length is known.
  bool progress(double& out) const;
  // The device's volume factor, 0 without a device.
  float get_volume();
  // Stored for the next start; applied to an open device unless below 0.
  void set_volume(float v);

  std::atomic<int32_t> state{STOPPED};
  std::atomic<uint64_t> frames_delivered{0};
  uint64_t length = 0;
  std::atomic<bool> ended{false};
  float volume = -1;
  array<uint8_t> data;

 private:
  static void data_callback(ma_device* device, void* output, const void* input, ma_uint32 frames);
  static void stop_callback(ma_device* device);

  ma_decoder decoder_{};
  ma_device device_;
  bool decoder_open_ = false;
  bool device_open_ = false;
};

}  // namespace tool
