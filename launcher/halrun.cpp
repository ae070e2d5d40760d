// halrun: runs an HTML application as a desktop program through the engine's public API, or
// assembles a new executable that carries an application folder.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/app_archive.h"
#include "api/debug_stream.h"
#include "api/halvir.h"
#include "app_source.h"
#include "appended_archive.h"
#include "command_line.h"
#include "start_files.h"

namespace {

namespace fs = std::filesystem;

// The launcher's flags for its main window: title bar, resizable, system menu, main window.
constexpr uint32_t MAIN_WINDOW_FLAGS =
    HALVIR_WINDOW_TITLEBAR | HALVIR_WINDOW_RESIZEABLE | HALVIR_WINDOW_CONTROLS | HALVIR_WINDOW_MAIN;
constexpr int SW_SHOW_NORMAL = 1;

int fail(const std::string& message, int code = 1) {
  std::fprintf(stderr, "halrun: %s\n", message.c_str());
  return code;
}

// A local path as a "file://" URL: bytes other than letters, digits, "/" and "-._~" are
// percent-encoded, so the URL is ASCII.
std::u16string file_url(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::u16string out = u"file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += char16_t(c);
    } else {
      out += u'%';
      out += char16_t(hex[c >> 4]);
      out += char16_t(hex[c & 15]);
    }
  }
  return out;
}

bool read_file(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

int assemble(const halrun::command& cmd) {
  std::error_code ec;
  if (!fs::is_directory(cmd.folder, ec)) return fail("\"" + cmd.folder + "\" is not a folder");
  if (halrun::find_start_file(cmd.folder).empty())
    return fail("\"" + cmd.folder + "\" holds no start document (main.html, index.html, ...)");
  // Icon and version strings ride in the archive: this platform's executables have no resources.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> extra;
  if (!cmd.icon.empty()) {
    std::vector<uint8_t> icon;
    if (!read_file(cmd.icon, icon)) return fail("cannot read the icon \"" + cmd.icon + "\"");
    extra.emplace_back(".halrun/icon" + fs::path(cmd.icon).extension().string(), std::move(icon));
  }
  if (!cmd.version_strings.empty()) {
    std::string text;
    for (const auto& [name, value] : cmd.version_strings) text += name + "=" + value + "\n";
    extra.emplace_back(".halrun/version.txt", std::vector<uint8_t>(text.begin(), text.end()));
  }
  std::vector<uint8_t> archive;
  if (!halvir::pack_application_folder(cmd.folder, extra, archive))
    return fail("cannot pack \"" + cmd.folder + "\" (unreadable files, or too many or too large)");
  std::string error;
  if (!halrun::assemble_executable(halrun::executable_path(), archive, cmd.output, error)) return fail(error);
  std::printf("halrun: wrote %s with %zu bytes of application archive%s.\n", cmd.output.c_str(), archive.size(),
              extra.empty() ? "" : "; the icon and version strings are stored in the appended data");
  return 0;
}

// The start file of a folder as a URL; a message in `error` when it has none this build runs.
std::u16string folder_start_url(const std::string& folder, const std::string& where, std::string& error) {
  std::string start = halrun::find_start_file(folder);
  if (start.empty()) {
    error = "nothing to run: name an HTML file, or put one of halrun.zip, halrun.html, halrun.htm, "
            "main.htm, main.html, index.htm, index.html " +
            where;
    return {};
  }
  if (start.ends_with(".zip")) {
    error = start + ": applications in ZIP archives cannot be run by this build";
    return {};
  }
  std::error_code ec;
  return file_url(fs::absolute(start, ec).lexically_normal().string());
}

// Whether the launcher shows the window itself: the engine puts a window whose root has a
// "window-state" in that state when the document loads. A root that asks for a hidden window gets
// it shown all the same: nothing could show it later, and a launcher must not run on without a window.
bool launcher_shows(const halvir_host_api* api, HWINDOW window) {
  char state[32] = "";
  uint32_t size = sizeof state;
  if (!api->root_attribute || !api->root_attribute(window, "window-state", state, &size)) return true;
  return std::string(state) == "hidden";
}

int run(const halrun::command& cmd) {
  const halvir_host_api* api = HalvirAPI();
  halrun::app_source app(api);
  std::u16string url;
  std::string error;
  std::error_code ec;
  if (!cmd.document.empty() && fs::is_directory(cmd.document, ec)) {
    url = folder_start_url(cmd.document, "in " + cmd.document, error);
    if (url.empty()) return fail(error);
  } else if (!cmd.document.empty()) {
    if (!fs::is_regular_file(cmd.document, ec))
      return fail("cannot open \"" + cmd.document + "\": no such file");
    url = file_url(fs::absolute(cmd.document, ec).lexically_normal().string());
  } else {
    std::string exe = halrun::executable_path();
    halrun::appended_archive own = halrun::read_appended_archive(exe);
    if (own.state == halrun::appended_archive::corrupt) return fail(own.error, 3);
    if (own.state == halrun::appended_archive::found) {
      if (!app.open(std::move(own.bytes)))
        return fail(exe + ": the appended application archive is damaged", 3);
      url = app.start_url();
      if (url.empty()) return fail(exe + ": the appended application archive holds no start document", 3);
    } else {
      url = folder_start_url(halrun::folder_of(exe), "beside " + exe, error);
      if (url.empty()) return fail(error);
    }
  }

  if (cmd.debug) {
    // Debug mode: every window in it, and what scripts and the engine report goes to stderr.
    if (api->set_option) api->set_option(nullptr, HALVIR_OPTION_DEBUG_MODE, 1);
    if (api->setup_debug_output) api->setup_debug_output(nullptr, stderr, &halvir::write_debug_output);
  }
  api->set_callback(nullptr, &halrun::app_source::callback, &app);
  if (!api->create_window || !api->load_file || !api->app_exec)
    return fail("this build of the engine cannot open windows yet");
  uint32_t flags = MAIN_WINDOW_FLAGS | (cmd.debug ? HALVIR_WINDOW_ENABLE_DEBUG : 0);
  HWINDOW window = api->create_window(flags, nullptr, nullptr, &app, nullptr);
  if (!window)
    return fail("cannot create the main window (is there a display? DISPLAY is " +
                std::string(std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset") + ")");
  api->set_callback(window, &halrun::app_source::callback, &app);
  if (!api->load_file(window, url.c_str())) {
    return fail("cannot load " + std::string(url.begin(), url.end()));
  }
  if (launcher_shows(api, window) && (!api->show_window || !api->show_window(window, SW_SHOW_NORMAL)))
    return fail("cannot show the main window");
  return api->app_exec(HALVIR_APP_RUN_LOOP, 0, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  halrun::command cmd;
  std::string error;
  if (!halrun::parse_command_line(args, std::getenv("halrun-debug"), cmd, error)) {
    std::fprintf(stderr, "halrun: %s\n%s", error.c_str(), halrun::usage_text());
    return 2;
  }
  switch (cmd.kind) {
    case halrun::command::help:
      std::fputs(halrun::usage_text(), stdout);
      return 0;
    case halrun::command::assemble:
      return assemble(cmd);
    case halrun::command::run:
      break;
  }
  return run(cmd);
}
