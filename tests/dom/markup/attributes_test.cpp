/*
 * Scans one start tag per case up to its first token, lets read_attributes take the rest, and
 * compares the closing token and the gathered list with the expected ones. The list is turned into
 * text so that order, names and values are checked together.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/markup/attributes.h"

using html::markup::scanner;

namespace {

struct attributes_case {
  const char* in;
  int end;
  const char* attributes;  // name=value, space-separated, in list order
};

std::string describe(const html::attribute_list& list) {
  std::string out;
  for (int i = 0; i < list.size(); ++i) {
    tool::string name = html::attribute_name(list.at(i).name);
    tool::string value = tool::u8::from_utf16(list.at(i).value());
    if (i) out += ' ';
    out.append(name.chars(), name.length()).append("=").append(value.chars(), value.length());
  }
  return out;
}

TEST(MarkupAttributes, GathersATagsAttributes) {
  // Shorthands become ordinary attributes, and .a.b joins into one class value. Names match in any
  // case and a later value replaces an earlier one, so class=x .y CLASS=z leaves z. A stray < is
  // skipped.
  const attributes_case cases[] = {
      {"<div #main .a.b |checkbox>", scanner::tk_head_end, "id=main class=a b type=checkbox"},
      {"<p class=x .y CLASS=z>", scanner::tk_head_end, "class=z"},
      {"<p class=\"\" class=b>", scanner::tk_head_end, "class=b"},
      {"<p a=1 A=2/>", scanner::tk_empty_end, "a=2"},
      {"<p a <b c>", scanner::tk_head_end, "a= b= c="},
      {"<p a=1", scanner::tk_end, ""},  // a value cut by the end is an error
  };
  for (const attributes_case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string text(c.in);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    html::istream in(tool::bytes(bytes.data(), bytes.size()), "test.htm");
    scanner s(in);
    ASSERT_EQ(s.next_token(), scanner::tk_tag_start);
    html::attribute_list list;
    // Planted so that a list not emptied first would show an extra href.
    list.set(html::ATTR_HREF, tool::ustring(u"left over"));
    EXPECT_EQ(html::markup::read_attributes(s, list), c.end);
    EXPECT_EQ(describe(list), c.attributes);
  }
}

}  // namespace
