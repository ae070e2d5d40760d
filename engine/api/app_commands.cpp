#include "api/app_commands.h"

#include <string>
#include <vector>
#include "api/halvir.h"
#include "base/utf.h"
#include "platform/windows/application.h"

namespace halvir {

int app_exec(uint32_t command, intptr_t param, const char* const* argv) {
  mswin::application* app = mswin::get_application();
  if (!app) return 0;
  switch (command) {
    case HALVIR_APP_QUIT:
      app->quit(int(param));
      return 1;
    case HALVIR_APP_RUN_LOOP:
      return app->run_message_loop();
    case HALVIR_APP_START: {
      if (param < 0 || (param > 0 && !argv)) return 0;
      std::vector<std::u16string> arguments;
      for (intptr_t i = 0; i < param; ++i) {
        if (!argv[i]) return 0;
        tool::ustring u = tool::utf8_to_ustring(tool::chars(argv[i], std::char_traits<char>::length(argv[i])));
        arguments.emplace_back(u.c_str(), size_t(u.length()));
      }
      return app->start(arguments) ? 1 : 0;
    }
    default:
      return 0;
  }
}

}  // namespace halvir
