// Inside the layer only: colour-glyph translation of a glyph run (the factory's
// TranslateColorGlyphRun). Layered glyphs (COLR/CPAL) become one run per layer in the palette's
// colour; glyphs with bitmap images (CBDT, sbix) become bitmap runs; the other glyphs stay plain
// runs drawn with the text's own brush. Read through HarfBuzz's colour-table API.
#pragma once

#include "sys/dwrite/dwrite.h"

namespace sys::dwrite {

HRESULT translate_color_glyph_run(D2D1_POINT_2F origin, const DWRITE_GLYPH_RUN* run,
                                  DWRITE_GLYPH_IMAGE_FORMATS desired, DWRITE_MEASURING_MODE mode,
                                  UINT32 palette, IDWriteColorGlyphRunEnumerator1** out);

}  // namespace sys::dwrite
