// The choice of a font for a character that a run's font lacks: the run style's family list, then
// per-script lists by script class and locale, then the system font, then the first installed
// family that has the character.
#include "backends/direct2d/application.h"
#include "backends/direct2d/family_list.h"
#include "base/char_table.h"

namespace d2d {

namespace {

bool starts_with(const tool::ustring& s, const char16_t* p) {
  size_t n = std::char_traits<char16_t>::length(p);
  return s.length() >= n && std::char_traits<char16_t>::compare(s.c_str(), p, n) == 0;
}
bool ends_with(const tool::ustring& s, const char16_t* p) {
  size_t n = std::char_traits<char16_t>::length(p);
  return s.length() >= n && std::char_traits<char16_t>::compare(s.c_str() + s.length() - n, p, n) == 0;
}

// The per-script list for the class and locale (exact comparisons on the locale as given).
const char16_t* script_list(int script_class, const tool::ustring& locale, bool serif) {
  switch (script_class) {
    case tool::char_table::SCRIPT_HAN:
      if (starts_with(locale, u"ja"))
        return serif ? u"MS Mincho,MS明朝,!" : u"Meiryo UI,メイリオ UI,Yu Gothic UI,!";
      if (ends_with(locale, u"tw") || ends_with(locale, u"hant"))
        return serif ? u"MingLiU,名流,MingLiU-ExtB,名流-ExtB,!"
                     : u"Microsoft JhengHei,微軟正黑體,MingLiU-ExtB,名流-ExtB,!";
      return serif ? u"NSimSun,SimSun-ExtB,!" : u"Microsoft YaHei,微软雅黑,SimSun-ExtB,!";
    case tool::char_table::SCRIPT_KANA:
      return serif ? u"MS Mincho,MS明朝,!" : u"Meiryo UI,メイリオ UI,Yu Gothic UI,!";
    case tool::char_table::SCRIPT_ARABIC:
      return serif ? u"Arabic Typesetting,!" : u"Arabic Simplified,!";
    case tool::char_table::SCRIPT_HEBREW:
      return serif ? u"Narkisim,!" : u"Miriam,!";
    case tool::char_table::SCRIPT_KOREAN:
      return serif ? u"Batang,!" : u"Malgun Gothic,!";
    default:
      return serif ? u"Times New Roman,!" : u"Segoe UI,Arial,!";
  }
}

}  // namespace

bool application::fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list,
                                gool::font* base_font, const tool::ustring& locale, int script_class,
                                uint32_t code_point) {
  if (!base_font) return false;
  fallback_cache::key key = fallback_cache::make_key(family_list, *base_font, locale, script_class, code_point);
  fallback_cache::answer known;
  if (fallback_cache_.find(key, known)) {
    out = known.is_base ? tool::handle<gool::font>(base_font) : known.font;
    return true;
  }
  uint64_t generation = fallback_cache_.generation();
  if (!choose_fallback_font(out, family_list, base_font, locale, script_class, code_point)) return false;
  known.is_base = out.ptr() == base_font;
  if (!known.is_base) known.font = out;
  fallback_cache_.store(key, known, generation);
  return true;
}

bool application::choose_fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list,
                                       gool::font* base_font, const tool::ustring& locale, int script_class,
                                       uint32_t code_point) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  auto* base = dynamic_cast<font*>(base_font);
  if (!system_collection_ || !base) return false;
  auto make = [&](const tool::ustring& name) {
    return create_font(name, base->size, base->weight, base->italic, base->design_metrics);
  };
  tool::ustring list = family_list;
  // Every list ends in "!" or restarts with one that does; three passes reach it.
  for (int pass = 1; pass <= 4; ++pass) {
    if (script_class == 0 && code_point != 0) script_class = tool::char_table::script_group(code_point);
    bool restarted = false;
    for (const tool::ustring& item : split_family_list(list)) {
      static const struct {
        const char16_t* name;
        const char16_t* list;  // null: the column of the script list
        bool serif;
      } generics[] = {{u"monospace", u"consolas,courier new,!", false},
                      {u"sans-serif", nullptr, false},
                      {u"serif", nullptr, true},
                      {u"cursive", u"vladimir script,freestyle script,sans-serif", false},
                      {u"fantasy", u"jokeman,comic sans ms,sans-serif", false}};
      for (const auto& gen : generics)
        if (tool::eq_ci_z(item(), gen.name)) {
          list = tool::ustring(gen.list ? gen.list : script_list(script_class, locale, gen.serif));
          restarted = true;
          break;
        }
      if (!restarted && is_system_item(item)) {
        list = system_font_name();
        list += tool::wchars(u",!", 2);
        restarted = true;
      }
      if (restarted) break;

      if (item == u"!") {
        out = make(system_font_name());
        if (!out || !out->has_glyph(code_point)) {
          tool::ustring name = first_family_with_glyph(code_point);
          out = name.length() ? make(name) : tool::handle<gool::font>(base);
        }
        return true;
      }

      sys::com_ptr<IDWriteFontFamily> family;
      if (memory_font_family::face* face = find_memory_face(item, base->weight, base->italic);
          face && face->collection) {
        face->collection->GetFontFamily(0, family.put());
      } else {
        UINT32 index = 0;
        BOOL exists = FALSE;
        if (SUCCEEDED(system_collection_->FindFamilyName(item.c_str(), &index, &exists)) && exists)
          system_collection_->GetFontFamily(index, family.put());
      }
      if (!family) continue;
      sys::com_ptr<IDWriteFont> matched;
      if (FAILED(family->GetFirstMatchingFont(
              DWRITE_FONT_WEIGHT(base->weight), DWRITE_FONT_STRETCH_NORMAL,
              base->italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL, matched.put())) ||
          !matched)
        continue;
      BOOL has = FALSE;
      if (code_point != 0 && pass < 3 && (FAILED(matched->HasCharacter(code_point, &has)) || !has)) continue;
      tool::handle<gool::font> chosen = make(item);
      if (auto* df = dynamic_cast<font*>(chosen.ptr())) df->set_dwrite_font(matched.get());
      out = chosen;
      return true;
    }
    if (!restarted) list = tool::ustring(script_list(script_class, locale, false));
  }
  out = base;
  return true;
}

}  // namespace d2d
