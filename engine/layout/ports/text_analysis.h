// Implemented by: engine/backends/direct2d/
// What text layout asks of the rendering backend's text stack: analysing a text block's content
// into the characters, runs, break flags and glyph arrays of its text flow, and the font a style
// asks for. The backend gathers the content with gather_inline_content (text/inline_content.h),
// itemises it (scripts, bidi levels, fonts with fallback), finds break opportunities and shapes.
#pragma once
#include "base/string.h"
#include "graphics/font.h"

namespace html {
class element;
class view;
}  // namespace html

namespace html::tflow {

class text_flow;

struct font_request {
  tool::ustring family;  // the font-family list
  float size = 16;       // em size in device pixels
  int32_t weight = 400;
  bool italic = false;
};

class text_analysis {
 public:
  virtual ~text_analysis() = default;
  // Fills `text`, `runs`, `break_flags`, `cluster_map` and the glyph arrays of the flow (emptied
  // first) from its content nodes. Runs come in logical order; glyphs are stored in logical order
  // for right-to-left runs too; a placeholder run gets one glyph of its element's minimum outer
  // width. False when the platform cannot analyse: the flow then stays empty.
  virtual bool analyse_text_flow(view* v, element* block, text_flow& flow) = 0;
  virtual tool::handle<gool::font> get_font(view* v, const font_request& request) = 0;
};

// Installed once at start-up (tests and tools first thing); null uninstalls.
void install_text_analysis(text_analysis* a);
text_analysis* installed_text_analysis();

}  // namespace html::tflow
