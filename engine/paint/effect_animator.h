// html::effect_animator: shows the change of an element between two states as a picture effect. The
// element is painted once in its old state and once in its new state into two bitmaps; while the
// effect runs its painting is replaced by a blend, slide, removal or scroll between the pictures.
// A style that declares an effect ("transition: blend 300ms") starts one when a change of that
// element needs only a repaint; changing back while it runs plays it backwards from where it is.
// html::effect_animator_worker runs a change of the tree (a callable) between the two pictures.
#pragma once
#include <functional>

#include "dom/ports/animation.h"
#include "graphics/image/bitmap.h"
#include "style/cascade/style.h"
#include "style/values/easing.h"

namespace html {

class effect_animator : public animation {
 public:
  HALVIR_TYPE_TOKEN(effect_animator, animation)
  // Direction states: not chosen yet, forward, forward run back, backward, backward run back.
  static constexpr int32_t MODE_UNSET = int32_t(0x80000000u);
  enum : int32_t { FORWARD = 0, FORWARD_REVERSED = 1, BACKWARD = 2, BACKWARD_REVERSED = 3 };

  tool::chars class_name() const override { return tool::chars("effect_animator"); }
  tool::chars name() const override { return tool::chars("blend", 5); }
  bool stops_when_hidden(view*, element*) override { return true; }
  uint32_t event_code() const override { return 160; }
  bool animates_style() const override { return false; }
  uint32_t start(view* v, element* el, style_port* now, style_port* before) override;
  uint32_t step(view* v, element* el, uint32_t t) override;
  bool paint_element(view* v, gool::graphics* g, element* el, gool::point at) override {
    return paint_effect(v, g, el, at, false);
  }
  bool paint_content(view* v, gool::graphics* g, element* el, gool::point at) override {
    return paint_effect(v, g, el, at, true);
  }
  bool paints_outlines(view* v, element* el) override { return showing(v, el, false); }
  // The element changed style again while the effect runs: true when it runs back from where it
  // is (the element went back to the state it came from); false stops it.
  virtual bool restyle(view* v, element* el, style_port* now, style_port* before);
  // Make the element's used style its old, or its new, style (the pictures are taken in between).
  virtual bool show_old_state(view* v, element* el);
  virtual bool show_new_state(view* v, element* el);
  virtual bool uses_given_effect() const { return false; }

  // The eased progress of the effect at the animator's present time, 0 to 1 (mode applied).
  float progress(element* el, view* v) const;

  tool::handle<animated_effect> effect;
  bool content_only = false;
  int32_t mode = MODE_UNSET;
  ease::easing easing;
  uint32_t duration = 0;
  tool::handle<gool::bitmap> old_image, new_image;
  tool::handle<style_port> old_style, new_style;
  gool::rect snapshot_area;  // the element's coordinates: relative to its position in the view
  uint32_t started = 0, now = 0, ends = 0;

 protected:
  bool paint_effect(view* v, gool::graphics* g, element* el, gool::point at, bool content);
  // Whether the pictures are shown now in place of the element (or of its content).
  bool showing(view* v, element* el, bool content);
  // The two pictures: the whole element (blend kinds) or its content (the moving kinds).
  void take_snapshots(view* v, element* el, bool content);
};

class effect_animator_worker : public effect_animator {
 public:
  HALVIR_TYPE_TOKEN(effect_animator_worker, effect_animator)
  using mutation_fn = std::function<bool(view*, element*)>;
  explicit effect_animator_worker(mutation_fn m) : mutation(std::move(m)) {}

  tool::chars class_name() const override { return tool::chars("effect_animator_worker"); }
  bool restyle(view*, element*, style_port*, style_port*) override { return true; }
  bool show_old_state(view*, element*) override { return true; }
  bool show_new_state(view* v, element* el) override;
  bool uses_given_effect() const override { return true; }

  mutation_fn mutation;
};

// Runs `mutation` on the element between a picture of its old state and one of its new state and
// plays the effect given (or the one the element's style declares) between them. Without an effect
// to play the mutation runs at once and the answer is null.
tool::handle<effect_animator> create_effect_worker(element* el, view* v, effect_animator_worker::mutation_fn mutation,
                                                   animated_effect* effect, int32_t mode);

// What a change of an element's computed style does to its effect: retargets a running one
// (stopping it when it refuses), else starts one when the new style declares an effect. True when
// an effect runs on.
bool start_style_effect(view* v, element* el, style* now, style* before);

}  // namespace html
