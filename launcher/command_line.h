// halrun's command line and environment: what to run and how.
//
//   halrun [-d | --debug] [FILE.htm | FILE.html | FOLDER]
//   halrun --assemble FOLDER OUTPUT [--icon FILE] [--version-string NAME=VALUE]...
//
// The environment variable "halrun-debug" with the value "on" also turns debug mode on. A folder
// runs its start file; without a file or folder the start files beside the executable are probed
// (see start_files.h).
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace halrun {

struct command {
  enum kind_t { run, assemble, help } kind = run;
  bool debug = false;
  std::string document;  // run: the file or folder named on the command line, or empty
  // assemble:
  std::string folder, output, icon;
  std::vector<std::pair<std::string, std::string>> version_strings;
};

// False with a message for unknown options, missing or extra operands, and operands that are
// neither HTML files nor folders. `debug_env` is the value of "halrun-debug" (null when unset).
bool parse_command_line(const std::vector<std::string>& args, const char* debug_env, command& out,
                        std::string& error);

const char* usage_text();

}  // namespace halrun
