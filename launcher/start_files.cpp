/*
 * Probes a folder for the first name in START_FILES and finds the running executable through its
 * /proc link; an empty string stands for failure.
 */
#include "start_files.h"

#include <filesystem>

namespace halrun {

namespace fs = std::filesystem;

std::string find_start_file(const std::string& folder) {
  for (const char* name : START_FILES) {
    std::error_code ec;
    fs::path p = fs::path(folder) / name;
    // A folder called index.html does not count.
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return std::string();
}

std::string executable_path() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string folder_of(const std::string& path) { return fs::path(path).parent_path().string(); }

}  // namespace halrun
