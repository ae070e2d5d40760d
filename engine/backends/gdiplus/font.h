// gdi::font: a font of the GDI+ backend, realized into an HFONT and the GDI+ font made from it,
// with the family's design scale and the UTF-16 ranges the font covers. gdi::font_service is the
// backend's font half: one process-wide pool, family resolution against the installed families,
// realization, and the choice of a font for a character a run's font lacks.
#pragma once

#include <mutex>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/array.h"
#include "base/pool.h"
#include "graphics/font.h"
#include "graphics/font_keys.h"
#include "graphics/ports/application_fonts.h"
#include "sys/gdi/gdi.h"
#include "sys/gdiplus/gdiplus.h"

namespace gdi {

class font : public gool::font {
 public:
  HFONT hfont = nullptr;
  GpFont* gp_font = nullptr;
  // Pixels per design unit once realized.
  float design_scale = 1.0f;
  // Each entry: the first UTF-16 code unit of a range in the low 16 bits, the number of code units
  // in the high 16 bits; sorted ascending.
  tool::array<uint32_t> unicode_ranges;

  using gool::font::font;
  font(const font& request) : gool::font(request) {}
  ~font() override { drop(); }

  uint32_t hash() const override { return pool_hash(); }
  // Whether a range holds the code unit; code points above U+FFFF are never found.
  bool has_glyph(uint32_t code_point) override;
  uint16_t glyph_index(uint32_t code_point) override;
  IDWriteFontFace* dwrite_face() override;
  // Deletes the GDI+ font and the HFONT; the next realization makes them again.
  void drop();

  friend uint32_t hash_value(const font& f) { return f.hash(); }
  friend bool operator==(const font& a, const font& b) { return a.same_key(b); }
};

class font_service : public gool::application_fonts {
 public:
  font_service();
  ~font_service() override;

  tool::handle<gool::font> create_font(const tool::ustring& family_list, float size, int32_t weight, bool italic,
                                       int32_t design_metrics) override;
  void drop_fonts() override;
  tool::ustring resolve_font_family(const tool::ustring& family_list) override;
  // Installs the font file for the process (AddFontMemResourceEx) and knows the family name by it
  // from then on; each weight and slant of a family may come from a file of its own. False when
  // the bytes hold no font.
  bool add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) override;
  // The family list, then the system font, then the first installed family with the character;
  // the base font when none has it.
  bool fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list, gool::font* base,
                     const tool::ustring& locale, int script_class, uint32_t code_point) override;
  bool realize_font(gool::font* f) override;

  // The face name of the system message font, asked once.
  const tool::ustring& system_font_name();
  int pooled_font_count();

 private:
  bool is_installed(const tool::ustring& name);
  bool is_memory_family(const tool::ustring& name);
  // At the end of the process: the pooled fonts are dropped and the installed files removed.
  static void release_memory_fonts_at_exit();
  // The name GDI knows a resolved family by: for a family registered from memory, the family its
  // file declares for the face nearest the weight and slant; else the name itself.
  tool::ustring gdi_face_name(const tool::ustring& resolved, int32_t weight, bool italic);
  void purge_pool();

  std::recursive_mutex lock_;
  std::unique_ptr<tool::handle_pool<font>> pool_;
  int insertions_since_purge_ = 0;
  tool::ustring system_font_;
  bool system_font_known_ = false;
  std::mutex families_lock_;
  std::unordered_map<std::u16string, bool> installed_;  // lower-cased names
  bool installed_filled_ = false;
  std::unordered_map<uint32_t, std::u16string> linked_;  // code point -> family with it
  // One face registered from memory: what the style sheet asked for and the family its file declares.
  struct memory_face {
    int32_t weight = 400;
    bool italic = false;
    std::u16string face_name;
    HANDLE resource = nullptr;
  };
  std::mutex memory_lock_;
  std::unordered_map<std::u16string, std::vector<memory_face>> memory_families_;  // lower-cased names
};

// The backend's process-wide font service.
font_service& fonts();

}  // namespace gdi
