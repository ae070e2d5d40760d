// html::tflow::text_flow: the layout data of a text block. It holds the inline content as one
// string of UTF-16 characters with its runs, break flags and shaped glyphs (filled by the rendering
// backend through the text analysis port), and what line layout makes of it: per-line advances,
// glyph runs and lines. Missing records read as all-zero ones.
#pragma once
#include <cstdint>
#include "dom/layout_data.h"
#include "layout/text/glyph_run.h"
#include "layout/text/text_run.h"

namespace html::tflow {

class text_flow : public block_layout_data {
 public:
  HALVIR_TYPE_TOKEN(text_flow, block_layout_data)
  tool::chars class_name() const override { return tool::chars("text_flow"); }

  // Empties the flow (unless it is being built or hit-tested) and forgets the sizes.
  void drop(view* v) override;
  void reset();

  // The nodes the flow is built from (text nodes and inline elements), in document order.
  tool::array<tool::handle<html::node>>& content_nodes() { return text_run; }

  tool::array<char16_t> text;
  tool::array<tflow::text_run> runs;
  tool::array<uint8_t> break_flags;
  tool::array<uint16_t> cluster_map;
  tool::array<uint16_t> glyph_ids;
  tool::array<float> advances;
  tool::array<float> line_advances;
  tool::array<float> glyph_offsets;  // x, y per glyph; empty when every offset is zero
  tool::array<glyph_run> glyph_runs;
  tool::array<text_line> lines;
  uint8_t hit_testing = 0;  // a hit test walks the glyph runs: no reset meanwhile
  uint8_t building = 0;     // content or lines are being built: passes and reset do nothing
  uint8_t valid = 0;        // the content was analysed
  uint8_t spell_checked = 0;  // the text's spelling was checked since the layout was last dropped
  uint64_t default_color = 0x8000000000000000ull;

  const tflow::text_run& run(int i) const { return i >= 0 && i < runs.length() ? runs[i] : empty_text_run(); }
  const text_line& line(int i) const;
  float advance(int g) const { return g >= 0 && g < advances.length() ? advances[g] : 0.f; }
  float line_advance(int g) const { return g >= 0 && g < line_advances.length() ? line_advances[g] : 0.f; }
  uint8_t flags_at(int c) const { return c >= 0 && c < break_flags.length() ? break_flags[c] : 0; }
  char16_t char_at(int c) const { return c >= 0 && c < text.length() ? text[c] : 0; }
  // The run holding the character (the last run past the end; -1 without runs).
  int run_index_at(int c) const;
};

}  // namespace html::tflow
