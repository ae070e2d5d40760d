// "lottie": plays a Lottie animation (vector animation in JSON) in an element. rlottie parses and
// renders the frames into bitmaps; the current frame is the element's foreground image, placed by
// the element's foreground position, size and repeat. While playing, an animation in the element's
// chain steps the player: each step shows the frame rendered at the step before and starts
// rendering the next one on rlottie's threads. Script class "lottie".
#pragma once
#include <cstdint>
#include <memory>
#include "base/array.h"
#include "base/string.h"
#include "dom/element.h"
#include "dom/ports/animation.h"
#include "dom/ports/control.h"
#include "graphics/image/bitmap.h"

namespace html {

class request;

namespace behavior {

class lottie_ctl : public ctl {
 public:
  lottie_ctl();
  ~lottie_ctl() override;

  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("lottie"); }
  int type_code() const override { return CTL_MEDIA; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void on_size(view* v, element* el) override;
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  gool::image* get_image(view*, element*) override { return current_bitmap.ptr(); }

  // Loads the animation at the URL (synchronously); false when it is the one loaded already.
  bool load(const tool::string& url);
  // Installs the animation the request brought; a document rlottie refuses changes nothing.
  void on_data(request* rq);
  // One property override: the key path, the property's name and a style value.
  bool set_property(const tool::ustring& path, const tool::ustring& prop, const tool::value& value);
  // set_property, then the element repaints and the cached frames go.
  bool update(const tool::ustring& path, const tool::ustring& prop, const tool::value& value);
  void update_size();
  bool seek(int32_t n);
  // One step of the player; false when the animation is to end.
  bool advance();
  // Plays the range [start, end): integers are frames, floats positions from 0 to 1.
  bool play(const tool::value& start, const tool::value& end);
  bool stop();
  bool loaded() const;

  // The animation's steps as the view runs them: the first delay, the next one, the end.
  uint32_t start_run();
  uint32_t step_run();
  void stopped_run();

  view* view_ = nullptr;
  element* element_ = nullptr;
  tool::string src;
  bool loop = false;
  bool autoplay = false;
  float speed = 1.0f;
  bool playing = false;
  bool forward = true;
  int32_t frame = 0;
  int32_t frame_count = 0;
  int32_t first_frame = 0;
  int32_t last_frame = 0;
  uint32_t frame_ms = 0;
  uint32_t duration_ms = 0;
  int32_t render_width = 0;
  int32_t render_height = 0;
  // rlottie's animation and the render under way on its threads.
  struct player;
  std::unique_ptr<player> player_;
  tool::handle<gool::bitmap> current_bitmap;
  tool::handle<gool::bitmap> next_bitmap;
  tool::array<tool::handle<gool::bitmap>> frame_cache;

 private:
  void apply_param(element* child);
  void reset_frame_cache();
  void wait_for_render();
  void refresh();
  void post_loop_event();
  void start_in_view();
  void stop_in_view();
  uint32_t step_delay() const;
  tool::handle<gool::bitmap> render_frame(int32_t n, bool async);
};

// The animation in the element's chain that drives a playing lottie control.
class lottie_animation : public animation {
 public:
  HALVIR_TYPE_TOKEN(lottie_animation, animation)
  explicit lottie_animation(lottie_ctl* c) : owner(c) {}
  tool::chars class_name() const override { return tool::chars("lottie_animation"); }
  tool::chars name() const override { return tool::chars("lottie", 6); }
  uint32_t start(view*, element*, style_port*, style_port*) override { return owner->start_run(); }
  uint32_t step(view*, element*, uint32_t) override { return owner->step_run(); }
  void stop(view* v, element* el) override {
    owner->stopped_run();
    animation::stop(v, el);
  }
  gool::image* fore_image(view*) override { return owner->current_bitmap.ptr(); }

  tool::handle<lottie_ctl> owner;
};

// The JSON text with every image asset that is not embedded as a "data:" URL taken out, so a
// document never makes the renderer read files. The text as it was when it names no such asset.
tool::string lottie_embedded_assets_only(const tool::string& json);

void register_lottie_behavior();

}  // namespace behavior
}  // namespace html
