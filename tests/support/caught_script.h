// Script text that runs a piece of code as global code and gives its value as a string, or the
// exception it threw as "Name: message": the form table-of-cases tests compare.
#pragma once
#include <string>

namespace test_support {

inline std::string caught_script(const std::string& code) {
  std::string quoted = "'";
  for (char c : code) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "(function () { try { return String((0, eval)(" + quoted +
         "')) } catch (e) { return e.name + ': ' + e.message } })()";
}

}  // namespace test_support
