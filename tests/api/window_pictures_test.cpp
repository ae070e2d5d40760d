// The window's own pictures loaded at once through its view's sources.
#include "host_document.h"
#include "platform/windows/load_image.h"

namespace test_api {
namespace {

class WindowPictures : public HostDocument {};

TEST_F(WindowPictures, ImagesLoadAtOnceThroughTheViewsSources) {
  load("<html><body>pictures</body></html>");
  std::string dir = std::getenv("HALVIR_TEST_DATA") ? std::getenv("HALVIR_TEST_DATA") : "tests/data";
  struct row {
    std::string url;
    bool found;
  } rows[] = {
      {"file://" + dir + "/images/bgra32.bmp", true},
      {"file://" + dir + "/images/no-such-picture.png", false},
      {"file://" + dir + "/accessibility/form.htm", false},  // bytes that are no image
  };
  for (const row& r : rows) {
    tool::handle<gool::image> img = mswin::load_image_sync(v, tool::string(r.url.c_str()));
    if (!r.found) {
      EXPECT_FALSE(img) << r.url;
      continue;
    }
    ASSERT_TRUE(img) << r.url;
    EXPECT_GT(img->size().x, 0) << r.url;
    EXPECT_GT(img->size().y, 0) << r.url;
  }
}

}  // namespace
}  // namespace test_api
