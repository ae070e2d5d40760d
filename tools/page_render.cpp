/*
 * Renders markup or a file at a fixed size into memory, through Direct2D or GDI+, and hands the
 * picture back as pixels or a PNG. Building a page installs the painting services, creates the
 * element tree and lays it out; paint then draws it, and read and write_png take what paint left
 * behind. The backend choice is shared by the whole process and is used both for text layout and
 * for painting, so it has to be made before a page is built. The functions render and render_file
 * run the whole sequence for one picture.
 */
#include "page_render.h"
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <iterator>
#include "backends/direct2d/application.h"
#include "backends/direct2d/glyph_painter.h"
#include "base/utf.h"
#include "backends/direct2d/graphics.h"
#include "backends/direct2d/text_flow_analysis.h"
#include "backends/gdiplus/text_analysis.h"
#include "backends/gdiplus/glyph_painter.h"
#include "backends/gdiplus/graphics.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/png_writer.h"
#include "sys/gdiplus/gdiplus.h"
#include "net/builtin_archive.h"
#include "layout_fixture.h"
#include "styled_document.h"
#include "dom/scrollbar.h"
#include "graphics/ports/application.h"
#include "paint/element_painter.h"
#include "paint/shape_painter.h"
#include "paint/svg_image.h"
#include "view/view_images.h"

namespace page_render {

namespace {

// A surface over a memory target; each painting opens and closes its drawing.
class memory_surface : public d2d::graphics {
 public:
  memory_surface(int32_t w, int32_t h) : graphics(false) {
    // If the target can't be created, rt_ stays empty and the constructor stops early. Users of
    // the surface therefore check rt() before drawing or reading.
    sys::d2d::create_memory_render_target(UINT(w), UINT(h), rt_.put());
    if (!rt_) return;
    set_render_target(rt_.get());
    clip_ = gool::rect(0, 0, w, h);
  }
  ID2D1RenderTarget* rt() { return rt_.get(); }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

}  // namespace

// What a page keeps between calls. The surface is created by the first Direct2D painting and used
// again by later ones, while the GDI+ branch creates a new bitmap for each painting. Whether
// gdi_pixels is set decides where read and write_png look.
struct page::state {
  int32_t width = 0, height = 0;
  tool::handle<html::element> root;
  tool::handle<memory_surface> surface;
  // The GDI+ backend paints into this bitmap instead.
  tool::handle<gool::bitmap> gdi_pixels;
};

namespace {
backend chosen_backend = backend::direct2d;

// GDI+ runs from the first page painted through it to the end of the process.
bool start_gdiplus() {
  // The static initialiser runs once, and later calls return the remembered result, a failure
  // included. The token is dropped because nothing here shuts GDI+ down.
  static bool started = [] {
    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) return false;
    gdi::install_glyph_painter();
    return true;
  }();
  return started;
}
}  // namespace

// Call this before building a page: text is laid out with the backend chosen at that time, and
// paint looks at the choice again.
void use_backend(backend b) { chosen_backend = b; }

namespace {
// The application object of the tools: fonts, and the spell checkers of the system.
d2d::application& install_painting() {
  // Runs for each page and again for each spelling check, always returning the same static object.
  // The Direct2D parts are installed first every time, which also undoes an earlier GDI+ choice;
  // the GDI+ parts go on top only when that backend is chosen and has started.
  html::install_paint();
  static d2d::application fonts;
  d2d::install_text_layout(fonts);
  gool::install_application(&fonts);  // images the engine has no reader of its own for
  d2d::install_glyph_painter();
  // Pages painted through GDI+ are laid out with Uniscribe and the backend's own fonts, which
  // style-sheet fonts are registered with.
  gool::install_sheet_fonts(nullptr);
  if (chosen_backend == backend::gdiplus && start_gdiplus()) {
    html::tflow::install_text_analysis(&gdi::gdi_text_layout());
    gdi::install_glyph_painter();  // in front of the Direct2D painter installed again above
    gool::install_sheet_fonts(&gdi::fonts());
  }
  html::install_builtin_archive();
  html::install_document_images();
  html::install_svg_images();
  return fonts;
}
}  // namespace

page::page(const std::string& markup, int32_t width, int32_t height) : s_(new state) {
  // The services come first, since layout needs the text analysis and fonts they install. Styles
  // must be in place before layout. A width or height that isn't positive skips the layout, and
  // paint then returns false.
  install_painting();
  s_->width = width, s_->height = height;
  s_->root = layout_fixture::parse(markup);
  layout_fixture::apply_styles(s_->root);
  if (width > 0 && height > 0) layout_fixture::layout_root(s_->root, width, height);
}

page::page(const std::vector<uint8_t>& file_data, const char* file, int32_t width, int32_t height)
    : s_(new state) {
  install_painting();
  s_->width = width, s_->height = height;
  // Here the styles have to come with the loaded document, as layout_fixture::apply_styles isn't
  // called. The state's root handle keeps the document after the local one is gone.
  tool::handle<html::document> doc = styled_document::load(file_data, file);
  s_->root = doc.ptr();
  if (width > 0 && height > 0) layout_fixture::layout_root(s_->root, width, height);
}

page::~page() { delete s_; }

bool page::paint() {
  if (s_->width <= 0 || s_->height <= 0) return false;
  if (chosen_backend == backend::gdiplus) {
    if (!start_gdiplus()) return false;
    // A new bitmap replaces the last one, so nothing of an earlier painting can show through. The
    // graphics object is made over it with white as its colour.
    s_->gdi_pixels = new gool::bitmap(gool::size(s_->width, s_->height), true, true);
    tool::handle<gdi::bitmap_bits_graphics> g =
        gdi::bitmap_bits_graphics::make(s_->gdi_pixels, gool::argb(255, 255, 255), 0);
    if (!g) return false;
    g->root_element = s_->root;
    html::element_draw(s_->root, nullptr, g, gool::point(0, 0), true);
    return true;
  }
  // The surface is reused, so its old picture is still there on a second painting; the white fill
  // below covers it before the page is drawn.
  if (!s_->surface) s_->surface = new memory_surface(s_->width, s_->height);
  memory_surface* g = s_->surface;
  if (!g->rt()) return false;
  g->rt()->BeginDraw();
  g->fill_rect_color(gool::argb(255, 255, 255), gool::rect(0, 0, s_->width, s_->height));
  g->root_element = s_->root;
  html::element_draw(s_->root, nullptr, g, gool::point(0, 0), true);
  // Direct2D holds drawing errors back until EndDraw, so this result speaks for the whole
  // painting.
  return SUCCEEDED(g->rt()->EndDraw(nullptr, nullptr));
}

html::element* page::root() const { return s_->root; }

bool page::scroll(const char* id, int32_t x, int32_t y) {
  // The id is widened one char at a time, which suits ASCII ids.
  std::u16string wide(id, id + std::strlen(id));
  html::element* el = s_->root->find_by_id(tool::wchars(wide.data(), wide.size()), false, false);
  if (!el || !el->layout) return false;
  // The offsets are stored as given, without a range check, and the scrollbars are then brought
  // into line with them. Nothing is painted here; the next call of paint shows the new position.
  el->layout->content_offset_x = x;
  el->layout->content_offset_y = y;
  html::scrollbars_follow_offset(el);
  return true;
}

bool page::check_spelling(const char* language) {
  tool::handle<tool::spell_checker> checker =
      install_painting().spell_checker(tool::ustring(tool::utf8_to_ustring(tool::chars(language))));
  if (!checker) return false;
  s_->root->check_spelling(nullptr, checker, 0);
  // The page is laid out again at its own size after the check, so call this before paint if the
  // result is to appear in the picture.
  if (s_->width > 0 && s_->height > 0) layout_fixture::layout_root(s_->root, s_->width, s_->height);
  return true;
}

bool page::read(picture& out) const {
  if (s_->gdi_pixels) {
    gool::pixel_view v = s_->gdi_pixels->view();
    out.width = v.width, out.height = v.height;
    out.pixels.assign(reinterpret_cast<const uint32_t*>(v.pixels),
                      reinterpret_cast<const uint32_t*>(v.pixels) + v.count());
    return true;
  }
  if (!s_->surface || !s_->surface->rt()) return false;
  // Rows in the target may be longer than the picture needs, so they are copied one at a time. A
  // width of 3 needs 12 bytes; with a stride of 16, row 2 is read from byte 32 and written at
  // pixel 6.
  UINT stride = 0;
  const uint8_t* p = sys::d2d::memory_target_pixels(s_->surface->rt(), &stride);
  if (!p) return false;
  out.width = s_->width, out.height = s_->height;
  out.pixels.resize(size_t(out.width) * size_t(out.height));
  for (int32_t y = 0; y < out.height; ++y)
    std::memcpy(&out.pixels[size_t(y) * size_t(out.width)], p + size_t(y) * stride, size_t(out.width) * 4);
  return true;
}

bool page::write_png(const char* path) const {
  if (s_->gdi_pixels) {
    tool::array<uint8_t> bytes;
    if (!gool::encode_png(s_->gdi_pixels->view(), false, bytes)) return false;
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.head()), std::streamsize(bytes.length()));
    // A path that couldn't be opened leaves the stream in a failed state, so the result is false.
    return bool(f);
  }
  // Without an earlier successful creation of the surface this returns false before the writer is
  // reached.
  return s_->surface && s_->surface->rt() && SUCCEEDED(sys::d2d::write_png(s_->surface->rt(), path));
}

bool render_file(const char* file, int32_t width, int32_t height, const char* png_path,
                 const char* spell_language) {
  // Passing ec makes the directory test report trouble through its result instead of throwing.
  // Directories are turned away before an attempt to read them as a file.
  std::error_code ec;
  if (std::filesystem::is_directory(file, ec)) return false;
  std::ifstream f(file, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The document takes a relative path from the working folder: images and sheets resolve beside it.
  page pg(data, file, width, height);
  // Spelling is checked only when a language is given, and a language without a checker fails the
  // whole call before a picture is written.
  if (spell_language && !pg.check_spelling(spell_language)) return false;
  return pg.paint() && pg.write_png(png_path);
}

bool render(const std::string& markup, int32_t width, int32_t height, picture& out, const char* png_path) {
  page pg(markup, width, height);
  // The pixels are read before the PNG is written, so out is already filled even if writing then
  // fails. A null png_path means that no file is wanted.
  if (!pg.paint() || !pg.read(out)) return false;
  return !png_path || pg.write_png(png_path);
}

}  // namespace page_render
