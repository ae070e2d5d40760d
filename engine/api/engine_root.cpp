#include "api/engine_root.h"

#include <mutex>
#include "api/host_callback.h"
#include "dom/ports/style.h"
#include "layout/layout_engine.h"
#include "net/builtin_archive.h"
#include "style/sheets/element_cascade.h"

namespace halvir {

void start_engine() {
  static std::once_flag once;
  std::call_once(once, [] {
    html::install_builtin_archive();
    static html::cascade_services cascade;
    html::install_style_services(&cascade);
    html::install_layout();
    install_host_loader();
  });
}

}  // namespace halvir
