// The filter graph over GStreamer. RenderFile makes a pipeline: uridecodebin opens and decodes the
// source; each video stream goes through videoconvert to the first format the renderer accepts and
// into an app sink whose callbacks hand the frames, repacked without row padding, to the renderer
// on the streaming thread; each audio stream goes through volume and audiopanorama to the default
// output (a null sink when none opens); other streams end in a null sink.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "sys/dshow/dshow.h"
#include "sys/kernel/path.h"
#include "sys/nls/utf.h"

namespace sys {
namespace {

// The formats the graph can deliver, in the order it prefers them, as GStreamer names them.
struct dshow_format {
  // The same spelling goes into the caps string in add_video_branch and is compared with
  // GStreamer's format name in deliver, so it must match GStreamer exactly.
  const char* gst_name;
  GUID subtype;
  // Average bits per pixel, copied into biBitCount. The 4:2:0 formats have 8 bits of luma and 4 of
  // shared chroma for each pixel, hence 12.
  WORD bits;
  bool rgb;
};
// A new entry also needs a case in packed_planes, whose fallback assumes a single plane of two
// bytes per pixel.
const dshow_format kDshowFormats[] = {
    {"I420", MEDIASUBTYPE_I420, 12, false},  {"YV12", MEDIASUBTYPE_YV12, 12, false},
    {"NV12", MEDIASUBTYPE_NV12, 12, false},  {"YUY2", MEDIASUBTYPE_YUY2, 16, false},
    {"BGRx", MEDIASUBTYPE_RGB32, 32, true},  {"BGR", MEDIASUBTYPE_RGB24, 24, true},
    {"RGB16", MEDIASUBTYPE_RGB565, 16, true}, {"RGB15", MEDIASUBTYPE_RGB555, 16, true},
};

// GStreamer must be initialised before an element is made, so the graph's constructor calls this.
// Graphs created at the same time wait for the one initialisation, and later calls do nothing.
void dshow_gst_init() {
  static std::once_flag once;
  std::call_once(once, [] { gst_init(nullptr, nullptr); });
}

// The media type of a frame format: FORMAT_VideoInfo with its bitmap header. RGB rows run top-down
// (a negative height), as the sample's bytes do.
CMediaType media_type_for(const dshow_format& f, int width, int height, size_t image_bytes) {
  CMediaType mt;
  mt.majortype = MEDIATYPE_Video;
  mt.subtype = f.subtype;
  mt.formattype = FORMAT_VideoInfo;
  mt.bFixedSizeSamples = TRUE;
  mt.lSampleSize = ULONG(image_bytes);
  VIDEOINFOHEADER vih{};
  vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih.bmiHeader.biWidth = width;
  // Only the sign differs: a 640x480 BGRx frame gets -480 and a 640x480 I420 frame gets 480. The
  // zero size used when formats are probed stays zero.
  vih.bmiHeader.biHeight = f.rgb ? -height : height;
  vih.bmiHeader.biPlanes = 1;
  vih.bmiHeader.biBitCount = f.bits;
  // RGB kinds are told apart by subtype and bit count and carry 0 here. The YUV kinds carry their
  // FOURCC, which is the first field of the subtype GUID.
  vih.bmiHeader.biCompression = f.rgb ? 0 : f.subtype.Data1;
  vih.bmiHeader.biSizeImage = DWORD(image_bytes);
  mt.SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof vih);
  return mt;
}

// Row bytes and row counts of each plane of a frame stored without padding.
struct packed_plane {
  size_t row_bytes;
  int rows;
};
// Chroma sizes round up so that an odd last column or row keeps its colour. A 5x3 I420 frame has
// cw = 3 and ch = 2, giving planes of 15, 6 and 6 bytes, 27 in all.
std::vector<packed_plane> packed_planes(const char* name, int w, int h) {
  size_t cw = size_t(w + 1) / 2;
  int ch = (h + 1) / 2;
  std::string n(name);
  if (n == "I420" || n == "YV12") return {{size_t(w), h}, {cw, ch}, {cw, ch}};
  if (n == "NV12") return {{size_t(w), h}, {cw * 2, ch}};
  // Two pixels share four bytes, so an odd width is rounded up to a whole pair: width 5 gives 12
  // bytes a row.
  if (n == "YUY2") return {{cw * 4, h}};
  if (n == "BGRx") return {{size_t(w) * 4, h}};
  if (n == "BGR") return {{size_t(w) * 3, h}};
  return {{size_t(w) * 2, h}};
}

// One frame as the renderer sees it.
class dshow_sample final : public com_object<IMediaSample> {
 public:
  // The sample borrows the bytes and does not free them. They live in the graph's packed_ buffer,
  // which the next frame overwrites, so the pointer is good only while the frame is being
  // delivered.
  dshow_sample(BYTE* data, long length, REFERENCE_TIME start, REFERENCE_TIME end)
      : data_(data), length_(length), start_(start), end_(end) {}
  bool answers(REFIID iid) const override { return iid == IID_IMediaSample; }
  HRESULT WINAPI GetPointer(BYTE** buffer) override {
    if (!buffer) return E_POINTER;
    *buffer = data_;
    return S_OK;
  }
  // The buffer is packed to the exact frame size, so capacity and data length are the same number.
  long WINAPI GetSize() override { return length_; }
  long WINAPI GetActualDataLength() override { return length_; }
  HRESULT WINAPI GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override {
    if (!start || !end) return E_POINTER;
    *start = start_;
    *end = end_;
    return S_OK;
  }

 private:
  BYTE* data_;
  long length_;
  REFERENCE_TIME start_, end_;
};

// Calls arrive on the application's thread, while pad and app sink callbacks arrive on GStreamer's
// threads with a raw pointer to this object. That pointer stays valid because teardown stops the
// pipeline before the object, its renderer or its last caps go away.
class gst_filter_graph final : public IFilterGraph2, public IMediaControl, public IMediaSeeking, public IBasicAudio {
 public:
  gst_filter_graph() { dshow_gst_init(); }
  ~gst_filter_graph() {
    // The pipeline has to stop first: its callbacks and teardown itself still use renderer_, which
    // is kept alive only by the references released below.
    teardown();
    for (IBaseFilter* f : filters_) f->Release();
  }

  // ---- IUnknown -------------------------------------------------------------------------------
  HRESULT WINAPI QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    // IUnknown is answered through one fixed base, because COM compares IUnknown pointers to
    // decide whether two interfaces belong to the same object.
    if (iid == IID_IUnknown || iid == IID_IFilterGraph || iid == IID_IFilterGraph2)
      *object = static_cast<IFilterGraph2*>(this);
    else if (iid == IID_IMediaControl)
      *object = static_cast<IMediaControl*>(this);
    else if (iid == IID_IMediaSeeking)
      *object = static_cast<IMediaSeeking*>(this);
    else if (iid == IID_IBasicAudio)
      *object = static_cast<IBasicAudio*>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG WINAPI AddRef() override { return ++refs_; }
  ULONG WINAPI Release() override {
    ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }

  // ---- IFilterGraph ---------------------------------------------------------------------------
  HRESULT WINAPI AddFilter(IBaseFilter* filter, LPCWSTR) override {
    if (!filter) return E_POINTER;
    filter->AddRef();
    filters_.push_back(filter);
    // The first video renderer added gets the frames. Later ones are held in the list but not fed.
    // renderer_ takes no reference of its own and relies on the one in filters_.
    if (auto* r = dynamic_cast<CBaseVideoRenderer*>(filter); r && !renderer_) renderer_ = r;
    return S_OK;
  }
  HRESULT WINAPI RemoveFilter(IBaseFilter* filter) override {
    for (size_t i = 0; i < filters_.size(); ++i) {
      if (filters_[i] != filter) continue;
      if (dynamic_cast<CBaseVideoRenderer*>(filter) == renderer_) {
        // Playback is torn down while the renderer is still referenced, so no streaming thread can
        // be inside it when the Release below drops the graph's reference.
        teardown();
        renderer_ = nullptr;
      }
      filters_.erase(filters_.begin() + long(i));
      filter->Release();
      return S_OK;
    }
    return VFW_E_NOT_FOUND;
  }

  // ---- IMediaControl --------------------------------------------------------------------------
  HRESULT WINAPI RenderFile(BSTR name) override {
    if (!name) return E_POINTER;
    // A graph plays one source at a time, so the previous pipeline goes first. If the new source
    // then fails, the old one is not restored.
    teardown();
    std::string uri = source_uri(name);
    if (uri.empty()) return VFW_E_NOT_FOUND;
    // This is settled before the pipeline starts because on_pad_added reads the list from a
    // GStreamer thread without a lock. A renderer added after this point does not affect the
    // current file.
    accepted_ = accepted_formats();
    pipeline_ = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("uridecodebin", nullptr);
    if (!pipeline_ || !source) {
      // The source is not in the pipeline yet, so it must be released by hand. Once gst_bin_add
      // has run, the pipeline owns it and teardown covers it.
      if (source) gst_object_unref(source);
      teardown();
      return E_FAIL;
    }
    g_object_set(source, "uri", uri.c_str(), nullptr);
    gst_bin_add(GST_BIN(pipeline_), source);
    // Decoded streams become known only while the source is being opened, so the branches are
    // built from this signal rather than here.
    g_signal_connect(source, "pad-added", G_CALLBACK(&gst_filter_graph::on_pad_added), this);
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      teardown();
      return VFW_E_CANNOT_RENDER;
    }
    // Wait for the first frame (the pipeline prerolled) or the failure.
    GstBus* bus = gst_element_get_bus(pipeline_);
    bool ok = false;
    for (;;) {
      // The ten seconds limit each wait, not the whole loop. A timeout returns null and leaves ok
      // false, so it ends as a failure to render.
      GstMessage* m = gst_bus_timed_pop_filtered(
          bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_ASYNC_DONE | GST_MESSAGE_ERROR | GST_MESSAGE_EOS));
      if (!m) break;
      GstMessageType type = GST_MESSAGE_TYPE(m);
      // Only the pipeline's own ASYNC_DONE means that its sinks have all prerolled; one from an
      // inner element is passed over. Type and origin are read before the message is released.
      bool from_pipeline = GST_MESSAGE_SRC(m) == GST_OBJECT(pipeline_);
      gst_message_unref(m);
      if (type == GST_MESSAGE_ERROR) break;
      if (type == GST_MESSAGE_EOS || from_pipeline) {
        ok = true;
        break;
      }
    }
    // Messages are not read after this: the bus drops them rather than keeping them all.
    gst_bus_set_flushing(bus, TRUE);
    gst_object_unref(bus);
    {
      std::lock_guard<std::mutex> lock(branch_lock_);
      // Preroll can succeed with every stream in a null sink, for example a video-only file when
      // no renderer was added. Such a file counts as not renderable. The lock is needed because
      // the counters are written on GStreamer's threads.
      ok = ok && (video_branches_ + audio_branches_ > 0);
    }
    if (!ok) {
      teardown();
      return VFW_E_CANNOT_RENDER;
    }
    return S_OK;
  }

  // The renderer is told before the pipeline plays. A new start clears the end-of-stream flag, so
  // in the other order a very short stream could end first and have its flag wiped.
  HRESULT WINAPI Run() override {
    if (!pipeline_) return VFW_E_NOT_CONNECTED;
    if (renderer_) renderer_->StartStreaming();
    if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    state_ = 2;
    return S_OK;
  }
  HRESULT WINAPI Pause() override {
    if (!pipeline_) return VFW_E_NOT_CONNECTED;
    if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    state_ = 1;
    return S_OK;
  }
  HRESULT WINAPI Stop() override {
    if (!pipeline_) return S_OK;
    // Paused rather than torn down: the position stays where playback stopped.
    gst_element_set_state(pipeline_, GST_STATE_PAUSED);
    // The recorded state becomes stopped although GStreamer is only paused, which is why GetState
    // answers from state_ and not from the pipeline. The pipeline stays built, so Run can resume
    // without another RenderFile.
    state_ = 0;
    if (renderer_) renderer_->StopStreaming();
    return S_OK;
  }
  HRESULT WINAPI GetState(LONG, OAFilterState* state) override {
    if (!state) return E_POINTER;
    *state = state_;
    return S_OK;
  }

  // ---- IMediaSeeking (media time only: 100 ns units) ---------------------------------------
  HRESULT WINAPI GetDuration(LONGLONG* duration) override {
    if (!duration) return E_POINTER;
    gint64 ns = 0;
    // GStreamer counts nanoseconds: a duration of 2,500,000,000 ns is reported as 25,000,000
    // units. Sources that cannot tell their length, such as some live streams, end in E_FAIL.
    if (!pipeline_ || !gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return E_FAIL;
    *duration = ns / 100;
    return S_OK;
  }
  HRESULT WINAPI GetCurrentPosition(LONGLONG* position) override {
    if (!position) return E_POINTER;
    gint64 ns = 0;
    if (!pipeline_ || !gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return E_FAIL;
    *position = ns / 100;
    return S_OK;
  }
  HRESULT WINAPI ConvertTimeFormat(LONGLONG* target, const GUID* target_format, LONGLONG source,
                                   const GUID* source_format) override {
    if (!target) return E_POINTER;
    // A null format stands for the current one, which here can only be media time. Every accepted
    // conversion is therefore a plain copy.
    auto media_time = [](const GUID* f) { return !f || *f == TIME_FORMAT_MEDIA_TIME; };
    if (!media_time(target_format) || !media_time(source_format)) return E_INVALIDARG;
    *target = source;
    return S_OK;
  }
  HRESULT WINAPI SetPositions(LONGLONG* current, DWORD current_flags, LONGLONG*, DWORD) override {
    if (!pipeline_) return VFW_E_NOT_CONNECTED;
    // The low two bits select the kind of positioning. Anything but absolute leaves the position
    // alone and still succeeds, and the stop position is ignored.
    if ((current_flags & 0x3) != AM_SEEKING_AbsolutePositioning) return S_OK;
    if (!current) return E_POINTER;
    if (*current < 0) return E_INVALIDARG;
    // A flushing seek waits for the streaming thread to leave the renderer. The flag lets a
    // renderer blocked on its own lock drop the frame; without it, a caller holding that lock
    // could deadlock here.
    if (renderer_) renderer_->SetFlushing(true);
    gboolean ok = gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                          GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), *current * 100);
    // A paused pipeline answers once the frame at the new position is ready.
    if (ok && state_ != 2) gst_element_get_state(pipeline_, nullptr, nullptr, 5 * GST_SECOND);
    if (renderer_) {
      renderer_->SetFlushing(false);
      // Only a successful seek clears the flag. After a failed one the stream is still where it
      // was, possibly at its end.
      if (ok) renderer_->ClearEndOfStream();
    }
    return ok ? S_OK : E_FAIL;
  }
  HRESULT WINAPI GetTimeFormat(GUID* format) override {
    if (!format) return E_POINTER;
    *format = TIME_FORMAT_MEDIA_TIME;
    return S_OK;
  }

  // ---- IBasicAudio ----------------------------------------------------------------------------
  HRESULT WINAPI put_Volume(long volume) override {
    if (volume < -10000 || volume > 0) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(branch_lock_);
    // The value is kept as well as applied, so it can be set before a file is rendered and carries
    // over to the next one. add_audio_branch applies it to new elements.
    volume_ = volume;
    for (GstElement* e : volume_elements_) apply_volume(e);
    return S_OK;
  }
  HRESULT WINAPI get_Volume(long* volume) override {
    if (!volume) return E_POINTER;
    std::lock_guard<std::mutex> lock(branch_lock_);
    *volume = volume_;
    return S_OK;
  }
  HRESULT WINAPI put_Balance(long balance) override {
    if (balance < -10000 || balance > 10000) return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(branch_lock_);
    balance_ = balance;
    // The element takes -1 to 1, so a balance of -5000 becomes -0.5, halfway to the left.
    for (GstElement* e : panorama_elements_) g_object_set(e, "panorama", gfloat(balance_ / 10000.0), nullptr);
    return S_OK;
  }
  HRESULT WINAPI get_Balance(long* balance) override {
    if (!balance) return E_POINTER;
    std::lock_guard<std::mutex> lock(branch_lock_);
    *balance = balance_;
    return S_OK;
  }

 private:
  // A path (backslashes are the separators) or a URL, as GStreamer's URI.
  static std::string source_uri(BSTR name) {
    std::string text = to_utf8(std::u16string_view(name));
    // Anything containing "://" is passed on unchanged as a URL, so it skips the path handling
    // below.
    if (text.find("://") != std::string::npos) return text;
    std::string path = absolute_path(native_path(name));
    // GStreamer makes a URI only from an absolute path, hence the step above. A failed conversion
    // gives null, turned into an empty string that RenderFile reports as VFW_E_NOT_FOUND. Whether
    // the file exists shows only when the source is opened.
    gchar* uri = gst_filename_to_uri(path.c_str(), nullptr);
    std::string out = uri ? uri : "";
    g_free(uri);
    return out;
  }

  // The formats the renderer accepts, asked in the graph's order of preference.
  std::vector<const dshow_format*> accepted_formats() {
    std::vector<const dshow_format*> out;
    // Without a renderer the list stays empty, which makes on_pad_added send video to a null sink.
    if (!renderer_) return out;
    for (const dshow_format& f : kDshowFormats) {
      // The probe has zero width, height and size because the video is not open yet. A renderer's
      // CheckMediaType must decide on the format alone; the real dimensions come later through
      // SetMediaType.
      CMediaType mt = media_type_for(f, 0, 0, 0);
      if (renderer_->CheckMediaType(&mt) == S_OK) out.push_back(&f);
    }
    return out;
  }

  // Turns hundredths of a decibel into an amplitude factor, 10^(dB / 20): 0 gives 1.0 and -2000
  // (-20 dB) gives 0.1. The bottom of the range is forced to 0, since the formula would leave
  // 0.00001. Callers hold branch_lock_.
  void apply_volume(GstElement* e) const {
    double linear = volume_ <= -10000 ? 0.0 : std::pow(10.0, volume_ / 2000.0);
    g_object_set(e, "volume", linear, nullptr);
  }

  // Elements made, added and started in the running pipeline, linked in order from `pad`.
  bool add_branch(GstPad* pad, std::vector<GstElement*> chain) {
    for (GstElement* e : chain)
      if (!e) {
        // A missing plugin shows up as a null element. Nothing has joined the pipeline yet, so the
        // elements that were made are released here and the pad stays unlinked.
        for (GstElement* x : chain)
          if (x) gst_object_unref(x);
        return false;
      }
    // The pipeline takes ownership here, and this must come before linking because elements can be
    // linked only inside a common parent.
    for (GstElement* e : chain) gst_bin_add(GST_BIN(pipeline_), e);
    for (size_t i = 1; i < chain.size(); ++i)
      if (!gst_element_link(chain[i - 1], chain[i])) return false;
    // Elements added to a pipeline that is already changing state stay in the NULL state unless
    // told to follow it. This comes before the pad is linked, so the first data does not reach an
    // inactive element.
    for (GstElement* e : chain) gst_element_sync_state_with_parent(e);
    GstPad* sink = gst_element_get_static_pad(chain.front(), "sink");
    bool linked = gst_pad_link(pad, sink) == GST_PAD_LINK_OK;
    gst_object_unref(sink);
    return linked;
  }

  static GstElement* audio_output() {
    GstElement* sink = gst_element_factory_make("autoaudiosink", nullptr);
    // Reaching READY is what opens the audio device, so this tests whether there is one. The sink
    // goes back to NULL afterwards and starts with the rest of its branch.
    if (sink && gst_element_set_state(sink, GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
      gst_element_set_state(sink, GST_STATE_NULL);
      return sink;
    }
    if (sink) gst_object_unref(sink);
    sink = gst_element_factory_make("fakesink", nullptr);
    // With sync on, the null sink consumes audio at the pace of the clock instead of as fast as it
    // is decoded.
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
  }

  // Runs on a GStreamer thread, once for each decoded stream, and picks the branch by the media
  // name in the pad's caps.
  static void on_pad_added(GstElement*, GstPad* pad, gst_filter_graph* self) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    // A pad may not have settled its caps yet; the caps it could produce still name the kind of
    // media.
    if (!caps) caps = gst_pad_query_caps(pad, nullptr);
    const char* kind = caps && gst_caps_get_size(caps) ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : "";
    // The name belongs to the caps, so it is copied before they are released.
    std::string media(kind ? kind : "");
    if (caps) gst_caps_unref(caps);
    if (media.rfind("video/", 0) == 0 && !self->accepted_.empty()) {
      self->add_video_branch(pad);
    } else if (media.rfind("audio/", 0) == 0) {
      self->add_audio_branch(pad);
    } else {
      self->add_branch(pad, {gst_element_factory_make("fakesink", nullptr)});
    }
  }

  void add_video_branch(GstPad* pad) {
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (filter) {
      std::string formats;
      for (const dshow_format* f : accepted_) formats += std::string(formats.empty() ? "" : ", ") + f->gst_name;
      // The list keeps the graph's order of preference. A renderer that accepts I420 and YUY2
      // gives "video/x-raw, format=(string){ I420, YUY2 }".
      std::string text = "video/x-raw, format=(string){ " + formats + " }";
      GstCaps* caps = gst_caps_from_string(text.c_str());
      g_object_set(filter, "caps", caps, nullptr);
      gst_caps_unref(caps);
    }
    if (sink) {
      GstAppSinkCallbacks callbacks{};
      callbacks.eos = &gst_filter_graph::on_eos;
      callbacks.new_preroll = &gst_filter_graph::on_preroll;
      callbacks.new_sample = &gst_filter_graph::on_sample;
      // The sink copies the callback table, so a local one will do. It keeps the graph pointer
      // without a reference.
      gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
      // Sync holds each frame until its presentation time, so the renderer gets frames when they
      // are due and needs no timing of its own.
      g_object_set(sink, "max-buffers", 2u, "sync", TRUE, nullptr);
    }
    if (!add_branch(pad, {convert, filter, sink})) return;
    std::lock_guard<std::mutex> lock(branch_lock_);
    ++video_branches_;
  }

  void add_audio_branch(GstPad* pad) {
    GstElement* convert = gst_element_factory_make("audioconvert", nullptr);
    GstElement* resample = gst_element_factory_make("audioresample", nullptr);
    GstElement* volume = gst_element_factory_make("volume", nullptr);
    GstElement* panorama = gst_element_factory_make("audiopanorama", nullptr);
    GstElement* out = audio_output();
    // A machine without audiopanorama plays without balance.
    std::vector<GstElement*> chain = {convert, resample, volume};
    if (panorama) chain.push_back(panorama);
    chain.push_back(out);
    {
      std::lock_guard<std::mutex> lock(branch_lock_);
      // The stored settings go in before the branch starts, so the first sound already has the
      // right volume and balance.
      if (volume) apply_volume(volume);
      if (panorama) g_object_set(panorama, "panorama", gfloat(balance_ / 10000.0), nullptr);
    }
    if (!add_branch(pad, chain)) return;
    std::lock_guard<std::mutex> lock(branch_lock_);
    ++audio_branches_;
    // add_branch refuses a chain with a null element, so volume is known to exist here, while
    // panorama may have been left out. Both lists hold borrowed pointers owned by the pipeline.
    volume_elements_.push_back(volume);
    if (panorama) panorama_elements_.push_back(panorama);
  }

  // Only the renderer's flag is raised. state_ is unchanged, so GetState still reports running
  // after the last frame.
  static void on_eos(GstAppSink*, gpointer data) {
    auto* self = static_cast<gst_filter_graph*>(data);
    if (self->renderer_) self->renderer_->EndOfStream();
  }
  // Called when the pipeline prerolls, during RenderFile or after a flushing seek, so the renderer
  // can get a frame before StartStreaming. The app sink hands that same frame out again through
  // on_sample once playing.
  static GstFlowReturn on_preroll(GstAppSink* sink, gpointer data) {
    GstSample* s = gst_app_sink_pull_preroll(sink);
    if (s) static_cast<gst_filter_graph*>(data)->deliver(s);
    return GST_FLOW_OK;
  }
  static GstFlowReturn on_sample(GstAppSink* sink, gpointer data) {
    GstSample* s = gst_app_sink_pull_sample(sink);
    // A null sample means that the sink was stopped or has reached its end, so upstream is told to
    // send no more.
    if (!s) return GST_FLOW_EOS;
    static_cast<gst_filter_graph*>(data)->deliver(s);
    return GST_FLOW_OK;
  }

  // On the streaming thread: the format first when it changed, then the frame.
  void deliver(GstSample* s) {
    GstCaps* caps = gst_sample_get_caps(s);
    GstBuffer* buffer = gst_sample_get_buffer(s);
    GstVideoInfo info;
    if (!renderer_ || !caps || !buffer || !gst_video_info_from_caps(&info, caps)) {
      gst_sample_unref(s);
      return;
    }
    const char* name = gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info));
    const dshow_format* format = nullptr;
    for (const dshow_format& f : kDshowFormats)
      if (name && std::strcmp(f.gst_name, name) == 0) format = &f;
    int w = GST_VIDEO_INFO_WIDTH(&info), h = GST_VIDEO_INFO_HEIGHT(&info);
    GstVideoFrame frame;
    if (!format || !gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) {
      gst_sample_unref(s);
      return;
    }
    std::vector<packed_plane> planes = packed_planes(format->gst_name, w, h);
    size_t total = 0;
    for (const packed_plane& p : planes) total += p.row_bytes * size_t(p.rows);
    // SetMediaType is called for the first frame and again when size, format or another caps field
    // changes. teardown clears last_caps_, so a new file announces its type even when it matches
    // the old one.
    if (!last_caps_ || !gst_caps_is_equal(caps, last_caps_)) {
      if (last_caps_) gst_caps_unref(last_caps_);
      last_caps_ = gst_caps_ref(caps);
      CMediaType mt = media_type_for(*format, w, h, total);
      renderer_->SetMediaType(&mt);
    }
    // Planes in memory order, rows without padding (the layout the format's header describes).
    packed_.resize(total);
    BYTE* out = packed_.data();
    // GStreamer may pad rows, so the source advances by stride and the output by row bytes. A BGR
    // row of 5 pixels may occupy 16 bytes but is written as 15.
    for (size_t i = 0; i < planes.size() && i < GST_VIDEO_FRAME_N_PLANES(&frame); ++i) {
      const auto* src = static_cast<const BYTE*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, i));
      size_t stride = size_t(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, i));
      for (int y = 0; y < planes[i].rows; ++y, out += planes[i].row_bytes)
        std::memcpy(out, src + stride * size_t(y), planes[i].row_bytes);
    }
    gst_video_frame_unmap(&frame);
    // Times are read while the buffer is still held, in 100 ns units. A frame at 40 ms lasting 40
    // ms runs from 400,000 to 800,000. A missing time counts as 0 and a missing duration gives end
    // equal to start.
    REFERENCE_TIME start = GST_BUFFER_PTS_IS_VALID(buffer) ? REFERENCE_TIME(GST_BUFFER_PTS(buffer) / 100) : 0;
    REFERENCE_TIME end = GST_BUFFER_DURATION_IS_VALID(buffer) ? start + REFERENCE_TIME(GST_BUFFER_DURATION(buffer) / 100)
                                                              : start;
    // The pixels are already copied, so the decoder gets its buffer back before the renderer
    // spends time on the frame.
    gst_sample_unref(s);
    auto* sample = new dshow_sample(packed_.data(), long(total), start, end);
    renderer_->Receive(sample);
    sample->Release();
  }

  // Returns the graph to its empty state and can be called repeatedly, also with no pipeline.
  // Filters, volume and balance survive it.
  void teardown() {
    if (pipeline_) {
      // Setting the pipeline to NULL waits for the streaming thread, which may be blocked in the
      // renderer. The flag must be up first so that the renderer gives up its frame.
      if (renderer_) renderer_->SetFlushing(true);
      // Joins the streaming threads: no callback runs after this.
      gst_element_set_state(pipeline_, GST_STATE_NULL);
      gst_object_unref(pipeline_);
      pipeline_ = nullptr;
      if (renderer_) {
        renderer_->SetFlushing(false);
        renderer_->StopStreaming();
      }
    }
    if (last_caps_) gst_caps_unref(last_caps_);
    last_caps_ = nullptr;
    // The lock is taken only after the pipeline has stopped. Held earlier, it could block a
    // callback adding a branch while this thread waits for that callback to end.
    std::lock_guard<std::mutex> lock(branch_lock_);
    video_branches_ = audio_branches_ = 0;
    volume_elements_.clear();
    panorama_elements_.clear();
    state_ = 0;
  }

  std::atomic<ULONG> refs_{1};
  std::vector<IBaseFilter*> filters_;
  CBaseVideoRenderer* renderer_ = nullptr;
  // Points into the static format table, so the entries outlive the graph.
  std::vector<const dshow_format*> accepted_;
  GstElement* pipeline_ = nullptr;
  GstCaps* last_caps_ = nullptr;
  std::vector<BYTE> packed_;
  // Guards the branch counts, the element lists, the volume and the balance, which both the
  // application and the pad callback use.
  std::mutex branch_lock_;
  int video_branches_ = 0, audio_branches_ = 0;
  std::vector<GstElement*> volume_elements_, panorama_elements_;
  long volume_ = 0, balance_ = 0;
  OAFilterState state_ = 0;
};

}  // namespace

HRESULT create_filter_graph(const GUID& iid, void** object) {
  auto* graph = new gst_filter_graph();
  HRESULT hr = graph->QueryInterface(iid, object);
  // Drops the reference the object was created with. On success the caller's interface holds the
  // only one left; if the interface is unknown or the pointer null, this deletes the graph.
  graph->Release();
  return hr;
}

}  // namespace sys
