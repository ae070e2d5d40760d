#include "paint/script_animator.h"

#include <algorithm>

#include "dom/ports/view.h"

namespace html {

namespace {
constexpr uint32_t SCRIPT_FRAME_MS = 16;
}

script_animator::script_animator() : easing(ease::easing_from_text(tool::wchars(u"linear"))) {}

uint32_t script_animator::start(view* v, element* el, style_port*, style_port*) {
  return step(v, el, v->current_time());
}

uint32_t script_animator::step(view* v, element* el, uint32_t now) {
  tool::handle<animation> hold(this);
  double p = 0;
  if (duration != -1) {
    uint32_t e = now - start_time;
    if (duration <= 0 || e >= uint32_t(duration)) {
      if (callback) callback->call(v, el, double(easing.at(1.0f)));
      return 0;
    }
    p = double(e) / double(duration);
  }
  if (easing) p = double(easing.at(float(p)));
  if (!callback) return 0;
  if (!callback->call(v, el, p)) return 0;
  return frame_interval == -1 ? SCRIPT_FRAME_MS : uint32_t(std::max(frame_interval, 1));
}

}  // namespace html
