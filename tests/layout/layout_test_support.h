// Fixture documents for the layout tests: markup with inline styles laid out in a viewport, and
// the boxes of its elements by id.
#pragma once
#include <string>
#include "dom/element.h"
#include "layout_fixture.h"

namespace layout_test {

struct laid_out {
  tool::handle<html::element> root;
  html::element* operator[](const char* id) const;
};

// Parses, styles and lays out the markup in a viewport of the size.
laid_out lay_out(const std::string& markup, int32_t width = 800, int32_t height = 600);
// The content box in the document: "(x,y) WxH".
std::string box(html::element* e);

}  // namespace layout_test
