// Pictures of files from the shell, directly and as a worker-pool task.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/func_proxy.h"
#include "base/utf.h"
#include "platform/windows/shell_image.h"
#include "support/temp_dir.h"
#include "sys/kernel/module.h"
#include "sys/shell/shell_item.h"

namespace {

// Checks a shell picture obtained in two ways: by calling mswin::shell_image directly and by
// starting a task that reports to a receiver. Before each test the fixture lays out an icon theme
// and a 4 x 2 picture in temporary folders. TearDown puts back the theme list, the module
// functions and the bindings, because tests change them outside the fixture.
std::string data(const std::string& name) {
  const char* root = std::getenv("HALVIR_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/" + name;
}

tool::ustring path_of(const std::string& p) {
  return tool::utf8_to_ustring(tool::chars(p.c_str(), p.size()));
}

class ShellImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // copy_file does not create parent folders, so this comes first.
    std::filesystem::create_directories(theme / "48x48/mimetypes");
    std::filesystem::copy_file(data("archive/busy.png"), theme / "48x48/mimetypes/image-x-generic.png");
    sys::set_icon_theme_folders({theme.path()});
    std::filesystem::copy_file(data("images/src.png"), files / "wide.png");  // 4 x 2
  }
  void TearDown() override {
    sys::set_icon_theme_folders({});
    sys::restore_modules();
    mswin::reset_bindings();
  }
  test_support::temp_dir theme, files;
};

TEST_F(ShellImageTest, SizeZeroGivesTheSmallIconOtherSizesAThumbnail) {
  struct row {
    std::string path;
    int size;
    bool answer;
    gool::size picture;  // 0 x 0: none
  } rows[] = {
      {files / "wide.png", 0, true, {16, 16}},  // the small icon's size
      {files / "wide.png", 256, true, {256, 128}},
      {files / "gone.png", 32, true, {0, 0}},  // no item: nothing, but no failure either
  };
  for (const row& r : rows) {
    tool::handle<gool::bitmap> b;
    EXPECT_EQ(mswin::shell_image(path_of(r.path), r.size, b), r.answer) << r.path;
    // The handle is null when there is no picture, so it is tested before its size is read.
    EXPECT_EQ((b ? b->size() : gool::size{0, 0}), r.picture) << r.path << " " << r.size;
  }
}

TEST_F(ShellImageTest, WithoutTheShellFunctionThereIsNoPicture) {
  sys::remove_function(u"shell32.dll", "SHCreateItemFromParsingName");
  mswin::reset_bindings();
  // Starts with a real bitmap: an empty handle afterwards proves that the call cleared it.
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size{1, 1}, true, true));
  EXPECT_TRUE(mswin::shell_image(path_of(files / "wide.png"), 32, b));
  EXPECT_FALSE(b);
}

struct receiver : mswin::shell_image_receiver {
  void image_ready(gool::bitmap* p) override {
    // Set for a null picture too, which tells "no picture" from "no answer yet".
    done = true;
    size = p ? p->size() : gool::size{0, 0};
  }
  bool done = false;
  gool::size size{0, 0};
};

TEST_F(ShellImageTest, TheTaskHandsThePictureBackOnTheAskingThread) {
  tool::handle<receiver> r(new receiver());
  tool::handle<mswin::shell_image_task> t(new mswin::shell_image_task(path_of(files / "wide.png"), 8, r.ptr()));
  ASSERT_TRUE(t->start());
  tool::async::dispatch* d = tool::async::dispatch::current();
  // Bounded at 500 rounds, so a lost answer fails the test instead of hanging it.
  for (int i = 0; i < 500 && !r->done; ++i) d->wait(10);
  EXPECT_TRUE(r->done);
  EXPECT_EQ(r->size, (gool::size{8, 4}));
}

}  // namespace
