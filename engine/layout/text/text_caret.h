// The text block's side of text positions: caret geometry, positions under points, caret moves
// by cluster, character and line, and caret stops in the text it lays out, installed as the
// document core's text-position services by install_layout().
#pragma once
#include "dom/ports/text_positions.h"
#include "layout/text/text_flow.h"

namespace html {

class text_block_positions : public text_position_services {
 public:
  bool caret_metrics(view* v, element* block, const bookmark& pos, html::caret_metrics& out) override;
  bookmark position_at_point(view* v, element* block, gool::point p) override;
  bookmark first_caret_position(view* v, element* block) override;
  bookmark last_caret_position(view* v, element* block) override;
  bool move_caret(view* v, element* block, bookmark& pos, uint32_t kind, tool::array<char16_t>* text) override;
  bool is_caret_stop(view* v, element* block, const bookmark& pos) override;
  bool contains_position(view* v, element* block, const bookmark& pos) override;
  void check_spelling(view* v, element* block, tool::spell_checker* checker, uint32_t flags) override;

  // The block's flow with its lines, laid out again at its last width when they were dropped;
  // null when the element is not a text block or is being built.
  static tflow::text_flow* laid_out(view* v, element* block);
};

void install_text_positions();

}  // namespace html
