// The cursor a view finds for an element from the styles: the nearest element whose style names a
// stock cursor decides; image cursors and elements without a cursor name none.
#include "dom/ports/style_resources.h"
#include "layout_fixture.h"
#include "style/cascade/style.h"
#include "view/view_images.h"
#include "view_fixture.h"

namespace view_test {
namespace {

class ViewCursor : public ViewTest {
 protected:
  // The element's style with the cursor set.
  void give_cursor(html::element* el, tool::handle<gool::cursor> c) {
    tool::handle<html::style_port> sp = layout_fixture::style_for(el->tag, tool::wchars());
    static_cast<html::style*>(sp.ptr())->cursor = c;
    el->used_style = sp;
  }
};

TEST_F(ViewCursor, nearest_stock_cursor_of_the_ancestors) {
  html::install_document_images();
  html::style_resources* r = html::installed_style_resources();
  ASSERT_TRUE(r);
  load_laid_out("<div id='outer'><p id='inner'><span id='leaf'>x</span></p></div><div id='plain'></div>", 200,
                100);
  give_cursor(by_id("outer"), r->stock_cursor(13));
  give_cursor(by_id("inner"), r->inherit_cursor());
  struct row {
    const char* id;
    bool found;
    int32_t cursor;
  } rows[] = {{"outer", true, 13}, {"inner", true, 13}, {"leaf", true, 13}, {"plain", false, 0}};
  for (const row& w : rows) {
    SCOPED_TRACE(w.id);
    int32_t c = 0;
    EXPECT_EQ(view->cursor_of(by_id(w.id), gool::point(0, 0), c), w.found);
    EXPECT_EQ(c, w.cursor);
  }
  give_cursor(by_id("inner"), r->stock_cursor(1));
  int32_t c = 0;
  EXPECT_TRUE(view->cursor_of(by_id("leaf"), gool::point(0, 0), c));
  EXPECT_EQ(c, 1);
  EXPECT_EQ(html::stock_cursor_number(r->inherit_cursor()), -1);
  EXPECT_EQ(r->stock_cursor(17), nullptr);
}

}  // namespace
}  // namespace view_test
