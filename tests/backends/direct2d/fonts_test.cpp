// Fonts of the Direct2D backend over the shipped font configuration: family resolution, the pool,
// realization and metrics, fonts registered from memory, and the fallback for characters.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backends/direct2d/application.h"
#include "backends/direct2d/memory_fonts.h"
#include "sys/fail.h"

namespace {

using tool::ustring;

// Returns the whole file as bytes. A path that cannot be opened gives an empty vector rather than
// an error, because an iterator over a failed stream already equals the end iterator.
std::vector<uint8_t> read_font_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tests that register memory fonts need these two files installed at these paths.
constexpr const char* serif_file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
constexpr const char* serif_bold_file = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// The family name of the DirectWrite font a font was realized with.
std::string dwrite_family(gool::font* f) {
  // The cast gives null for a null handle and for a font of another backend. Both come back as the
  // "(unrealized)" text, so a failed comparison prints the reason instead of crashing.
  auto* df = dynamic_cast<d2d::font*>(f);
  if (!df || !df->dw_font) return "(unrealized)";
  sys::com_ptr<IDWriteFontFamily> family;
  sys::com_ptr<IDWriteLocalizedStrings> names;
  df->dw_font->GetFontFamily(family.put());
  family->GetFamilyNames(names.put());
  // The length given to GetString includes the terminating null, so names of up to 254 characters
  // fit.
  WCHAR buffer[255];
  names->GetString(0, buffer, 255);
  std::string out;
  for (const WCHAR* p = buffer; *p; ++p) out += char(*p < 128 ? *p : '?');
  return out;
}

// Characters outside ASCII become '?', which lets results be compared with plain literals and
// printed. Two different non-ASCII names of equal length would compare equal, so the expected
// names here stay ASCII.
std::string narrow_name(const ustring& s) {
  std::string out;
  for (size_t i = 0; i < s.length(); ++i) out += char(s.c_str()[i] < 128 ? s.c_str()[i] : '?');
  return out;
}

// The framework builds a new fixture for each test, so each one has its own application and the
// pool counts below depend on that test's requests alone.
struct fonts : ::testing::Test {
  d2d::application app;
};

TEST_F(fonts, family_lists_resolve_to_one_existing_family) {
  // The letter case of the result shows which route was taken: generic names such as SANS-SERIF
  // match in any case and map to lower-case names, while a listed family comes back as written,
  // trimmed. Commas and semicolons both separate, unknown names are passed over, and a list with
  // nothing usable ends at "Segoe UI".
  struct row {
    const char16_t* list;
    const char* resolved;
  } rows[] = {{u"SANS-SERIF", "segoe ui"},
              {u" Arial ; serif ", "Arial"},
              {u"system-ui", "Segoe UI"},
              {u"system", "Segoe UI"},
              {u"cursive", "Segoe UI"},
              {u"Nope, Courier New", "Courier New"},
              {u"", "Segoe UI"},
              {u"monospace", "consolas"},
              {u"serif", "times new roman"},
              {u"Unknown Family", "Segoe UI"},
              {u";;,", "Segoe UI"},
              {u"fantasy", "Segoe UI"}};
  for (const row& r : rows)
    EXPECT_EQ(narrow_name(app.resolve_font_family(ustring(r.list))), r.resolved) << r.resolved;
}

TEST_F(fonts, equal_requests_share_one_pooled_font) {
  auto a = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  auto b = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  auto c = app.create_font(ustring(u"arial"), 16, 400, false, 1);
  auto d = app.create_font(ustring(u"Arial"), 16, 700, false, 1);
  EXPECT_EQ(a.ptr(), b.ptr());
  EXPECT_NE(a.ptr(), c.ptr());  // the pool key is case-sensitive
  EXPECT_NE(a.ptr(), d.ptr());
  // Four requests leave three fonts, since a and b are one object.
  EXPECT_EQ(app.pooled_font_count(), 3);
  // The lower-case request is a separate pool entry, yet it still finds the installed Arial.
  EXPECT_EQ(dwrite_family(c.ptr()), "Arial");
}

TEST_F(fonts, pool_purges_fonts_only_it_holds) {
  // This handle is the outside reference that must carry its font through the purges. The fonts
  // made in the loop are released at once, so just the pool holds them.
  auto kept = app.create_font(ustring(u"Arial"), 10, 400, false, 1);
  // The sizes run from 11 to 130 and never hit 10, so these are 120 distinct keys. Without purging
  // the pool would hold 121 fonts.
  for (int i = 0; i < 120; ++i) app.create_font(ustring(u"Arial"), 11 + float(i), 400, false, 1);
  EXPECT_LT(app.pooled_font_count(), 40);
  EXPECT_EQ(app.create_font(ustring(u"Arial"), 10, 400, false, 1).ptr(), kept.ptr());
}

TEST_F(fonts, realization_takes_metrics_from_the_font) {
  auto f = app.create_font(ustring(u"Arial"), 16, 400, false, 0);
  // Liberation Sans: ascent 1854, descent 434, 2048 units per em.
  EXPECT_EQ(f->ascent, 14);  // 14.48 truncated
  // The sum is (1854 + 434) * 16 / 2048 = 17.875, which rounds to 18, and 18 - 14 = 4. The descent
  // taken alone would be 3.39, so rounding it by itself would give 3.
  EXPECT_EQ(f->descent, 4);  // 17.875 rounded, minus the ascent
  EXPECT_GE(f->x_height, 8);
  EXPECT_LE(f->x_height, 9);
  int32_t a, d, x;
  f->metrics(a, d, x);
  EXPECT_EQ(a, 14);
  EXPECT_TRUE(f->has_glyph('A'));
  EXPECT_TRUE(f->has_glyph(7));  // controls count as present
  EXPECT_FALSE(f->has_glyph(0x4E2D));
  EXPECT_NE(f->glyph_index('A'), 0);
  float w = 0, h = 0;
  // The glyph index must come from the same font, because indices have no meaning across faces.
  ASSERT_TRUE(f->glyph_metrics(f->glyph_index('A'), 16, w, h));
  // 1366 is the advance of 'A' in font units, so the width at size 16 is about 10.67, with one
  // pixel allowed either way.
  EXPECT_NEAR(w, 16 * 1366 / 2048.0, 1.0);
}

TEST_F(fonts, bold_and_italic_requests_match_faces) {
  auto f = app.create_font(ustring(u"Times New Roman"), 20, 700, true, 1);
  auto* df = dynamic_cast<d2d::font*>(f.ptr());
  // The weight and slant are read from the matched DirectWrite font, not from the request stored
  // in f, so this shows which face was really found.
  ASSERT_TRUE(df && df->dw_font);
  EXPECT_EQ(df->dw_font->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
  EXPECT_EQ(df->dw_font->GetStyle(), DWRITE_FONT_STYLE_ITALIC);
}

TEST_F(fonts, dropped_fonts_realize_again) {
  auto f = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  // The handle f outlives the pool entry, but its font loses its DirectWrite face. It answers no
  // glyph questions until realize_font is called on it.
  app.drop_fonts();
  EXPECT_EQ(app.pooled_font_count(), 0);
  EXPECT_FALSE(f->has_glyph('A'));
  EXPECT_TRUE(app.realize_font(f.ptr()));
  EXPECT_TRUE(f->has_glyph('A'));
}

TEST(fonts_without_directwrite, fonts_stay_unrealized_and_lists_unchanged) {
  // Armed before the application is constructed, so that creating the factory meets the failure.
  sys::fail_next("DWriteCreateFactory", 0);
  d2d::application app;
  EXPECT_EQ(narrow_name(app.resolve_font_family(ustring(u"sans-serif"))), "sans-serif");
  auto f = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  // The handle is valid even without a factory, so callers get a font object that simply knows no
  // glyphs.
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->has_glyph(' '));
  EXPECT_FALSE(f->has_glyph('A'));
  EXPECT_EQ(f->glyph_index('A'), 0);
  float w = 1, h = 1;
  EXPECT_FALSE(f->glyph_metrics(1, 16, w, h));
  // The values start at 1, so a call that left them untouched would give a sum of 3 instead of 0.
  int32_t a = 1, d = 1, x = 1;
  f->metrics(a, d, x);
  EXPECT_EQ(a + d + x, 0);
  EXPECT_FALSE(app.add_memory_font(ustring(u"X"), 400, false, tool::bytes()));
  tool::handle<gool::font> out;
  EXPECT_FALSE(app.fallback_font(out, ustring(u"Arial"), f.ptr(), ustring(), 0, 0x4E2D));
  EXPECT_FALSE(out);
}

TEST_F(fonts, memory_fonts_come_before_installed_ones) {
  std::vector<uint8_t> serif = read_font_file(serif_file);
  ASSERT_FALSE(serif.empty());
  // Registered under a name an installed family has, the memory font wins.
  ASSERT_TRUE(app.add_memory_font(ustring(u"Arial"), 400, false, tool::bytes(serif.data(), serif.size())));
  // The same bytes serve under two names, because lookup goes by the name given here and not by
  // the family name inside the file.
  ASSERT_TRUE(app.add_memory_font(ustring(u"Brand Face"), 400, false, tool::bytes(serif.data(), serif.size())));
  serif.assign(serif.size(), 0);  // the bytes stay the caller's: the application copied them
  EXPECT_EQ(narrow_name(app.resolve_font_family(ustring(u"Brand Face, Arial"))), "Brand Face");
  auto arial = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  // dwrite_family reads the name stored in the font data. "DejaVu Serif" for a request of Arial
  // therefore proves that the memory font was used.
  EXPECT_EQ(dwrite_family(arial.ptr()), "DejaVu Serif");
  EXPECT_TRUE(arial->has_glyph('A'));
  EXPECT_NE(arial->glyph_index('A'), 0);
  // Exact names only: another spelling is not the memory family.
  EXPECT_EQ(narrow_name(app.resolve_font_family(ustring(u"brand face"))), "Segoe UI");
}

TEST_F(fonts, memory_faces_are_chosen_by_italic_then_weight) {
  std::vector<uint8_t> regular = read_font_file(serif_file), bold = read_font_file(serif_bold_file);
  // These refer to the bytes of the two vectors, which must stay alive and unchanged while r and b
  // are in use.
  tool::bytes r(regular.data(), regular.size()), b(bold.data(), bold.size());
  ASSERT_TRUE(app.add_memory_font(ustring(u"Brand"), 400, false, r));
  ASSERT_TRUE(app.add_memory_font(ustring(u"Brand"), 400, false, r));  // again: nothing added
  ASSERT_TRUE(app.add_memory_font(ustring(u"Brand"), 700, true, b));
  auto* upright = app.find_memory_face(ustring(u"Brand"), 400, false);
  // No face has weight 600. The bold one matches the slant and is 100 away, while the regular one
  // is upright and 200 away.
  auto* italic = app.find_memory_face(ustring(u"Brand"), 600, true);
  ASSERT_TRUE(upright && italic);
  EXPECT_EQ(upright->weight, 400);
  EXPECT_EQ(italic->weight, 700);  // the italic mismatch weighs more than the weight distance
  EXPECT_EQ(app.find_memory_face(ustring(u"Other"), 400, false), nullptr);
  auto bold_font = app.create_font(ustring(u"Brand"), 16, 700, true, 1);
  auto* df = dynamic_cast<d2d::font*>(bold_font.ptr());
  ASSERT_TRUE(df && df->dw_font);
  EXPECT_EQ(df->dw_font->GetWeight(), DWRITE_FONT_WEIGHT_BOLD);
}

TEST_F(fonts, bytes_that_are_no_font_are_refused) {
  const uint8_t junk[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_FALSE(app.add_memory_font(ustring(u"Junk"), 400, false, tool::bytes(junk, sizeof junk)));
  EXPECT_FALSE(app.add_memory_font(ustring(u"Junk"), 400, false, tool::bytes()));
  // A refused font leaves no family behind, so the name resolves like any unknown one.
  EXPECT_EQ(narrow_name(app.resolve_font_family(ustring(u"Junk"))), "Segoe UI");
}

TEST(memory_font_stream, reads_inside_the_bytes_only) {
  tool::array<uint8_t> data;
  data.size(10);
  // The stream is reference counted and starts with one reference, which the Release at the end of
  // the test gives up.
  d2d::ResourceFontFileStream* stream = new d2d::ResourceFontFileStream(data);
  const void* start = nullptr;
  void* context = &start;
  // Offset 2 plus 8 bytes ends exactly at 10, the last range that fits. Offset 3 would end at 11
  // and fails, with the start pointer set to null.
  EXPECT_EQ(stream->ReadFileFragment(&start, 2, 8, &context), S_OK);
  // The fragment points into the storage of data itself, so reading makes no copy of the font.
  EXPECT_EQ(start, std::as_const(data).head() + 2);
  EXPECT_EQ(stream->ReadFileFragment(&start, 3, 8, &context), E_FAIL);
  EXPECT_EQ(start, nullptr);
  // The offset is the largest 64-bit value, and adding 2 wraps round to 1. A bounds check on the
  // plain sum would accept it, so the check has to hold without overflow.
  EXPECT_EQ(stream->ReadFileFragment(&start, ~UINT64(0), 2, &context), E_FAIL);
  UINT64 size = 0, time = 1;
  EXPECT_EQ(stream->GetFileSize(&size), S_OK);
  EXPECT_EQ(size, 10u);
  EXPECT_EQ(stream->GetLastWriteTime(&time), E_NOTIMPL);
  stream->Release();
}

TEST_F(fonts, fallback_follows_script_and_locale) {
  auto arial = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  // A code point of 0 asks for no particular character, so the first family of the list that
  // exists is the answer. For the others the chosen font must also have the glyph.
  struct row {
    const char16_t* families;
    const char16_t* locale;
    uint32_t cp;
    const char* family;
  } rows[] = {
      {u"Arial", u"ja-jp", 0x4E2D, "Meiryo UI"},
      {u"Arial", u"zh-tw", 0x4E2D, "Microsoft JhengHei"},
      {u"Arial", u"zh-TW", 0x4E2D, "Microsoft YaHei"},  // the locale test is exact
      {u"Arial", u"", 0x4E2D, "Microsoft YaHei"},
      {u"cursive", u"", 0x05D0, "Miriam"},
      {u"", u"", 0xD55C, "Malgun Gothic"},
      {u"Nope,Courier New", u"", 0, "Courier New"},
      {u"Arial", u"", 0x1F980, "Noto Color Emoji"},  // no listed family has it: the installed fonts are searched
      {u"system-ui", u"", 0x0627, "Segoe UI"},
  };
  for (const row& r : rows) {
    tool::handle<gool::font> out;
    ASSERT_TRUE(app.fallback_font(out, ustring(r.families), arial.ptr(), ustring(r.locale), 0, r.cp))
        << r.family;
    ASSERT_TRUE(out);
    EXPECT_EQ(narrow_name(out->family), r.family) << r.family;
    // The fallback takes its size from the base font, which is 16 here.
    EXPECT_EQ(out->size, 16);
    if (r.cp) {
      EXPECT_TRUE(out->has_glyph(r.cp)) << r.family;
    }
  }
  // Nobody has a private-use character: the base font stays.
  tool::handle<gool::font> out;
  // Finding nobody still counts as success: out receives the base font, so a caller has something
  // to draw with.
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Arial"), arial.ptr(), ustring(), 0, 0x10FFFD));
  EXPECT_EQ(out.ptr(), arial.ptr());
  // Asked again, the remembered answers are the same fonts.
  for (const row& r : rows) {
    tool::handle<gool::font> first, again;
    // These questions were asked in the first loop, with others in between, so an answer mixed up
    // between keys would show here as the wrong family.
    ASSERT_TRUE(app.fallback_font(first, ustring(r.families), arial.ptr(), ustring(r.locale), 0, r.cp));
    ASSERT_TRUE(app.fallback_font(again, ustring(r.families), arial.ptr(), ustring(r.locale), 0, r.cp));
    EXPECT_EQ(first.ptr(), again.ptr()) << r.family;
    EXPECT_EQ(narrow_name(again->family), r.family);
  }
  EXPECT_GT(app.fallback_cache_size(), 0u);
}

TEST_F(fonts, remembered_fallback_answers_follow_the_question) {
  auto arial = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  auto times = app.create_font(ustring(u"Times New Roman"), 16, 400, false, 1);
  tool::handle<gool::font> out;
  // "Keep the base font" is remembered as such: another base font with the same size gets itself.
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Arial"), arial.ptr(), ustring(), 0, 0x10FFFD));
  // Storing the pointer to the first base font as the answer would hand Arial to this caller.
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Arial"), times.ptr(), ustring(), 0, 0x10FFFD));
  EXPECT_EQ(out.ptr(), times.ptr());
  // Size, weight and slant are part of the question.
  auto big = app.create_font(ustring(u"Arial"), 20, 700, true, 1);
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Arial"), big.ptr(), ustring(), 0, 0x4E2D));
  EXPECT_EQ(out->size, 20);
  EXPECT_EQ(out->weight, 700);
  EXPECT_TRUE(out->italic);
  // A family registered later answers questions asked before it existed.
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Brand Face,Courier New"), arial.ptr(), ustring(), 0, 'A'));
  EXPECT_EQ(narrow_name(out->family), "Courier New");
  std::vector<uint8_t> serif = read_font_file(serif_file);
  // Registering a family has to outdate the remembered answers. Otherwise the next question would
  // still get Courier New from the cache.
  ASSERT_TRUE(app.add_memory_font(ustring(u"Brand Face"), 400, false, tool::bytes(serif.data(), serif.size())));
  ASSERT_TRUE(app.fallback_font(out, ustring(u"Brand Face,Courier New"), arial.ptr(), ustring(), 0, 'A'));
  EXPECT_EQ(narrow_name(out->family), "Brand Face");
  // Dropping the fonts forgets the answers that hold them.
  app.drop_fonts();
  EXPECT_EQ(app.fallback_cache_size(), 0u);
}

TEST_F(fonts, fallback_from_several_threads_agrees) {
  auto arial = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  const uint32_t points[] = {0x4E2D, 0x05D0, 0x0627, 0xD55C, 0x1F980, 0x0416, 0x3042};
  std::vector<std::string> expected;
  for (uint32_t cp : points) {
    tool::handle<gool::font> out;
    ASSERT_TRUE(app.fallback_font(out, ustring(u"Arial"), arial.ptr(), ustring(), 0, cp));
    expected.push_back(narrow_name(out->family));
  }
  // The expected answers came from one thread. Dropping the fonts empties the cache and the pool,
  // so the threads start cold and compete to fill them.
  app.drop_fonts();
  // The old base font lost its face in the drop, so a new one is made before the threads share it.
  arial = app.create_font(ustring(u"Arial"), 16, 400, false, 1);
  // Each thread appends to its own vector. All four exist before the first thread starts, so none
  // moves while in use.
  std::vector<std::vector<std::string>> seen(4);
  std::vector<std::thread> threads;
  for (auto& mine : seen)
    threads.emplace_back([&, mine = &mine] {
      for (int round = 0; round < 20; ++round)
        for (uint32_t cp : points) {
          tool::handle<gool::font> out;
          // A failed call adds nothing, which the count check after the join then reports: 20
          // rounds of 7 characters must give 140 names.
          if (app.fallback_font(out, ustring(u"Arial"), arial.ptr(), ustring(), 0, cp) && out)
            mine->push_back(narrow_name(out->family));
        }
    });
  // The vectors may be read only once their writers have finished.
  for (std::thread& t : threads) t.join();
  for (const auto& mine : seen) {
    ASSERT_EQ(mine.size(), 20 * expected.size());
    // Each round asks in the same order, so answer 8 belongs to character 8 % 7 = 1, which is
    // 0x05D0.
    for (size_t i = 0; i < mine.size(); ++i) EXPECT_EQ(mine[i], expected[i % expected.size()]);
  }
}

TEST(fallback_cache, stays_bounded_and_keeps_what_is_used) {
  d2d::fallback_cache cache(4);
  d2d::font base(ustring(u"Arial"), 16, 400, false, 1);
  auto key = [&](uint32_t cp) {
    return d2d::fallback_cache::make_key(ustring(u"Arial"), base, ustring(), 0, cp);
  };
  d2d::fallback_cache::answer a;
  a.is_base = true;
  // Taken before the answers are stored, as a caller does before it starts a lookup. It ties each
  // answer to the cache contents of that time.
  uint64_t generation = cache.generation();
  for (uint32_t cp = 1; cp <= 40; ++cp) {
    cache.store(key(cp), a, generation);
    d2d::fallback_cache::answer found;
    EXPECT_TRUE(cache.find(key(1), found)) << cp;  // asked all along: never dropped
    // The cache may grow to twice the number it was made with, so 4 allows at most 8 entries.
    EXPECT_LE(cache.size(), 8u);
  }
  d2d::fallback_cache::answer found;
  // Key 2 was stored once and never asked for again, so later entries pushed it out. Key 40 is the
  // newest and is still there.
  EXPECT_FALSE(cache.find(key(2), found));
  EXPECT_TRUE(cache.find(key(40), found));
  // An answer computed before a clear is not stored after it.
  cache.clear();
  // The clear moved the generation on, so this store with the old number is ignored. The same
  // answer with the current number is accepted.
  cache.store(key(3), a, generation);
  EXPECT_FALSE(cache.find(key(3), found));
  cache.store(key(3), a, cache.generation());
  EXPECT_TRUE(cache.find(key(3), found));
}

TEST_F(fonts, installed_families_are_listed) {
  int count = 0;
  bool arial = false, ranges = false;
  EXPECT_TRUE(app.enum_font_families(
      [&](const ustring& name) {
        arial |= name == u"Arial";
        // Returning false ends the listing, so this stops after 1000 families at the latest.
        return ++count < 1000;
      },
      [&](uint32_t first, uint32_t last) { ranges |= first <= 'A' && 'A' <= last; }));
  EXPECT_GT(count, 20);
  EXPECT_TRUE(arial);
  EXPECT_TRUE(ranges);
  int stopped = 0;
  // The callback for character ranges may be null. The third name returns false, and no fourth
  // call follows.
  app.enum_font_families([&](const ustring&) { return ++stopped < 3; }, nullptr);
  EXPECT_EQ(stopped, 3);
}

}  // namespace
