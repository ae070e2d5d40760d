// A position in a text flow that moves cluster by cluster (characters shaped together share a
// cluster), with the run it lies in; it answers the glyph of the position and the advance
// between two positions.
#pragma once
#include <cstdint>
#include "layout/text/text_flow.h"

namespace html::tflow {

struct cluster_cursor {
  int32_t char_index = 0;
  int32_t run_index = 0;
  int32_t run_end = 0;  // end char of the run

  // Finds the run holding the index (from the cursor's run when the index is at or after its
  // start); past the last run, the last run.
  void seek(const text_flow& f, int32_t index);
  // To the next character of another cluster in the run, or to the start of the next run.
  void next(const text_flow& f);
  // The first glyph of the position's cluster; at the run's end, the run's glyph end.
  int32_t glyph(const text_flow& f) const;
  // Sum of `advances` over [glyph of this, glyph of to).
  float advance_to(const text_flow& f, const cluster_cursor& to) const;
};

}  // namespace html::tflow
