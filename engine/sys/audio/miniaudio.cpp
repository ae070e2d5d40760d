/*
 * Implements miniaudio's decoder and playback device calls on top of libsndfile and ALSA. A
 * decoder reads a sound file from the caller's memory through virtual I/O callbacks and yields
 * float frames. A device is initialised, started and stopped; while it runs, its own thread pulls
 * blocks from the data callback and either writes them to the card or sleeps for their duration.
 * The running flag and the volume are atomics shared with that thread, and the ALSA handle is left
 * to it until it has been joined.
 */
#include "sys/audio/miniaudio.h"

#include <alsa/asoundlib.h>
#include <sndfile.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Read by ma_device_init alone, so a change does not affect devices already initialised.
std::atomic<bool> force_null{false};
// The outcome of the latest successful ma_device_init; a card lost later, during playback, does
// not update it.
std::atomic<bool> last_null{false};

// Borrows the caller's bytes without copying them, so they must outlive the decoder. pos stays
// between 0 and size.
struct memory_file {
  const uint8_t* data;
  sf_count_t size;
  sf_count_t pos = 0;
};

sf_count_t vio_length(void* user) { return static_cast<memory_file*>(user)->size; }
sf_count_t vio_seek(sf_count_t offset, int whence, void* user) {
  auto* f = static_cast<memory_file*>(user);
  sf_count_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? f->pos + offset : f->size + offset;
  // The end itself is a valid position, where reads return 0. With size 100, -10 from the end
  // gives 90; a target of 101 is refused and leaves pos as it was.
  if (to < 0 || to > f->size) return -1;
  f->pos = to;
  return f->pos;
}
sf_count_t vio_read(void* out, sf_count_t count, void* user) {
  auto* f = static_cast<memory_file*>(user);
  // Cuts the request to what is left: 8 bytes asked at position 6 of 10 gives 4.
  sf_count_t n = std::min(count, f->size - f->pos);
  if (n <= 0) return 0;
  memcpy(out, f->data + f->pos, size_t(n));
  f->pos += n;
  return n;
}
sf_count_t vio_write(const void*, sf_count_t, void*) { return 0; }
sf_count_t vio_tell(void* user) { return static_cast<memory_file*>(user)->pos; }

struct decoder_state {
  memory_file file;
  // The order is that of the fields of SF_VIRTUAL_IO: length, seek, read, write, tell.
  SF_VIRTUAL_IO io{vio_length, vio_seek, vio_read, vio_write, vio_tell};
  SNDFILE* sf = nullptr;
  SF_INFO info{};
};

struct device_state {
  snd_pcm_t* pcm = nullptr;  // null: the null device
  std::thread thread;
  std::atomic<bool> running{false};
};

// Swallows ALSA's error messages, which its default handler prints to stderr.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// Pulls blocks of 10 ms from the data callback and plays them, or, on the null device, lets the
// same time pass.
void run_device(ma_device* device) {
  auto* s = static_cast<device_state*>(device->pBackend);
  const ma_uint32 channels = device->config.playback.channels;
  const ma_uint32 rate = device->config.sampleRate;
  // A hundredth of a second: 480 frames at 48000 Hz. Rates below 100 would give 0, hence the
  // minimum of one frame.
  const ma_uint32 block = rate / 100 ? rate / 100 : 1;
  std::vector<float> buffer(size_t(block) * channels);
  auto next = std::chrono::steady_clock::now();
  while (s->running.load(std::memory_order_acquire)) {
    // Silence first, so a callback that fills only part of the block does not replay the previous
    // one.
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    device->config.dataCallback(device, buffer.data(), nullptr, block);
    // Read once per block, so one gain applies to the whole block. Relaxed order is enough, as no
    // other data depends on it.
    float volume = device->masterVolumeFactor.load(std::memory_order_relaxed);
    if (volume != 1.0f)
      for (float& f : buffer) f *= volume;
    if (s->pcm) {
      snd_pcm_sframes_t written = snd_pcm_writei(s->pcm, buffer.data(), block);
      // snd_pcm_recover handles an underrun or a suspended card; its last argument keeps it from
      // printing. Only an error it cannot handle gives up the card.
      if (written < 0 && snd_pcm_recover(s->pcm, int(written), 1) < 0) {
        // The card went away: keep time as the null device does.
        snd_pcm_close(s->pcm);
        s->pcm = nullptr;
      }
    } else {
      // Advances a fixed deadline instead of sleeping for a fixed time, so the time spent in the
      // callback does not add up. 480 frames at 48000 Hz give 10000 microseconds.
      next += std::chrono::microseconds(int64_t(block) * 1000000 / rate);
      std::this_thread::sleep_until(next);
    }
  }
}

}  // namespace

// The configuration is ignored: output is float, with the file's own channel count and sample
// rate, which are reported in the decoder. On failure the decoder is left untouched.
ma_result ma_decoder_init_memory(const void* data, size_t size, const ma_decoder_config*, ma_decoder* decoder) {
  if (!decoder || (!data && size)) return MA_INVALID_ARGS;
  auto* s = new decoder_state();
  s->file = memory_file{static_cast<const uint8_t*>(data), sf_count_t(size)};
  // libsndfile keeps the address of s->file for its callbacks, so the state lives on the heap and
  // stays put until sf_close.
  s->sf = sf_open_virtual(&s->io, SFM_READ, &s->info, &s->file);
  if (!s->sf || s->info.channels <= 0 || s->info.samplerate <= 0) {
    if (s->sf) sf_close(s->sf);
    delete s;
    return MA_INVALID_FILE;
  }
  decoder->outputFormat = ma_format_f32;
  decoder->outputChannels = ma_uint32(s->info.channels);
  decoder->outputSampleRate = ma_uint32(s->info.samplerate);
  decoder->pBackend = s;
  return MA_SUCCESS;
}

ma_result ma_decoder_uninit(ma_decoder* decoder) {
  if (!decoder || !decoder->pBackend) return MA_INVALID_ARGS;
  auto* s = static_cast<decoder_state*>(decoder->pBackend);
  // Closed before the state is deleted, because the callbacks work on memory inside it.
  sf_close(s->sf);
  delete s;
  decoder->pBackend = nullptr;
  return MA_SUCCESS;
}

ma_result ma_decoder_get_length_in_pcm_frames(ma_decoder* decoder, ma_uint64* length) {
  if (!decoder || !decoder->pBackend || !length) return MA_INVALID_ARGS;
  sf_count_t frames = static_cast<decoder_state*>(decoder->pBackend)->info.frames;
  *length = frames > 0 ? ma_uint64(frames) : 0;
  return MA_SUCCESS;
}

ma_result ma_decoder_read_pcm_frames(ma_decoder* decoder, void* out, ma_uint64 frame_count, ma_uint64* frames_read) {
  if (frames_read) *frames_read = 0;
  if (!decoder || !decoder->pBackend || !out) return MA_INVALID_ARGS;
  auto* s = static_cast<decoder_state*>(decoder->pBackend);
  // Counts frames, not samples: out must hold frame_count times the channel count in floats.
  sf_count_t got = sf_readf_float(s->sf, static_cast<float*>(out), sf_count_t(frame_count));
  if (got < 0) got = 0;
  if (frames_read) *frames_read = ma_uint64(got);
  // MA_AT_END can come with data: 512 frames asked and 100 left gives 100 in frames_read. Callers
  // use that count before acting on the result.
  return ma_uint64(got) < frame_count ? MA_AT_END : MA_SUCCESS;
}

ma_result ma_decoder_seek_to_pcm_frame(ma_decoder* decoder, ma_uint64 frame) {
  if (!decoder || !decoder->pBackend) return MA_INVALID_ARGS;
  auto* s = static_cast<decoder_state*>(decoder->pBackend);
  return sf_seek(s->sf, sf_count_t(frame), SEEK_SET) < 0 ? MA_ERROR : MA_SUCCESS;
}

ma_device_config ma_device_config_init(ma_device_type type) {
  ma_device_config c{};
  c.deviceType = type;
  return c;
}

// A missing or unusable sound card is not an error: the device falls back to the null device and
// the call still succeeds. Only bad arguments fail.
ma_result ma_device_init(void* context, const ma_device_config* config, ma_device* device) {
  if (context || !config || !device || !config->dataCallback || config->playback.format != ma_format_f32 ||
      config->playback.channels == 0 || config->sampleRate == 0)
    return MA_INVALID_ARGS;
  device->config = *config;
  device->pUserData = config->pUserData;
  device->masterVolumeFactor.store(1.0f);
  auto* s = new device_state();
  if (!force_null.load()) {
    static std::once_flag once;
    // The handler is process-wide, so installing it once is enough.
    std::call_once(once, [] { snd_lib_error_set_handler(quiet_alsa); });
    // Mode 0 opens the card for blocking writes, which is what paces run_device when there is a
    // card.
    if (snd_pcm_open(&s->pcm, "default", SND_PCM_STREAM_PLAYBACK, 0) == 0) {
      // The last two arguments allow ALSA to resample and ask for a latency of 100000
      // microseconds.
      if (snd_pcm_set_params(s->pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, config->playback.channels,
                             config->sampleRate, 1, 100000) != 0) {
        snd_pcm_close(s->pcm);
        s->pcm = nullptr;
      }
    } else {
      s->pcm = nullptr;
    }
  }
  last_null.store(s->pcm == nullptr);
  device->pBackend = s;
  return MA_SUCCESS;
}

ma_result ma_device_start(ma_device* device) {
  if (!device || !device->pBackend) return MA_INVALID_ARGS;
  auto* s = static_cast<device_state*>(device->pBackend);
  // Set before the thread exists, as run_device would otherwise see false and return at once. The
  // exchange also turns away a second start.
  if (s->running.exchange(true)) return MA_INVALID_OPERATION;
  try {
    // The thread holds the device's address, so the device must not move or be freed until it is
    // stopped.
    s->thread = std::thread(run_device, device);
  } catch (...) {
    s->running.store(false);
    return MA_FAILED_TO_START_BACKEND_DEVICE;
  }
  return MA_SUCCESS;
}

// Must not be called from the data callback, because it joins the thread that runs it.
ma_result ma_device_stop(ma_device* device) {
  if (!device || !device->pBackend) return MA_INVALID_ARGS;
  auto* s = static_cast<device_state*>(device->pBackend);
  if (!s->running.exchange(false)) return MA_INVALID_OPERATION;
  // After the join the handle can be used here without a lock; before it, run_device may be
  // writing to the card or closing it.
  if (s->thread.joinable()) s->thread.join();
  if (s->pcm) snd_pcm_drop(s->pcm);
  if (device->config.stopCallback) device->config.stopCallback(device);
  return MA_SUCCESS;
}

void ma_device_uninit(ma_device* device) {
  if (!device || !device->pBackend) return;
  auto* s = static_cast<device_state*>(device->pBackend);
  // Destroying a joinable std::thread ends the program, so a running device is stopped first,
  // which also calls its stopCallback.
  if (s->running.load()) ma_device_stop(device);
  if (s->pcm) snd_pcm_close(s->pcm);
  delete s;
  device->pBackend = nullptr;
}

// Takes effect from the next block. Values above 1 amplify. ma_device_init resets the factor to 1,
// so set it after that.
ma_result ma_device_set_master_volume(ma_device* device, float volume) {
  if (!device || volume < 0) return MA_INVALID_ARGS;
  device->masterVolumeFactor.store(volume);
  return MA_SUCCESS;
}

ma_result ma_device_get_master_volume(ma_device* device, float* volume) {
  if (!device || !volume) return MA_INVALID_ARGS;
  *volume = device->masterVolumeFactor.load();
  return MA_SUCCESS;
}

namespace sys::audio {

void set_null_output(bool on) { force_null.store(on); }
bool last_device_is_null() { return last_null.load(); }

}  // namespace sys::audio
