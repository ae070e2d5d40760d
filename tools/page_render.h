// Renders a page to pixels: parse, style, lay out at a viewport size, paint onto a Direct2D memory
// target (or a GDI+ surface), and write it as PNG. A file is styled by the cascade with its sheets (the htmlpaint tool);
// markup alone is styled from its inline styles (tools/layout_fixture; the painting tests' picture
// comparisons).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace html {
class element;
}

namespace page_render {

struct picture {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> pixels;  // premultiplied 0xAARRGGBB, rows top-down
};

// A page laid out once at a viewport size, painted as often as asked onto one memory target.
class page {
 public:
  page(const std::string& markup, int32_t width, int32_t height);
  // The file's bytes, styled by the cascade.
  page(const std::vector<uint8_t>& file_data, const char* file, int32_t width, int32_t height);
  ~page();
  page(const page&) = delete;
  page& operator=(const page&) = delete;
  // Paints over white; false when no target could be made.
  bool paint();
  // The page's root element (the document of a file).
  html::element* root() const;
  // Scrolls the content of the element with the id (its scroll bars follow); false without one.
  bool scroll(const char* id, int32_t x, int32_t y);
  // Marks the misspelt words of the whole page with the system's spell checker of the language
  // and lays the page out again; false when the system has no checker for it.
  bool check_spelling(const char* language);
  // The pixels of the last painting, and the PNG of it.
  bool read(picture& out) const;
  bool write_png(const char* path) const;

 private:
  struct state;
  state* s_;
};

// The drawing surface pages paint onto: a Direct2D memory target (the default) or a GDI+ surface
// over an engine bitmap. Chosen before the first page.
enum class backend { direct2d, gdiplus };
void use_backend(backend b);

// Lays out, paints and writes the file's page as PNG once, styled by the cascade; with a language
// the page's spelling is checked first (see page::check_spelling).
bool render_file(const char* file, int32_t width, int32_t height, const char* png_path,
                 const char* spell_language = nullptr);

// Lays out, paints and reads the page once (and writes the PNG when a path is given).
bool render(const std::string& markup, int32_t width, int32_t height, picture& out,
            const char* png_path = nullptr);

}  // namespace page_render
