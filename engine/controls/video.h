// "video": moving pictures in an element. The abstract control holds what its two sources share:
// the frame bitmap (written on whatever thread delivers frames, under the frame lock), the player
// operations, the script class "video" and the by-name methods, and the animation that redraws the
// element when a new frame was written. The frames come from a filter graph that plays the
// element's "src" (ds_video_ctl, here) or from the host (video_host.h). The current frame is the
// element's foreground image, placed by the element's foreground position, size and repeat.
#pragma once
#include <atomic>
#include <cstdint>
#include "base/string.h"
#include "dom/element.h"
#include "dom/ports/animation.h"
#include "dom/ports/control.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/color_space.h"
#include "sys/dshow/dshow.h"

namespace html {
namespace behavior {

// Behavior event codes of the video family.
enum video_event_code : uint32_t {
  VIDEO_STREAM_STARTED = 149,
  VIDEO_FORMAT_CHANGED = 209,
  VIDEO_STARTED = 210,
  VIDEO_STOPPED = 211,
  VIDEO_OFFER_DESTINATION = 212,
  VIDEO_REOFFER_DESTINATION = 213,
  VIDEO_FIND_COORDINATOR = 214,
  VIDEO_FRAME_READY = 215,
  VIDEO_TICK = 216,
};

class video_ctl : public ctl {
 public:
  video_ctl();
  ~video_ctl() override;

  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("video"); }
  int type_code() const override { return CTL_MEDIA; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  // The frame the element shows: taken from the frame bitmap on the UI thread by the tick.
  gool::image* get_image(view*, element*) override { return shown_bitmap.ptr(); }

  // ---- player operations --------------------------------------------------------------------
  virtual bool load(const tool::string& url) = 0;
  virtual void unload() = 0;
  virtual bool is_loaded() = 0;
  virtual bool is_ended() = 0;
  virtual double get_duration() = 0;
  virtual gool::size get_frame_size() = 0;
  virtual bool play() = 0;
  virtual void stop() = 0;
  virtual bool is_playing() = 0;
  virtual void rewind() = 0;
  virtual bool set_position(double seconds) = 0;
  virtual double get_position() = 0;
  virtual bool set_volume(double v) = 0;
  virtual double get_volume() = 0;
  virtual bool set_balance(double b) = 0;
  virtual double get_balance() = 0;
  virtual void on_playback_started() = 0;

  // One step of the control's own animation (UI thread): the next delay, 0 to end.
  virtual uint32_t tick() = 0;

  // The URL resolved against the element's document.
  tool::string resolve(const tool::string& url) const;
  bool attached() const { return attached_.load(); }
  // A new frame was written: the coordinator (when there is one) hears of it.
  void notify_frame();
  // Takes the frame bitmap for the element when its generation moved; true when it did.
  bool take_new_frame();
  void invalidate(const gool::rect& area = gool::rect());
  void start_ticks();
  void stop_ticks();

  view* view_ = nullptr;
  element* element_ = nullptr;
  std::atomic<bool> attached_{false};
  tool::string url;
  CRITICAL_SECTION frame_lock;
  tool::weak_handle<element> coordinator;
  // Written under the frame lock on the thread that delivers frames.
  tool::handle<gool::bitmap> frame_bitmap;
  tool::handle<gool::color_space_converter> converter;
  // What the element draws: the UI thread's own reference.
  tool::handle<gool::bitmap> shown_bitmap;
  uint32_t shown_generation = 0;
  std::atomic<uint8_t> loaded{255}, playing{255};
  bool ticking = false;
};

// Holds a video control's frame lock for a scope.
class video_frame_guard {
 public:
  explicit video_frame_guard(video_ctl* c) : c_(c) { EnterCriticalSection(&c_->frame_lock); }
  ~video_frame_guard() { LeaveCriticalSection(&c_->frame_lock); }
  video_frame_guard(const video_frame_guard&) = delete;
  video_frame_guard& operator=(const video_frame_guard&) = delete;

 private:
  video_ctl* c_;
};

// The animation in the element's chain that runs a video control's tick.
class video_animation : public animation {
 public:
  HALVIR_TYPE_TOKEN(video_animation, animation)
  explicit video_animation(video_ctl* c) : owner(c) {}
  tool::chars class_name() const override { return tool::chars("video_animation"); }
  tool::chars name() const override { return tool::chars("video", 5); }
  uint32_t start(view*, element*, style_port*, style_port*) override { return owner->tick(); }
  uint32_t step(view*, element*, uint32_t) override { return owner->tick(); }
  gool::image* fore_image(view*) override { return owner->shown_bitmap.ptr(); }
  tool::handle<video_ctl> owner;
};

class ds_video_ctl;

// The renderer filter the control's graph delivers frames to.
class VideoRenderer : public CBaseVideoRenderer {
 public:
  VideoRenderer(ds_video_ctl* control, HRESULT* result);
  HRESULT CheckMediaType(const CMediaType* type) override;
  HRESULT SetMediaType(const CMediaType* type) override;
  HRESULT DoRenderSample(IMediaSample* sample) override;
  HRESULT OnStartStreaming() override;
  HRESULT OnStopStreaming() override;

  std::atomic<ds_video_ctl*> control;
  CMediaType media_type;
};

// Plays the element's "src" through the layer's filter graph.
class ds_video_ctl : public video_ctl {
 public:
  ds_video_ctl();
  ~ds_video_ctl() override;

  bool load(const tool::string& url) override;
  void unload() override;
  bool is_loaded() override { return loaded.load() == 1; }
  bool is_ended() override;
  double get_duration() override;
  gool::size get_frame_size() override;
  bool play() override;
  void stop() override;
  bool is_playing() override { return playing.load() == 1; }
  void rewind() override;
  bool set_position(double seconds) override;
  double get_position() override;
  bool set_volume(double v) override;
  double get_volume() override;
  bool set_balance(double b) override;
  double get_balance() override;
  void on_playback_started() override;
  void on_playback_stopped(int32_t reason);
  uint32_t tick() override;

  // What the graph is asked to open for the URL: a local file's path with backslashes, else the
  // URL as it is.
  static tool::ustring source_name(const tool::string& url);

  // The negotiated format (SetMediaType on the streaming thread, under the frame lock).
  BITMAPINFOHEADER format{};
  int32_t color_space = 0;
  bool rgb_format = false;

  sys::com_ptr<IFilterGraph> graph;
  sys::com_ptr<IMediaControl> media_control;
  sys::com_ptr<IBasicAudio> basic_audio;
  sys::com_ptr<IMediaSeeking> seeking;
  sys::com_ptr<IBaseFilter> renderer_filter;
  sys::com_ptr<IQualProp> quality;
  VideoRenderer* renderer = nullptr;

 private:
  bool build_graph();
  void release_graph();
};

// "video-coordinator": redraws the videos inside it together at its own rate.
class video_coordinator_ctl : public ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("video-coordinator"); }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  uint32_t tick();
  void stopped();

  view* view_ = nullptr;
  element* element_ = nullptr;
  bool running = false, frame_pending = false;
  int idle_ticks = 0;
  uint32_t period_ms = 33;
};

void register_video_behaviors();

}  // namespace behavior
}  // namespace html
