// Pages as htmlpaint renders them (a file styled by the cascade, through the services the tool
// installs): a JPEG, which only the imaging component reads, a calc() width and a width measured
// against the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>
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

}  // namespace
