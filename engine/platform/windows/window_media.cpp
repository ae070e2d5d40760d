// The media variables a window adds to its view's dictionary.
#include "platform/windows/application.h"
#include "platform/windows/media_sources.h"
#include "platform/windows/window.h"
#include "sys/user/window.h"

namespace mswin {

void window::fill_media_variables(html::media_variables& vars) {
  media_sources s = gather_media_sources(hwnd_ && IsWindow(hwnd_) ? hwnd_ : nullptr);
  s.dpi = resolution();
  s.graphics_layer = graphics_layer();
  if (application* app = get_application()) {
    s.supports_filters = app->supports_filters();
    s.supports_printing = app->supports_printing();
  }
  write_media_variables(s, vars);
}

}  // namespace mswin
