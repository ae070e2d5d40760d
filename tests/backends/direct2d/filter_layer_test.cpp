// Filter layers of the Direct2D surface: the content drawn offscreen and composed back through the
// effects the filter function chains, in list order, under the surface's transform.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "support/pixel_match.h"
#include "backends/direct2d/graphics.h"
#include "graphics/filter_graph_builder.h"
#include "sys/fail.h"

namespace {

using gool::argb;
using gool::rect;

class filter_surface : public d2d::graphics {
 public:
  filter_surface() : graphics(false) {
    sys::d2d::create_memory_render_target(30, 30, rt_.put());
    set_render_target(rt_.get());
    rt_->BeginDraw();
    clip_ = rect(0, 0, 30, 30);
  }
  HRESULT end() { return rt_->EndDraw(nullptr, nullptr); }
  uint32_t px(int x, int y) {
    UINT stride = 0;
    const uint8_t* p = sys::d2d::memory_target_pixels(rt_.get(), &stride);
    return *reinterpret_cast<const uint32_t*>(p + y * stride + x * 4);
  }

 private:
  sys::com_ptr<ID2D1RenderTarget> rt_;
};

using test_support::channel;
using test_support::near_pixel;

// A 10 x 10 square at (10, 10) in the colour, drawn through a filter layer over the whole surface.
tool::handle<filter_surface> filtered_square(argb colour, gool::layer_filter_fn filter, uint8_t opacity = 255) {
  tool::handle<filter_surface> s = new filter_surface();
  s->push_layer_rect(rect(0, 0, 30, 30), opacity, std::move(filter));
  s->fill_rect_color(colour, rect(10, 10, 20, 20));
  s->pop_layer();
  EXPECT_EQ(s->layer_depth(), 0);
  EXPECT_EQ(s->end(), S_OK);
  return s;
}

struct colour_row {
  const char* name;
  std::function<bool(gool::filter_graph_builder*)> op;
  uint32_t want;  // the middle of the square, 0xAARRGGBB premultiplied
};

TEST(d2d_filter_layers, EachFilterFunctionChangesTheColours) {
  using b = gool::filter_graph_builder;
  const argb red(255, 0, 0);
  const colour_row rows[] = {
      {"brightness 0.5", [](b* g) { return g->brightness(0.5f); }, 0xFF800000},
      {"brightness 1", [](b* g) { return g->brightness(1); }, 0xFFFF0000},
      {"contrast 1", [](b* g) { return g->contrast(1); }, 0xFFFF0000},
      {"contrast 0", [](b* g) { return g->contrast(0); }, 0xFF808080},
      {"grayscale 1", [](b* g) { return g->grayscale(1); }, 0xFF4C4C4C},
      {"grayscale 0", [](b* g) { return g->grayscale(0); }, 0xFFFF0000},
      {"hue_rotate 0", [](b* g) { return g->hue_rotate(0); }, 0xFFFF0000},
      {"hue_rotate pi", [](b* g) { return g->hue_rotate(3.1415927f); }, 0xFF006D6D},
      {"invert 1", [](b* g) { return g->invert(1); }, 0xFF00FFFF},
      {"invert 0", [](b* g) { return g->invert(0); }, 0xFFFF0000},
      {"opacity 0.5", [](b* g) { return g->opacity(0.5f); }, 0x80800000},
      {"opacity 1", [](b* g) { return g->opacity(1); }, 0xFFFF0000},
      {"saturate 0", [](b* g) { return g->saturate(0); }, 0xFF363636},
      {"saturate 1", [](b* g) { return g->saturate(1); }, 0xFFFF0000},
      {"sepia 1", [](b* g) { return g->sepia(1); }, 0xFF645945},
      {"sepia 0", [](b* g) { return g->sepia(0); }, 0xFFFF0000},
  };
  for (const colour_row& row : rows) {
    SCOPED_TRACE(row.name);
    auto s = filtered_square(red, row.op);
    EXPECT_TRUE(near_pixel(s->px(15, 15), row.want));
    EXPECT_EQ(s->px(5, 5), 0u);  // around the square nothing is drawn
  }
}

TEST(d2d_filter_layers, EffectsChainInListOrder) {
  // Blurred, then grey: the blurred edge is grey, not red.
  auto s = filtered_square(argb(255, 0, 0),
                           [](gool::filter_graph_builder* g) { return g->blur(2) && g->grayscale(1); });
  uint32_t edge = s->px(10, 15);
  EXPECT_GT(channel(edge, 24), 60);
  EXPECT_LT(channel(edge, 24), 200);
  EXPECT_EQ(channel(edge, 16), channel(edge, 8));
  EXPECT_GT(channel(s->px(8, 15), 24), 0);  // blurred out beyond the square
}

TEST(d2d_filter_layers, DropShadowDrawsTheContentOverItsMovedShadow) {
  auto s = filtered_square(argb(255, 0, 0), [](gool::filter_graph_builder* g) {
    return g->drop_shadow(4, 4, 2, 7, argb(0, 0, 255));
  });
  EXPECT_EQ(s->px(15, 15), 0xFFFF0000u);
  EXPECT_TRUE(near_pixel(s->px(21, 21), 0xFF0000FF, 8));  // the shadow, below and to the right
  EXPECT_GT(channel(s->px(25, 18), 24), 0);               // blurred past the moved square...
  EXPECT_EQ(s->px(27, 18), 0u);                           // ...but the spread changes nothing
  EXPECT_EQ(s->px(8, 8), 0u);
}

TEST(d2d_filter_layers, NoEffectOrAFailedFunctionDrawsNothingOfTheLayer) {
  auto none = filtered_square(argb(255, 0, 0), [](gool::filter_graph_builder*) { return true; });
  EXPECT_EQ(none->px(15, 15), 0u);
  auto failed = filtered_square(argb(255, 0, 0), [](gool::filter_graph_builder* g) {
    g->invert(1);
    return false;
  });
  EXPECT_EQ(failed->px(15, 15), 0u);
  // An effect that cannot be made is skipped; the chain goes on from the previous end.
  auto skipped = filtered_square(argb(255, 0, 0), [](gool::filter_graph_builder* g) {
    g->invert(1);
    sys::fail_next("CreateEffect", 8);
    g->grayscale(1);
    return true;
  });
  EXPECT_TRUE(near_pixel(skipped->px(15, 15), 0xFF00FFFF));
  // Bad numbers add nothing either.
  auto bad = filtered_square(argb(255, 0, 0), [](gool::filter_graph_builder* g) {
    g->invert(1);
    g->blur(NAN);
    g->drop_shadow(INFINITY, 0, 0, 0, argb(0, 0, 0));
    return true;
  });
  EXPECT_TRUE(near_pixel(bad->px(15, 15), 0xFF00FFFF));
}

TEST(d2d_filter_layers, OpacityOfTheLayerGoesInBeforeTheEffects) {
  // A half-transparent square inverted: the colours turn, the coverage stays half.
  auto s = filtered_square(
      argb(255, 0, 0), [](gool::filter_graph_builder* g) { return g->invert(1); }, 128);
  EXPECT_TRUE(near_pixel(s->px(15, 15), 0x80008080, 3));
}

TEST(d2d_filter_layers, FollowTheSurfaceTransformAndNest) {
  tool::handle<filter_surface> s = new filter_surface();
  s->translate(gool::pointf(5, 3));
  s->push_layer_rect(rect(0, 0, 20, 20), 255, [](gool::filter_graph_builder* g) { return g->invert(1); });
  s->push_layer_rect(rect(0, 0, 20, 20), 255, [](gool::filter_graph_builder* g) { return g->grayscale(1); });
  s->fill_rect_color(argb(255, 0, 0), rect(5, 5, 10, 10));
  s->pop_layer();
  s->fill_rect_color(argb(0, 0, 255), rect(12, 12, 14, 14));
  s->pop_layer();
  EXPECT_EQ(s->end(), S_OK);
  EXPECT_TRUE(near_pixel(s->px(12, 10), 0xFFB3B3B3));  // red, grey, inverted: moved by (5, 3)
  EXPECT_TRUE(near_pixel(s->px(18, 16), 0xFFFFFF00));  // blue inverted only
  EXPECT_EQ(s->px(9, 7), 0u);
}

}  // namespace
