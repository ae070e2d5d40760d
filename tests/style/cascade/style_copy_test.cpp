/*
 * Exercises the ways style data moves from one record to another: copying chosen parts by bit
 * mask, overlaying image layers, merging symbol lists and assigning a whole record. The tests set
 * a few source fields, run an operation and read the target, so they show both what arrives and
 * what stays behind. In a part copy, undefined source fields leave the target alone.
 */
#include <gtest/gtest.h>
#include "style/cascade/style.h"

namespace {

using html::length_triple;
using html::style;

TEST(CopyStyleParts, BackgroundOnlyWithItsBit) {
  style src;
  src.background_color = 0x00FF00;
  src.opacity = 128;
  src.width = length_triple::make(5, tool::px);
  style t8, t4;
  html::copy_style_parts(t8, &src, html::PART_BOX);
  EXPECT_EQ(t8.background_color, html::COLOR_UNDEFINED);
  EXPECT_EQ(t8.opacity, -1);
  EXPECT_EQ(t8.width.number(), 5000);
  html::copy_style_parts(t4, &src, html::PART_BOX_BACKGROUND);
  EXPECT_EQ(t4.background_color, 0x00FF00u);
  EXPECT_EQ(t4.opacity, 128);
  EXPECT_EQ(t4.width.number(), 5000);
}

TEST(CopyStyleParts, DecorationBitsCombine) {
  style target, source;
  target.text_decoration_line = 2;
  source.text_decoration_line = 1;
  html::copy_style_parts(target, &source, html::PART_CHAR);
  EXPECT_EQ(target.text_decoration_line, 3);
  // Line bits combine as 2 | 1 = 3, but a defined 0 in the source clears them, where a plain OR
  // would leave 3.
  source.text_decoration_line = 0;
  html::copy_style_parts(target, &source, html::PART_CHAR);
  EXPECT_EQ(target.text_decoration_line, 0);
}

TEST(CopyStyleParts, UndefinedFieldsLeaveTheTarget) {
  style target, source;
  target.color = 7;
  target.font_family = tool::ustring(u"Mono");
  html::copy_style_parts(target, &source, html::PART_ALL);
  EXPECT_EQ(target.color, 7u);
  EXPECT_EQ(target.font_family, tool::ustring(u"Mono"));
  // A null source is accepted and changes nothing.
  html::copy_style_parts(target, nullptr, html::PART_ALL);
  EXPECT_EQ(target.color, 7u);
}

TEST(CopyStyleParts, CustomPropertiesOnlyWithEverything) {
  style source, t126, t127;
  source.custom_properties.set(11, tool::value(1));
  // 126 is 127 without its lowest bit, so one missing part is enough to hold the custom properties
  // back.
  html::copy_style_parts(t126, &source, 126);
  html::copy_style_parts(t127, &source, 127);
  EXPECT_TRUE(t126.custom_properties.is_empty());
  EXPECT_EQ(t127.custom_properties.get(11), tool::value(1));
}

TEST(CopyStyleParts, FlowParametersGoWithTheFlowKind) {
  style target, source;
  target.flow_def = new tool::function_value(tool::ustring(u"grid"));
  source.flow_def = new tool::function_value(tool::ustring(u"rows"));
  html::copy_style_parts(target, &source, html::PART_BOX);
  EXPECT_EQ(target.flow_def->name, tool::ustring(u"grid"));  // no kind in the source
  // Once the source names a flow kind, its parameters replace the target's, and the two records
  // share one flow_def object.
  source.flow = 5;
  html::copy_style_parts(target, &source, html::PART_BOX);
  EXPECT_EQ(target.flow, 5);
  EXPECT_EQ(target.flow_def.ptr(), source.flow_def.ptr());
}

// A transformation item told apart by its hue.
gool::image_filter* marked_item(int id) { return new gool::image_filter_hue(float(id)); }
// The cast is valid only for items made by marked_item, since nothing here tests the real type.
int id_of(const gool::image_filter* f) { return int(static_cast<const gool::image_filter_hue*>(f)->hue); }

TEST(ImageLayerOverlay, AppendingTransformationKeepsTheOldItemsFirst) {
  html::image_layer target, source;
  target.transformation = marked_item(1);
  target.transformation->next = marked_item(2);
  source.transformation = marked_item(3);
  source.transformation_append = 1;
  html::image_layer_overlay(target, source);
  std::vector<int> ids;
  for (gool::image_filter* i = target.transformation; i; i = i->next) ids.push_back(id_of(i));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  html::image_layer plain;
  plain.transformation = marked_item(9);
  // The source has no append flag, yet the one kept from the first overlay applies, so item 1
  // remains the head instead of 9.
  html::image_layer_overlay(target, plain);
  EXPECT_EQ(id_of(target.transformation), 1) << "the append flag stays on the target";
}

TEST(SymbolValueList, SetMergeAndHash) {
  html::symbol_value_list list;
  EXPECT_TRUE(list.set(1, tool::value(10)));
  uint32_t h = list.hash();
  EXPECT_FALSE(list.set(1, tool::value(10)));
  EXPECT_EQ(list.cached_hash(), h);
  EXPECT_TRUE(list.set(0xFFFFFFFF, tool::value(3)));  // the same as symbol 0
  EXPECT_FALSE(list.set(0, tool::value(3)));
  html::symbol_value_list source;
  source.set(5, tool::value(50));
  source.set(1, tool::value(11));
  source.set(6, tool::value(60));
  // The list holds symbols 1 and 0. Symbol 1 is overwritten in place with 11, then 6 and 5 are
  // added, giving the order 1, 0, 6, 5.
  list.merge(source);
  ASSERT_EQ(list.length(), 4);
  EXPECT_EQ(list[0].value, tool::value(11));
  EXPECT_EQ(list[2].symbol, 6u);  // new symbols arrive last first
  EXPECT_EQ(list[3].symbol, 5u);
  EXPECT_EQ(list.cached_hash(), 0u);
}

TEST(StyleAssign, CopiesWhatItShould) {
  style src;
  src.color = 3;
  // Fills the hash cache before the assignment, because assign carries it over; copy construction
  // starts it at 0.
  src.hash();
  src.animated_effect = new html::animated_effect();
  src.transforms = new html::transforms();
  src.custom_properties.set(2, tool::value(2));
  src.is_private = true;
  style target;
  target.assign(src);
  EXPECT_EQ(target.color, 3u);
  EXPECT_EQ(target.hash_cache, src.hash_cache);
  EXPECT_TRUE(target.animated_effect.is_null());
  EXPECT_EQ(target.transforms.ptr(), src.transforms.ptr());
  EXPECT_EQ(target.custom_properties.get(2), tool::value(2));
  EXPECT_FALSE(target.is_private);
}

}  // namespace
