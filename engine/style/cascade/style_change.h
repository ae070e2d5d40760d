// How much work a new computed style needs, comparing an element's current record (first) with the
// candidate (second): 0 nothing, 1 repaint, 2 reposition, 3 relayout, 4 rebuild. The same scale as
// the change class of each property.
#pragma once
#include <cstdint>
#include "style/cascade/style.h"

namespace html {

enum style_change_code : int32_t {
  STYLE_CHANGE_NONE = 0,
  STYLE_CHANGE_REPAINT = 1,
  STYLE_CHANGE_REPOSITION = 2,
  STYLE_CHANGE_RELAYOUT = 3,
  STYLE_CHANGE_REBUILD = 4,
};

bool needs_rebuild(const style& first, const style& second);
bool needs_reposition(const style& first, const style& second);
bool needs_char_relayout(const style& first, const style& second);
bool needs_box_relayout(const style& first, const style& second);
int32_t classify_style_change(const style& first, const style& second);

}  // namespace html
