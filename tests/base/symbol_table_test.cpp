/*
 * Checks the symbol table, which gives each name a number from 0 upwards and treats spellings that
 * differ only in case as one name. Names are kept in a tree with limits on nodes and names; once a
 * limit is hit, new names get the value unknown while old ones still work. Most tests use a table
 * of their own. The last two go through intern_symbol and symbol_name, whose table is shared by
 * the whole process and by several threads.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <string>
#include <thread>
#include <vector>
#include "base/symbol_table.h"

using tool::string;
using tool::symbol_table;

TEST(SymbolTable, FirstNameIsZeroAndCaseIsFolded) {
  symbol_table t;
  EXPECT_EQ(t.name(0), string());  // empty table
  EXPECT_EQ(t.intern("Div"), 0u);
  EXPECT_EQ(t.intern("div"), 0u);
  EXPECT_EQ(t.intern("DIV"), 0u);
  EXPECT_EQ(t.name(0), "Div");  // the first spelling stays
  EXPECT_EQ(t.size(), 1);
}

TEST(SymbolTable, SharedPrefixesRoundTrip) {
  symbol_table t;
  // The list mixes prefixes of other names, an empty name and bytes outside ASCII, so that a name
  // ending inside another still gets its own number.
  const char* names[] = {"width", "widths", "wide", "w", "", "\xC3\xA9t\xC3\xA9", "Height", "a-b_c"};
  uint32_t ids[std::size(names)];
  for (size_t i = 0; i < std::size(names); ++i) ids[i] = t.intern(names[i]);
  for (size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(ids[i], i);
    EXPECT_EQ(t.intern(names[i]), ids[i]);
    EXPECT_EQ(t.name(ids[i]), names[i]);
  }
  EXPECT_EQ(t.intern(tool::chars("wide\0r", 6)), ids[2]);  // the name ends at its 0 byte
  // A null pointer is taken as the empty name, which is the fifth in the list.
  EXPECT_EQ(t.intern(static_cast<const char*>(nullptr)), ids[4]);
}

TEST(SymbolTable, FindLooksUpWithoutAdding) {
  symbol_table t;
  EXPECT_EQ(t.find("width"), symbol_table::unknown);  // empty table
  t.intern("width");
  t.intern("wide");
  // "wid" is a path in the tree but was never interned, so reaching its last letter must not count
  // as a find.
  for (const char* miss : {"wid", "widths", "w", "", "height"}) EXPECT_EQ(t.find(miss), symbol_table::unknown) << miss;
  EXPECT_EQ(t.find("WIDE"), 1u);
  EXPECT_EQ(t.find("width"), 0u);
  EXPECT_EQ(t.size(), 2);
  // A lookup could leave nodes behind without adding a name, so both counts are checked. Eight
  // nodes for names of nine letters in total show that the common beginning is stored once.
  EXPECT_EQ(t.node_count(), 8);
}

TEST(SymbolTable, UnknownSymbolsNameSymbolZero) {
  symbol_table t;
  t.intern("zero");
  t.intern("one");
  // A number outside the table falls back to the first name instead of reading past the end.
  for (uint32_t s : {2u, 1000u, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_EQ(t.name(s), "zero") << s;
}

TEST(SymbolTable, AFullTableRefusesNewNamesAndKeepsOldOnes) {
  struct limits {
    uint32_t nodes, names;
  };
  // The first pair runs out of nodes and the second out of names, so both ways of being full are
  // met.
  for (limits l : {limits{40, 1000}, limits{1000, 5}}) {
    symbol_table t(l.nodes, l.names);
    std::vector<std::string> kept;
    // The loop has no bound of its own and ends when the table refuses a name.
    for (int i = 0;; ++i) {
      std::string n = "name" + std::to_string(i);
      uint32_t s = t.intern(n.c_str());
      if (s == symbol_table::unknown) break;
      EXPECT_EQ(s, uint32_t(i));
      kept.push_back(n);
    }
    EXPECT_LE(uint32_t(t.node_count()), l.nodes);
    EXPECT_LE(uint32_t(t.size()), l.names);
    int nodes = t.node_count();
    EXPECT_EQ(t.intern("another-long-name"), symbol_table::unknown);
    // A refused name must not use up nodes for the part that would still have fitted.
    EXPECT_EQ(t.node_count(), nodes);
    for (size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(t.intern(kept[i].c_str()), i);  // still found
      EXPECT_EQ(t.name(uint32_t(i)), kept[i].c_str());
    }
  }
}

TEST(SymbolTable, TheProcessTableAtItsReal16BitLimit) {
  symbol_table t;
  uint32_t last = 0;
  int added = 0;
  // Four-character names spread the tree; 0xFFFF nodes run out long before 0xFFFF names.
  for (int i = 0; i < 70000; ++i) {
    // Writes i in base 26 with the lowest digit first, so the names all differ. 17576 is 26 cubed,
    // and the fourth letter only goes from a to d.
    char n[8] = {char('a' + i % 26), char('a' + i / 26 % 26), char('a' + i / 676 % 26), char('a' + i / 17576),
                 0};
    uint32_t s = t.intern(n);
    if (s == symbol_table::unknown) break;
    last = s;
    ++added;
  }
  EXPECT_LE(t.node_count(), 0xFFFF);
  EXPECT_EQ(last, uint32_t(added - 1));
  // The name belongs to i = 26 + 2 * 676 + 3 * 17576 = 54106. Both spellings must get the same
  // answer, whether or not the table got that far.
  EXPECT_EQ(t.intern("abcd"), t.intern("ABCD"));
  // Samples the names at intervals; the number equals the loop index because names were added in
  // that order.
  for (int i = 0; i < added; i += 997) {
    char n[8] = {char('a' + i % 26), char('a' + i / 26 % 26), char('a' + i / 676 % 26), char('a' + i / 17576),
                 0};
    EXPECT_EQ(t.intern(n), uint32_t(i));
  }
}

TEST(SymbolTable, ProcessTableUnderTheGlobalLock) {
  uint32_t div = tool::intern_symbol("Div");
  // Other tests may have used this table before, so numbers are compared with each other and not
  // with fixed values.
  EXPECT_EQ(tool::intern_symbol("div"), div);
  EXPECT_EQ(tool::symbol_name(div), "Div");
  EXPECT_NE(tool::intern_symbol("span"), div);
}

TEST(SymbolTable, ThreadsInterningTogetherAgreeOnIds) {
  constexpr int names = 300, threads = 4;
  std::vector<std::vector<uint32_t>> ids(threads, std::vector<uint32_t>(names));
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t, &ids] {
      for (int i = 0; i < names; ++i) {
        // Odd threads use capitals, so threads compete to add the same name in two spellings.
        std::string n = (t % 2 ? "MT-Name-" : "mt-name-") + std::to_string(i);
        // The rows are sized beforehand and each thread writes to its own, so the results need no
        // lock.
        ids[size_t(t)][size_t(i)] = tool::intern_symbol(n.c_str());
      }
    });
  for (auto& w : workers) w.join();
  for (int i = 0; i < names; ++i) {
    for (int t = 1; t < threads; ++t) EXPECT_EQ(ids[size_t(t)][size_t(i)], ids[0][size_t(i)]);
    // Whichever thread came first decided the stored spelling, so it is lowered before comparing.
    // The cast keeps tolower from getting a negative value.
    std::string lower = tool::symbol_name(ids[0][size_t(i)]).c_str();
    for (char& c : lower) c = char(std::tolower(uint8_t(c)));
    EXPECT_EQ(lower, "mt-name-" + std::to_string(i));
  }
}
