// Unknown names, names of any length and bytes, and operations on nodes out of a tree or gone:
// each answers something defined.
#include <gtest/gtest.h>
#include <string>
#include "base/error.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/element.h"
#include "dom/element_keys.h"
#include "dom/name_flags.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::make;
using html::element;

TEST(BadInput, NamesOfAnyLengthAndBytes) {
  const std::string long_name(20000, 'Q');
  struct row {
    std::string name;
    std::string stored;  // up to the first 0 byte, ASCII letters lowered
  } rows[] = {
      {"", ""},
      {"\xff\xfe\x80", "\xff\xfe\x80"},
      {std::string("SuB\0b", 5), "sub"},
      {long_name, std::string(20000, 'q')},
      {" Div ", " div "},
      {"<>&\"'", "<>&\"'"},
  };
  for (const row& r : rows) {
    tool::chars c(r.name.data(), r.name.size());
    int id = html::tag::symbol_of_chars(c);
    EXPECT_EQ(html::tag::symbol_of_chars(c), id);
    int named = id;
    tool::string stored = html::tag::name(named);
    EXPECT_EQ(std::string(stored.c_str(), stored.length()), r.stored);
    EXPECT_EQ(named, id);

    int p = html::css_property::symbol(c);
    EXPECT_GE(p, 0);
    EXPECT_EQ(html::css_property::lookup(c), p);
    uint32_t s = html::intern_symbol_locked(r.name.c_str());
    EXPECT_EQ(html::intern_symbol_locked(r.name.c_str()), s);
    html::name_flags::has(1, c);
  }
  EXPECT_EQ(html::tag::symbol_of_chars(tool::chars("SuB\0b", 5)), int(html::TAG_SUB));
}

TEST(BadInput, UnknownAttributesAndTags) {
  tool::handle<element> e(new element(0xFFFFFFFEu));
  EXPECT_EQ(e->tag, 0u);
  EXPECT_EQ(e->tag_name(), "_unknown");
  tool::handle<element> far(new element(123456));
  EXPECT_EQ(far->tag_name(), "_unknown");
  EXPECT_TRUE(far->attributes.set(0x7FFFFFFF, tool::ustring(u"v")));
  EXPECT_EQ(far->attributes.at_count(), 0);
  EXPECT_TRUE(far->attributes.remove(0x7FFFFFFF));
  EXPECT_EQ(far->debug_text(), "Element(_UNKNOWN)");
}

TEST(BadInput, DetachedAndForeignNodes) {
  tool::handle<element> lone = make(html::TAG_DIV);
  tool::handle<html::text> t(new html::text(tool::wchars(u"abc")));
  EXPECT_EQ(lone->next_element_sibling(), nullptr);
  EXPECT_EQ(lone->element_index(), 0);
  EXPECT_EQ(lone->ui_parent(nullptr), nullptr);
  EXPECT_EQ(lone->element_child_after(t), nullptr);
  EXPECT_EQ(lone->element_child_before(t), nullptr);
  EXPECT_EQ(lone->find_by_for(u"x", nullptr), nullptr);
  EXPECT_EQ(lone->block_container_parent(nullptr), nullptr);
  EXPECT_EQ(lone->block_container_of(nullptr), lone.ptr());
  EXPECT_EQ(lone->table_of(), nullptr);
  EXPECT_FALSE(lone->is_inside(nullptr, true));
  EXPECT_EQ(t->split(nullptr, 1, false), nullptr);
  EXPECT_THROW(t->merge_next(nullptr), tool::error);

  // a node of another parent that claims an index here is left alone
  tool::handle<element> other = make(html::TAG_DIV);
  add(other, make(html::TAG_P));
  element* foreign = add(other, make(html::TAG_P));
  add(lone, make(html::TAG_B));
  add(lone, make(html::TAG_I));
  lone->remove_child(foreign);
  lone->remove_child(nullptr);
  EXPECT_EQ(lone->children.length(), 2);
  EXPECT_EQ(foreign->index, 1);
  EXPECT_TRUE(lone->insert_child(-7, foreign, nullptr));
  EXPECT_EQ(lone->children[0].ptr(), foreign);
  EXPECT_EQ(other->children.length(), 1);
}

TEST(BadInput, NodesWhoseParentIsGone) {
  tool::handle<html::node> orphan;
  tool::weak_handle<element> gone;
  {
    tool::handle<element> p = make(html::TAG_P);
    orphan = dom_test::add_text(p, u"left");
    gone = p.ptr();
  }
  EXPECT_TRUE(gone.lock().is_null());
  EXPECT_EQ(orphan->parent_element(), nullptr);
  EXPECT_EQ(orphan->next_sibling(), nullptr);
  EXPECT_EQ(orphan->get_view(), nullptr);
  EXPECT_FALSE(orphan->detach(0, nullptr));
  EXPECT_FALSE(orphan->is_attached());
  EXPECT_EQ(html::element_key(orphan), tool::ustring());
}
