// File icons as a page shows them: the icon of a name's kind without the file, the icon of a real
// file, a thumbnail made on the worker pool, and what a page from a network host may not see.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <filesystem>
#include <string>
#include "base/utf.h"
#include "controls/file_icons.h"
#include "dom/element_state.h"
#include "host_document.h"
#include "support/temp_dir.h"
#include "sys/shell/shell_item.h"

namespace {

using html::state_bits::BUSY;
using html::state_bits::INVALID;

// The environment variable names the data folder. Without it the path is relative, so the tests
// must then be run from a folder that contains tests/data.
std::string data(const std::string& name) {
  const char* root = std::getenv("HALVIR_TEST_DATA");
  return std::string(root ? root : "tests/data") + "/" + name;
}

// Gives every test its own icon theme and its own folder of files, so the results do not depend on
// the icons installed on the machine.
class FileIcons : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    namespace fs = std::filesystem;
    // The theme is laid out as size, then mimetypes, then the icon's name. Any readable picture
    // serves as the icon for text files.
    fs::create_directories(theme / "16x16/mimetypes");
    fs::copy_file(data("archive/busy.png"), theme / "16x16/mimetypes/text-x-generic.png");
    sys::set_icon_theme_folders({theme.path()});
    fs::copy_file(data("images/src.png"), files / "wide.png");
    files.write("notes.txt", "text");
  }
  void TearDown() override {
    // The theme folders are set outside the fixture and would outlast it, so they are cleared
    // while the temporary folder still exists.
    sys::set_icon_theme_folders({});
    HostDocument::TearDown();
  }
  // Loads the same elements under a base URL of the caller's choice, which decides whether the
  // page may see local files. The URL is widened character by character, so it must be plain
  // ASCII.
  void show(const std::string& base) {
    std::string page = "<html><body>"
                       "<div id=named style='behavior:file-icon; foreground-image: none' filename='" + (files / "missing.txt") + "'></div>"
                       "<div id=real style='behavior:shell-icon' filename='" + (files / "notes.txt") + "'></div>"
                       "<div id=gone style='behavior:shell-icon' filename='" + (files / "gone.txt") + "'></div>"
                       "<div id=blank style='behavior:file-icon' filename=' '></div>"
                       "<div id=thumb style='behavior:file-thumbnail; width:96px; height:96px' filename='" + (files / "wide.png") + "'></div>"
                       "</body></html>";
    ASSERT_EQ(api()->load_html(w, reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size()),
                               std::u16string(base.begin(), base.end()).c_str()),
              1);
    pump();
  }
  // Asks the element's first control for its picture. Null can mean no such element, no control or
  // no picture yet, so the tests look at the state bits as well.
  gool::image* picture(const char16_t* id) {
    html::element* el = by_id(id);
    return el && el->behaviors ? el->behaviors->get_image(v, el) : nullptr;
  }
  bool has(const char16_t* id, html::element_state s) { return (by_id(id)->state & s) != 0; }

  test_support::temp_dir theme, files;
};

TEST_F(FileIcons, PicturesOfNamesAndFiles) {
  show("file:///app/");
  EXPECT_NE(picture(u"named"), nullptr) << "the icon of the kind, without the file";
  EXPECT_FALSE(has(u"named", INVALID));
  EXPECT_NE(picture(u"real"), nullptr);
  EXPECT_EQ(picture(u"gone"), nullptr) << "a shell icon needs the real item";
  EXPECT_TRUE(has(u"gone", INVALID));
  EXPECT_EQ(picture(u"blank"), nullptr);
  EXPECT_FALSE(has(u"blank", INVALID)) << "one blank shows nothing and is not an error";
  // The same name and size answer the same picture; the value is the file name.
  gool::image* first = picture(u"real");
  EXPECT_EQ(picture(u"real"), first);
  tool::value name;
  ASSERT_TRUE(by_id(u"real")->behaviors->get_value(v, by_id(u"real"), name));
  EXPECT_EQ(std::string(tool::ustring_to_utf8(name.get_string()()).c_str()), files / "notes.txt");
}

TEST_F(FileIcons, ThumbnailsArriveLater) {
  show("file:///app/");
  EXPECT_EQ(picture(u"thumb"), nullptr);
  // The request above answers null and leaves the element busy while the thumbnail is being made.
  EXPECT_TRUE(has(u"thumb", BUSY));
  // Waits at most 200 times 10 milliseconds, about two seconds. The pumping matters as much as the
  // sleeping, since the finished picture is taken over while messages run.
  for (int i = 0; i < 200 && has(u"thumb", BUSY); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pump();
  }
  EXPECT_FALSE(has(u"thumb", BUSY));
  EXPECT_FALSE(has(u"thumb", INVALID));
  EXPECT_NE(picture(u"thumb"), nullptr);
  // The control's picture is the element's foreground: painting shows it.
  ASSERT_TRUE(draw());
  gool::rect box = box_of(u"thumb");
  int drawn = 0;
  // Counts the pixels in the box that are not white; any one of them is enough to show that
  // something was painted.
  for (int32_t y = box.top; y < box.bottom; ++y)
    for (int32_t x = box.left; x < box.right; ++x) drawn += pixel(x, y) != 0xFFFFFFu;
  EXPECT_GT(drawn, 0) << "the thumbnail is painted in the element's box";
}

// A thumbnail whose element went before it arrived is dropped.
TEST_F(FileIcons, ThumbnailsForDetachedElementsAreDropped) {
  show("file:///app/");
  html::element* thumb = by_id(u"thumb");
  // The result is ignored; the call is made only to start the thumbnail.
  picture(u"thumb");
  // Holding the control keeps it alive after it is detached, so its image can still be examined.
  tool::handle<html::ctl> c = thumb->behaviors;
  thumb->detach_all_behaviors(v);
  // Nothing signals that a thumbnail was dropped, so this waits a fixed half second to give it
  // time to arrive.
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    pump();
  }
  EXPECT_EQ(static_cast<html::behavior::fileicon_ctl*>(c.ptr())->image.ptr(), nullptr);
  EXPECT_TRUE(has(u"thumb", BUSY)) << "the element was left as it was";
}

TEST_F(FileIcons, NetworkPagesSeeNoLocalFiles) {
  show("http://example.com/");
  EXPECT_EQ(picture(u"real"), nullptr);
  EXPECT_TRUE(has(u"real", INVALID));
  EXPECT_EQ(picture(u"thumb"), nullptr);
  EXPECT_TRUE(has(u"thumb", INVALID));
  // Not busy means that the refusal is immediate and no thumbnail is pending.
  EXPECT_FALSE(has(u"thumb", BUSY));
  EXPECT_NE(picture(u"named"), nullptr) << "the icon of a name's kind reads no file";
}

}  // namespace
