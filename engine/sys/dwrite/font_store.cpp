// Loading faces (FreeType, HarfBuzz, cairo) and building the collections from fontconfig.
#include "sys/dwrite/font_store.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <fontconfig/fcfreetype.h>
#include <hb-ot.h>
#include <hb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <map>

namespace sys::dwrite {

namespace {

// The shipped configuration, compiled in from fonts.conf.
const char shipped_config[] =
#include "fonts_conf.inc"
    ;

std::mutex& library_lock() {
  static std::mutex m;
  return m;
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) return FT_Library(nullptr);
    return l;
  }();
  return lib;
}

std::string& configured_file() {
  static std::string path;
  return path;
}

// The shipped configuration with its font cache in a folder named after the configuration's text:
// fontconfig keeps a folder's scanned fonts (with the family names the configuration adds) until
// the folder itself changes, so a changed configuration must not read the caches of another.
const std::string& shipped_config_text() {
  static const std::string text = [] {
    std::string t = shipped_config;
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (unsigned char c : t) h = (h ^ c) * 1099511628211ull;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%016llx", static_cast<unsigned long long>(h));
    const std::string folder = "halvir/fontconfig";
    if (size_t at = t.find(folder + "</cachedir>"); at != std::string::npos)
      t.insert(at + folder.size(), suffix);
    return t;
  }();
  return text;
}

FcConfig* make_config() {
  FcConfig* config = FcConfigCreate();
  if (!config) return nullptr;
  std::string file = configured_file();
  if (file.empty())
    if (const char* env = std::getenv("HALVIR_FONTCONFIG_FILE")) file = env;
  bool loaded = file.empty()
                    ? FcConfigParseAndLoadFromMemory(
                          config, reinterpret_cast<const FcChar8*>(shipped_config_text().c_str()), FcTrue)
                    : FcConfigParseAndLoad(config, (const FcChar8*)file.c_str(), FcTrue);
  if (!loaded || !FcConfigBuildFonts(config)) {
    FcConfigDestroy(config);
    return nullptr;
  }
  return config;
}

DWRITE_FONT_STRETCH stretch_of(int width) {
  static const int widths[] = {50, 63, 75, 88, 100, 113, 125, 150, 200};
  int best = 0;
  for (int i = 1; i < 9; ++i)
    if (std::abs(widths[i] - width) < std::abs(widths[best] - width)) best = i;
  return DWRITE_FONT_STRETCH(best + 1);
}

DWRITE_FONT_STYLE style_of(int slant) {
  if (slant >= FC_SLANT_OBLIQUE) return DWRITE_FONT_STYLE_OBLIQUE;
  if (slant >= FC_SLANT_ITALIC) return DWRITE_FONT_STYLE_ITALIC;
  return DWRITE_FONT_STYLE_NORMAL;
}

}  // namespace

face_data::~face_data() {
  if (cairo) cairo_font_face_destroy(cairo);
  if (hb) hb_font_destroy(hb);
  if (ft) {
    std::lock_guard<std::mutex> g(library_lock());
    FT_Done_Face(ft);
  }
}

DWRITE_FONT_METRICS read_metrics(FT_Face ft) {
  DWRITE_FONT_METRICS m{};
  // FreeType leaves the em size of a font of bitmaps only (colour emoji) at 0; its head table
  // still says what the other tables' units are.
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HEAD));
  unsigned upem = ft->units_per_EM ? ft->units_per_EM : head && head->Units_Per_EM ? head->Units_Per_EM : 1000;
  m.designUnitsPerEm = UINT16(upem);
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA));
  int ascent = ft->ascender, descent = -ft->descender, gap = 0;
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    if (os2->fsSelection & (1 << 7)) {  // USE_TYPO_METRICS
      ascent = os2->sTypoAscender;
      descent = -os2->sTypoDescender;
      gap = os2->sTypoLineGap;
    } else {
      ascent = os2->usWinAscent;
      descent = os2->usWinDescent;
      if (hhea) gap = std::max(0, hhea->Ascender - hhea->Descender + hhea->Line_Gap - ascent - descent);
    }
  } else if (hhea) {
    gap = hhea->Line_Gap;
  }
  m.ascent = UINT16(std::clamp(ascent, 0, 65535));
  m.descent = UINT16(std::clamp(descent, 0, 65535));
  m.lineGap = int16_t(std::clamp(gap, -32768, 32767));
  auto glyph_top = [&](FT_ULong ch) -> int {
    FT_UInt g = FT_Get_Char_Index(ft, ch);
    if (!g || FT_Load_Glyph(ft, g, FT_LOAD_NO_SCALE) != 0) return 0;
    FT_BBox box;
    FT_Outline_Get_CBox(&ft->glyph->outline, &box);
    return int(box.yMax);
  };
  int x_height = os2 && os2->version >= 2 ? os2->sxHeight : 0;
  int cap_height = os2 && os2->version >= 2 ? os2->sCapHeight : 0;
  if (x_height <= 0 && FT_IS_SCALABLE(ft)) x_height = glyph_top('x');
  if (cap_height <= 0 && FT_IS_SCALABLE(ft)) cap_height = glyph_top('H');
  if (x_height <= 0) x_height = m.designUnitsPerEm / 2;
  if (cap_height <= 0) cap_height = m.ascent;
  m.xHeight = UINT16(std::clamp(x_height, 0, 65535));
  m.capHeight = UINT16(std::clamp(cap_height, 0, 65535));
  m.underlinePosition = int16_t(ft->underline_position);
  m.underlineThickness = UINT16(std::max<int>(ft->underline_thickness, 1));
  m.strikethroughPosition = os2 ? os2->yStrikeoutPosition : int16_t(m.xHeight / 2);
  m.strikethroughThickness =
      os2 && os2->yStrikeoutSize > 0 ? UINT16(os2->yStrikeoutSize) : m.underlineThickness;
  return m;
}

face_ptr open_face(const font_source& source) {
  static std::mutex cache_lock;
  static std::map<std::pair<std::string, int>, std::weak_ptr<face_data>> file_faces;
  std::lock_guard<std::mutex> cg(cache_lock);
  std::pair<std::string, int> key;
  if (source.bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "mem:%p", static_cast<const void*>(source.bytes.get()));
    key = {buf, source.index};
  } else {
    key = {source.path, source.index};
  }
  if (auto found = file_faces[key].lock()) return found;

  auto face = std::make_shared<face_data>();
  face->bytes = source.bytes;
  {
    std::lock_guard<std::mutex> g(library_lock());
    if (!library()) return nullptr;
    FT_Error err = source.bytes ? FT_New_Memory_Face(library(), source.bytes->data(),
                                                     FT_Long(source.bytes->size()), source.index, &face->ft)
                                : FT_New_Face(library(), source.path.c_str(), source.index, &face->ft);
    if (err != 0) {
      face->ft = nullptr;
      return nullptr;
    }
  }
  face->metrics = read_metrics(face->ft);
  face->upem = face->metrics.designUnitsPerEm;
  hb_blob_t* blob =
      source.bytes ? hb_blob_create(reinterpret_cast<const char*>(source.bytes->data()),
                                    unsigned(source.bytes->size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr)
                   : hb_blob_create_from_file(source.path.c_str());
  hb_face_t* hface = hb_face_create(blob, unsigned(source.index));
  hb_blob_destroy(blob);
  face->hb = hb_font_create(hface);
  hb_face_destroy(hface);
  hb_font_set_scale(face->hb, int(face->upem), int(face->upem));
  hb_font_make_immutable(face->hb);
  face->cairo = cairo_ft_font_face_create_for_ft_face(face->ft, FT_LOAD_COLOR);
  face->layered = hb_ot_color_has_layers(hb_font_get_face(face->hb));
  file_faces[key] = face;
  return face;
}

collection_data::~collection_data() {
  for (font_entry& f : fonts)
    if (f.charset) FcCharSetDestroy(f.charset);
}

int collection_data::find_family(const std::string& name) const {
  for (size_t i = 0; i < families.size(); ++i)
    if (FcStrCmpIgnoreCase((const FcChar8*)families[i].name.c_str(), (const FcChar8*)name.c_str()) == 0)
      return int(i);
  return -1;
}

void collection_data::add(font_entry font, const std::vector<std::string>& family_names) {
  int index = int(fonts.size());
  fonts.push_back(std::move(font));
  for (const std::string& name : family_names) {
    int f = find_family(name);
    if (f < 0) {
      families.push_back(family_entry{name, {}});
      f = int(families.size()) - 1;
    }
    if (std::find(families[f].fonts.begin(), families[f].fonts.end(), index) == families[f].fonts.end())
      families[f].fonts.push_back(index);
  }
}

collection_ptr system_collection() {
  static std::mutex m;
  static collection_ptr built;
  std::lock_guard<std::mutex> g(m);
  if (built) return built;
  FcConfig* config = make_config();
  if (!config) return nullptr;
  auto data = std::make_shared<collection_data>();
  FcPattern* all = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_CHARSET,
                                     FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, all, os);
  FcObjectSetDestroy(os);
  FcPatternDestroy(all);
  if (set) {
    // Sorted by file and index, so the collection's order does not depend on directory order.
    std::vector<FcPattern*> patterns(set->fonts, set->fonts + set->nfont);
    auto file_of = [](FcPattern* p) {
      FcChar8* f = nullptr;
      FcPatternGetString(p, FC_FILE, 0, &f);
      int i = 0;
      FcPatternGetInteger(p, FC_INDEX, 0, &i);
      return std::make_pair(std::string(f ? (const char*)f : ""), i);
    };
    std::stable_sort(patterns.begin(), patterns.end(),
                     [&](FcPattern* a, FcPattern* b) { return file_of(a) < file_of(b); });
    for (FcPattern* p : patterns) {
      font_entry font;
      auto [file, index] = file_of(p);
      if (file.empty()) continue;
      FcChar8* format = nullptr;
      if (FcPatternGetString(p, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
          std::string((const char*)format) != "TrueType" && std::string((const char*)format) != "CFF")
        continue;
      font.source.path = file;
      font.source.index = index;
      double weight = FC_WEIGHT_REGULAR, width = FC_WIDTH_NORMAL;
      int slant = FC_SLANT_ROMAN;
      FcPatternGetDouble(p, FC_WEIGHT, 0, &weight);
      FcPatternGetDouble(p, FC_WIDTH, 0, &width);
      FcPatternGetInteger(p, FC_SLANT, 0, &slant);
      font.weight = DWRITE_FONT_WEIGHT(std::clamp(int(FcWeightToOpenTypeDouble(weight) + 0.5), 1, 999));
      font.stretch = stretch_of(int(width));
      font.style = style_of(slant);
      FcCharSet* cs = nullptr;
      if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch && cs) font.charset = FcCharSetCopy(cs);
      std::vector<std::string> names;
      FcChar8* name = nullptr;
      for (int n = 0; FcPatternGetString(p, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        names.emplace_back((const char*)name);
      if (names.empty()) {
        if (font.charset) FcCharSetDestroy(font.charset);
        continue;
      }
      data->add(std::move(font), names);
    }
    FcFontSetDestroy(set);
  }
  FcConfigDestroy(config);
  built = data;
  return built;
}

collection_ptr memory_collection(bytes_ptr bytes) {
  if (!bytes || bytes->empty()) return nullptr;
  auto data = std::make_shared<collection_data>();
  FT_Long count = 1;
  for (FT_Long i = 0; i < count; ++i) {
    font_source source{std::string(), bytes, int(i)};
    face_ptr face = open_face(source);
    if (!face) return i == 0 ? nullptr : data;
    FT_Face ft = face->ft;
    std::lock_guard<std::mutex> g(face->lock);
    count = ft->num_faces;
    font_entry font;
    font.source = source;
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF) {
      font.weight = DWRITE_FONT_WEIGHT(std::clamp<int>(os2->usWeightClass, 1, 999));
      font.stretch = DWRITE_FONT_STRETCH(std::clamp<int>(os2->usWidthClass, 1, 9));
    } else if (ft->style_flags & FT_STYLE_FLAG_BOLD) {
      font.weight = DWRITE_FONT_WEIGHT_BOLD;
    }
    if (ft->style_flags & FT_STYLE_FLAG_ITALIC) font.style = DWRITE_FONT_STYLE_ITALIC;
    font.charset = FcFreeTypeCharSet(ft, nullptr);
    data->add(std::move(font), {ft->family_name ? ft->family_name : ""});
  }
  return data;
}

}  // namespace sys::dwrite

void sys::set_font_configuration_file(const char* path) { dwrite::configured_file() = path ? path : ""; }
