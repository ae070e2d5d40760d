// html::markup::shared_texts: the short texts a parse has made so far, so that repeats (the white
// space between tags, "1" in table cells, "text" as an input type) share one string block instead
// of each node or attribute holding a copy. Strings are copied on write, so a node that later
// changes its text gets a block of its own.
#pragma once
#include <string_view>
#include <unordered_map>
#include "base/string.h"

namespace html::markup {

class shared_texts {
 public:
  // Texts longer than this are rarely repeated and are not looked up.
  static constexpr size_t max_length = 32;
  // Distinct texts kept at most; later new ones are still made, just not kept.
  static constexpr size_t max_count = 4096;

  // A string with the characters of s: the kept one when s was seen before.
  tool::ustring get(tool::wchars s);

 private:
  // The keys view the characters of the kept strings, whose blocks never move.
  std::unordered_map<std::u16string_view, tool::ustring> kept_;
};

}  // namespace html::markup
