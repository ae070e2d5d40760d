// Inside the layer only: the DirectWrite text analyzer over ICU (scripts and line breaks), FriBidi
// (bidi levels) and HarfBuzz (shaping).
#pragma once

#include "sys/dwrite/dwrite.h"

namespace sys::dwrite {

IDWriteTextAnalyzer* make_text_analyzer();

// The HarfBuzz script tag (ISO 15924) of a script id that AnalyzeScript reports.
uint32_t script_tag(UINT16 script);

}  // namespace sys::dwrite
