/*
 * Answers repeated short texts from a map of strings already made.
 */
#include "dom/markup/shared_texts.h"

namespace html::markup {

tool::ustring shared_texts::get(tool::wchars s) {
  if (s.length == 0 || s.length > max_length) return tool::ustring(s);
  auto found = kept_.find(std::u16string_view(s.start, s.length));
  if (found != kept_.end()) return found->second;
  tool::ustring made(s);
  // Keyed by the kept string's own block, since the buffer behind s may go away sooner.
  if (kept_.size() < max_count) kept_.emplace(std::u16string_view(made.c_str(), made.length()), made);
  return made;
}

}  // namespace html::markup
