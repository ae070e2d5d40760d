// GDI fonts: the pool, generic families, resolution against the installed families, realization
// into an HFONT and a GDI+ font, and the fallback for characters a font lacks.
#include "backends/gdiplus/font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "backends/gdiplus/font_metrics.h"
#include "base/char_table.h"
#include "sys/user/sysparams.h"

namespace gdi {

namespace {

constexpr unsigned gdi_font_pool_buckets = 32;
constexpr int gdi_purge_every = 101;

// Folds only A to Z: 'Arial' becomes 'arial', while letters outside ASCII keep their case. Names
// are stored and looked up through this function, which makes the map keys match.
std::u16string lower_family(const tool::ustring& s) {
  std::u16string out(s.c_str(), s.length());
  for (char16_t& c : out)
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
  return out;
}

// Raster and vector families are passed over, so is_installed() answers false for them. Returning
// 1 keeps the enumeration going.
int WINAPI collect_installed_family(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LONG_PTR param) {
  if (lf && (type & TRUETYPE_FONTTYPE)) {
    auto* set = reinterpret_cast<std::unordered_map<std::u16string, bool>*>(param);
    (*set)[lower_family(tool::ustring(lf->lfFaceName))] = true;
  }
  return 1;
}

}  // namespace

// The bisection needs the ranges sorted and without overlaps. An entry 0x00030041 starts at 0x41
// and counts 3, so it ends before 0x44: 0x43 is found and 0x44 is not. A font that is not realized
// has no ranges and so has no character.
bool font::has_glyph(uint32_t cp) {
  if (cp > 0xFFFF) return false;
  const uint32_t* first = unicode_ranges.head();
  const uint32_t* last = first + unicode_ranges.length();
  // The first range that ends after the code unit.
  const uint32_t* r = std::lower_bound(first, last, cp, [](uint32_t range, uint32_t c) {
    return (range & 0xFFFF) + (range >> 16) <= c;
  });
  return r != last && cp >= (*r & 0xFFFF) && cp < (*r & 0xFFFF) + (*r >> 16);
}

uint16_t font::glyph_index(uint32_t cp) {
  if (!hfont || cp > 0xFFFF) return 0;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, hfont);
  WCHAR c = WCHAR(cp);
  WORD g = 0;
  if (GetGlyphIndicesW(dc, &c, 1, &g, 10) == GDI_ERROR) g = 0;
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return g;
}

IDWriteFontFace* font::dwrite_face() {
  if (!hfont) return nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, hfont);
  IDWriteFontFace* face = sys::dc_font_face(dc, nullptr);  // held by the HFONT
  DeleteDC(dc);
  return face;
}

// Each handle becomes null once deleted, so the destructor, drop_fonts() and realize_font() can
// call this on a font in any state. The ranges and metrics go too, since they describe the deleted
// font.
void font::drop() {
  if (gp_font) GdipDeleteFont(gp_font);
  gp_font = nullptr;
  if (hfont) DeleteObject(hfont);
  hfont = nullptr;
  design_scale = 1.0f;
  unicode_ranges.clear();
  ascent = descent = x_height = 0;
}

font_service::font_service() : pool_(std::make_unique<tool::handle_pool<font>>(gdi_font_pool_buckets)) {}
font_service::~font_service() = default;

font_service& fonts() {
  static auto* service = new font_service();  // lives for the process, as its fonts may
  return *service;
}

const tool::ustring& font_service::system_font_name() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!system_font_known_) {
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof ncm;
    // A failed call or an empty face name gives Segoe UI. Later changes of the system setting are
    // not picked up.
    system_font_ = SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, ncm.cbSize, &ncm, 0) &&
                           ncm.lfMessageFont.lfFaceName[0]
                       ? tool::ustring(ncm.lfMessageFont.lfFaceName)
                       : tool::ustring(u"Segoe UI");
    system_font_known_ = true;
  }
  return system_font_;
}

int font_service::pooled_font_count() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  return pool_->size();
}

// Interns a font that carries just the request: an equal pooled font comes back if there is one,
// else the request itself is now pooled. The result of the realization is not passed on, so the
// caller may get a font whose gp_font is null, for example for size 0.
tool::handle<gool::font> font_service::create_font(const tool::ustring& family_list, float size, int32_t weight,
                                                   bool italic, int32_t design_metrics) {
  tool::handle<font> pooled;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    tool::handle<font> request(new font(family_list, size, weight, italic, design_metrics));
    pooled = pool_->intern_object(request.ptr());
    if (!pooled) return tool::handle<gool::font>(request.ptr());
    // The same pointer back means that this request was newly inserted. The purge cannot take it,
    // as `request` and `pooled` hold it besides the pool.
    if (pooled.ptr() == request.ptr() && ++insertions_since_purge_ >= gdi_purge_every) purge_pool();
  }
  realize_font(pooled.ptr());
  return tool::handle<gool::font>(pooled.ptr());
}

// The caller holds lock_. A reference count of 1 means that the pool alone holds the font. The
// pool is rebuilt from the shared fonts only when there is something to let go; replacing the old
// one releases the rest, whose destructors delete their GDI objects.
void font_service::purge_pool() {
  insertions_since_purge_ = 0;
  bool unshared = false;
  for (const tool::handle<font>& f : pool_->items()) unshared |= f && f->get_ref_count() == 1;
  if (!unshared) return;
  auto fresh = std::make_unique<tool::handle_pool<font>>(gdi_font_pool_buckets);
  for (const tool::handle<font>& f : pool_->items())
    if (f && f->get_ref_count() > 1) fresh->intern_object(f.ptr());
  pool_ = std::move(fresh);
}

void font_service::drop_fonts() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Each font is dropped explicitly because fonts held elsewhere outlive the pool. An equal
  // request after this gets a new font object, not the one still held.
  for (const tool::handle<font>& f : pool_->items())
    if (f) f->drop();
  pool_ = std::make_unique<tool::handle_pool<font>>(gdi_font_pool_buckets);
  insertions_since_purge_ = 0;
}

bool font_service::is_installed(const tool::ustring& name) {
  std::lock_guard<std::mutex> g(families_lock_);
  // The list is read once, on the first question, so families installed later are not found here.
  if (!installed_filled_) {
    LOGFONTW all{};
    all.lfCharSet = DEFAULT_CHARSET;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &all, &collect_installed_family, reinterpret_cast<LONG_PTR>(&installed_), 0);
    ReleaseDC(nullptr, screen);
    installed_filled_ = true;
  }
  return installed_.count(lower_family(name)) > 0;
}

tool::ustring font_service::resolve_font_family(const tool::ustring& family_list) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  static const struct {
    const char16_t* name;
    const char16_t* list;
  } generics[] = {{u"monospace", u"consolas,courier new"},
                  {u"sans-serif", u"segoe ui,tahoma,arial"},
                  {u"serif", nullptr},  // "times new roman" without asking
                  {u"cursive", u"vladimir script,freestyle script"},
                  {u"fantasy", u"jokeman,comic sans ms"}};
  // The first known item wins, and a generic name ends the walk even if items follow it. For
  // 'nosuch, monospace' the second item recurses into 'consolas,courier new' and gives the first
  // known of the two, else the system font. lock_ is recursive, which allows this.
  for (const tool::ustring& item : gool::split_family_list(family_list)) {
    for (const auto& gen : generics)
      if (tool::eq_ci_z(item(), gen.name))
        return gen.list ? resolve_font_family(tool::ustring(gen.list)) : tool::ustring(u"times new roman");
    if (gool::is_system_item(item)) return system_font_name();
    // Style-sheet fonts come before installed families of the same name, as in CSS.
    if (is_memory_family(item) || is_installed(item)) return item;
  }
  return system_font_name();
}

// A font with both handles is left as it is; a half-made one is dropped and built again. After a
// false result the next call tries afresh.
bool font_service::realize_font(gool::font* gf) {
  auto* f = dynamic_cast<font*>(gf);
  if (!f) return false;
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (f->hfont && f->gp_font) return true;
  f->drop();
  tool::ustring name = gdi_face_name(resolve_font_family(f->family), f->weight, f->italic);
  // A size GDI cannot hold makes no font; nor does one that rounds to no pixels, for which GDI
  // would pick its default height and text of no size would show.
  if (!std::isfinite(f->size) || f->size < 0.5f || f->size > 16384) return false;
  // The negative height asks GDI for the em height, not the cell height. It is rounded to the
  // nearest pixel: 13.4 gives -13 and 13.5 gives -14.
  f->hfont = CreateFontW(-int(f->size + 0.5f), 0, 0, 0, f->weight, f->italic, 0, 0, DEFAULT_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, 0, name.c_str());
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = f->hfont ? SelectObject(dc, f->hfont) : nullptr;
  LOGFONTA logical{};
  if (!f->hfont || GetObjectA(f->hfont, sizeof logical, &logical) == 0 ||
      GdipCreateFontFromLogfontA(dc, &logical, &f->gp_font) != Ok)
    GdipCreateFontFromDC(dc, &f->gp_font);
  GpFontFamily* family = nullptr;
  if (f->gp_font && GdipGetFamily(f->gp_font, &family) == Ok) {
    INT style = (f->weight > 400 ? FontStyleBold : 0) | (f->italic ? FontStyleItalic : 0);
    REAL em_size = 0;
    WORD em_height = 0, spacing = 0, cell_ascent = 0;
    GdipGetFontSize(f->gp_font, &em_size);
    GdipGetEmHeight(family, style, &em_height);
    GdipGetLineSpacing(family, style, &spacing);
    GdipGetCellAscent(family, style, &cell_ascent);
    // With em_size 16 and em_height 2048 the scale is 1/128: a spacing of 2355 gives 18.4, so a
    // line of 19, and an ascent of 1854 gives 14.48, so 14, which leaves a descent of 5. An em
    // height of 0 keeps the values set by drop().
    if (em_height) {
      f->design_scale = em_size / em_height;
      font_metrics m = cell_metrics(spacing * f->design_scale, cell_ascent * f->design_scale);
      f->ascent = m.ascent;
      f->descent = m.descent;
      f->x_height = m.x_height;
    }
    GdipDeleteFontFamily(family);
  }
  f->unicode_ranges.clear();
  DWORD bytes = GetFontUnicodeRanges(dc, nullptr);
  std::vector<uint8_t> set_bytes(bytes);
  auto* set = reinterpret_cast<GLYPHSET*>(set_bytes.data());
  if (bytes && GetFontUnicodeRanges(dc, set) && set->cRanges) {
    // Packs a range into one word: first character 0x41 with 26 glyphs becomes 0x001A0041.
    for (DWORD i = 0; i < set->cRanges; ++i)
      f->unicode_ranges.push(uint32_t(set->ranges[i].wcLow) | (uint32_t(set->ranges[i].cGlyphs) << 16));
    std::sort(f->unicode_ranges.begin(), f->unicode_ranges.end(), [](uint32_t a, uint32_t b) {
      return (a & 0xFFFF) + (a >> 16) < (b & 0xFFFF);
    });
  } else {
    f->unicode_ranges.push(0x20u | (0x5Eu << 16));
  }
  if (old) SelectObject(dc, old);
  DeleteDC(dc);
  return f->gp_font != nullptr;
}

bool font_service::is_memory_family(const tool::ustring& name) {
  std::lock_guard<std::mutex> g(memory_lock_);
  return memory_families_.count(lower_family(name)) > 0;
}

tool::ustring font_service::gdi_face_name(const tool::ustring& resolved, int32_t weight, bool italic) {
  std::lock_guard<std::mutex> g(memory_lock_);
  auto known = memory_families_.find(lower_family(resolved));
  if (known == memory_families_.end() || known->second.empty()) return resolved;
  const memory_face* best = nullptr;
  long best_score = 0;
  for (const memory_face& face : known->second) {
    // A wrong slant costs more than any weight difference between 100 and 900. For 700 italic, a
    // 400 italic face scores 300 and a 700 upright one 10000, so the italic is taken. On a tie the
    // face registered first stays.
    long score = long(face.italic != italic) * 10000 + std::labs(long(weight) - long(face.weight));
    if (!best || score < best_score) {
      best = &face;
      best_score = score;
    }
  }
  return tool::ustring(best->face_name.c_str());
}

bool font_service::add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  std::u16string key = lower_family(family);
  if (key.empty() || !data.start || data.length == 0 || data.length > 0xFFFFFFFFu) return false;
  {
    // A second file for the same family, weight and slant is ignored and counts as success. lock_
    // is held to the end, so no other call can add the face between this check and the push below.
    std::lock_guard<std::mutex> m(memory_lock_);
    auto known = memory_families_.find(key);
    if (known != memory_families_.end())
      for (const memory_face& face : known->second)
        if (face.weight == weight && face.italic == italic) return true;
  }
  DWORD installed = 0;
  // GDI takes its own copy of the bytes, so `data` need not outlive this call.
  HANDLE resource = AddFontMemResourceEx(const_cast<uint8_t*>(data.start), DWORD(data.length), nullptr, &installed);
  if (!resource || installed == 0) return false;
  // The fonts stay installed for the process, as the family name stays known.
  std::vector<std::u16string> declared = sys::memory_font_families(resource);
  if (declared.empty()) return false;
  static const bool released_at_exit = std::atexit(&font_service::release_memory_fonts_at_exit) == 0;
  (void)released_at_exit;
  std::lock_guard<std::mutex> m(memory_lock_);
  memory_families_[key].push_back(memory_face{weight, italic, declared.front(), resource});
  return true;
}

void font_service::release_memory_fonts_at_exit() {
  font_service& s = fonts();
  std::lock_guard<std::recursive_mutex> g(s.lock_);
  // The fonts go first so that no pooled HFONT still uses a memory font when that is removed.
  // lock_ is taken before memory_lock_, the same order as in realize_font() and add_memory_font().
  s.drop_fonts();
  std::lock_guard<std::mutex> m(s.memory_lock_);
  for (auto& family : s.memory_families_)
    for (const memory_face& face : family.second) RemoveFontMemResourceEx(face.resource);
  s.memory_families_.clear();
}

// True whenever the base is a font of this backend, even if no font has the character. Candidates
// take over the base's size, weight and slant. Code points above U+FFFF end with the base font, as
// has_glyph() finds none of them.
bool font_service::fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list,
                                 gool::font* base_font, const tool::ustring&, int, uint32_t code_point) {
  auto* base = dynamic_cast<font*>(base_font);
  if (!base) return false;
  std::lock_guard<std::recursive_mutex> g(lock_);
  auto make = [&](const tool::ustring& name) {
    return create_font(name, base->size, base->weight, base->italic, base->design_metrics);
  };
  for (const tool::ustring& item : gool::split_family_list(family_list)) {
    tool::ustring name = resolve_font_family(item);
    if (name == base->family) continue;
    tool::handle<gool::font> f = make(name);
    if (f && f->has_glyph(code_point)) {
      out = f;
      return true;
    }
  }
  tool::handle<gool::font> system = make(system_font_name());
  if (system && system->has_glyph(code_point)) {
    out = system;
    return true;
  }
  // Linking: the first installed family that has the character.
  auto known = linked_.find(code_point);
  // The result is kept even when empty, so the search for a character that no family has runs
  // once.
  if (known == linked_.end()) known = linked_.emplace(code_point, sys::family_with_character(code_point)).first;
  if (!known->second.empty()) {
    tool::handle<gool::font> linked = make(tool::ustring(known->second.c_str()));
    if (linked && linked->has_glyph(code_point)) {
      out = linked;
      return true;
    }
  }
  out = base_font;
  return true;
}

}  // namespace gdi
