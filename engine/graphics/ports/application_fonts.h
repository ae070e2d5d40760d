// Implemented by: engine/backends/direct2d/, engine/backends/gdiplus/ (its font service)
// The font operations of the process application object: creating, realizing and resolving fonts,
// fonts registered from memory, and the choice of a font for a character a run's font lacks. Each
// backend's application implements them beside gool::application (ports/application.h).
#pragma once

#include <functional>

#include "base/array.h"
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"
#include "graphics/font.h"
#include "sys/dwrite/dwrite.h"

namespace gool {

class application_fonts {
 public:
  virtual ~application_fonts() = default;

  // One family registered from memory (style-sheet fonts) with its faces.
  class memory_font_family : public tool::resource {
   public:
    struct face {
      int32_t weight = 400;
      bool italic = false;
      sys::com_ptr<IDWriteFontCollection> collection;  // Direct2D: the face's own collection
      tool::array<uint8_t> data;                       // the font file
    };
    tool::array<face> faces;
  };

  // A pooled, realized font for the request.
  virtual tool::handle<font> create_font(const tool::ustring& family_list, float size, int32_t weight,
                                         bool italic, int32_t design_metrics) = 0;
  // Releases the platform objects of every pooled font and empties the pool.
  virtual void drop_fonts() = 0;
  // The name of one existing family for a family list.
  virtual tool::ustring resolve_font_family(const tool::ustring& family_list) = 0;
  // Registers a font file (bytes stay the caller's) under the family name.
  virtual bool add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) = 0;
  // A font that has the code point, for a run whose `base` font lacks it; true when `out` is set.
  // `script_class` 0 means: classify the code point.
  virtual bool fallback_font(tool::handle<font>& out, const tool::ustring& family_list, font* base,
                             const tool::ustring& locale, int script_class, uint32_t code_point) = 0;
  // Installed families in order; the name callback returns false to stop. Answers false when the
  // backend cannot list them.
  virtual bool enum_font_families(const std::function<bool(const tool::ustring&)>& /*name*/,
                                  const std::function<void(uint32_t, uint32_t)>& /*range*/) {
    return false;
  }
  virtual bool realize_font(font* f) = 0;
  virtual bool create_memory_font_collection(memory_font_family::face& /*face*/) { return false; }
};

// The fonts style sheets register their faces with: those a backend that sets text in fonts of its
// own installed (the GDI+ backend), else the installed application's; null when neither exists.
application_fonts* sheet_fonts();
// Null gives the registrations back to the installed application.
void install_sheet_fonts(application_fonts* fonts);

}  // namespace gool
