// The virtual list: a scrollable element that shows a window onto a list far longer than what is
// loaded. Its element children are the loaded items (the buffer); when scrolling reaches an end
// of the buffer it asks the document's handlers for more through "contentrequired" (data: length,
// start, where = -1 before, 0 a new buffer, 1 after), trims the other end back to the window size
// and keeps the visible items in place. Scripts drive it through its "vlist" class.
#pragma once
#include <cstdint>
#include "base/weak.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

constexpr uint32_t CONTENT_REQUIRED = 254;

class vlist_ctl : public ctl {
 public:
  static constexpr int default_window = 160;

  vlist_ctl() { subscription_mask = ~uint32_t(0); }
  tool::chars behavior_name() const override { return tool::chars("virtual-list"); }
  int type_code() const override { return CTL_LIST; }
  const hom_class_record* script_class() override;
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  void on_size(view* v, element* el) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_scroll(view* v, element* el, event_scroll* e) override;

  element* list() const { return list_element.lock().ptr(); }
  int buffered() const;
  int items_total() const;
  // Asks the handlers for items; answers how many element children were added.
  int request_content(view* v, int length, int where, const int* start);
  bool go_to_index(view* v, int index, double fraction);
  bool scroll_forward(view* v, int distance, const int* start, const int* length);
  bool scroll_back(view* v, int distance, const int* start, const int* length);
  // True when nothing more came (the end is reached).
  bool fetch_before(view* v, int distance, const int* start, const int* length, int& y);
  bool fetch_after(view* v, int distance, const int* start, const int* length, int& y);
  void first_load(view* v);
  // The first and last children wholly inside the visible band; false when none overlaps.
  bool visible_range(view* v, element*& first, element*& last);
  int visible_count(view* v);
  bool navigate(view* v, const tool::value& target, const tool::value& index);
  element* advance_to(view* v, int index);
  bool scroll_by(view* v, double dips);
  void set_window_size(int n);
  void push_impulse(view* v, double step);
  // One momentum step: milliseconds to the next, 0 at the end.
  uint32_t momentum_step(view* v);
  double item_height(view* v);
  // Sets the vertical bar in the list's own units (pixels of the whole list, or items).
  void set_bar(view* v, int64_t range, int page, int64_t position);

  tool::weak_handle<element> list_element;
  tool::weak_handle<view> owner;
  int window_size = default_window;
  int batch_size = default_window / 2;
  int items_before = 0;
  int items_after = 0;
  bool content_loaded = false;
  double velocity = 0;
  bool animating = false;

 private:
  bool scroll_to_offset(view* v, int y);
  int scroll_y() const;
  int content_height(view* v) const;
  int client_height(view* v) const;
};

void register_virtual_list_behavior();

}  // namespace behavior
}  // namespace html
