/*
 * Collects what cells ask of the tracks and lines of one axis, then turns those requests into
 * sizes and positions. add_cell and add_span raise the records and keep the running totals, which
 * serve as the axis's min-content and max-content extents before any solve. grid_constraint_solve
 * then sizes the records for a given length, by plain sums or through the kiwi solver, and
 * remembers its last answer. That memory is dropped by clear() and not by adding cells, so a set
 * that is filled again has to be cleared first.
 */
#include "layout/track_set.h"
#include <algorithm>
#include <cmath>
#include <exception>
#include "base/kiwi/solver.h"
#include "layout/layout_style.h"

namespace html {

namespace {

constexpr int32_t DEFINED_ZERO_PX = int32_t(0x80000001);

// A request's max in pixels; INT32_MAX for none.
int32_t max_of(const cell_request& r) {
  if (r.max == 0) return INT32_MAX;
  return r.max == DEFINED_ZERO_PX ? 0 : r.max;
}

// A solved value in whole pixels, truncated toward zero. The simplex works in doubles, so a value
// that should be whole may come out a hair below it: that hair does not cost a pixel.
int32_t whole(double v) {
  // Examples: 99.9999999 becomes 100, 33.33 becomes 33 and -0.5 becomes 0. Clamping before the
  // cast keeps the value within the range of int32_t.
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -2.0e9, 2.0e9);
  return int32_t(v >= 0 ? std::floor(v + 1e-6) : std::ceil(v - 1e-6));
}

// Cells the solver may visit in one solve.
constexpr uint64_t solve_work_limit = 6'000'000;

kiwi::Variable& variable(std::optional<kiwi::Variable>& slot) {
  if (!slot) slot.emplace();
  return *slot;
}

}  // namespace

void track_set::resize(int32_t records) {
  records_.resize(size_t(std::max(records, 0)));
}

const track_record& track_set::track(int32_t i) const {
  static const track_record blank;
  return i >= 0 && i < record_count() ? records_[size_t(i)] : blank;
}

void track_set::clear() {
  for (track_record& r : records_) r = track_record();
  spans_.clear();
  min_total = preferred_total = flex_mark = 0;
  solved_ = false;
  solved_total_ = 0;
}

// Adds just the excess over the base already recorded, so the totals stay the sum of the largest
// requests: bases of 4 and then 6 on one line add 4 and then 2.
void track_set::raise_line(int32_t i, const line_request& request, bool grows_preferred) {
  track_record& r = edit(i);
  if (request.base > r.line_base) {
    int64_t d = int64_t(request.base) - r.line_base;
    min_total = sat(min_total + d);
    if (grows_preferred) preferred_total = sat(preferred_total + d);
    r.line_base = request.base;
  }
  if (request.flex > r.line_flex) {
    r.line_flex = request.flex;
    flex_mark = sat(int64_t(flex_mark) + request.flex);
  }
}

void track_set::add_cell(int32_t i, const cell_request& request, const line_request& before,
                         const line_request& after) {
  if (i < 0) return;
  // The record after the track carries the line after it.
  if (i + 1 >= record_count()) resize(i + 2);
  // The reference is taken after the resize, which can move the records in memory.
  track_record& r = edit(i);
  // As with the lines, just the growth enters the total: a min of 30 followed by one of 50 adds 30
  // and then 20.
  if (request.min > r.min_size) {
    min_total = sat(int64_t(min_total) + request.min - r.min_size);
    r.min_size = r.size = request.min;
  }
  // The preferred size is lifted to the min first and cut by the cell's max second, so a preferred
  // 80 with min 20 and max 60 counts as 60.
  int32_t p = std::max(request.preferred, request.min);
  if (request.max != 0) {
    int32_t m = max_of(request);
    r.max_size = std::min(r.max_size, m);
    p = std::min(p, m);
  }
  if (p > r.preferred_size) {
    preferred_total = sat(int64_t(preferred_total) + p - r.preferred_size);
    r.preferred_size = p;
  }
  if (request.flex > r.flex) {
    r.flex = request.flex;
    flex_mark = sat(int64_t(flex_mark) + request.flex);
  }
  raise_line(i, before, true);
  raise_line(i + 1, after, true);
}

void track_set::add_span(int32_t first, int32_t last, const cell_request& request, const line_request& before,
                         const line_request& after) {
  if (first < 0 || last < first) return;
  if (last + 1 >= record_count()) resize(last + 2);
  raise_line(first, before, false);
  raise_line(last + 1, after, false);
  // What the spanned tracks already provide: their minima plus the lines between them. A span
  // asking for less than that, with no max and no weight, adds no constraint and is not recorded.
  int64_t covered = records_[size_t(first)].min_size;
  for (int32_t k = first + 1; k <= last; ++k) covered += int64_t(records_[size_t(k)].min_size) + records_[size_t(k)].line_base;
  if (request.min < covered && request.max == 0 && request.flex == 0) return;
  int64_t h = request.max != 0 ? max_of(request) : std::max(request.preferred, request.min);
  int64_t l = request.min;
  for (int32_t k = 0; k < record_count(); ++k) {
    if (k >= first && k <= last) continue;
    const track_record& r = records_[size_t(k)];
    h += int64_t(r.preferred_size) + r.line_base;
    l += int64_t(r.min_size) + r.line_base;
  }
  min_total = std::max(min_total, sat(l));
  preferred_total = std::max(preferred_total, sat(h));
  span_record s;
  s.min = request.min;
  s.max = max_of(request);
  s.flex = request.flex;
  s.first = first;
  s.last = last;
  spans_.push_back(s);
}

// The line before `first` is left out. Tracks of 10 and 20 with a line of 2 between them give 32.
int32_t track_set::extent(int32_t first, int32_t last) const {
  int64_t e = track(first).size;
  for (int32_t k = first + 1; k <= last; ++k) e += int64_t(track(k).line_size) + track(k).size;
  return sat(e);
}

int32_t track_set::place_at_minima() {
  int64_t r = 0;
  for (track_record& t : records_) {
    t.line_size = t.line_base;
    t.start = sat(r + t.line_base);
    t.size = t.min_size;
    r += int64_t(t.line_base) + t.min_size;
  }
  return sat(r);
}

// Uses plain sums when nothing is flexible or spanning, the solver otherwise, and the plain sums
// again if the solver throws.
int32_t grid_constraint_solve(track_set& ts, int32_t total, int32_t alignment) {
  if (ts.solved_ && total == ts.solved_total_ && alignment == ts.solved_alignment_) return ts.solved_offset_;
  ts.solved_ = true;
  ts.solved_total_ = total;
  ts.solved_alignment_ = alignment;
  int32_t r = 0;
  if (ts.flex_mark == 0 && ts.spans_.empty()) {
    r = ts.place_at_minima();
  } else {
    try {
      kiwi::Solver solver;
      // A grid of hundreds of flexible tracks solves in a fraction of this; thousands of them (a
      // page no one lays out by hand) fall back to the plain sums instead of taking seconds.
      solver.setWorkLimit(solve_work_limit);
      kiwi::Variable unit("flex unit");
      solver.addEditVariable(unit, 1.0);
      kiwi::Expression sum;
      int32_t n = ts.record_count();
      for (int32_t i = 0; i < n; ++i) {
        track_record& t = ts.edit(i);
        kiwi::Variable& line = variable(t.line_var);
        sum += line;
        solver.addEditVariable(line, 1.0);
        if (t.line_flex <= 0) {
          // Without a strength this constraint is required, so a fixed line keeps its base
          // exactly. The track sizes below carry strengths and can give way when the total does
          // not suit them.
          solver.addConstraint(line == double(t.line_base));
        } else {
          solver.addConstraint((line >= double(t.line_base)) | 0.9);
          // One unit variable is shared by the whole axis, which makes sizes proportional to
          // weights: 2000 aims at twice the size of 1000. Missing this share costs less (0.6) than
          // falling short of the minimum (0.9).
          solver.addConstraint((double(t.line_flex) * unit == line) | 0.6);
        }
        if (i == n - 1) break;  // the closing record has no track
        kiwi::Variable& size = variable(t.size_var);
        sum += size;
        solver.addEditVariable(size, 1.0);
        if (t.flex <= 0) {
          solver.addConstraint((size == double(t.min_size)) | 0.9);
        } else {
          solver.addConstraint((size >= double(t.min_size)) | 0.9);
          solver.addConstraint((double(t.flex) * unit == size) | 0.6);
        }
        if (t.max_size != INT32_MAX) solver.addConstraint((size <= double(t.max_size)) | 0.5);
      }
      solver.addConstraint(sum == double(total));
      for (const span_record& s : ts.spans_) {
        // Skips a span that reaches the closing record, which has no size variable to read. With 4
        // records the tracks are 0 to 2, so a span ending at 3 is skipped.
        if (s.last + 1 >= n) continue;
        kiwi::Expression x = *ts.edit(s.first).size_var;
        for (int32_t i = s.first + 1; i <= s.last; ++i) x += *ts.edit(i).line_var + *ts.edit(i).size_var;
        try {
          solver.addConstraint(x >= double(s.min));
        } catch (const kiwi::UnsatisfiableConstraint&) {
          continue;  // a span that cannot get its minimum is left out
        }
        if (s.max != INT32_MAX) solver.addConstraint((x <= double(s.max)) | 0.5);
      }
      solver.updateVariables();
      // Positions are summed from the truncated sizes rather than from the solver's values, so
      // neighbouring tracks meet without gaps or overlaps.
      int64_t pos = 0;
      int32_t last_flexible = -1;
      for (int32_t i = 0; i < n; ++i) {
        track_record& t = ts.edit(i);
        t.line_size = whole(t.line_var->value());
        if (i < n - 1) t.size = whole(t.size_var->value());
        t.start = sat(pos + t.line_size);
        pos += int64_t(t.line_size) + (i < n - 1 ? t.size : 0);
        if (t.flex != 0 && i < n - 1) last_flexible = i;
      }
      // Truncation leaves a few pixels over; the last flexible track takes them.
      if (pos < total && last_flexible >= 0) {
        // Three equal tracks in 100 come out as 33 each and leave 1 over, so the last becomes 34.
        // Its start stays valid because just its size grows.
        ts.edit(last_flexible).size = sat(ts.edit(last_flexible).size + (total - pos));
        pos = total;
      }
      r = sat(pos);
    } catch (const std::exception&) {
      r = ts.place_at_minima();
    }
  }
  // With a total of 200 and 150 used, centre gives 25 and end gives 50. When the tracks exceed the
  // total the difference is negative and shifts them before the start.
  int32_t offset = sat(int64_t(total) - r);
  offset = alignment == 2 ? offset / 2 : alignment == 3 ? offset : 0;
  ts.solved_offset_ = offset;
  return offset;
}

}  // namespace html
