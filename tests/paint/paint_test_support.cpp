#include "paint_test_support.h"
#include "base/utf.h"
#include "layout_fixture.h"
#include "paint/element_painter.h"

namespace paint_test {

html::element* painted::operator[](const char* id) const {
  return root->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
}

tool::handle<html::element> lay_out(const std::string& body_markup, int32_t width, int32_t height) {
  tool::handle<html::element> root =
      layout_fixture::parse("<html style='margin:0'><body style='margin:0'>" + body_markup + "</body></html>");
  layout_fixture::apply_styles(root);
  layout_fixture::layout_root(root, width, height);
  return root;
}

painted paint(const std::string& body_markup, int32_t width, int32_t height) {
  painted out{lay_out(body_markup, width, height), {}};
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  html::element_draw(out.root, nullptr, g, gool::point(0, 0), true);
  for (const std::string& line : g->log) {
    if (line.rfind("save_state", 0) == 0 || line.rfind("restore_state", 0) == 0) continue;
    out.log += line + "\n";
  }
  return out;
}

}  // namespace paint_test
