// Hit testing inside lines of text (the element of the text or the inline box under a point), and
// spelling marks through the page renderer: the system's spell checker marks a misspelt word and
// the master style sheet's rule for the mark paints it with a red wave.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "fake_text_analysis.h"
#include "layout/ports/text_analysis.h"
#include "page_render.h"
#include "paint/hit_tester.h"
#include "paint_test_support.h"

namespace {

// At font size 20 the fake analysis makes each character 10 pixels wide, which is what the points
// in the rows below rely on.
class text_hits : public ::testing::Test {
 protected:
  void SetUp() override { test_support::install_fake_text_analysis(); }
  void TearDown() override { html::tflow::install_text_analysis(nullptr); }
};

// "ab " covers x 0 to 30 and "cd" 30 to 50, so x 35 lands in the span, x 5 in the paragraph's own
// text, and x 150 past the end of the line, where the block itself answers.
TEST_F(text_hits, the_element_of_the_text_under_the_point) {
  struct row {
    const char* what;
    const char* markup;
    float x, y;
    const char* expected;
  } rows[] = {
      {"text of a span in a line answers the span",
       "<p id=p style='font-size:20px'>ab <span id=s>cd</span></p>", 35, 10, "s"},
      {"the paragraph's own text answers the paragraph",
       "<p id=p style='font-size:20px'>ab <span id=s>cd</span></p>", 5, 10, "p"},
      {"beside the text the paragraph", "<p id=p style='font-size:20px'>ab <span id=s>cd</span></p>", 150, 10,
       "p"},
      {"an image in a line",
       "<p id=p style='font-size:20px'>ab<img id=i "
       "style='display:inline-block;width:20px;height:10px'>cd</p>",
       25, 10, "i"},
      {"text inside an inline block in a line",
       "<p id=p style='font-size:20px'>ab<span id=ib style='display:inline-block;width:30px'>x<b "
       "id=bb>y</b></span></p>",
       35, 10, "bb"},
  };
  for (const row& r : rows) {
    tool::handle<html::element> root = paint_test::lay_out(r.markup);
    html::element* hit = html::element_at_point(root, nullptr, gool::pointf(r.x, r.y));
    std::string got = "none";
    if (hit) {
      // Copying unit by unit narrows the id to bytes, which suits the ASCII ids used here. An
      // element without an id reports its tag name, so a failure still tells what was hit.
      tool::ustring id = hit->attributes.find(html::ATTR_ID);
      got = id.length() ? std::string(id().start, id().start + id.length()) : hit->tag_name().c_str();
    }
    EXPECT_EQ(got, r.expected) << r.what;
  }
}

// Alpha is ignored. White fails on green and blue, black text fails on red, and a half-blended red
// such as (255,128,128) is not counted either.
bool reddish(uint32_t px) {
  uint32_t r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  return r > 150 && g < 110 && b < 110;
}

// Right and bottom are exclusive. The area is clamped to the picture because the callers extend it
// below the word, where it could run past the last pixel row.
int red_pixels(const page_render::picture& pic, gool::rect area) {
  int n = 0;
  for (int32_t y = std::max(area.top, 0); y < std::min(area.bottom, pic.height); ++y)
    for (int32_t x = std::max(area.left, 0); x < std::min(area.right, pic.width); ++x)
      n += reddish(pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)]);
  return n;
}

TEST(spelling_marks, a_misspelt_word_is_painted_with_a_red_wave) {
  std::string markup =
      "<html style='margin:0'><body style='margin:0'>"
      "<p id=p style='margin:0;font-size:20px'>good misteak</p></body></html>";
  page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "spelling.html", 300, 60);
  // The check has to run before the paint, since the marks it sets are what the paint shows.
  ASSERT_TRUE(pg.check_spelling("en-US"));
  html::element* p = pg.root()->find_by_id(tool::wchars(u"p"), false, false);
  ASSERT_TRUE(p);
  html::node* text = p->children[0];
  // A bookmark is a character position plus a flag for the side after it, so (3, true) ends behind
  // the "d" of "good". The misspelt word takes positions 5 to 11.
  gool::rect good = html::range_rect(nullptr, html::bookmark(text, 0, false), html::bookmark(text, 3, true));
  gool::rect bad = html::range_rect(nullptr, html::bookmark(text, 5, false), html::bookmark(text, 11, true));
  // An empty rectangle would hold few or no red pixels and let the zero check below pass without
  // testing anything.
  ASSERT_FALSE(good.empty());
  ASSERT_FALSE(bad.empty());
  ASSERT_TRUE(pg.paint());
  page_render::picture pic;
  ASSERT_TRUE(pg.read(pic));
  // The wave runs along the word's bottom edge.
  gool::rect under_bad(bad.left, bad.top, bad.right, bad.bottom + 6);
  gool::rect under_good(good.left, good.top, good.right, good.bottom + 6);
  EXPECT_GT(red_pixels(pic, under_bad), bad.width() / 2);
  EXPECT_EQ(red_pixels(pic, under_good), 0);
}

TEST(spelling_marks, a_language_without_a_dictionary_checks_nothing) {
  std::string markup = "<p>misteak</p>";
  page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "nodict.html", 100, 40);
  EXPECT_FALSE(pg.check_spelling("zz-ZZ"));
  EXPECT_TRUE(pg.paint());
}

}  // namespace
