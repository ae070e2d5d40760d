// The deferred update queue of a view: elements queued with an update kind, applied in one pass
// before painting and after posted events, outermost first and once per element; the measure list
// of elements whose layout must be recomputed; the pending scroll requests.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/weak.h"
#include "dom/element.h"

namespace html {

class host_view;

// Update kinds: 1 restyle and repaint, 2 re-measure from the positioning ancestor, 3 re-measure,
// 4 re-layout, 5 recompute the computed style.
enum update_kinds : int32_t {
  UPDATE_NOTHING = 0,
  UPDATE_RESTYLE_REPAINT = 1,
  UPDATE_MEASURE_POSITIONED = 2,
  UPDATE_MEASURE = 3,
  UPDATE_RELAYOUT = 4,
  UPDATE_STYLE = 5,
};

class update_queue {
 public:
  // Adds the element or raises its kind; answers whether the queue and measure list were empty.
  bool add(element* el, int32_t kind);
  // One pass (re-entry does nothing).
  void process(host_view* v);
  // The restyle the element's queue_update asks for: the element becomes (or widens) the pending
  // element and its styles are dropped now, to be resolved at the next delivery.
  void queue_restyle(host_view* v, element* el);
  // Records a scroll-to-point request, one per element.
  void queue_scroll(element* el, int32_t kind, gool::point to, uint8_t option, uint8_t option2);
  void clear();
  bool is_empty() const { return queue.is_empty() && measure_list.is_empty(); }

  struct entry {
    tool::handle<element> el;
    int32_t kind = 0;
  };
  struct scroll_request {
    tool::weak_handle<element> el;
    int32_t kind = 255;  // 255: to a point; otherwise into view with that alignment
    int32_t x = 0, y = 0;
    uint8_t option = 0, option2 = 0;
  };

  int32_t scope_depth = 0;
  int32_t processed = 0;
  bool processing = false;
  bool mouse_recheck = false;
  tool::array<tool::handle<element>> measure_list;
  tool::array<tool::handle<element>> spare;
  tool::array<entry> queue;
  tool::array<scroll_request> scrolls;

  // What the passes did, for tests and benchmarks.
  struct counters {
    uint64_t restyles = 0;
    uint64_t relayouts = 0;
    uint64_t passes = 0;
  } counts;

 private:
  void apply(host_view* v, element* el, int32_t kind);
  void remeasure(host_view* v, element* el);
  void relayout(host_view* v, element* el);
  void add_measure(element* el);
  void check_restyle(host_view* v, element* el);
};

}  // namespace html
