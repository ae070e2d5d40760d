// htmlpaint WxH OUT.png FILE: renders an HTML file with inline styles at a viewport size to a PNG,
// to look at what painting draws (and to set it beside a browser's screenshot of the same page).
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include "page_render.h"

int main(int argc, char** argv) {
  int w = 0, h = 0;
  if (argc != 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    std::fprintf(stderr, "usage: htmlpaint WxH OUT.png FILE\n");
    return 2;
  }
  std::ifstream f(argv[3], std::ios::binary);
  if (!f) {
    std::fprintf(stderr, "htmlpaint: cannot read %s\n", argv[3]);
    return 1;
  }
  std::string markup((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  page_render::picture pic;
  if (!page_render::render(markup, w, h, pic, argv[2])) {
    std::fprintf(stderr, "htmlpaint: cannot render to %s\n", argv[2]);
    return 1;
  }
  return 0;
}
