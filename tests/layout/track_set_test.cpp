#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "layout/track_set.h"

namespace {

using html::cell_request;
using html::grid_constraint_solve;
using html::line_request;
using html::track_set;

cell_request need(int32_t min, int32_t flex = 0, int32_t preferred = 0, int32_t max = 0) {
  cell_request r;
  r.min = min;
  r.flex = flex;
  r.preferred = preferred;
  r.max = max;
  return r;
}

// "start+size" of every track.
std::string tracks(const track_set& t) {
  std::string s;
  for (int32_t i = 0; i < t.track_count(); ++i)
    s += (s.empty() ? "" : " ") + std::to_string(t.track(i).start) + "+" + std::to_string(t.track(i).size);
  return s;
}

// A set built from single-track cells {min, flex} with a spacing line between tracks, solved for a
// total and an alignment: the sizes, positions and the offset.
struct solve_case {
  const char* what;
  std::vector<cell_request> cells;
  int32_t gap;
  int32_t total;
  int32_t alignment;
  const char* expected_tracks;
  int32_t expected_offset;
};

TEST(track_set, solves_for_a_total) {
  const solve_case cases[] = {
      {"fixed tracks keep their minima; free space moves them to the end", {need(10), need(20)}, 4, 50, 3,
       "0+10 14+20", 16},
      {"centred: an odd free space of 5 gives 2", {need(10), need(20)}, 0, 35, 2, "0+10 10+20", 2},
      {"centred: a free space of -5 gives -2", {need(10), need(20)}, 0, 25, 2, "0+10 10+20", -2},
      {"start alignment: no offset", {need(10), need(20)}, 0, 100, 1, "0+10 10+20", 0},
      {"one flexible track takes the rest", {need(10), need(5, 1000)}, 4, 100, 2, "0+10 14+86", 0},
      {"weights 1000 and 2000 without minima share 1 : 2, the rest to the last flexible track",
       {need(0, 1000), need(0, 2000)}, 0, 100, 1, "0+33 33+67", 0},
  };
  for (const solve_case& c : cases) {
    track_set t;
    for (size_t i = 0; i < c.cells.size(); ++i)
      t.add_cell(int32_t(i), c.cells[i], line_request{i ? c.gap : 0, 0}, line_request{});
    EXPECT_EQ(grid_constraint_solve(t, c.total, c.alignment), c.expected_offset) << c.what;
    EXPECT_EQ(tracks(t), c.expected_tracks) << c.what;
  }
}

TEST(track_set, records_what_cells_need) {
  track_set t;
  t.add_cell(1, need(30, 0, 50, 40), line_request{6, 0}, line_request{2, 0});
  ASSERT_EQ(t.record_count(), 3);  // two tracks and the closing line
  EXPECT_EQ(t.track(1).min_size, 30);
  EXPECT_EQ(t.track(1).max_size, 40);
  EXPECT_EQ(t.track(1).preferred_size, 40);  // cut by the cell's own max
  EXPECT_EQ(t.track(1).line_base, 6);
  EXPECT_EQ(t.track(2).line_base, 2);
  EXPECT_EQ(t.min_total, 38);
  EXPECT_EQ(t.preferred_total, 48);
  EXPECT_EQ(t.track(9).max_size, INT32_MAX);  // past the end: a blank record
  // A span the tracks already cover records nothing; one that needs more widens the extents.
  t.add_span(0, 1, need(20), line_request{}, line_request{});
  EXPECT_TRUE(t.spans().empty());
  t.add_span(0, 1, need(100, 0, 120), line_request{}, line_request{});
  ASSERT_EQ(t.spans().size(), 1u);
  EXPECT_EQ(t.min_total, 102);
  EXPECT_EQ(t.preferred_total, 122);
  EXPECT_EQ(t.flex_mark, 0);
}

TEST(track_set, spans_are_held_at_their_minima_or_left_out) {
  // Two fixed tracks under a span that needs 100: the span's tracks grow to it.
  track_set t;
  t.add_cell(0, need(10), line_request{}, line_request{});
  t.add_cell(1, need(10), line_request{}, line_request{});
  t.add_span(0, 1, need(100), line_request{}, line_request{});
  grid_constraint_solve(t, 100, 1);
  EXPECT_EQ(t.track(0).size + t.track(1).size, 100);
  // The same span in a total of 60 cannot hold: it is left out and the flexible track takes the rest.
  track_set u;
  u.add_cell(0, need(10, 1000), line_request{}, line_request{});
  u.add_cell(1, need(10), line_request{}, line_request{});
  u.add_span(0, 1, need(1000), line_request{}, line_request{});
  EXPECT_EQ(grid_constraint_solve(u, 60, 1), 0);
  EXPECT_EQ(tracks(u), "0+50 50+10");
}

TEST(track_set, a_repeated_solve_is_remembered_until_cleared) {
  track_set t;
  t.add_cell(0, need(10), line_request{}, line_request{});
  EXPECT_EQ(grid_constraint_solve(t, 30, 3), 20);
  t.add_cell(0, need(25), line_request{}, line_request{});  // raises the minimum, not the solve
  EXPECT_EQ(grid_constraint_solve(t, 30, 3), 20);
  t.clear();
  EXPECT_EQ(t.record_count(), 2);
  EXPECT_EQ(grid_constraint_solve(t, 0, 0), 0);
  EXPECT_EQ(tracks(t), "0+0");
}

// Many flexible tracks under a span of them all: a hundred are solved; thousands (bad input) bound
// the solver's work and the tracks keep their minima.
TEST(track_set, many_tracks) {
  for (int n : {100, 3000}) {
    track_set t;
    int64_t minima = 0;
    for (int i = 0; i < n; ++i) {
      t.add_cell(i, need(i % 7, i % 3 ? 1000 : 0), line_request{2, 0}, line_request{});
      minima += i % 7 + 2;
    }
    t.add_span(0, n - 1, need(int32_t(minima + 10)), line_request{}, line_request{});
    int32_t total = int32_t(minima + 500);
    grid_constraint_solve(t, total, 1);
    int64_t sum = 0;
    bool at_minima = true;
    for (int i = 0; i < n; ++i) {
      sum += int64_t(t.track(i).size) + t.track(i).line_size;
      at_minima = at_minima && t.track(i).size == i % 7;
    }
    if (n == 100)
      EXPECT_EQ(sum, total);
    else
      EXPECT_TRUE(at_minima && sum == minima) << sum;
  }
}

}  // namespace
