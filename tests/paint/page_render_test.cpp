// Pages as htmlpaint renders them (a file styled by the cascade, through the services the tool
// installs): a JPEG, which only the imaging component reads, a calc() width and a width measured
// against the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "dom/ports/layout_services.h"
#include "layout/text/text_flow.h"
#include "layout/layout_engine.h"
#include "page_render.h"
#include "support/pixel_match.h"

namespace {

TEST(htmlpaint_pages, JpegCalcAndViewportWidths) {
  const std::string page =
      "<html><body style='margin:0; background:#fff'>"
      "<img style='display:block; width:40px; height:40px' src='data:image/jpeg;base64,"
      "/9j/4AAQSkZJRgABAQAAAQABAAD/"
      "2wBDAAIBAQEBAQIBAQECAgICAgQDAgICAgUEBAMEBgUGBgYFBgYGBwkIBgcJBwYGCAsICQoKCgoK"
      "BggLDAsKDAkKCgr/"
      "2wBDAQICAgICAgUDAwUKBwYHCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoKCgoK"
      "Cgr/wAARCAAIAAgDAREAAhEBAxEB/8QAFAABAAAAAAAAAAAAAAAAAAAACf/EABQQAQAAAAAAAAAAAAAAAAAAAAD/"
      "xAAVAQEBAAAAAAAA"
      "AAAAAAAAAAAHCf/EABQRAQAAAAAAAAAAAAAAAAAAAAD/2gAMAwEAAhEDEQA/ABzX8Fb/2Q=='>"
      "<div style='width:400px'><div style='width:calc(50% - 10px); height:10px; "
      "background:#f00'></div></div>"
      "<div style='width:50vw; height:10px; background:#0f0'></div>"
      "</body></html>";
  page_render::page pg(std::vector<uint8_t>(page.begin(), page.end()), "page.html", 320, 100);
  page_render::picture pic;
  ASSERT_TRUE(pg.paint() && pg.read(pic));
  auto at = [&](int x, int y) { return pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)]; };
  struct row {
    int x, y;
    uint32_t want;
  } rows[] = {{20, 20, 0xFF0000FF},   // the JPEG
              {185, 45, 0xFFFF0000},  // calc(50% - 10px) of 400px is 190px
              {195, 45, 0xFFFFFFFF},
              {155, 55, 0xFF00FF00},  // 50vw of a 320px page
              {165, 55, 0xFFFFFFFF}};
  for (const row& r : rows)
    EXPECT_TRUE(test_support::near_pixel(at(r.x, r.y), r.want, 8)) << r.x << "," << r.y;
}

// The layout services with a count of the layout passes asked of them.
struct counting_layout : html::layout_engine {
  int passes = 0;
  void measure(html::view* v, html::element* el) override {
    ++passes;
    layout_engine::measure(v, el);
  }
  void place_positioned_children(html::view* v, html::element* el) override {
    ++passes;
    layout_engine::place_positioned_children(v, el);
  }
};

// Positioned boxes are placed by layout; painting draws them where they were put and asks layout
// for nothing, however often it paints.
TEST(htmlpaint_pages, PaintingReadsWhatLayoutPlaced) {
  struct row {
    const char* body;
    int x, y;  // a pixel the red box covers
  } rows[] = {
      {"<div style='position:absolute;left:30px;top:20px;width:20px;height:10px;background:#f00'></div>", 35, 25},
      {"<div style='position:absolute;right:10px;bottom:10px;padding:4px;background:#f00'>xxxx</div>", 188, 108},
      {"<div style='position:relative;left:50px;top:40px;width:20px;height:10px;background:#f00'></div>", 55, 45},
      {"<div style='position:relative;z-index:0;width:100px;height:80px;margin-left:40px'>"
       "<div style='position:absolute;z-index:-1;left:10px;top:10px;width:20px;height:10px;background:#f00'>"
       "</div></div>",
       55, 15},
      {"<div style='position:absolute;left:20px;top:20px;width:100px;height:80px'>"
       "<div style='position:absolute;right:0;top:30px;width:20px;height:10px;background:#f00'></div></div>",
       115, 55},
      {"<div style='height:30px'></div><div style='position:fixed;left:60px;width:20px;height:10px;"
       "background:#f00'></div>",
       65, 35},
  };
  html::layout_services* installed = html::installed_layout_services();
  for (const row& r : rows) {
    std::string markup = std::string("<html style='margin:0'><body style='margin:0'>") + r.body + "</body></html>";
    page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "page.html", 200, 120);
    counting_layout counter;
    html::install_layout_services(&counter);
    page_render::picture pic;
    bool painted = pg.paint() && pg.paint() && pg.read(pic);
    html::install_layout_services(installed);
    ASSERT_TRUE(painted) << r.body;
    EXPECT_EQ(counter.passes, 0) << r.body;
    uint32_t px = pic.pixels[size_t(r.y) * size_t(pic.width) + size_t(r.x)];
    EXPECT_TRUE(test_support::near_pixel(px, 0xFFFF0000, 8)) << r.body << " " << std::hex << px;
  }
}

// A page without HTML and BODY tags keeps its content directly in the document, which stacks its
// children: inline elements there stand each on its own and are drawn, not lost.
TEST(htmlpaint_pages, InlineElementsDirectlyInTheDocumentAreDrawn) {
  const std::string page =
      "<p style='margin:0;height:20px'></p>\n<span style='color:#f00;font-size:20px'>WWW</span>\n"
      "<em style='color:#00f;font-size:20px'>WWW</em>";
  page_render::page pg(std::vector<uint8_t>(page.begin(), page.end()), "page.html", 200, 120);
  page_render::picture pic;
  ASSERT_TRUE(pg.paint() && pg.read(pic));
  auto rows_with = [&](uint32_t colour) {
    int first = -1, last = -1;
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x)
        if (test_support::near_pixel(pic.pixels[size_t(y) * size_t(pic.width) + size_t(x)], colour, 60)) {
          if (first < 0) first = y;
          last = y;
        }
    return std::pair<int, int>{first, last};
  };
  auto red = rows_with(0xFFFF0000), blue = rows_with(0xFF0000FF);
  EXPECT_GE(red.first, 20) << "the span is drawn below the paragraph";
  EXPECT_GT(blue.first, red.second) << "the em is drawn below the span";
}

// What a page asks for, one pixel each: the inline content of a row or row group outside any
// table, and currentcolor as a background (the style's own colour, or the one it inherits).
TEST(htmlpaint_pages, BackgroundsAndContentThePageAsksFor) {
  struct row {
    const char* body;
    int x, y;
    uint32_t want;
  } rows[] = {
      {"<div style='display:table-row'><span style='background:#00f'>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;</span></div>",
       3, 6, 0xFF0000FF},
      {"<div style='display:table-row-group'><span style='background:#00f'>&nbsp;&nbsp;&nbsp;&nbsp;</span></div>",
       3, 6, 0xFF0000FF},
      {"<div style='color:#0f0;background-color:#f00;background-color:currentColor;height:20px'></div>", 5, 5,
       0xFF00FF00},
      {"<div style='color:#0f0;background:currentcolor;height:20px'></div>", 5, 5, 0xFF00FF00},
      {"<div style='color:#0f0'><div style='background-color:currentcolor;height:20px'></div></div>", 5, 5,
       0xFF00FF00},
  };
  for (const row& r : rows) {
    std::string markup =
        std::string("<html style='margin:0'><body style='margin:0;font-size:20px'>") + r.body + "</body></html>";
    page_render::page pg(std::vector<uint8_t>(markup.begin(), markup.end()), "page.html", 200, 60);
    page_render::picture pic;
    ASSERT_TRUE(pg.paint() && pg.read(pic)) << r.body;
    uint32_t px = pic.pixels[size_t(r.y) * size_t(pic.width) + size_t(r.x)];
    EXPECT_TRUE(test_support::near_pixel(px, r.want, 8)) << r.body << " " << std::hex << px;
  }
}

// The bytes a text flow holds per character in its arrays sized by the text: the text, its break
// flags and cluster map, and the glyph arrays (2 + 1 + 2 + 2 + 4 + 4 for one glyph a character).
double flow_bytes_per_char(const html::tflow::text_flow& f) {
  size_t bytes = size_t(f.text.capacity()) * 2 + size_t(f.break_flags.capacity()) +
                 size_t(f.cluster_map.capacity()) * 2 + size_t(f.glyph_ids.capacity()) * 2 +
                 size_t(f.advances.capacity()) * 4 + size_t(f.line_advances.capacity()) * 4 +
                 size_t(f.glyph_offsets.capacity()) * 4;
  return f.text.length() ? double(bytes) / double(f.text.length()) : 0;
}

html::tflow::text_flow* first_text_flow(html::element* el) {
  if (auto* f = tool::type_cast<html::tflow::text_flow>(el->layout.ptr())) return f;
  for (int i = 0; i < el->children.length(); ++i)
    if (html::element* c = html::as_element(el->children[i].ptr()))
      if (html::tflow::text_flow* f = first_text_flow(c)) return f;
  return nullptr;
}

// Large pages: many paragraphs and one very long text node reach a first frame, and a flow keeps
// only what its text needs: no glyph offsets where every glyph sits on its pen position, and no
// spare room in its glyph arrays.
TEST(htmlpaint_pages, LargeTextsKeepOnlyWhatTheyNeed) {
  std::string many = "<html><body style='margin:0'>";
  for (int i = 0; i < 3000; ++i)
    many += "<div><p style='margin:0'>Paragraph " + std::to_string(i) +
            " with <b>bold words</b> and a <a href='#x'>link</a>.</p></div>";
  many += "</body></html>";
  std::string long_text = "<html><body style='margin:0'><p style='margin:0'>";
  for (int i = 0; i < 40000; ++i) long_text += "word text ";
  long_text += "</p></body></html>";
  struct row {
    const char* name;
    const std::string& markup;
  } rows[] = {{"3,000 paragraphs", many}, {"one 400,000-character text", long_text}};
  for (const row& r : rows) {
    page_render::page pg(std::vector<uint8_t>(r.markup.begin(), r.markup.end()), "page.html", 400, 200);
    page_render::picture pic;
    ASSERT_TRUE(pg.paint() && pg.read(pic)) << r.name;
    bool inked = false;
    for (uint32_t px : pic.pixels) inked = inked || !test_support::near_pixel(px, 0xFFFFFFFF, 60);
    EXPECT_TRUE(inked) << r.name << ": the first screen shows text";
    html::tflow::text_flow* f = first_text_flow(pg.root());
    ASSERT_TRUE(f && f->text.length() > 0) << r.name;
    EXPECT_EQ(f->glyph_offsets.length(), 0) << r.name;
    EXPECT_EQ(f->glyph_ids.capacity(), f->glyph_ids.length()) << r.name;
    EXPECT_LE(flow_bytes_per_char(*f), 16.0) << r.name;
  }
}

}  // namespace
