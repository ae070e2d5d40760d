// Gathering the inline content of a text block into the characters of its flow: the walk over
// text nodes and inline elements with white-space collapsing or preserving, text-transform and
// line-feed normalising, cut into segments that each become one run. Atomic inline elements give
// one placeholder character. Shared by every backend's analysis.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/slice.h"
#include "dom/element.h"

namespace html::tflow {

struct flow_segment {
  html::node* node = nullptr;  // text node, or the atomic inline element of a placeholder
  int32_t first_char = 0;
  int32_t char_count = 0;
  int32_t node_offset = 0;
  int32_t marks = 0;
  bool placeholder = false;
};

using segment_sink = std::function<void(const flow_segment&)>;

// U+0009..U+000D, U+0020 and U+0085; never U+00A0 nor anything from U+0100 on.
bool is_collapsible_space(char16_t c);

// One piece of a node cut into segments appended to `text`. `marks` may be null (no marks);
// `offset` is the node offset of the piece's first character; `language` the block's "lang".
void gather_collapsed(tool::wchars chars, const int32_t* marks, html::node* n, int32_t offset,
                      tool::array<char16_t>& text, const segment_sink& sink, tool::wchars language);
void gather_preserved(tool::wchars chars, const int32_t* marks, html::node* n, int32_t offset,
                      tool::array<char16_t>& text, const segment_sink& sink, tool::wchars language);

// The walk over the block's content nodes; an empty result for a single empty text node gets the
// U+2009 placeholder so that an empty block has a line.
void gather_inline_content(view* v, element* block, tool::slice<tool::handle<html::node>> nodes,
                           tool::array<char16_t>& text, const segment_sink& sink);

}  // namespace html::tflow
