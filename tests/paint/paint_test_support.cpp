/*
 * Turns a piece of body markup into a laid-out tree, a log of drawing calls or real pixels. The
 * two logging routes differ only in how the tree is styled, and both end in one helper that draws
 * onto a recording surface. The pixel route shares none of this: it hands a complete page to
 * page_render and reads the picture back.
 */
#include "paint_test_support.h"
#include <vector>
#include "page_render.h"
#include "base/utf.h"
#include "layout_fixture.h"
#include "paint/element_painter.h"
#include "styled_document.h"

namespace paint_test {

html::element* painted::operator[](const char* id) const {
  return root->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
}

tool::handle<html::element> lay_out(const std::string& body_markup, int32_t width, int32_t height) {
  tool::handle<html::element> root =
      layout_fixture::parse("<html style='margin:0'><body style='margin:0'>" + body_markup + "</body></html>");
  // Styles come before layout, which takes its widths, heights and positions from them.
  layout_fixture::apply_styles(root);
  layout_fixture::layout_root(root, width, height);
  return root;
}

namespace {

painted paint_root(tool::handle<html::element> root) {
  // The result holds a handle to the tree, so elements looked up by id stay valid as long as it
  // lives.
  painted out{root, {}};
  tool::handle<test_support::recording_graphics> g(new test_support::recording_graphics());
  html::element_draw(out.root, nullptr, g, gool::point(0, 0), true);
  for (const std::string& line : g->log) {
    // rfind with position 0 matches only at the start of the line, so a call that mentions these
    // words later on is kept.
    if (line.rfind("save_state", 0) == 0 || line.rfind("restore_state", 0) == 0) continue;
    out.log += line + "\n";
  }
  return out;
}

}  // namespace

painted paint(const std::string& body_markup, int32_t width, int32_t height) {
  return paint_root(lay_out(body_markup, width, height));
}

painted paint_styled(const std::string& body_markup, int32_t width, int32_t height) {
  std::string page = "<html style='margin:0;background-color:transparent'><body style='margin:0'>" +
                     body_markup + "</body></html>";
  tool::handle<html::document> doc =
      styled_document::load(std::vector<uint8_t>(page.begin(), page.end()), "test.html");
  tool::handle<html::element> root(doc.ptr());
  layout_fixture::layout_root(root, width, height);
  return paint_root(root);
}

page_render::picture picture_of(const std::string& body_markup, int32_t width, int32_t height) {
  std::string page = "<html style='margin:0'><body style='margin:0'>" + body_markup + "</body></html>";
  page_render::page pg(std::vector<uint8_t>(page.begin(), page.end()), "page.html", width, height);
  page_render::picture pic;
  // A failed paint skips the read, and either failure gives a default picture.
  if (!pg.paint() || !pg.read(pic)) return page_render::picture();
  return pic;
}

uint32_t pixel_at(const page_render::picture& pic, int x, int y) {
  // Negative coordinates must be stopped here, because the size_t casts below would turn them into
  // huge indices.
  if (x < 0 || y < 0 || x >= pic.width || y >= pic.height) return 0;
  return pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)];
}

uint32_t pixel_of_styled_div(const std::string& style, const std::string& content, int x, int y) {
  // The caller's style follows the margin, so a margin given there overrides the 20px offset.
  return pixel_at(picture_of("<div style='margin:20px;" + style + "'>" + content + "</div>", 80, 60), x, y);
}

}  // namespace paint_test
