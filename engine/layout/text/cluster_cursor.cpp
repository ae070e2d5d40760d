/*
 * Walks a shaped text flow one cluster at a time. seek sets the character, its run and the run's
 * end together, next moves all three on, and glyph turns them into a glyph index, between two of
 * which advance_to sums; a seek must come before the other calls.
 */
#include "layout/text/cluster_cursor.h"

namespace html::tflow {

void cluster_cursor::seek(const text_flow& f, int32_t index) {
  char_index = index;
  int n = f.runs.length();
  if (n == 0) {
    run_index = run_end = 0;
    return;
  }
  int r = run_index >= 0 && run_index < n && f.runs[run_index].first_char <= index ? run_index : 0;
  while (r + 1 < n && f.runs[r].end_char() <= index) ++r;
  run_index = r;
  run_end = f.runs[r].end_char();
}

void cluster_cursor::next(const text_flow& f) {
  const text_run& r = f.run(run_index);
  if (char_index >= run_end) {
    if (run_index + 1 < f.runs.length()) {
      ++run_index;
      char_index = f.runs[run_index].first_char;
      run_end = f.runs[run_index].end_char();
    } else {
      // At the end of the last run the cursor stays put, which measure_word takes as its signal to
      // stop.
      char_index = run_end;
    }
    return;
  }
  uint16_t c = char_index < f.cluster_map.length() ? f.cluster_map[char_index] : 0;
  ++char_index;
  while (char_index < run_end && char_index < f.cluster_map.length() && f.cluster_map[char_index] == c)
    ++char_index;
  if (char_index >= run_end && run_index + 1 < f.runs.length()) {
    ++run_index;
    char_index = f.runs[run_index].first_char;
    run_end = f.runs[run_index].end_char();
  }
  (void)r;
}

int32_t cluster_cursor::glyph(const text_flow& f) const {
  const text_run& r = f.run(run_index);
  if (char_index >= run_end || char_index < r.first_char) return r.first_glyph + r.glyph_count;
  int32_t m = char_index < f.cluster_map.length() ? f.cluster_map[char_index] : 0;
  // The map counts glyphs from the run's start: with first_glyph 10, a map value of 2 gives 12.
  return r.first_glyph + std::min<int32_t>(m, r.glyph_count);
}

float cluster_cursor::advance_to(const text_flow& f, const cluster_cursor& to) const {
  float w = 0;
  for (int32_t g = glyph(f), e = to.glyph(f); g < e; ++g) w += f.advance(g);
  return w;
}

}  // namespace html::tflow
