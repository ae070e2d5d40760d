// Implemented by: engine/platform/windows/
// The process application object as the document core sees it; the platform's application object
// implements it and installs itself when it is made.
#pragma once
#include <string>
#include "base/resource.h"
#include "base/slice.h"
#include "base/spell/spell_checker.h"
#include "base/string.h"

namespace html {

class application_port : public tool::resource {
 public:
  // The built-in resource of a path (as "master.css"); empty when there is none.
  virtual tool::bytes builtin_resource(tool::chars path) = 0;
  // The face, height in device-independent pixels, weight and italic flag of a system font
  // ("system-caption", "system-menu", "system-status"; any other name gives the message font).
  // The face stays empty when the platform has none to give.
  virtual bool get_system_font(const std::u16string& /*name*/, std::u16string& /*face*/, int& /*size*/,
                               int& /*weight*/, bool& /*italic*/) {
    return false;
  }

  // The spell checker of a language tag ("en-US"; a bare language takes its first dictionary),
  // made once per language; null when the system has none for it.
  virtual tool::handle<tool::spell_checker> spell_checker(const tool::ustring& /*language*/) {
    return nullptr;
  }

  // The process's application object; null until the platform layer installs one.
  static application_port* current();
  static void install(application_port* app);
};

}  // namespace html
