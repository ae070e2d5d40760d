#include "controls/sys_menu.h"
#include "controls/behavior_registry.h"
#include "controls/buttons.h"
#include "controls/calendar.h"
#include "controls/output_progress.h"
#include "controls/scroll_bar.h"
#include "controls/select_list.h"
#include "controls/expandable_list.h"
#include "controls/menus.h"
#include "controls/virtual_list.h"
#include "controls/slider.h"
#include "controls/column_resizer.h"
#include "controls/file_icons.h"
#include "controls/layer.h"
#include "controls/lottie.h"
#include "controls/video.h"
#include "controls/marquee.h"
#include "controls/masked_edit.h"
#include "controls/number_inputs.h"
#include "controls/style_bag_hyperlink.h"
#include "controls/swipe.h"
#include "controls/textarea.h"
#include "controls/control_factory.h"
#include "editing/htmlarea_ctl.h"
#include "editing/plaintext_ctl.h"
#include "editing/richtext_ctl.h"
#include "controls/windowed.h"

namespace html {

namespace {

// "sticky-scroll" is known by name but makes no control: the element's style does the work, and
// the name falls through to the host's behaviors like an unknown one.
class no_control_factory : public ctl_factory {
 public:
  explicit no_control_factory(const char* name) : ctl_factory(tool::chars(name)) {}
  tool::handle<ctl> create(element*) override { return nullptr; }
};

}  // namespace

// The built-in factories, in the order the registry lists them.
void register_builtin_behaviors() {
  behavior::register_button_behaviors();
  behavior::register_slider_behavior();
  behavior::register_scroll_bar_behavior();
  behavior_registry::register_factory(new no_control_factory("sticky-scroll"));
  behavior::register_output_progress_behaviors();
  behavior::register_text_input_behaviors();
  behavior::register_marquee_behavior();
  behavior::register_lottie_behavior();
  // "video", "custom-video" and "video-coordinator".
  behavior::register_video_behaviors();
  behavior::register_layer_behavior();
  behavior::register_file_icon_behaviors();
  behavior::register_swipe_behaviors();
  behavior::register_column_resizer_behavior();
  behavior::register_numeric_behaviors();
  behavior::register_masked_edit_behavior();
  behavior::register_datetime_behaviors();
  behavior::register_select_behaviors();
  behavior::register_expandable_behaviors();
  behavior::register_menu_behaviors();
  behavior::register_sys_menu_behaviors();
  behavior::register_virtual_list_behavior();
  // The selectable area of the editing folder.
  behavior_registry::register_factory(new control_factory<behavior::htmlarea_ctl>("selectable"));
  // The plain-text editor: lines of text on the rich-text editor's machinery.
  behavior_registry::register_factory(new control_factory<behavior::plaintext_ctl>("plaintext"));
  // The rich-text editor of the editing folder.
  behavior_registry::register_factory(new control_factory<behavior::richtext_ctl>("richtext"));
  behavior::register_hyperlink_behavior();
  behavior::register_frame_behaviors();
  // Registered last, after the window classes its windows use.
  behavior::register_windowed_behavior();
}

}  // namespace html
