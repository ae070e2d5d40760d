// One axis of a grid (its columns or its rows) as a set of tracks: what the cells of one track and
// the cells that span tracks need, the extents of the axis that follow (min-content and
// max-content), and the sizes of the tracks and of the grid lines between them for a given length.
//
// A set of n tracks holds n + 1 records: record i carries the grid line before track i and track i
// itself; the last record carries only the closing line. When nothing on the axis is flexible and
// no cell spans tracks the sizes are plain sums of the minima; otherwise they come from a
// constraint model that the Cassowary solver settles: fixed tracks held at their minima, flexible
// ones sharing the free length in proportion to their weights, spans held at their minima.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>
#include "base/kiwi/variable.h"

namespace html {

// What a cell asks of its track(s): max 0 means none, the defined zero (0x80000001) means 0;
// weights in thousandths ("*" is 1000).
struct cell_request {
  int32_t min = 0;
  int32_t max = 0;
  int32_t flex = 0;
  int32_t preferred = 0;
};

// What a cell asks of the grid line before or after it.
struct line_request {
  int32_t base = 0;
  int32_t flex = 0;
};

struct track_record {
  int32_t min_size = 0;              // largest min of the track's single-track cells
  int32_t max_size = INT32_MAX;      // smallest max of those cells; INT32_MAX when none
  int32_t preferred_size = 0;        // largest preferred size (each cut by its cell's max)
  int32_t size = 0;                  // solved size
  int32_t flex = 0;                  // largest flex weight
  int32_t line_base = 0;             // largest spacing asked of the line before the track
  int32_t line_flex = 0;             // largest flex weight of that line
  int32_t line_size = 0;             // solved size of that line
  int32_t start = 0;                 // solved position where the track begins (after its line)
  std::optional<kiwi::Variable> size_var, line_var;  // made by the first solve that needs them
};

// A cell recorded over tracks first..last.
struct span_record {
  int32_t min = 0;
  int32_t max = INT32_MAX;
  int32_t flex = 0;  // recorded; the solve does not use it
  int32_t first = 0, last = 0;
};

class track_set {
 public:
  // The number of records; new ones are blank, dropped ones take their variables along.
  void resize(int32_t records);
  int32_t record_count() const { return int32_t(records_.size()); }
  // Tracks: one fewer than records, 0 without records.
  int32_t track_count() const { return records_.empty() ? 0 : int32_t(records_.size()) - 1; }
  // Record i, or a blank shared record when i is out of range.
  const track_record& track(int32_t i) const;
  // Every record blank again (variables released), spans dropped, totals and the last solve
  // forgotten; the number of records stays.
  void clear();

  void add_cell(int32_t i, const cell_request& request, const line_request& before, const line_request& after);
  void add_span(int32_t first, int32_t last, const cell_request& request, const line_request& before,
                const line_request& after);

  // The extent from track first's start to the end of track last, lines between included.
  int32_t extent(int32_t first, int32_t last) const;

  const std::vector<span_record>& spans() const { return spans_; }

  int32_t min_total = 0;        // min-content extent of the axis
  int32_t preferred_total = 0;  // max-content extent of the axis
  int32_t flex_mark = 0;        // non-zero once something flexible was recorded

 private:
  friend int32_t grid_constraint_solve(track_set& ts, int32_t total, int32_t alignment);
  track_record& edit(int32_t i) { return records_[size_t(i)]; }
  // Raises the line request of record i; the totals named grow with a raised base.
  void raise_line(int32_t i, const line_request& request, bool grows_preferred);
  // Plain sums: lines at their bases, tracks at their minima; answers the extent.
  int32_t place_at_minima();

  std::vector<track_record> records_;
  std::vector<span_record> spans_;
  bool solved_ = false;
  int32_t solved_total_ = 0;
  int32_t solved_alignment_ = 0;
  int32_t solved_offset_ = 0;
};

// Sizes every track and line of the set for the total length and answers the offset that aligns
// them in it (alignment 1 start, 2 centre, 3 end; others 0). The same total and alignment as the
// last time answer the last offset without work.
int32_t grid_constraint_solve(track_set& ts, int32_t total, int32_t alignment);

}  // namespace html
