// htmlpaint WxH OUT.png FILE: renders an HTML file, styled by the cascade with its sheets, at a
// viewport size to a PNG, to look at what painting draws (and to set it beside a browser's
// screenshot of the same page).
#include <cstdio>
#include "page_render.h"

int main(int argc, char** argv) {
  int w = 0, h = 0;
  if (argc != 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    std::fprintf(stderr, "usage: htmlpaint WxH OUT.png FILE\n");
    return 2;
  }
  if (!page_render::render_file(argv[3], w, h, argv[2])) {
    std::fprintf(stderr, "htmlpaint: cannot render %s to %s\n", argv[3], argv[2]);
    return 1;
  }
  return 0;
}
