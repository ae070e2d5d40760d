// htmlpaint [--gdiplus] [--spellcheck LANG] WxH OUT.png FILE: renders an HTML file, styled by the cascade with
// its sheets, at a viewport size to a PNG, to look at what painting draws (and to set it beside a
// browser's screenshot of the same page). With --spellcheck the page's text is first checked with
// the system's spell checker of the language ("en-US") and misspelt words carry their marks. With
// --gdiplus the page is painted through the GDI+ backend instead of Direct2D. Fonts
// come from the engine's own configuration, or, when the environment names one in FONTCONFIG_FILE
// (as test suites that bring their own fonts do), from that file; HALVIR_FONTCONFIG_FILE still wins
// over both.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "page_render.h"
#include "sys/dwrite/dwrite.h"

// Parsing a system font configuration leaves an allocation of fontconfig's own behind; that is
// not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  int w = 0, h = 0;
  const char* language = nullptr;
  if (argc >= 2 && std::strcmp(argv[1], "--gdiplus") == 0) {
    page_render::use_backend(page_render::backend::gdiplus);
    argv += 1;
    argc -= 1;
  }
  if (argc == 6 && std::strcmp(argv[1], "--spellcheck") == 0) {
    language = argv[2];
    argv += 2;
    argc -= 2;
  }
  if (argc != 4 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    std::fprintf(stderr, "usage: htmlpaint [--gdiplus] [--spellcheck LANG] WxH OUT.png FILE\n");
    return 2;
  }
  const char* fonts = std::getenv("FONTCONFIG_FILE");
  if (fonts && *fonts && !std::getenv("HALVIR_FONTCONFIG_FILE")) sys::set_font_configuration_file(fonts);
  if (!page_render::render_file(argv[3], w, h, argv[2], language)) {
    std::fprintf(stderr, "htmlpaint: cannot render %s to %s%s\n", argv[3], argv[2],
                 language ? " (or the system has no spell checker for the language)" : "");
    return 1;
  }
  return 0;
}
