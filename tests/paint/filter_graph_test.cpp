// Filter lists as calls on an effect graph builder: one call per function in list order, lengths in
// pixels, amounts as fractions, angles in radians, drop shadows in the text colour by default; and
// how far filters spread a layer's picture.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "layout/layout_style.h"
#include "paint/filter_graph.h"
#include "paint_test_support.h"

namespace {

// Stands in for an effect graph and writes down the calls it receives, so a filter list can be
// checked as text. The tests let the cascade parse a filter on a styled element, pass the computed
// list to build_filter_graph with this builder, and compare the log. Every call reports success,
// so a false result comes from the list and not from the builder. The reach test needs no builder
// and reads four distances instead.
class recording_builder : public gool::filter_graph_builder {
 public:
  std::string log;
  bool blur(float r) override { return add("blur", {r}); }
  bool brightness(float a) override { return add("brightness", {a}); }
  bool contrast(float a) override { return add("contrast", {a}); }
  bool grayscale(float a) override { return add("grayscale", {a}); }
  bool hue_rotate(float a) override { return add("hue_rotate", {a}); }
  bool invert(float a) override { return add("invert", {a}); }
  bool opacity(float a) override { return add("opacity", {a}); }
  bool saturate(float a) override { return add("saturate", {a}); }
  bool sepia(float a) override { return add("sepia", {a}); }
  bool drop_shadow(float x, float y, float b, float s, gool::argb c) override {
    add("drop_shadow", {x, y, b, s});
    char hex[16];
    std::snprintf(hex, sizeof hex, " %08x", c.value());
    // add has already closed the entry with a semicolon, so the colour goes in just before that
    // last character: "drop_shadow 2 3 0 0;" becomes "drop_shadow 2 3 0 0 ff102030;".
    log.insert(log.size() - 1, hex);
    return true;
  }

 private:
  bool add(const char* name, std::initializer_list<float> args) {
    log += name;
    for (float a : args) {
      char n[32];
      // Four significant digits hide float rounding: 90 degrees reads 1.571 and 30% reads 0.3.
      std::snprintf(n, sizeof n, " %.4g", a);
      log += n;
    }
    log += ";";
    return true;
  }
};

// Returns a raw pointer into the document painted into p, so callers declare p first and keep it
// while they use the element. The colour #102030 is what a shadow without a colour must pick up.
html::element* filtered(paint_test::painted& p, const std::string& filter) {
  p = paint_test::paint_styled("<div id=a style='width:40px;height:20px;color:#102030;filter:" + filter +
                               "'>x</div>");
  return p["a"];
}

TEST(filter_graph, FunctionsBecomeBuilderCallsInListOrder) {
  struct row {
    const char* filter;
    const char* calls;
  } rows[] = {
      {"blur(4px) invert(30%)", "blur 4;invert 0.3;"},
      {"sepia(50%) saturate(1.5) hue-rotate(90deg)", "sepia 0.5;saturate 1.5;hue_rotate 1.571;"},
      {"brightness(2) contrast(0) grayscale(100%) opacity(25%)",
       "brightness 2;contrast 0;grayscale 1;opacity 0.25;"},
      {"drop-shadow(2px 3px)", "drop_shadow 2 3 0 0 ff102030;"},
      {"drop-shadow(red 1px 2px 3px 4px)", "drop_shadow 1 2 3 4 ffff0000;"},
      {"blur(1in)", "blur 96;"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.filter);
    paint_test::painted p;
    html::element* el = filtered(p, r.filter);
    ASSERT_TRUE(el);
    const html::style& s = html::style_of(nullptr, el);
    // Checked before the filter pointer is dereferenced below.
    ASSERT_TRUE(html::has_filters(s.filter));
    recording_builder b;
    EXPECT_TRUE(html::build_filter_graph(nullptr, el, *s.filter, &b));
    EXPECT_EQ(b.log, r.calls);
  }
}

TEST(filter_graph, MalformedDropShadowEndsTheListAndOthersAreSkipped) {
  paint_test::painted p;
  html::element* el = filtered(p, "invert(1)");
  ASSERT_TRUE(el);
  tool::value invert = html::style_of(nullptr, el).filter->items[0];
  // A drop shadow with an argument that is neither a length nor a colour.
  tool::handle<tool::function_value> bad = new tool::function_value(tool::ustring(u"drop-shadow"));
  bad->args.set(tool::value::make_length(1, tool::px));
  bad->args.set(tool::value::make_length(1, tool::px));
  bad->args.set(tool::value(true));
  tool::handle<html::filter_v::list_t> list = new html::filter_v::list_t();
  list->items.push(tool::value::make_length(2, tool::px));  // not a function: skipped
  // The same parsed invert goes in before and after the bad shadow: the single "invert 1;" in the
  // log shows that building stops there and that calls already made stay.
  list->items.push(invert);
  list->items.push(tool::value::make_function(bad));
  list->items.push(invert);
  recording_builder b;
  EXPECT_FALSE(html::build_filter_graph(nullptr, el, *list, &b));
  EXPECT_EQ(b.log, "invert 1;");
}

// The four distances are left, top, right, bottom. A blur reaches three times its radius, 2 giving
// 6, up to a limit of 1536. A shadow's blur of 2 reaches 3, shifted by the offset: right 4 + 3 =
// 7, top 2 + 3 = 5, bottom 3 - 2 = 1, and left 3 - 4 is held at 0. Filters in a list add up: 3 + 4
// = 7.
TEST(filter_graph, ReachOfBlursAndDropShadows) {
  struct row {
    const char* filter;
    int32_t reach[4];
  } rows[] = {
      {"invert(1)", {0, 0, 0, 0}},
      {"blur(2px)", {6, 6, 6, 6}},
      {"drop-shadow(4px -2px 2px)", {0, 5, 7, 1}},
      {"blur(1px) drop-shadow(4px 4px)", {3, 3, 7, 7}},
      {"blur(100000px)", {1536, 1536, 1536, 1536}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.filter);
    paint_test::painted p;
    html::element* el = filtered(p, r.filter);
    ASSERT_TRUE(el);
    int32_t reach[4];
    html::filter_reach(nullptr, el, *html::style_of(nullptr, el).filter, reach);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(reach[i], r.reach[i]) << i;
  }
}

}  // namespace
