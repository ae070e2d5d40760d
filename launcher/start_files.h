// The start files halrun looks for beside its executable when no document is named, in order.
#pragma once
#include <string>

namespace halrun {

inline constexpr const char* START_FILES[] = {"halrun.zip", "halrun.html", "halrun.htm", "main.htm",
                                              "main.html",  "index.htm",   "index.html"};

// The first start file that exists as a regular file in the folder; empty when none does.
std::string find_start_file(const std::string& folder);

// The folder of the running executable (from /proc/self/exe), and its full path.
std::string executable_path();
std::string folder_of(const std::string& path);

}  // namespace halrun
