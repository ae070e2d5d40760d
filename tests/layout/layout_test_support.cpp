/*
 * Takes markup through parsing, styling and layout, in that order, and returns the owning root
 * handle that id lookups and box strings then work from.
 */
#include "layout_test_support.h"
#include <cstdio>
#include "base/utf.h"

namespace layout_test {

html::element* laid_out::operator[](const char* id) const {
  return root->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
}

laid_out lay_out(const std::string& markup, int32_t width, int32_t height) {
  laid_out r{layout_fixture::parse(markup)};
  layout_fixture::apply_styles(r.root);
  layout_fixture::layout_root(r.root, width, height);
  return r;
}

std::string box(html::element* e) {
  // An unknown id shows up as a text mismatch instead of a crash.
  if (!e) return "null";
  gool::rect b = e->content_box(nullptr, 3);
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%d,%d) %dx%d", b.left, b.top, b.width(), b.height());
  return buf;
}

}  // namespace layout_test
