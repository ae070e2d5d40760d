#include <gtest/gtest.h>
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using html::document;
using html::element;

namespace {

// doc > head > title "Report"
//     > body > div#a, div#dup, p#dup, frame > inner document > div#deep
class lookups : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = new document(tool::chars("http://example.com/index.html"), html::TAG_HTML);
    head = add(doc, make(html::TAG_HEAD));
    title = add(head, make(html::TAG_TITLE));
    add_text(title, u"Report");
    body = add(doc, make(html::TAG_BODY));
    a = add(body, make(html::TAG_DIV, u"a"));
    dup1 = add(body, make(html::TAG_DIV, u"dup"));
    dup2 = add(body, make(html::TAG_P, u"dup"));
    frame = add(body, make(html::TAG_FRAME));
    inner = new document(tool::chars("http://example.com/inner.html"), html::TAG_HTML);
    add(frame, inner);
    deep = add(inner, make(html::TAG_DIV, u"deep"));
  }

  tool::handle<document> doc, inner;
  element *head, *title, *body, *a, *dup1, *dup2, *frame, *deep;
};

class vars_provider : public html::media_vars_provider {
 public:
  const html::media_variables& media_vars() override { return vars; }
  html::media_variables vars;
};

}  // namespace

TEST_F(lookups, FindById) {
  EXPECT_EQ(doc->find_by_id(u"a"), a);
  EXPECT_EQ(doc->find_by_id(u"a"), a);  // from the cache
  EXPECT_EQ(doc->find_by_id(u"A"), nullptr);
  EXPECT_EQ(doc->find_by_id(u"dup"), dup1);      // the first of two, also after a full walk
  EXPECT_EQ(doc->find_by_id(u"deep"), nullptr);  // not in nested documents
  EXPECT_EQ(inner->find_by_id(u"deep"), deep);
  EXPECT_EQ(inner->find_by_id(u"a"), nullptr);
  EXPECT_EQ(doc->find_by_id(u""), nullptr);
  EXPECT_EQ(doc->find_by_id_below(u"a"), a);
}

TEST_F(lookups, FindByIdAfterTheFirstOfTwoIsDestroyed) {
  ASSERT_EQ(doc->find_by_id(u"dup"), dup1);
  dup1->detach(1, nullptr);  // the only holder was the tree
  EXPECT_EQ(doc->find_by_id(u"dup"), dup2);
}

TEST_F(lookups, FindByIdSeesIdChangesAndRemovals) {
  ASSERT_EQ(doc->find_by_id(u"a"), a);
  a->attributes.set(html::ATTR_ID, tool::ustring(u"b"));
  EXPECT_EQ(doc->find_by_id(u"a"), nullptr);
  EXPECT_EQ(doc->find_by_id(u"b"), a);

  tool::handle<element> kept(a);
  a->detach(0, nullptr);  // still alive, its parent link still names the document
  ASSERT_EQ(a->get_document(), doc.ptr());
  EXPECT_EQ(doc->find_by_id(u"b"), nullptr);

  // moved into the nested document: the outer document no longer answers for it
  ASSERT_EQ(doc->find_by_id(u"dup"), dup1);
  inner->append_child(dup1, nullptr);
  EXPECT_EQ(doc->find_by_id(u"dup"), dup2);
  EXPECT_EQ(inner->find_by_id(u"dup"), dup1);
}

TEST_F(lookups, TitleAndAccessibleName) {
  EXPECT_EQ(doc->accessible_name(), tool::ustring(u"Report"));
  title->set_text_content(u"", nullptr);
  EXPECT_EQ(doc->accessible_name(), tool::ustring());
  doc->attributes.set(html::ATTR_ARIA_LABEL, tool::ustring(u"Labelled"));
  EXPECT_EQ(doc->accessible_name(), tool::ustring(u"Labelled"));
  // a TITLE outside HEAD does not count
  add_text(add(body, make(html::TAG_TITLE)), u"Stray");
  EXPECT_EQ(doc->accessible_name(), tool::ustring(u"Labelled"));

  element* label = add(body, make(html::TAG_SPAN, u"lbl"));
  add_text(label, u"From label");
  a->attributes.set(html::ATTR_ARIA_LABELLEDBY, tool::ustring(u"lbl missing"));
  EXPECT_EQ(a->accessible_name(), tool::ustring(u"From label"));
}

TEST_F(lookups, LanguageAndThemeFallBackToTheView) {
  dom_test::fake_view v;
  v.language = u"en-US";
  v.theme = u"dark";
  EXPECT_EQ(doc->language(), tool::ustring());
  EXPECT_EQ(a->language(), tool::ustring());
  doc->set_view(&v);
  EXPECT_EQ(doc->language(), tool::ustring(u"en-US"));
  EXPECT_EQ(doc->theme(), tool::ustring(u"dark"));
  // nested: no view of its own; it inherits through the frame from the top document
  EXPECT_EQ(inner->language(), tool::ustring(u"en-US"));
  EXPECT_EQ(deep->language(), tool::ustring(u"en-US"));
  // the answers are cached on the way: a later "lang" reaches only elements that did not ask
  body->attributes.set(html::ATTR_LANG, tool::ustring(u"FR"));
  EXPECT_EQ(a->language(), tool::ustring(u"en-US"));
  dup2->attributes.set(html::ATTR_LANG, tool::ustring(u"FR"));
  EXPECT_EQ(dup2->language(), tool::ustring(u"fr"));
  tool::handle<document> alone = new document(tool::chars(""), html::TAG_HTML);
  EXPECT_EQ(alone->language(), tool::ustring());
  doc->attributes.set(html::ATTR_THEME, tool::ustring(u"Light"));
  EXPECT_EQ(doc->theme(), tool::ustring(u"light"));
}

TEST_F(lookups, MediaVariables) {
  dom_test::fake_view v;
  v.vars[tool::ustring(u"width")] = tool::value(800);
  doc->set_view(&v);
  vars_provider own;
  own.vars[tool::ustring(u"mode")] = tool::value(u"print");
  tool::value out;
  EXPECT_TRUE(doc->media_var_value(u"width", out));
  EXPECT_EQ(out.get_int(), 800);
  EXPECT_FALSE(doc->media_var_value(u"mode", out));
  doc->media_vars = &own;
  EXPECT_TRUE(doc->media_var_value(u"mode", out));
  EXPECT_EQ(out.get_chars(), tool::wchars(u"print"));
  EXPECT_TRUE(inner->media_var_value(u"width", out));  // through the frame's view

  tool::handle<element> copy = doc->clone(true, true);
  document* c = html::as_document(copy);
  EXPECT_TRUE(c->media_var_value(u"mode", out));
  EXPECT_FALSE(c->media_var_value(u"width", out));  // a copy does not see the view's

  doc->media_revision = 3;
  inner->media_revision = 2;
  EXPECT_EQ(inner->effective_media_revision(), 5);
  EXPECT_EQ(doc->effective_media_revision(), 3);
}

TEST_F(lookups, EvaluationGuard) {
  auto* c1 = reinterpret_cast<const tool::eval::conduit*>(0x10);
  auto* c2 = reinterpret_cast<const tool::eval::conduit*>(0x20);
  EXPECT_TRUE(doc->begin_evaluation(a, c1));
  EXPECT_FALSE(doc->begin_evaluation(a, c1));  // the expression refers to itself
  EXPECT_TRUE(doc->begin_evaluation(a, c2));
  EXPECT_TRUE(doc->begin_evaluation(body, c1));
  doc->end_evaluation(a, c1);
  ASSERT_EQ(doc->evaluations.length(), 2);
  EXPECT_EQ(doc->evaluations[0].code, c2);
  EXPECT_EQ(doc->evaluations[1].el, body);
  EXPECT_TRUE(doc->begin_evaluation(a, c1));
  doc->end_evaluation(head, c1);  // not there: nothing changes
  EXPECT_EQ(doc->evaluations.length(), 3);
}

TEST_F(lookups, Entities) {
  tool::ustring out;
  EXPECT_TRUE(doc->entity(tool::chars("platform-cmd-mod"), out));
  EXPECT_EQ(out, tool::ustring(u"Ctrl"));
  EXPECT_TRUE(doc->entity(tool::chars("platform-shift-mod"), out));
  EXPECT_EQ(out, tool::ustring(u"Shift"));
  EXPECT_FALSE(doc->entity(tool::chars("Platform-cmd-mod"), out));
  doc->define_entity(tool::chars("brand"), u"Halvir");
  doc->define_entity(tool::chars("brand"), u"Other");
  EXPECT_TRUE(doc->entity(tool::chars("brand"), out));
  EXPECT_EQ(out, tool::ustring(u"Halvir"));
  EXPECT_TRUE(inner->entity(tool::chars("brand"), out));  // inherited through the frame
  inner->define_entity(tool::chars("brand"), u"Inner");
  EXPECT_TRUE(inner->entity(tool::chars("brand"), out));
  EXPECT_EQ(out, tool::ustring(u"Inner"));
  EXPECT_TRUE(inner->entity(tool::chars("platform-cmd-mod"), out));
}

TEST_F(lookups, BodyAndHead) {
  EXPECT_EQ(doc->body(), body);
  EXPECT_EQ(doc->head(), head);
  EXPECT_EQ(inner->body(), nullptr);
  // a live cached element stays cached even after it moved
  tool::handle<element> kept(body);
  body->detach(1, nullptr);
  EXPECT_EQ(doc->body(), body);
  kept = nullptr;
  EXPECT_EQ(doc->body(), nullptr);
}
