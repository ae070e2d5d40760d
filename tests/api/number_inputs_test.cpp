// Number inputs as a page meets them: the master style sheet builds the caption and the step
// buttons, the buttons, keys and wheel step within "min" and "max", the states follow the text,
// and scripts read the values and the "input" reasons back.
#include <gtest/gtest.h>
#include <cstring>
#include "controls/input_parts.h"
#include "controls/number_inputs.h"
#include "dom/attribute_names.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "input_page.h"

namespace {

using html::behavior::numeric_ctl;

const char number_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  #log { display: none }
</style></head><body>
<input id=i type=integer min="-100" max="99" step=1 value=5><br>
<input id=n type=number step="0.5" value="1.5"><br>
<input id=cross type=integer min=5 max=3 step=1><br>
<input id=big type=integer step=1 value=2147483000><br>
<input id=free type=number><br>
<input id=keep type=number step=1><br>
<input id=d type=decimal step=1 value=2><br>
<input id=raw type=number filter="a~z0~9">
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["i", "n", "free"])
    document.getElementById(id).addEventListener("input", (e) => {
      if (e.target.id == id) log.textContent += id + " " + e.reason + ";";
    });
</script></body></html>)";

class NumberInputs : public test_api::InputPage {
 protected:
  void SetUp() override {
    InputPage::SetUp();
    open(number_page);
  }
  numeric_ctl* control(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* n = dynamic_cast<numeric_ctl*>(c)) return n;
    return nullptr;
  }
  html::element* part(const char16_t* id, int n) { return html::behavior::element_child(by_id(id), n); }
  std::string value(const char* id) { return run(std::string("String(document.getElementById('") + id + "').value)"); }
  bool has(const char16_t* id, html::element_state bit) { return (by_id(id)->get_state(true) & bit) != 0; }
};

TEST_F(NumberInputs, PartsAreBuiltByTypeWithTheLengthLimitOfIntegers) {
  struct {
    const char16_t* id;
    int children;
    const char* maxlength;  // of the caption; "" when it carries none
  } cases[] = {
      {u"i", 3, "4"},  // the longer of "-100" and "99"
      {u"n", 3, ""},
      {u"free", 1, ""},  // no "step": a caption only
      {u"cross", 3, "1"},
  };
  for (auto& c : cases) {
    ASSERT_NE(control(c.id), nullptr);
    html::element* e = by_id(c.id);
    EXPECT_EQ(e->children.length(), c.children);
    html::element* caption = part(c.id, 0);
    ASSERT_TRUE(caption && caption->tag == html::TAG_CAPTION);
    tool::ustring ml = caption->attributes.find(tool::intern_symbol("maxlength"));
    EXPECT_EQ(std::string(tool::ustring_to_utf8(ml()).c_str()), c.maxlength);
    if (c.children == 3) {
      EXPECT_EQ(part(c.id, 1)->attributes.find(html::ATTR_CLASS), tool::ustring(u"plus"));
      EXPECT_EQ(part(c.id, 2)->attributes.find(html::ATTR_CLASS), tool::ustring(u"minus"));
    }
  }
  EXPECT_EQ(control(u"i")->type_code(), html::CTL_NUMERIC);
  EXPECT_EQ(value("i"), "5");
  EXPECT_EQ(value("d"), "2");
}

TEST_F(NumberInputs, StepsClampAgainstTheComputedValue) {
  // "number" at 1.5 step 0.5 reaches the whole number 2 and shows it as an integer.
  click(part(u"n", 1));
  EXPECT_EQ(value("n"), "2");
  EXPECT_EQ(text_of(part(u"n", 0)), "2");
  EXPECT_EQ(logged(), "n 2;");
  // min 5 max 3: a computed 4 ends at 5 (min tested last), a computed 7 at 3.
  struct {
    const char* start;
    bool up;
    const char* end;
  } cases[] = {{"3", true, "5"}, {"8", false, "3"}, {"6", true, "3"}};
  for (auto& c : cases) {
    run(std::string("document.getElementById('cross').value = ") + c.start);
    click(part(u"cross", c.up ? 1 : 2));
    EXPECT_EQ(value("cross"), c.end) << c.start;
  }
  // At the top of its range a step changes nothing and posts no "input".
  run("document.getElementById('i').value = 99");
  logged();
  click(part(u"i", 1));
  EXPECT_EQ(value("i"), "99");
  EXPECT_EQ(logged(), "");
}

TEST_F(NumberInputs, IntegerStepsBeyondTheIntegerRangeStopAtItsEnd) {
  run("document.getElementById('big').setAttribute('step', '1000')");
  click(part(u"big", 1));
  EXPECT_EQ(value("big"), "2147483647");
  run("document.getElementById('big').value = -2147483000");
  click(part(u"big", 2));
  EXPECT_EQ(value("big"), "-2147483648");
}

TEST_F(NumberInputs, KeysStepAndTextDecidesTheStates) {
  html::element* i = by_id(u"i");
  focus(i);
  key(265);  // Up
  EXPECT_EQ(value("i"), "6");
  key(264);
  key(264);
  EXPECT_EQ(value("i"), "4");
  EXPECT_EQ(logged(), "i 1;i 1;i 1;");
  // "raw" lets letters through its filter: its text may be no number at all.
  struct {
    const char* id;
    const char* text;
    bool invalid, empty;
  } cases[] = {{"raw", "abc", true, false}, {"raw", "12px", true, false}, {"raw", "", false, true},
               {"i", "500", true, false},   {"i", "-101", true, false},  {"i", "42", false, false}};
  for (auto& c : cases) {
    run(std::string("document.getElementById('") + c.id + "').value = '" + c.text + "'");
    std::u16string id(c.id, c.id + strlen(c.id));
    EXPECT_EQ(has(id.c_str(), html::state_bits::INVALID), c.invalid) << c.text;
    EXPECT_EQ(has(id.c_str(), html::state_bits::EMPTY), c.empty) << c.text;
  }
  // Without "step" the arrows do nothing.
  html::element* f = by_id(u"free");
  run("document.getElementById('free').value = 3");
  focus(f);
  key(265);
  EXPECT_EQ(value("free"), "3");
}

TEST_F(NumberInputs, TypedTextReachesTheValueWithItsReason) {
  html::element* f = by_id(u"free");
  run("document.getElementById('free').value = ''");
  click(part(u"free", 0));
  type(u"7x5");  // the filter refuses the letter
  EXPECT_EQ(value("free"), "75");
  EXPECT_EQ(logged(), "free 0;free 0;");
  EXPECT_FALSE(f->state & html::state_bits::INVALID);
}

TEST_F(NumberInputs, IntrinsicWidthFollowsTheLongestText) {
  int32_t w = 0;
  ASSERT_TRUE(control(u"free")->intrinsic_width(v, by_id(u"free"), w));
  EXPECT_EQ(w, 100);  // neither "max" nor "value"
  ASSERT_TRUE(control(u"i")->intrinsic_width(v, by_id(u"i"), w));
  EXPECT_GT(w, 15);  // two digits and one more, the caption's insets and the button
  EXPECT_LT(w, 100);
}

}  // namespace
