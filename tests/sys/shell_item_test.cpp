// Shell items: pictures of files as thumbnails or as the icons of their kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_dir.h"
#include "sys/gdi/gdi.h"
#include "sys/nls/utf.h"
#include "sys/shell/shell_item.h"

namespace {

// Without the variable the path is relative, so the tests must then run from the folder that holds
// tests/data.
std::string data(const std::string& name) {
  const char* root = std::getenv("HALVIR_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/" + name;
}

class ShellItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A small theme: the text icon at 16, the folder and image icons at 32 only.
    namespace fs = std::filesystem;
    // One picture serves for all icons because the tests compare sizes and never pixels. The
    // folders have to exist first: copy_file does not create them.
    for (auto [dir, name] : {std::pair{"16x16/mimetypes", "text-x-generic"},
                             {"32x32/places", "inode-directory"},
                             {"32x32/mimetypes", "image-x-generic"}}) {
      fs::create_directories(theme / dir);
      fs::copy_file(data("archive/busy.png"), theme / dir + "/" + name + ".png");
    }
    // The folder list outlives the fixture's temporary folder, so TearDown empties it again.
    sys::set_icon_theme_folders({theme.path()});
    fs::create_directories(files / "folder");
    fs::copy_file(data("images/src.png"), files / "wide.png");  // 4 x 2
    files.write("notes.txt", "text");
    // The theme has no icon for this extension, which gives the tests a file that exists but has
    // no picture.
    files.write("thing.xyz", "?");
  }
  void TearDown() override { sys::set_icon_theme_folders({}); }

  // The picture's size, or {-1, hr} when there is none.
  std::pair<LONG, LONG> picture(const std::string& path, SIIGBF flags, int size) {
    std::u16string wide = sys::to_utf16(path);
    IShellItemImageFactory* f = nullptr;
    HRESULT hr = SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_IShellItemImageFactory,
                                             reinterpret_cast<void**>(&f));
    // A failed creation and a failed GetImage come back in the same form, so a table row can
    // expect either without saying which step failed.
    if (FAILED(hr)) return {-1, hr};
    HBITMAP b = nullptr;
    hr = f->GetImage(SIZE{size, size}, flags, &b);
    // The factory goes before the bitmap is looked at: the bitmap belongs to the caller and must
    // not depend on it.
    f->Release();
    if (FAILED(hr) || !b) return {-1, hr};
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    // The size has to be copied into bm before the bitmap is deleted.
    DeleteObject(b);
    return {bm.bmWidth, bm.bmHeight};
  }

  test_support::temp_dir theme, files;
};

// A 4 x 2 picture fitted into 16 is scaled by 4 to 16 x 8, while an icon fills the whole square.
// The text file has no thumbnail, so even RESIZETOFIT gives its icon, enlarged from 16 to 48. The
// folder's 32-pixel icon is reduced to 20.
TEST_F(ShellItemTest, ThumbnailsFitAndIconsFillTheSquare) {
  struct row {
    std::string path;
    SIIGBF flags;
    int size;
    std::pair<LONG, LONG> expected;
  } rows[] = {
      {files / "wide.png", SIIGBF_RESIZETOFIT, 16, {16, 8}},  // the picture itself, kept in shape
      {files / "wide.png", SIIGBF_ICONONLY, 16, {16, 16}},    // its kind's icon
      {files / "notes.txt", SIIGBF_RESIZETOFIT, 48, {48, 48}},
      {files / "folder", SIIGBF_ICONONLY, 20, {20, 20}},
      {files / "thing.xyz", SIIGBF_ICONONLY, 16, {-1, E_FAIL}},  // no generic icon in this theme
      {files / "missing.txt", SIIGBF_ICONONLY, 16, {-1, HRESULT_FROM_WIN32(2)}},
      {files / "wide.png", SIIGBF_RESIZETOFIT, 0, {-1, E_INVALIDARG}},
  };
  for (const row& r : rows)
    EXPECT_EQ(picture(r.path, r.flags, r.size), r.expected) << r.path << " " << r.size;
}

TEST_F(ShellItemTest, BackslashesNameTheSameItem) {
  std::string path = files / "wide.png";
  // The leading slash is replaced too, so the path has no forward slash left.
  std::replace(path.begin(), path.end(), '/', '\\');
  // 8 x 4 is the picture's own shape, which shows that the file itself was found; an icon would be
  // 8 x 8.
  EXPECT_EQ(picture(path, SIIGBF_RESIZETOFIT, 8), (std::pair<LONG, LONG>{8, 4}));
}

TEST_F(ShellItemTest, OnlyTheImageFactoryIsAnswered) {
  std::u16string wide = sys::to_utf16(files / "notes.txt");
  void* item = reinterpret_cast<void*>(1);
  EXPECT_EQ(SHCreateItemFromParsingName(wide.c_str(), nullptr, IID_IUnknown, &item), S_OK);
  static_cast<IUnknown*>(item)->Release();
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  // item still holds the pointer released above, so the null check that follows proves that a
  // refused interface clears the output.
  EXPECT_EQ(SHCreateItemFromParsingName(wide.c_str(), nullptr, other, &item), E_NOINTERFACE);
  EXPECT_EQ(item, nullptr);
  // The null path decides the result even though the interface is unknown as well: E_INVALIDARG,
  // not E_NOINTERFACE.
  EXPECT_EQ(SHCreateItemFromParsingName(nullptr, nullptr, other, &item), E_INVALIDARG);
}

}  // namespace
