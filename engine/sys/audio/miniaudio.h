// The audio family: the decoder and playback device surface of the miniaudio library, as the
// engine's clip object uses it, over libsndfile (WAV, FLAC, Ogg, MP3 decoded from memory into
// 32-bit float frames) and ALSA. Without a sound card the device is a null device that pulls
// frames at the clip's rate and drops them, so playback still runs its course.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

typedef int ma_result;
inline constexpr ma_result MA_SUCCESS = 0;
inline constexpr ma_result MA_ERROR = -1;
inline constexpr ma_result MA_INVALID_ARGS = -2;
inline constexpr ma_result MA_INVALID_OPERATION = -3;
inline constexpr ma_result MA_INVALID_FILE = -10;
inline constexpr ma_result MA_AT_END = -17;
inline constexpr ma_result MA_FAILED_TO_OPEN_BACKEND_DEVICE = -302;
inline constexpr ma_result MA_FAILED_TO_START_BACKEND_DEVICE = -303;

typedef uint32_t ma_uint32;
typedef uint64_t ma_uint64;

enum ma_format { ma_format_unknown = 0, ma_format_u8 = 1, ma_format_s16 = 2, ma_format_s24 = 3, ma_format_s32 = 4, ma_format_f32 = 5 };
enum ma_device_type { ma_device_type_playback = 1 };

struct ma_decoder_config {
  ma_format format;
  ma_uint32 channels;
  ma_uint32 sampleRate;
};

struct ma_decoder {
  ma_format outputFormat;
  ma_uint32 outputChannels;
  ma_uint32 outputSampleRate;
  void* pBackend;  // the layer's own decoder state
};

struct ma_device;
typedef void (*ma_device_data_proc)(ma_device* device, void* output, const void* input, ma_uint32 frame_count);
typedef void (*ma_stop_proc)(ma_device* device);

struct ma_device_config {
  ma_device_type deviceType;
  struct {
    ma_format format;
    ma_uint32 channels;
  } playback;
  ma_uint32 sampleRate;
  ma_device_data_proc dataCallback;
  ma_stop_proc stopCallback;
  void* pUserData;
};

struct ma_device {
  void* pUserData;
  ma_device_config config;
  std::atomic<float> masterVolumeFactor{1.0f};
  void* pBackend;  // the layer's own device state
};

// Decodes from bytes in memory that stay valid while the decoder lives. A null config keeps the
// data's own channel count and rate; frames come as 32-bit floats.
ma_result ma_decoder_init_memory(const void* data, size_t size, const ma_decoder_config* config, ma_decoder* decoder);
ma_result ma_decoder_uninit(ma_decoder* decoder);
ma_result ma_decoder_get_length_in_pcm_frames(ma_decoder* decoder, ma_uint64* length);
// MA_AT_END once fewer frames than asked remain (those are read).
ma_result ma_decoder_read_pcm_frames(ma_decoder* decoder, void* out, ma_uint64 frame_count, ma_uint64* frames_read);
ma_result ma_decoder_seek_to_pcm_frame(ma_decoder* decoder, ma_uint64 frame);

ma_device_config ma_device_config_init(ma_device_type type);
// The context argument is accepted for the library's shape and must be null.
ma_result ma_device_init(void* context, const ma_device_config* config, ma_device* device);
// Starts the device's thread, which asks the data callback for blocks of frames.
ma_result ma_device_start(ma_device* device);
// Stops and waits for the device's thread (never call it from the data callback); the stop
// callback is called.
ma_result ma_device_stop(ma_device* device);
void ma_device_uninit(ma_device* device);
ma_result ma_device_set_master_volume(ma_device* device, float volume);
ma_result ma_device_get_master_volume(ma_device* device, float* volume);

namespace sys::audio {

// Makes new devices the null device whether or not a sound card exists (tests, silent hosts).
void set_null_output(bool on);
// Whether the last device made plays into the null device.
bool last_device_is_null();

}  // namespace sys::audio
