// Glyph-run drawing with colour fonts (see application_plus.h).
#include "backends/direct2d/application_plus.h"

#include "backends/direct2d/text_analysis.h"
#include "base/func_proxy.h"

namespace d2d {

namespace {

// A colour run with this palette index has no palette colour of its own and is painted with the
// text brush.
constexpr UINT16 text_brush_palette = 0xFFFF;

}  // namespace

// The base constructor has already made the DirectWrite factory when this body runs. A failed
// query leaves factory4_ empty, which draws_color_glyphs reports and draw_glyph_run takes as its
// cue for the plain path.
application_plus::application_plus() {
  if (IDWriteFactory* f = dwrite_factory())
    f->QueryInterface(IID_IDWriteFactory4, reinterpret_cast<void**>(factory4_.put()));
}

application* application_plus::create() {
  static mswin::func_proxy<HRESULT(WINAPI*)(D2D1_FACTORY_TYPE, REFIID, const void*, void**)> create_d2d(
      u"d2d1.dll", "D2D1CreateFactory");
  static mswin::func_proxy<HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**)> create_dwrite(
      u"dwrite.dll", "DWriteCreateFactory");
  if (!create_d2d.bind() || !create_dwrite.bind()) return nullptr;
  // Objects of no count yet: get_application takes the first reference.
  application* app = new application_plus();
  // Colour support can only be asked of a built object, since the constructor fills factory4_.
  // Without it the object is discarded and a plain application takes its place, so the checks
  // below apply to whichever of the two is left.
  if (!static_cast<application_plus*>(app)->draws_color_glyphs()) {
    delete app;
    app = new application();
  }
  if (!app->dwrite_factory() || !app->system_collection() || !app->d2d_factory()) {
    delete app;
    return nullptr;
  }
  return app;
}

mswin::application* make_application() { return application_plus::create(); }

void application_plus::draw_glyph_run(ID2D1RenderTarget* target, const shaped_text& text, const text_run& run,
                                      D2D1_POINT_2F origin, uint32_t argb, bool gdi_classic) {
  sys::com_ptr<ID2D1DeviceContext4> context;
  if (target) target->QueryInterface(IID_ID2D1DeviceContext4, reinterpret_cast<void**>(context.put()));
  if (!factory4_ || !context) {
    application::draw_glyph_run(target, text, run, origin, argb, gdi_classic);
    return;
  }
  // The run points into the arrays of `text`, so `text` has to stay unchanged until the drawing
  // calls below have been made.
  DWRITE_GLYPH_RUN glyph_run;
  if (!glyph_run_of(text, run, glyph_run)) return;
  D2D1_COLOR_F colour = colour_of(argb);
  sys::com_ptr<ID2D1SolidColorBrush> brush;
  if (FAILED(context->CreateSolidColorBrush(&colour, nullptr, brush.put())) || !brush) return;
  DWRITE_MEASURING_MODE mode = gdi_classic ? DWRITE_MEASURING_MODE_GDI_CLASSIC : DWRITE_MEASURING_MODE_NATURAL;
  sys::com_ptr<IDWriteColorGlyphRunEnumerator1> layers;
  // Translation splits the run into colour runs placed relative to `origin`, with no world
  // transform and with the font's palette 0.
  HRESULT hr = factory4_->TranslateColorGlyphRun(origin, &glyph_run, nullptr, DWRITE_GLYPH_IMAGE_FORMATS(0xFF),
                                                 DWRITE_MEASURING_MODE_NATURAL, nullptr, 0, layers.put());
  // This code is the ordinary answer for text without colour glyphs, yet it counts as a failure.
  // It has to be tested before the FAILED check below, or such text would not be drawn at all.
  if (hr == DWRITE_E_NOCOLOR) {
    context->DrawGlyphRun(origin, &glyph_run, brush.get(), mode);
    return;
  }
  if (FAILED(hr) || !layers) return;
  // Colour runs are drawn in the order they are enumerated, so later layers cover earlier ones.
  // `colour_run` belongs to the enumerator and is good only until the next MoveNext.
  for (;;) {
    BOOL has = FALSE;
    const DWRITE_COLOR_GLYPH_RUN1* colour_run = nullptr;
    if (FAILED(layers->MoveNext(&has)) || !has || FAILED(layers->GetCurrentRun(&colour_run)) || !colour_run)
      break;
    // Each colour run has its own origin: drawn at the call's origin, every glyph after the first
    // would land on the first one.
    D2D1_POINT_2F at{colour_run->baselineOriginX, colour_run->baselineOriginY};
    switch (colour_run->glyphImageFormat) {
      case DWRITE_GLYPH_IMAGE_FORMATS_NONE:
      case DWRITE_GLYPH_IMAGE_FORMATS_SVG:  // never translated to: the layer draws no SVG images
        break;
      case DWRITE_GLYPH_IMAGE_FORMATS_PNG:
      case DWRITE_GLYPH_IMAGE_FORMATS_JPEG:
      case DWRITE_GLYPH_IMAGE_FORMATS_TIFF:
      case DWRITE_GLYPH_IMAGE_FORMATS_PREMULTIPLIED_B8G8R8A8:
        // Bitmap glyphs carry their own colours, so no brush is passed.
        context->DrawColorBitmapGlyphRun(colour_run->glyphImageFormat, at, &colour_run->glyphRun, mode,
                                         D2D1_COLOR_BITMAP_GLYPH_SNAP_OPTION_DEFAULT);
        break;
      default: {
        // Plain glyphs and layers in the foreground colour keep the text's colour.
        if (colour_run->paletteIndex == text_brush_palette) {
          context->DrawGlyphRun(at, &colour_run->glyphRun, colour_run->glyphRunDescription, brush.get(), mode);
          break;
        }
        // The brush is made anew for each palette layer. If that fails, only this layer is left
        // out and the loop goes on.
        sys::com_ptr<ID2D1SolidColorBrush> layer_brush;
        if (SUCCEEDED(context->CreateSolidColorBrush(&colour_run->runColor, nullptr, layer_brush.put())) &&
            layer_brush)
          context->DrawGlyphRun(at, &colour_run->glyphRun, colour_run->glyphRunDescription, layer_brush.get(),
                                mode);
        break;
      }
    }
  }
}

}  // namespace d2d
