// The default declarations of the built-in tags: the look an element has before any style sheet
// applies (display type, spacing of paragraphs, headings and lists, code fonts, table borders, the
// built-in control of special tags). One list per tag, held by the tag table.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "dom/ports/style.h"

namespace html {

// Makes the lists of every tag registered now (replacing earlier ones).
void build_tag_default_styles();
// The list of the tag (ids past the table read the last entry; the two reserved ids entry 0); null
// when the tag has none.
tool::handle<style_prop_bag> tag_defaults_of(uint32_t tag_id);

}  // namespace html
