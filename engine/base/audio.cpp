/*
 * Plays an encoded clip by letting the output device pull decoded frames from it. open_decoder has
 * to succeed before start, which gives the device the decoder's output format so that
 * data_callback can decode straight into the device's buffer. stop closes both, so the next start
 * needs open_decoder again. The data callback runs on the device's thread and shares state, ended
 * and frames_delivered with the caller, which is why they are atomic.
 */
#include "base/audio.h"

namespace tool {

audio::~audio() { audio::stop(); }

bool audio::open_decoder() {
  if (decoder_open_) {
    ma_decoder_uninit(&decoder_);
    decoder_open_ = false;
  }
  // The decoder reads the array in place, so data must stay unchanged while the decoder is open.
  decoder_open_ = ma_decoder_init_memory(data.head(), size_t(data.length()), nullptr, &decoder_) == MA_SUCCESS;
  return decoder_open_;
}

audio::start_result audio::start() {
  frames_delivered = 0;
  ended = false;
  // 0 means not yet known; if the decoder cannot tell either, it stays 0 and progress answers
  // false.
  if (length == 0) {
    ma_uint64 n = 0;
    if (ma_decoder_get_length_in_pcm_frames(&decoder_, &n) == MA_SUCCESS) length = n;
  }
  ma_device_config config = ma_device_config_init(ma_device_type_playback);
  config.playback.format = decoder_.outputFormat;
  config.playback.channels = decoder_.outputChannels;
  config.sampleRate = decoder_.outputSampleRate;
  config.dataCallback = &data_callback;
  config.stopCallback = &stop_callback;
  config.pUserData = this;
  if (ma_device_init(nullptr, &config, &device_) != MA_SUCCESS) {
    ma_decoder_uninit(&decoder_);
    decoder_open_ = false;
    return CANNOT_OPEN;
  }
  device_open_ = true;
  // Below 0 no volume has been chosen, and the device keeps its own.
  if (volume >= 0) ma_device_set_master_volume(&device_, volume);
  state = PLAYING;
  if (ma_device_start(&device_) != MA_SUCCESS) {
    stop();
    return CANNOT_START;
  }
  return STARTED;
}

void audio::stop() {
  if (device_open_) {
    // Stopping before the state changes: the stop callback still sees a running clip.
    ma_device_stop(&device_);
    ma_device_uninit(&device_);
    device_open_ = false;
  }
  if (decoder_open_) {
    ma_decoder_uninit(&decoder_);
    decoder_open_ = false;
  }
  state = STOPPED;
}

bool audio::progress(double& out) const {
  if (length == 0) return false;
  // 22050 frames delivered of 88200 give 0.25.
  out = double(float(double(frames_delivered.load()) / double(length)));
  return true;
}

float audio::get_volume() {
  if (state == STOPPED || !device_open_) return 0;
  float v = 0;
  ma_device_get_master_volume(&device_, &v);
  volume = v;
  return v;
}

void audio::set_volume(float v) {
  volume = v;
  if (device_open_ && v >= 0) ma_device_set_master_volume(&device_, v);
}

void audio::data_callback(ma_device* device, void* output, const void*, ma_uint32 frames) {
  auto* self = static_cast<audio*>(device->pUserData);
  // Returning without writing plays silence, because miniaudio clears the buffer beforehand by
  // default. The decoder does not advance, so a resumed clip continues where it paused.
  if (self->state != PLAYING || self->ended) return;
  self->frames_delivered += frames;
  self->on_data();
  ma_uint64 read = 0;
  if (ma_decoder_read_pcm_frames(&self->decoder_, output, frames, &read) != MA_SUCCESS) {
    // Set before on_end: later callbacks return early, and stop_callback does not report the end
    // again.
    self->ended = true;
    self->on_end();
  }
}

void audio::stop_callback(ma_device* device) {
  auto* self = static_cast<audio*>(device->pUserData);
  if (!self->ended) self->on_end();
}

}  // namespace tool
