// The shell's file icons as bitmaps: real folders and files against names alone, what a path the
// shell cannot read gives, and the cache that asks the shell once per path (a miss included).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include "base/utf.h"
#include "graphics/image/file_icon_list.h"
#include "support/temp_dir.h"
#include "sys/shell/shell_item.h"

namespace {

tool::ustring wide(const std::string& s) { return tool::utf8_to_ustring(tool::chars(s.c_str(), s.size())); }

// The bitmap's pixels, to tell two icons apart.
std::vector<uint32_t> pixels_of(gool::bitmap* b) {
  tool::array<uint32_t>& p = b->pixels();
  return std::vector<uint32_t>(p.head(), p.head() + p.length());
}

class FileIconList : public ::testing::Test {
 protected:
  // No theme: the layer's own folder and page pictures.
  void SetUp() override {
    sys::set_icon_theme_folders({empty_theme.path()});
    std::ofstream(files / "notes.txt") << "text";
  }
  void TearDown() override { sys::set_icon_theme_folders({}); }
  test_support::temp_dir empty_theme, files;
};

TEST_F(FileIconList, FoldersFilesAndNames) {
  gool::icon::file_icon_list list(SHIL_LARGE);
  struct row {
    std::string path;
    bool real;
    bool has_icon;
  } rows[] = {
      {files.path(), true, true},           {files / "notes.txt", true, true},
      {files / "missing.txt", true, false},  // the shell cannot read it
      {files / "missing.txt", false, true},  // the name alone has an icon
      {"report.txt", false, true},          {".", false, true},
      {"C:/no/such/drive.txt", false, true},
  };
  for (const row& r : rows) {
    tool::handle<gool::bitmap> b = list.make_bitmap(wide(r.path), r.real);
    EXPECT_EQ(bool(b), r.has_icon) << r.path << " real " << r.real;
    if (!b) continue;
    EXPECT_EQ(b->size(), gool::size(32, 32)) << r.path;
    EXPECT_TRUE(b->has_alpha());
  }
  tool::handle<gool::bitmap> folder = list.make_bitmap(wide(files.path()), true);
  tool::handle<gool::bitmap> text = list.make_bitmap(wide(files / "notes.txt"), true);
  tool::handle<gool::bitmap> dot = list.make_bitmap(u".", false);
  ASSERT_TRUE(folder && text && dot);
  EXPECT_NE(pixels_of(folder), pixels_of(text));
  EXPECT_EQ(pixels_of(folder), pixels_of(dot)) << "\".\" stands for a folder";
}

TEST_F(FileIconList, APathIsAskedOfTheShellOnce) {
  gool::icon::file_icon_list* list = gool::icon::file_icon_list_of(SHIL_SMALL);
  ASSERT_TRUE(list);
  EXPECT_EQ(gool::icon::file_icon_list_of(SHIL_SMALL), list);
  EXPECT_EQ(gool::icon::file_icon_list_of(9), nullptr);
  tool::ustring path = wide(files / "later.txt");
  tool::handle<gool::bitmap> first = list->get(path, true);
  EXPECT_FALSE(first);
  std::ofstream(files / "later.txt") << "now it exists";
  EXPECT_FALSE(list->get(path, true)) << "the miss was kept";
  tool::handle<gool::bitmap> a = list->get(wide(files / "notes.txt"), true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->size(), gool::size(16, 16));
  EXPECT_EQ(list->get(wide(files / "notes.txt"), true).ptr(), a.ptr());
  EXPECT_EQ(gool::icon::file_icon_list_of(SHIL_SMALL, true), nullptr);
}

}  // namespace
