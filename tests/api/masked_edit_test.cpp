// The masked input as a page meets it: masks from the attribute and from script, typing into
// groups, stepping, the value as text or as an array, the clipboard keys and their "input"
// reasons, and masks that make no sense.
#include <gtest/gtest.h>
#include "controls/masked_edit.h"
#include "dom/element_state.h"
#include "input_page.h"
#include "view/clipboard.h"

namespace {

using html::behavior::masked_edit_ctl;

const char masked_page[] = R"(<html><head><style>
  body { margin: 0; font-family: sans-serif; font-size: 16px }
  .m { behavior: masked-edit; display: inline-block; white-space: pre; width: 200px; height: 20px }
  #log { display: none }
</style></head><body>
<div class=m id=date mask="##/##/####"></div>
<div class=m id=clock mask="00:00"></div>
<div class=m id=code mask="@@-__"></div>
<div class=m id=pair mask="##00"></div>
<div class=m id=two mask="##-##"></div>
<div class=m id=styled style='-mask: "00.##"'></div>
<div class=m id=s></div>
<div id=log></div>
<script>
  const log = document.getElementById("log");
  for (const id of ["s", "two"])
    document.getElementById(id).addEventListener("input", (e) => { log.textContent += id + " " + e.reason + ";"; });
</script></body></html>)";

class MaskedEdit : public test_api::InputPage {
 protected:
  void SetUp() override {
    InputPage::SetUp();
    open(masked_page);
  }
  masked_edit_ctl* control(const char16_t* id) {
    html::element* e = by_id(id);
    for (html::ctl* c = e ? e->behaviors.ptr() : nullptr; c; c = c->next.ptr())
      if (auto* m = dynamic_cast<masked_edit_ctl*>(c)) return m;
    return nullptr;
  }
  std::string value(const char* id) {
    return run(std::string("JSON.stringify(document.getElementById('") + id + "').value)");
  }
  std::string mask(const std::string& m) { return run("document.getElementById('s').masked.mask = " + m + "; 1"); }
  std::string group_text(const char16_t* id, int i) {
    masked_edit_ctl* c = control(id);
    return tool::ustring_to_utf8(c->group_text(c->group(i))()).c_str();
  }
};

TEST_F(MaskedEdit, AttributeMasksMakeGroupsOfRuns) {
  struct {
    const char16_t* id;
    std::vector<std::pair<int, int>> groups;  // kind, width
    const char* text;                         // the displayed text with blank groups
  } cases[] = {
      {u"date", {{3, 2}, {3, 2}, {3, 4}}, "  /  /    "},
      {u"clock", {{4, 2}, {4, 2}}, "  :  "},
      {u"code", {{2, 2}, {1, 2}}, "  -  "},
      {u"pair", {{3, 2}, {4, 2}}, "    "},
      {u"styled", {{4, 2}, {3, 2}}, "  .  "},  // the mask its style names
  };
  for (auto& c : cases) {
    masked_edit_ctl* m = control(c.id);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->group_count(), int(c.groups.size()));
    for (int i = 0; i < m->group_count(); ++i) {
      EXPECT_EQ(m->group(i).kind, c.groups[size_t(i)].first);
      EXPECT_EQ(m->group(i).width, c.groups[size_t(i)].second);
    }
    EXPECT_EQ(text_of(by_id(c.id)), c.text);
  }
  // Set as text: letters and digits fill the groups in turn; a refused character leaves a space.
  run("document.getElementById('two').value = '12-34'");
  EXPECT_EQ(value("two"), "\"12-34\"");
  run("document.getElementById('two').value = '1a-34'");
  EXPECT_EQ(group_text(u"two", 0), "1 ");
  EXPECT_EQ(value("two"), "\"1 -34\"");
}

TEST_F(MaskedEdit, TypingFillsGroupsAndMovesOn) {
  mask("[{type:'integer', max:50, width:2}, '/', ['Mon', 'Tuesday'], ' ', {type:'text', width:3}]");
  masked_edit_ctl* m = control(u"s");
  ASSERT_EQ(m->group_count(), 3);
  EXPECT_EQ(m->group(1).width, 7);
  focus(by_id(u"s"));
  type(u"75");  // 75 is above the maximum
  EXPECT_EQ(group_text(u"s", 0), "50");
  EXPECT_EQ(m->current_group(), 1);  // a full group hands on to the next
  type(u"t");
  EXPECT_EQ(group_text(u"s", 1), "Tuesday");
  type(u" ");  // the space bar cycles on from the chosen item
  EXPECT_EQ(group_text(u"s", 1), "Mon    ");
  run("document.getElementById('s').masked.selectGroup(0)");
  type(u"9");  // a full group restarts with the next digit
  EXPECT_EQ(group_text(u"s", 0), " 9");
  run("document.getElementById('s').masked.selectGroup(2)");
  type(u"ab");
  EXPECT_EQ(value("s"), "[9,\"Mon\",\"ab\"]");
  EXPECT_EQ(logged(), "s 0;s 0;s 0;s 0;s 0;s 0;s 0;");
}

TEST_F(MaskedEdit, KeysStepTheCurrentGroup) {
  mask("[{type:'integer', width:2}, ':', {type:'integer', 'leading-zero':true, width:2}, ' ', ['Mon', 'Tuesday']]");
  focus(by_id(u"s"));
  run("document.getElementById('s').value = [99, 5, 'Mon']");
  struct {
    int group;
    uint32_t key;
    const char* text;
  } cases[] = {
      {0, 265, " 0"},  // 99 up wraps to the lower bound
      {0, 269, "99"},  // End
      {0, 268, " 0"},  // Home
      {1, 264, "04"},
      {2, 265, "Tuesday"},
      {2, 265, "Mon    "},
  };
  for (auto& c : cases) {
    run("document.getElementById('s').masked.selectGroup(" + std::to_string(c.group) + ")");
    key(c.key);
    EXPECT_EQ(group_text(u"s", c.group), c.text) << c.group << " " << c.key;
  }
}

TEST_F(MaskedEdit, ClipboardKeysAndDeletionPostTheirReasons) {
  run("document.getElementById('two').value = '12-34'");
  focus(by_id(u"two"));
  logged();
  key('X', 1);  // Ctrl+X: copied, then the value is cleared
  tool::ustring clip;
  ASSERT_TRUE(html::clipboard::clipboard_get_text(clip));
  EXPECT_EQ(std::string(tool::ustring_to_utf8(clip()).c_str()), "12-34");
  EXPECT_EQ(text_of(by_id(u"two")), "  -  ");
  EXPECT_EQ(logged(), "two 3;");
  key('V', 1);
  EXPECT_EQ(value("two"), "\"12-34\"");
  EXPECT_EQ(logged(), "two 1;");
  key(261);  // Delete clears
  EXPECT_EQ(logged(), "two 3;");
  run("document.getElementById('two').value = '12-34'; document.getElementById('two').masked.selectGroup(1)");
  key(259);
  key(259);
  key(259);  // the emptied second group hands Backspace back to the first
  EXPECT_EQ(control(u"two")->current_group(), 0);
  EXPECT_EQ(logged(), "two 2;two 2;two 2;");
}

TEST_F(MaskedEdit, WideGroupsStayWithinTheirLimits) {
  mask("[{type:'integer', width:1000}]");
  masked_edit_ctl* m = control(u"s");
  ASSERT_EQ(m->group_count(), 1);
  EXPECT_EQ(m->group(0).width, 100);
  EXPECT_EQ(m->group(0).upper_bound(), 2147483647);
  focus(by_id(u"s"));
  run("document.getElementById('s').masked.selectGroup(0)");
  key(269);  // End: the upper bound
  EXPECT_EQ(value("s"), "[2147483647]");
}

TEST_F(MaskedEdit, MasksThatMakeNoSense) {
  struct {
    const char* mask;
    int groups;
    const char* value;
  } cases[] = {
      {"['only text']", 0, "[]"},
      {"[{type:'enum', items:5}]", 1, "[null]"},
      {"[{type:'integer', width:-5, min:'x'}]", 1, "[null]"},
      {"[[]]", 1, "[null]"},
      {"[Array.from({length: 3000}, (x, i) => 'item' + i)]", 1, "[null]"},
  };
  for (auto& c : cases) {
    mask(c.mask);
    EXPECT_EQ(control(u"s")->group_count(), c.groups) << c.mask;
    EXPECT_EQ(value("s"), c.value) << c.mask;
  }
  EXPECT_EQ(group_text(u"s", 7), "");  // outside the groups: the empty record
  // Neither string nor array: the property refuses it and the mask stays.
  run("document.getElementById('s').masked.mask = 5");
  EXPECT_EQ(control(u"s")->group_count(), 1);
  mask("[{type:'enum', items:5}]");
  EXPECT_EQ(group_text(u"s", 0), "           ");
  focus(by_id(u"s"));
  run("document.getElementById('s').masked.selectGroup(0)");
  key(265);
  EXPECT_EQ(group_text(u"s", 0), "{no items!}");
  // Step requests and values of the wrong shape fall back to text.
  run("document.getElementById('s').value = {a: 1}");
  run("document.getElementById('s').value = [1, 2, 3]");
}

}  // namespace
