// Video fed by the host: the element's control is at the same time the destination the host
// pushes frames into (from any thread) and, when the host hands over its player, the transport
// the script class drives. "video" elements get one when the host takes the destination offered
// as the element's control is made; "custom-video" elements always have one and show it to
// scripts as `renderingSite`.
#pragma once
#include "base/video_destination.h"
#include "controls/video.h"

namespace html {
namespace behavior {

class zero_video_ctl : public video_ctl, public halvir::fragmented_video_destination {
 public:
  zero_video_ctl() = default;
  ~zero_video_ctl() override;

  // ---- the host's interface -----------------------------------------------------------------
  long add_destination_ref() override { return add_ref(); }
  long release_destination() override { return release(); }
  bool get_interface(const char* name, halvir::video_destination** out) override;
  using video_ctl::get_interface;
  bool is_bound() override;
  bool start_stream(int32_t width, int32_t height, int32_t color_space, halvir::video_transport* transport) override;
  bool stop_stream() override;
  bool push_frame(const uint8_t* data, uint32_t size) override;
  bool push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) override;
  bool push_fragment(const uint8_t* data, uint32_t size, int32_t x, int32_t y, int32_t width, int32_t height) override;

  // ---- player operations over the host's transport ------------------------------------------
  bool load(const tool::string&) override { return true; }
  void unload() override;
  bool is_loaded() override { return loaded.load() == 1; }
  bool is_ended() override;
  double get_duration() override;
  gool::size get_frame_size() override;
  bool play() override;
  void stop() override;
  bool is_playing() override { return playing.load() == 1; }
  void rewind() override { set_position(0); }
  bool set_position(double seconds) override;
  double get_position() override;
  bool set_volume(double v) override;
  double get_volume() override;
  bool set_balance(double b) override;
  double get_balance() override;
  void on_playback_started() override;
  uint32_t tick() override;

  // The frame pixels changed since the last tick, in frame pixels; empty when x0 >= x1 or y0 >= y1.
  gool::rect dirty{0, 0, 0, 0};
  halvir::video_transport* transport = nullptr;

 private:
  void set_transport(halvir::video_transport* t);
  tool::handle<gool::bitmap> bound_bitmap();
};

class custom_video_ctl : public zero_video_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("custom-video"); }
  const hom_class_record* script_class() override;
  bool on_event(view* v, element* el, event_behavior* e) override;
};

// The "video" factory's offer: a host destination for the element when a handler took a
// reference to it while event 212 was sent; none otherwise.
tool::handle<ctl> offer_host_destination(element* el);
void register_custom_video_behavior();

}  // namespace behavior
}  // namespace html
