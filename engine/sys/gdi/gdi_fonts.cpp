// Logical fonts over the DirectWrite store of the layer: a font is matched once, when it is made,
// and device contexts then answer questions about the font selected into them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "sys/dwrite/font_store.h"
#include "sys/gdi/gdi.h"
#include "sys/gdi/gdi_objects.h"
#include "sys/nls/utf.h"

using namespace sys::gdi_objects;

namespace {

// Runs its setup once, on first use. A failure is remembered as well: every later call then gets
// null without another try.
IDWriteFontCollection* store_collection() {
  static IDWriteFontCollection* collection = [] {
    IDWriteFontCollection* c = nullptr;
    sys::com_ptr<IDWriteFactory> factory;
    if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory,
                                      reinterpret_cast<IUnknown**>(factory.put()))) &&
        factory)
      factory->GetSystemFontCollection(&c, FALSE);
    return c;  // kept for the process
  }();
  return collection;
}

// The fonts installed from memory for the process, one collection per installed file.
struct memory_font_resource {
  sys::com_ptr<IDWriteFontCollection> collection;
};

// Neither the lock nor the list is ever deleted, so both stay usable during process exit. Hold the
// lock for as long as an entry is in use, because RemoveFontMemResourceEx deletes entries.
std::mutex& memory_fonts_lock() {
  static auto* m = new std::mutex();
  return *m;
}
// The pointers in this list are also the handles AddFontMemResourceEx gives out.
std::vector<memory_font_resource*>& memory_font_resources() {
  static auto* list = new std::vector<memory_font_resource*>();
  return *list;
}

// Among the fonts installed from memory under the name, the one nearest the weight and slant (a
// slant that differs counts more than any weight); the first installed on a tie.
bool match_memory_font(const WCHAR* name, LONG weight, bool italic, sys::com_ptr<IDWriteFont>& out) {
  if (!name || !*name) return false;
  // A weight of 0 leaves the choice open and is taken as regular, 400.
  DWRITE_FONT_WEIGHT want = DWRITE_FONT_WEIGHT(weight > 0 ? weight : 400);
  DWRITE_FONT_STYLE style = italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
  long best_score = 0;
  bool found = false;
  std::lock_guard<std::mutex> g(memory_fonts_lock());
  for (memory_font_resource* r : memory_font_resources()) {
    UINT32 index = 0;
    BOOL exists = FALSE;
    sys::com_ptr<IDWriteFontFamily> family;
    sys::com_ptr<IDWriteFont> font;
    if (FAILED(r->collection->FindFamilyName(name, &index, &exists)) || !exists ||
        FAILED(r->collection->GetFontFamily(index, family.put())) || !family ||
        FAILED(family->GetFirstMatchingFont(want, DWRITE_FONT_STRETCH_NORMAL, style, font.put())) || !font)
      continue;
    // Oblique counts as slanted, so an oblique face satisfies a request for italic.
    bool slanted = font->GetStyle() != DWRITE_FONT_STYLE_NORMAL;
    // For 700 italic, an upright 700 face scores 10000 and an italic 400 face scores 300, so the
    // italic one wins.
    long score = long(slanted != italic) * 10000 + std::labs(long(font->GetWeight()) - long(want));
    // The found flag lets the first candidate in; best_score starts at 0, and no score is lower.
    if (!found || score < best_score) {
      out = font;
      best_score = score;
      found = true;
    }
  }
  return found;
}

// The family of the name among the fonts installed from memory, then in the store; else the
// default UI family, else the store's first family.
bool match_font(const WCHAR* name, LONG weight, bool italic, sys::com_ptr<IDWriteFont>& out) {
  if (match_memory_font(name, weight, italic, out)) return true;
  IDWriteFontCollection* c = store_collection();
  // Past this check family 0 exists, which the last fallback below relies on.
  if (!c || c->GetFontFamilyCount() == 0) return false;
  UINT32 index = 0;
  BOOL exists = FALSE;
  // A lookup can succeed and still report through exists that the name is missing, so both are
  // tested.
  if (!name || !*name || FAILED(c->FindFamilyName(name, &index, &exists)) || !exists) {
    // Index is put back to 0 because a lookup that found nothing may have left another value in
    // it.
    if (FAILED(c->FindFamilyName(u"Segoe UI", &index, &exists)) || !exists) index = 0;
  }
  sys::com_ptr<IDWriteFontFamily> family;
  if (FAILED(c->GetFontFamily(index, family.put())) || !family) return false;
  // The family picks its nearest face, so asking for bold in a family without one still gives a
  // font.
  return SUCCEEDED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(weight > 0 ? weight : 400),
                                                 DWRITE_FONT_STRETCH_NORMAL,
                                                 italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                                 out.put())) &&
         out;
}

// A negative height is the em height; a positive one the cell height (ascent plus descent); 0 the
// mapper's default of 16 pixels.
float em_from_height(LONG height, IDWriteFontFace* face) {
  // Widened before the negation, since the lowest LONG has no positive counterpart.
  if (height < 0) return float(-int64_t(height));
  if (height == 0) return 16;
  DWRITE_FONT_METRICS m{};
  face->GetMetrics(&m);
  unsigned cell = unsigned(m.ascent) + m.descent;
  // With 2048 units per em, ascent 1900 and descent 600, a cell height of 20 gives 20 * 2048 /
  // 2500 = 16.384 pixels. A face that reports no cell has the height taken as its em.
  return cell ? float(double(height) * m.designUnitsPerEm / cell) : float(height);
}

// Looks the stored handle up on each use. Null stands alike for an unknown context, one without a
// font and a font handle no longer registered.
font_object* dc_font(HDC dc) {
  auto* d = find<dc_object>(dc, kind::dc);
  return d ? find<font_object>(d->font, kind::font) : nullptr;
}

}  // namespace

namespace sys::gdi_objects {

// Serves both GetObjectW and GetObjectA. A null out asks for the size; a short buffer answers 0
// and is left unwritten, and a longer one receives just the record.
int copy_logical_font(const font_object& f, int size, void* out, bool ansi) {
  int need = ansi ? int(sizeof(LOGFONTA)) : int(sizeof(LOGFONTW));
  if (!out) return need;
  if (size < need) return 0;
  if (!ansi) {
    std::memcpy(out, &f.logical, sizeof(LOGFONTW));
    return need;
  }
  LOGFONTA a{};
  // Both records share their first 28 bytes, everything before the face name, so only the name
  // needs converting.
  std::memcpy(&a, &f.logical, offsetof(LOGFONTA, lfFaceName));
  size_t n = 0;
  while (n < size_t(LF_FACESIZE) && f.logical.lfFaceName[n]) ++n;
  std::string name = to_utf8(std::u16string_view(f.logical.lfFaceName, n));
  // Cut at a whole character that leaves room for the terminator.
  size_t keep = std::min(name.size(), size_t(LF_FACESIZE - 1));
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  // UTF-8 can outgrow the field: 16 characters of three bytes make 48. The cut starts at 31,
  // inside the eleventh character, and steps back to 30, keeping ten whole ones. The zeroed record
  // supplies the terminator.
  std::memcpy(a.lfFaceName, name.data(), keep);
  std::memcpy(out, &a, sizeof a);
  return need;
}

}  // namespace sys::gdi_objects

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* logical) {
  if (!logical) return nullptr;
  sys::com_ptr<IDWriteFont> matched;
  if (!match_font(logical->lfFaceName, logical->lfWeight, logical->lfItalic != 0, matched)) return nullptr;
  auto* f = new font_object();
  f->logical = *logical;
  f->logical.lfFaceName[LF_FACESIZE - 1] = 0;
  // The font is kept beside its face because GetFontUnicodeRanges queries the font, while glyph
  // lookup and drawing use the face.
  f->font = matched;
  // The object is not registered yet, so a plain delete undoes it.
  if (FAILED(matched->CreateFontFace(f->face.put())) || !f->face) {
    delete f;
    return nullptr;
  }
  // Done once the face exists, because a positive height is scaled by that face's ascent and
  // descent.
  f->em_pixels = em_from_height(logical->lfHeight, f->face.get());
  return HFONT(enlist(f));
}

HFONT WINAPI CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strike_out, DWORD charset, DWORD out_precision,
                         DWORD clip_precision, DWORD quality, DWORD pitch_and_family, const WCHAR* face) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Comparing with 0 first matters: a bare cast to BYTE would turn a flag of 256 into 0.
  lf.lfItalic = BYTE(italic != 0);
  lf.lfUnderline = BYTE(underline != 0);
  lf.lfStrikeOut = BYTE(strike_out != 0);
  lf.lfCharSet = BYTE(charset);
  lf.lfOutPrecision = BYTE(out_precision);
  lf.lfClipPrecision = BYTE(clip_precision);
  lf.lfQuality = BYTE(quality);
  lf.lfPitchAndFamily = BYTE(pitch_and_family);
  // Stops after 31 characters, so a longer name is cut and the zeroed last element ends it.
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&lf);
}

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out) {
  // Only the font record holds text, so other objects go to the wide call unchanged.
  if (auto* f = find<font_object>(object, kind::font)) return copy_logical_font(*f, size, out, true);
  return GetObjectW(object, size, out);
}

DWORD WINAPI GetFontUnicodeRanges(HDC dc, GLYPHSET* out) {
  font_object* f = dc_font(dc);
  sys::com_ptr<IDWriteFont1> f1;
  if (!f || FAILED(f->font->QueryInterface(IID_IDWriteFont1, reinterpret_cast<void**>(f1.put()))) || !f1)
    return 0;
  UINT32 count = 0;
  // This first call only learns the count. With no room for ranges it reports an error whenever
  // there are some, so its result is not tested.
  f1->GetUnicodeRanges(0, nullptr, &count);
  std::vector<DWRITE_UNICODE_RANGE> ranges(count);
  if (count && FAILED(f1->GetUnicodeRanges(count, ranges.data(), &count))) return 0;
  // GDI describes UTF-16 code units of the basic plane, in ranges of at most 65535.
  std::vector<WCRANGE> bmp;
  DWORD glyphs = 0;
  for (UINT32 i = 0; i < count; ++i) {
    // A range wholly above 0xFFFF ends up with first greater than last and is skipped; 0xFF00 to
    // 0x1F000 is cut to 0xFF00 to 0xFFFF.
    uint32_t first = ranges[i].first, last = std::min<uint32_t>(ranges[i].last, 0xFFFF);
    if (first > last) continue;
    if (first <= 0xDFFF && last >= 0xD800) continue;  // surrogates are no characters
    bmp.push_back(WCRANGE{WCHAR(first), USHORT(std::min<uint32_t>(last - first + 1, 0xFFFF))});
    glyphs += bmp.back().cGlyphs;
  }
  // The structure declares one range, so an empty set still has room for one. Three ranges take 16
  // + 3 * 4 = 28 bytes.
  DWORD bytes = DWORD(offsetof(GLYPHSET, ranges) + std::max<size_t>(bmp.size(), 1) * sizeof(WCRANGE));
  // Callers ask for the size first and then pass a buffer of at least that many bytes; no length
  // comes in to check it against.
  if (!out) return bytes;
  out->cbThis = bytes;
  out->flAccel = 0;
  out->cGlyphsSupported = glyphs;
  out->cRanges = DWORD(bmp.size());
  std::memcpy(out->ranges, bmp.data(), bmp.size() * sizeof(WCRANGE));
  return bytes;
}

DWORD WINAPI GetGlyphIndicesW(HDC dc, const WCHAR* text, int count, WORD* out, DWORD flags) {
  font_object* f = dc_font(dc);
  // A count of 0 is valid even with null pointers and answers 0, which differs from GDI_ERROR.
  if (!f || count < 0 || (count && (!text || !out))) return GDI_ERROR;
  for (int i = 0; i < count; ++i) {
    // Each UTF-16 unit is looked up by itself, so a surrogate pair fills two entries and neither
    // is for the character it encodes.
    UINT32 cp = text[i];
    UINT16 g = 0;
    f->face->GetGlyphIndices(&cp, 1, &g);
    out[i] = g == 0 && (flags & GGI_MARK_NONEXISTING_GLYPHS) ? 0xFFFF : g;
  }
  return DWORD(count);
}

int WINAPI EnumFontFamiliesExW(HDC, LOGFONTW*, FONTENUMPROCW callback, LONG_PTR param, DWORD) {
  // Fonts installed from memory live in separate collections, which is why they do not show up
  // here.
  IDWriteFontCollection* c = store_collection();
  if (!c || !callback) return 0;
  // Starting at 1 lets the loop begin; it is also the answer when no family reaches the callback.
  int answer = 1;
  for (UINT32 i = 0, n = c->GetFontFamilyCount(); i < n && answer; ++i) {
    sys::com_ptr<IDWriteFontFamily> family;
    sys::com_ptr<IDWriteLocalizedStrings> names;
    if (FAILED(c->GetFontFamily(i, family.put())) || !family || FAILED(family->GetFamilyNames(names.put())) ||
        !names || names->GetCount() == 0)
      continue;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = 400;
    // GetString fails when the name and its terminator need more than 32 units, so such a family
    // is left out rather than cut short.
    if (FAILED(names->GetString(0, lf.lfFaceName, LF_FACESIZE))) continue;
    // The callback receives zeroed metrics; only the name, character set and weight of the font
    // record are filled in.
    TEXTMETRICW tm{};
    answer = callback(&lf, &tm, TRUETYPE_FONTTYPE, param);
  }
  return answer;
}

namespace sys {

IDWriteFontFace* dc_font_face(HDC dc, float* em_pixels) {
  font_object* f = dc_font(dc);
  if (!f) return nullptr;
  // The size is written only when a font was found; otherwise the caller's value stays as it was.
  if (em_pixels) *em_pixels = f->em_pixels;
  return f->face.get();
}

IDWriteFontFace* match_logical_font(const WCHAR* face_name, LONG height, LONG weight, bool italic,
                                    float* em_pixels) {
  sys::com_ptr<IDWriteFont> matched;
  IDWriteFontFace* face = nullptr;
  if (!match_font(face_name, weight, italic, matched) || FAILED(matched->CreateFontFace(&face)) || !face)
    return nullptr;
  if (em_pixels) *em_pixels = em_from_height(height, face);
  return face;
}

std::u16string family_with_character(uint32_t code_point) {
  IDWriteFontCollection* c = store_collection();
  if (!c) return {};
  for (UINT32 i = 0, n = c->GetFontFamilyCount(); i < n; ++i) {
    sys::com_ptr<IDWriteFontFamily> family;
    sys::com_ptr<IDWriteFont> font;
    // Only the face nearest to regular and upright is asked, and it speaks for its whole family.
    if (FAILED(c->GetFontFamily(i, family.put())) || !family ||
        FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, font.put())) ||
        !font)
      continue;
    BOOL has = FALSE;
    if (FAILED(font->HasCharacter(code_point, &has)) || !has) continue;
    sys::com_ptr<IDWriteLocalizedStrings> names;
    WCHAR name[256] = {};
    // A family whose name cannot be read does not end the search; the next one is tried.
    if (SUCCEEDED(family->GetFamilyNames(names.put())) && names && names->GetCount() &&
        SUCCEEDED(names->GetString(0, name, 256)))
      return std::u16string(name);
  }
  return {};
}

std::vector<std::u16string> memory_font_families(HANDLE resource) {
  std::vector<std::u16string> names;
  std::lock_guard<std::mutex> g(memory_fonts_lock());
  auto& list = memory_font_resources();
  // The handle is compared as an address before it is cast, so an unknown or removed one is never
  // read through.
  if (std::find(list.begin(), list.end(), resource) == list.end()) return names;
  IDWriteFontCollection* c = static_cast<memory_font_resource*>(resource)->collection.get();
  for (UINT32 i = 0, n = c->GetFontFamilyCount(); i < n; ++i) {
    sys::com_ptr<IDWriteFontFamily> family;
    sys::com_ptr<IDWriteLocalizedStrings> strings;
    WCHAR name[256] = {};
    if (SUCCEEDED(c->GetFontFamily(i, family.put())) && family && SUCCEEDED(family->GetFamilyNames(strings.put())) &&
        strings && strings->GetCount() && SUCCEEDED(strings->GetString(0, name, 256)) && name[0])
      names.emplace_back(name);
  }
  return names;
}

}  // namespace sys

HANDLE WINAPI AddFontMemResourceEx(PVOID data, DWORD size, PVOID reserved, DWORD* installed) {
  // Zeroed ahead of the checks, so each failure reports no fonts installed.
  if (installed) *installed = 0;
  if (!data || size == 0 || reserved || !installed) return nullptr;
  const auto* bytes = static_cast<const uint8_t*>(data);
  auto copy = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size);
  sys::dwrite::collection_ptr fonts = sys::dwrite::memory_collection(copy);
  if (!fonts || fonts->fonts.empty()) return nullptr;
  auto* r = new memory_font_resource();
  // Counted now, because the next statement moves fonts away.
  DWORD count = DWORD(fonts->fonts.size());
  *r->collection.put() = sys::dwrite::make_collection(std::move(fonts));
  {
    // Listed only once its collection is set, since match_memory_font uses the collection of each
    // entry without testing it.
    std::lock_guard<std::mutex> g(memory_fonts_lock());
    memory_font_resources().push_back(r);
  }
  *installed = count;
  return r;
}

BOOL WINAPI RemoveFontMemResourceEx(HANDLE resource) {
  memory_font_resource* r = nullptr;
  {
    std::lock_guard<std::mutex> g(memory_fonts_lock());
    auto& list = memory_font_resources();
    auto it = std::find(list.begin(), list.end(), resource);
    // A second removal of the same handle ends here, as its entry has left the list.
    if (it == list.end()) return FALSE;
    r = *it;
    list.erase(it);
  }
  // Matching holds the lock for its whole walk through the list, so once the entry is unlinked
  // nobody can still be using it, and the delete needs no lock.
  delete r;  // fonts already made keep their faces
  return TRUE;
}
