/*
 * Turns the argument list into one command value, reading from left to right and stopping at the
 * first argument it cannot accept. The main loop handles the run form itself and hands everything
 * after --assemble to a second parser with its own options and operands. Both write straight into
 * the caller's command, so it may be half filled after a false return.
 */
#include "command_line.h"

#include <strings.h>

#include <filesystem>

namespace halrun {

namespace {

bool ends_with_nocase(const std::string& s, const char* suffix) {
  // The name must be longer than the suffix, so a bare ".html" does not count. The size test also
  // keeps the pointer arithmetic below inside the string.
  size_t n = std::char_traits<char>::length(suffix);
  return s.size() > n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

bool is_html_file(const std::string& s) {
  return ends_with_nocase(s, ".htm") || ends_with_nocase(s, ".html");
}

bool is_folder(const std::string& s) {
  // With an error_code a missing or unreadable path gives false instead of an exception.
  std::error_code ec;
  return std::filesystem::is_directory(s, ec);
}

bool parse_assemble(const std::vector<std::string>& args, size_t at, command& out, std::string& error) {
  out.kind = command::assemble;
  std::vector<std::string> operands;
  for (size_t i = at; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--icon" || a == "--version-string") {
      if (i + 1 >= args.size()) {
        error = "option " + a + " needs a value";
        return false;
      }
      const std::string& v = args[++i];
      if (a == "--icon") {
        out.icon = v;
      } else {
        // The split is at the first '=', so "A=b=c" gives the name A and the value "b=c". An empty
        // value passes, an empty name does not.
        size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0) {
          error = "--version-string takes NAME=VALUE, not \"" + v + "\"";
          return false;
        }
        out.version_strings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
      }
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option \"" + a + "\"";
      return false;
    } else {
      operands.push_back(a);
    }
  }
  if (operands.size() != 2) {
    error = "--assemble takes a FOLDER and an OUTPUT file";
    return false;
  }
  out.folder = operands[0];
  out.output = operands[1];
  return true;
}

}  // namespace

bool parse_command_line(const std::vector<std::string>& args, const char* debug_env, command& out,
                        std::string& error) {
  out = command();
  out.debug = debug_env && std::string(debug_env) == "on";
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Arguments before --assemble have already been through this loop, so "-d --assemble" keeps
    // debug on.
    if (a == "--assemble") return parse_assemble(args, i + 1, out, error);
    if (a == "-h" || a == "--help") {
      out.kind = command::help;
      return true;
    }
    if (a == "-d" || a == "--debug") {
      out.debug = true;
    } else if (a.rfind("halvir-gfx=", 0) == 0 || a == "ux-theming") {
      // The engine's own switches: it reads them from the process's command line.
    } else if (!a.empty() && a[0] == '-') {
      error = "unknown option \"" + a + "\"";
      return false;
    } else if (!is_html_file(a) && !is_folder(a)) {
      // The HTML test looks at the name alone: a page.html that does not exist passes here and
      // fails only when it is about to be run.
      error = "\"" + a + "\" is not an HTML file (*.htm or *.html) nor a folder";
      return false;
    } else if (!out.document.empty()) {
      error = "one document at a time: \"" + out.document + "\" and \"" + a + "\"";
      return false;
    } else {
      out.document = a;
    }
  }
  return true;
}

const char* usage_text() {
  return "usage: halrun [-d | --debug] [halvir-gfx=gdi|d2d] [FILE.html | FOLDER]\n"
         "       halrun --assemble FOLDER OUTPUT [--icon FILE] [--version-string NAME=VALUE]...\n"
         "A FOLDER runs the first of halrun.zip, halrun.html, halrun.htm, main.htm, main.html, index.htm,\n"
         "index.html in it. Without either, runs the application archived in this executable, or the\n"
         "first of those start files found beside it.\n"
         "The environment variable halrun-debug=on also turns debug mode on.\n";
}

}  // namespace halrun
