// The media variables a view takes from its window: when they are read, and the lengths seen in
// device-independent pixels.
#include "view_fixture.h"

namespace view_test {
namespace {

tool::value media(html::host_view* v, const char16_t* name) {
  tool::value out;
  v->media_vars().find(tool::ustring(name), out);
  return out;
}

TEST_F(ViewTest, WindowMediaVariablesAreReadOnLoadResizeAndEnvironmentChange) {
  window.media = {{u"device-width", tool::value::make_thousandths(1920000, tool::px)},
                  {u"device-height", tool::value::make_thousandths(1080000, tool::px)},
                  {u"ui-ambience", tool::value(u"light")}};
  view->window()->set_resolution({192, 96});
  load("<html><body>x</body></html>");
  EXPECT_EQ(window.media_fills, 1);
  // Lengths follow the resolution of their own direction.
  EXPECT_EQ(media(view.ptr(), u"device-width").thousandths(), 960000);
  EXPECT_EQ(media(view.ptr(), u"device-height").thousandths(), 1080000);
  EXPECT_EQ(media(view.ptr(), u"ui-ambience").get_string(), tool::ustring(u"light"));

  window.media[2].second = tool::value(u"dark");
  view->window()->on_environment_change();
  EXPECT_EQ(window.media_fills, 2);
  EXPECT_EQ(media(view.ptr(), u"ui-ambience").get_string(), tool::ustring(u"dark"));

  // The view's own width follows the new size after the window's filling.
  window.media.push_back({u"width", tool::value::make_thousandths(1000, tool::px)});
  view->window()->on_size(400, 300);
  EXPECT_EQ(window.media_fills, 3);
  EXPECT_EQ(media(view.ptr(), u"width").thousandths(), 200000);
  EXPECT_EQ(media(view.ptr(), u"height").thousandths(), 300000);
}

}  // namespace
}  // namespace view_test
