// A style bag as text, for tests and developer tools: its rules in rule order (selector, origin
// key, sequence number, line, whether a media condition guards it, declarations), then its
// constants, mixins, keyframe sets and style sets (nested, indented).
#pragma once
#include "base/string.h"

namespace html {

class style_bag;

tool::string dump_style_bag(const style_bag& bag);

}  // namespace html
