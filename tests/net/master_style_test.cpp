/*
 * Drives the process-wide master style sheet through its stages: read from the built-in archive,
 * shared by several threads, appended to, replaced and released. The tests install the built-in
 * archive before anything else, as the master is read from it on first use. Bags come back as
 * handles, so a test can keep an old one and compare it with its successor. The tests that set a
 * sheet release it at the end, because it would otherwise reach whatever runs next in the process.
 */
#include <gtest/gtest.h>
#include "support/debug_capture.h"
#include <string>
#include <thread>
#include "base/debug_output.h"
#include "base/utf.h"
#include "net/builtin_archive.h"
#include "dom/tag_table.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/master_style.h"
#include "style/sheets/style_request.h"
#include "style/sheets/sheet_dump.h"

namespace {

tool::bytes utf8(const char* text) {
  return tool::bytes(reinterpret_cast<const uint8_t*>(text), strlen(text));
}

// Looks at the bag's own rules and not into its named sets, which are reached through child_set().
bool has_rule(html::style_bag& bag, const char* tag) {
  for (const auto& r : bag.rules)
    if (r->tag_name == tool::string(tag)) return true;
  return false;
}

// One test walks the master's life, since the master is process-wide.
TEST(MasterStyle, ReadOnceReplacedAndAppended) {
  html::install_builtin_archive();
  html::release_master_style_sheet();
  // Has to exist before the first use below, since that use does the parsing and would write any
  // complaint.
  test_support::debug_text messages;
  tool::handle<html::doc_style_bag> first = html::master_style_bag();
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->master);
  EXPECT_TRUE(has_rule(*first, "h1"));
  EXPECT_EQ(messages.text, "") << "the built-in master sheet reads without complaint";
  EXPECT_EQ(std::string(html::master_style_document()->document_url().c_str()), "halvir:ux-master.css");
  for (const auto& r : first->rules) EXPECT_EQ(std::string(r->origin.c_str()), " A");
  // A second use parses nothing again: the same bag.
  EXPECT_EQ(html::master_style_bag().ptr(), first.ptr());

  // Concurrent first uses after a release all get one bag.
  html::release_master_style_sheet();
  // Each thread writes its own slot and the slots are read after the joins, so the array needs no
  // lock; i is captured by value because the loop goes on changing it.
  html::doc_style_bag* seen[4] = {};
  std::thread threads[4];
  for (int i = 0; i < 4; ++i)
    threads[i] = std::thread([&seen, i] { seen[i] = html::master_style_bag().ptr(); });
  for (std::thread& t : threads) t.join();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(seen[i], seen[0]);

  // Appending: the new rules follow the built-in ones; the bag held before is not changed.
  tool::handle<html::doc_style_bag> before = html::master_style_bag();
  int count = before->rules.length();
  // One plain rule and one named set: the li rule goes into the set, so the bag grows by 1 and not
  // by 2.
  html::set_master_style_sheet(utf8("p { color: red } @set extra { li { color: red } }"), true);
  tool::handle<html::doc_style_bag> after = html::master_style_bag();
  EXPECT_EQ(before->rules.length(), count);
  EXPECT_EQ(after->rules.length(), count + 1);
  EXPECT_TRUE(after->master);
  // Sequence numbers run on from the built-in rules: had those ended at 200, the p rule would get
  // 201.
  int last = 0;
  for (const auto& r : after->rules) last = r->sequence > last ? r->sequence : last;
  EXPECT_EQ(last, before->last_sequence + 1);
  EXPECT_TRUE(after->child_set(tool::string("extra")));

  // Replacing: only the new text; the old bag lives on while someone holds it.
  html::set_master_style_sheet(utf8("em { color: blue }"), false);
  tool::handle<html::doc_style_bag> replaced = html::master_style_bag();
  EXPECT_EQ(replaced->rules.length(), 1);
  EXPECT_FALSE(replaced->child_set(tool::string("extra")));
  EXPECT_EQ(std::string(html::master_style_document()->document_url().c_str()), "halvir:master.css");
  EXPECT_TRUE(after->child_set(tool::string("extra")));
  EXPECT_EQ(after->rules.length(), count + 1);
  html::release_master_style_sheet();
}

}  // namespace

namespace {

TEST(MasterStyle, StyleSetsComeFromTheDocumentThenTheMaster) {
  html::install_builtin_archive();
  html::set_master_style_sheet(utf8("@set shared { li { color: red } } @set both { p { color: red } }"), false);
  tool::handle<html::document> doc(new html::document(tool::chars("file:///t.html"), html::TAG_HTML));
  doc->style_store = new html::doc_style_bag();
  html::css_parser parser(tool::string("7"),
                          tool::wchars(u"@set both { q { color: blue } } @set big < shared { }"), doc,
                          tool::string("file:///t.css"), 1);
  parser.parse_style_sheet(tool::wchars(), false, nullptr);
  tool::handle<html::doc_style_bag> master = html::master_style_bag();
  // The document has no such set, so the lookup goes on to the master and gives its very bag, not
  // a copy.
  EXPECT_EQ(html::get_style_set(doc, tool::string("shared")).ptr(),
            master->child_set(tool::string("shared")));
  tool::handle<html::style_bag> both = html::get_style_set(doc, tool::string("both"));
  ASSERT_TRUE(both);
  // Both sheets define this name, and the document's set hides the master's.
  EXPECT_NE(both.ptr(), master->child_set(tool::string("both")));
  EXPECT_FALSE(html::get_style_set(doc, tool::string("none")));
  EXPECT_FALSE(html::get_style_set(doc, tool::string("nowhere")));
  // A base set found only in the master sheet.
  tool::handle<html::style_bag> big = html::get_style_set(doc, tool::string("big"));
  ASSERT_TRUE(big);
  // The body of big is empty, so its one rule is the li rule taken over from shared.
  EXPECT_EQ(big->rules.length(), 1);
  EXPECT_EQ(big->level, 1);
  html::release_master_style_sheet();
}

TEST(MasterStyle, HalvirUrlsReachTheBuiltinArchiveWithoutAnApplication) {
  html::install_builtin_archive();
  tool::handle<html::style_request> rq(new html::style_request(tool::string("halvir:ux-master.css"),
                                                               tool::string("7"), tool::wchars(), nullptr));
  ASSERT_TRUE(html::request_load_sync(rq, nullptr, false));
  // Sizes are compared, not contents: the request must deliver the whole resource.
  EXPECT_EQ(size_t(rq->data.length()), html::master_style_resource().length);
}

}  // namespace
