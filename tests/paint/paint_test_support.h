// Fixture documents for the painting tests: markup with inline styles laid out in a viewport and
// painted onto a recording surface.
#pragma once
#include <string>
#include "dom/element.h"
#include "page_render.h"
#include "support/recording_graphics.h"

namespace paint_test {

struct painted {
  tool::handle<html::element> root;
  std::string log;  // the drawing calls, one per line, without the state bookkeeping
  html::element* operator[](const char* id) const;
};

// Parses, styles, lays out (margins of html and body 0) and paints the body's content.
painted paint(const std::string& body_markup, int32_t width = 200, int32_t height = 200);
// The same styled by the cascade (master sheet, then the inline styles): for the properties the layout
// fixture's own reader leaves out.
painted paint_styled(const std::string& body_markup, int32_t width = 200, int32_t height = 200);
// The document laid out only.
tool::handle<html::element> lay_out(const std::string& body_markup, int32_t width = 200, int32_t height = 200);

// A page of the size, its body (margins 0) holding the markup, styled by the cascade and painted
// through the Direct2D backend as htmlpaint paints it; an empty picture when it cannot be painted.
page_render::picture picture_of(const std::string& body_markup, int32_t width, int32_t height);
// The pixel (x, y) of the picture, 0xAARRGGBB; 0 outside it.
uint32_t pixel_at(const page_render::picture& pic, int x, int y);

// The pixel (x, y), 0xAARRGGBB, of an 80 x 60 page styled by the cascade and painted through the
// Direct2D backend, holding one div at (20, 20) with the style and the content; 0 when it cannot
// be painted.
uint32_t pixel_of_styled_div(const std::string& style, const std::string& content, int x, int y);

}  // namespace paint_test
