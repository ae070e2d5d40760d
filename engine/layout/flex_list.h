// flex_list: shares a length among segments of which some are flexible ("*" lengths, weights in
// thousandths). A layout pass adds the segments of one axis (margins, borders, paddings and the
// size of a box, or the children of a container), distributes a total and reads each value back.
#pragma once
#include <cstdint>
#include <vector>

namespace html {

class flex_list {
 public:
  struct segment {
    int32_t base_size = 0;
    int32_t max_size = int32_t(0x80000000);  // undefined: no maximum; 0x80000001 a defined zero
    int32_t value = 0;
    int32_t weight = 0;
  };

  // Storage for `capacity` segments is reserved when the hint is above 0.
  explicit flex_list(int32_t capacity = 0);

  // A negative weight counts as 0: a weight never takes space away from the others.
  void add(int32_t base, const int32_t& max, int32_t weight);
  void add(int32_t base, int32_t weight) { add(base, int32_t(0x80000000), weight); }
  // Shares the total; with the floor flag, weights adding up to less than one "*" take only their
  // fraction of the free space. Answers the space used.
  int32_t distribute(int32_t total, bool weight_floor);
  // 0 for an index out of range.
  int32_t value_at(int32_t i) const;
  int32_t count() const { return int32_t(segments.size()); }

  int32_t total_weight = 0;
  int32_t total_base = 0;
  int32_t free_space = 0;
  int32_t total_max = 0;
  std::vector<segment> segments;
};

}  // namespace html
