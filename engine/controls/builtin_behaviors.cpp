#include "controls/behavior_registry.h"
#include "controls/buttons.h"
#include "controls/output_progress.h"
#include "controls/scroll_bar.h"
#include "controls/slider.h"

namespace html {

// The built-in factories, in the order the registry lists them.
void register_builtin_behaviors() {
  behavior::register_button_behaviors();
  behavior::register_slider_behavior();
  behavior::register_scroll_bar_behavior();
  behavior::register_output_progress_behaviors();
}

}  // namespace html
