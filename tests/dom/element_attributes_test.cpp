// Attribute changes: the state bits and the id table follow set and removed attributes, also while
// the element is out of the tree.
#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::make;

namespace {

// The tree keeps body and input alive; the fixture holds only raw pointers to them, so a test that
// detaches input needs a handle of its own first.
class attribute_changes : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = new html::document(tool::chars("http://example.com/index.html"), html::TAG_HTML);
    body = add(doc, make(html::TAG_BODY));
    input = add(body, make(html::TAG_INPUT, u"field"));
  }
  tool::handle<html::document> doc;
  html::element *body, *input;
};

TEST_F(attribute_changes, StateBitsFollowTheAttributesAttachedOrNot) {
  using namespace html::state_bits;
  struct row {
    uint32_t attribute;
    const char16_t* value;
    html::element_state bit;
    bool set;
  } rows[] = {
      {html::ATTR_DISABLED, u"", DISABLED, true},      {html::ATTR_DISABLED, u"no", DISABLED, false},
      {html::ATTR_READONLY, u"true", READ_ONLY, true}, {html::ATTR_READONLY, u"off", READ_ONLY, false},
      {html::ATTR_HREF, u"a.html", LINK, true},        {html::ATTR_HREF, u"", LINK, false},
  };
  for (bool attached : {true, false}) {
    // Without this handle remove_child could drop the last reference to input, and the raw pointer
    // would dangle for the rest of the pass.
    tool::handle<html::element> hold(input);
    if (!attached) body->remove_child(input);
    for (const row& r : rows) {
      // Each row starts with the attribute gone from the list and the bit forced to the opposite
      // of what is expected, so a match shows that set_attribute wrote it. For disabled="no" the
      // bit is switched on here and must come out off.
      input->attributes.remove(r.attribute);
      input->state &= ~r.bit;
      if (!r.set) input->state |= r.bit;
      EXPECT_TRUE(input->set_attribute(r.attribute, tool::ustring(r.value), nullptr));
      EXPECT_EQ(bool(input->state & r.bit), r.set) << "attached " << attached << " attribute " << r.attribute;
    }
    // The last row left href empty, so setting it to empty again is no change.
    EXPECT_FALSE(input->set_attribute(html::ATTR_HREF, tool::ustring(u""), nullptr)) << "unchanged";
    // The rows left disabled as "no". The empty value turns the bit on, which gives the removal
    // below a bit to clear.
    input->set_attribute(html::ATTR_DISABLED, tool::ustring(u""), nullptr);
    EXPECT_TRUE(input->remove_attribute(html::ATTR_DISABLED, nullptr));
    EXPECT_FALSE(input->state & DISABLED);
    EXPECT_FALSE(input->remove_attribute(html::ATTR_DISABLED, nullptr)) << "absent";
    if (!attached) add(body, hold);
  }
}

TEST_F(attribute_changes, AChangedIdLeavesNoEntryForTheOldOne) {
  ASSERT_EQ(doc->find_by_id(tool::wchars(u"field")), input);
  input->set_attribute(html::ATTR_ID, tool::ustring(u"renamed"), nullptr);
  EXPECT_EQ(doc->find_by_id(tool::wchars(u"renamed")), input);
  EXPECT_EQ(doc->find_by_id(tool::wchars(u"field")), nullptr);
  // The table may either drop the entry or keep it with an empty link, as index_of is negative for
  // a missing key. Both count as forgotten.
  int old_entry = doc->ids.index_of(tool::ustring(u"field"));
  EXPECT_TRUE(old_entry < 0 || !doc->ids[old_entry].lock()) << "the old id still names the element";
  input->remove_attribute(html::ATTR_ID, nullptr);
  int entry = doc->ids.index_of(tool::ustring(u"renamed"));
  EXPECT_TRUE(entry < 0 || !doc->ids[entry].lock());
  EXPECT_EQ(doc->find_by_id(tool::wchars(u"renamed")), nullptr);
}

// The list is the full wanted set: title goes because it is missing, id stays because its value is
// repeated, and disabled is new and must also reach the state bit.
TEST_F(attribute_changes, SetAttributesRemovesWhatTheListLacks) {
  input->set_attribute(html::ATTR_TITLE, tool::ustring(u"t"), nullptr);
  html::attribute_list wanted;
  wanted.set(html::ATTR_ID, tool::ustring(u"field"));
  wanted.set(html::ATTR_DISABLED, tool::ustring(u""));
  EXPECT_TRUE(input->set_attributes(wanted, nullptr));
  EXPECT_FALSE(input->attributes.exist(html::ATTR_TITLE));
  EXPECT_TRUE(input->state & html::state_bits::DISABLED);
  EXPECT_FALSE(input->set_attributes(wanted, nullptr)) << "nothing left to change";
}

}  // namespace
