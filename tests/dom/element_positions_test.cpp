// Text positions on the element side: the ends of elements, same-place and in-between tests,
// paths under a root, caret stops, the direction of steps, the stepping moves of the caret and
// their safe entry, and positions that name nothing.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dom/bookmark.h"
#include "dom/element.h"
#include "dom/text.h"
#include "support/dom_fakes.h"

using dom_test::add;
using dom_test::add_text;
using dom_test::make;
using dom_test::make_with_display;
using html::bookmark;
using html::element;
using html::node;

namespace {

// <body><div><p>ab<b>c</b></p><span/><img/><br/><br/></div></body>: the DIV is attached.
struct sample {
  // Members are initialised in the order they are declared, so each parent must stand above its
  // children. The handle holds the tree; the raw pointers are good only while their nodes stay in
  // it.
  tool::handle<element> root = make(html::TAG_BODY);
  element* div = add(root, make(html::TAG_DIV));
  element* p = add(div, make(html::TAG_P));
  node* ab = add_text(p, u"ab");
  element* b = add(p, make(html::TAG_B));
  node* c = add_text(b, u"c");
  element* span = add(div, make(html::TAG_SPAN));
  element* img = add(div, make(html::TAG_IMG));
  element* br1 = add(div, make(html::TAG_BR));
  element* br2 = add(div, make(html::TAG_BR));
};

// Shows a position as the first character of a text or the tag name of an element, then the
// offset, then "+" for the after flag: the far side of the text "c" reads "c0+". A text node needs
// at least one character here.
std::string text_of(const bookmark& at) {
  if (!at.node) return "none";
  std::string name =
      at.node->is_text() ? std::string(1, char(at.node->chars()[0])) : at.node->tag_name().c_str();
  return name + std::to_string(at.pos) + (at.after ? "+" : "");
}

}  // namespace

TEST(ElementPositions, EmptyElementStartsAndEndsAtIndexZero) {
  sample s;
  bookmark start = s.span->start_position(), end = s.span->end_position();
  EXPECT_EQ(text_of(start), "span0");
  EXPECT_EQ(text_of(end), "span0+");
  for (const bookmark& at : {start, end}) {
    EXPECT_TRUE(s.span->is_at_start(at) || at.after);
    EXPECT_TRUE(s.span->is_at_end(at) || !at.after);
  }
  EXPECT_TRUE(s.span->is_at_start(start));
  EXPECT_TRUE(s.span->is_at_end(end));
  // With children the end is after the last child.
  EXPECT_EQ(text_of(s.p->end_position()), "p1+");
}

TEST(ElementPositions, BeforeSecondChildFollowsEverythingInsideTheFirst) {
  sample s;
  // The gap in front of the SPAN, child 1 of the DIV. The positions in the loop all lie in the P,
  // child 0, at different depths, up to the very end of the P.
  bookmark before_second(s.div, 1, false);
  for (const bookmark& inside :
       {bookmark(s.p, 0, false), bookmark(s.ab, 1, true), bookmark(s.c, 0, true), bookmark(s.p, 1, true)}) {
    SCOPED_TRACE(text_of(inside));
    EXPECT_TRUE(html::is_after(before_second, inside));
    EXPECT_TRUE(html::is_not_before(before_second, inside));
    EXPECT_FALSE(html::is_not_after(before_second, inside));
  }
  EXPECT_TRUE(html::is_before(before_second, bookmark(s.span, 0, false)));
}

TEST(ElementPositions, SamePlaceJoinsNeighbourNodes) {
  sample s;
  // No character lies between the end of "ab" and the start of B, its next sibling, so the two
  // bookmarks differ and still name one place, whichever comes first in the call.
  bookmark end_of_text(s.ab, 1, true), start_of_b(s.b, 0, false);
  EXPECT_TRUE(differs(end_of_text, start_of_b));
  EXPECT_TRUE(html::same_place(end_of_text, start_of_b));
  EXPECT_TRUE(html::same_place(start_of_b, end_of_text));
  EXPECT_FALSE(html::same_place(bookmark(s.ab, 0, true), start_of_b));   // not the node's end
  EXPECT_FALSE(html::same_place(end_of_text, bookmark(s.c, 0, false)));  // not the next sibling
  // An undefined offset counts as offset 0 in this comparison.
  EXPECT_TRUE(html::same_place(bookmark(s.ab, html::UNDEFINED_POS, false), bookmark(s.ab, 0, false)));
  EXPECT_FALSE(html::same_place(bookmark(), start_of_b));
}

TEST(ElementPositions, InBetweenOrdersItsEnds) {
  sample s;
  // The range runs from before "a" to after "c". It includes its start but not its end, and the
  // ends may be given in either order.
  bookmark a(s.ab, 0, false), z(s.c, 0, true), mid(s.ab, 1, true);
  EXPECT_TRUE(html::in_between(mid, a, z));
  EXPECT_TRUE(html::in_between(mid, z, a));
  EXPECT_TRUE(html::in_between(a, a, z));
  EXPECT_FALSE(html::in_between(z, a, z));  // the end is not in the range
  EXPECT_FALSE(html::in_between(mid, bookmark(), z));
}

TEST(ElementPositions, PathsUnderARootAndBack) {
  sample s;
  // Each entry is twice a child index, and the last is twice the offset plus one for the after
  // flag: {0, 0, 3} goes to child 0, the P, then to its child 0, "ab", and 3 gives offset 1,
  // after. When an entry fits no child, the result is the place of the node reached within its
  // parent: 8 means child 4, the P has only two, and the P is child 0 of the DIV, hence "div0".
  struct row {
    const char* what;
    std::vector<int32_t> path;
    std::string expected;
  } rows[] = {
      {"into the text of the paragraph", {0, 0, 3}, "a1+"},
      {"the position after the element's last child", {0, 3}, "p1+"},
      {"an entry past the child count stops at the deepest node reached", {0, 8, 1}, "div0"},
      {"a negative entry as well", {-2, 0}, "body0"},
      {"a step into a text node has nowhere to go", {0, 0, 0, 0}, "none"},
      {"an empty path", {}, "none"},
  };
  for (const row& r : rows) {
    bookmark at = bookmark::from_path(tool::slice<int32_t>(r.path.data(), r.path.size()), s.div);
    EXPECT_EQ(text_of(at), r.expected) << r.what;
  }
  tool::array<int32_t> path;
  // B is child 1 of the P, so its entry is 2; the final 1 is offset 0 with the after flag.
  bookmark(s.c, 0, true).path_under(path, s.div);
  EXPECT_EQ(std::vector<int32_t>(path.head(), path.head() + path.length()), (std::vector<int32_t>{0, 2, 0, 1}));
  EXPECT_EQ(text_of(bookmark::from_path(path(), s.div)), "c0+");
  // A bookmark without a node empties the array, which still holds the four entries from above.
  bookmark().path_under(path, s.div);
  EXPECT_EQ(path.length(), 0);
}

TEST(ElementPositions, CaretStops) {
  sample s;
  // The list and the box have the same display and are asked at the same offset, so the different
  // answers in the table come from the elements themselves.
  element* list = add(s.div, make_with_display(html::TAG_UL, html::DISPLAY_BLOCK));
  element* box = add(s.div, make_with_display(html::TAG_DIV, html::DISPLAY_BLOCK));
  struct row {
    const char* what;
    bookmark at;
    bool stop;
  } rows[] = {
      {"the start of an image", {s.img, 0, false}, true},
      {"the end of an image", {s.img, 0, true}, true},
      {"the end of a line break never", {s.br1, 0, true}, false},
      {"the start of a line break after an element that is not one", {s.br1, 0, false}, false},
      {"the start of a line break that follows a line break", {s.br2, 0, false}, true},
      {"a list's start", {list, 0, false}, true},
      {"a plain block's start", {box, 0, false}, false},
      {"inside an element, between children", {s.p, 1, false}, false},
      {"an inline element's start", {s.b, 0, false}, false},
  };
  for (const row& r : rows) EXPECT_EQ(r.at.is_caret_stop(nullptr), r.stop) << r.what;
  EXPECT_TRUE(bookmark(s.img, 0, true).is_char_pos(nullptr));
  EXPECT_FALSE(bookmark(s.span, 0, false).is_char_pos(nullptr));
}

TEST(ElementPositions, StepsFollowTheElementsDirection) {
  sample s;
  tool::handle<dom_test::fake_style> rtl(new dom_test::fake_style(html::DISPLAY_BLOCK));
  // With direction 1, kind 0 goes from index 1 on into the SPAN and kind 1 back to the end of
  // child 0. Kind 2 goes forward in content here too.
  rtl->direction_ = 1;
  s.div->used_style = rtl.ptr();
  bookmark at(s.div, 1, false);
  ASSERT_TRUE(s.div->step_position(nullptr, at, 0, nullptr));
  EXPECT_EQ(text_of(at), "span0");  // backward on screen is forward in content
  at = bookmark(s.div, 1, false);
  s.div->step_position(nullptr, at, 1, nullptr);
  EXPECT_EQ(text_of(at), "div0+");
  at = bookmark(s.div, 1, false);
  s.div->step_position(nullptr, at, 2, nullptr);
  EXPECT_EQ(text_of(at), "span0");
  at = bookmark(s.div, 1, false);
  EXPECT_TRUE(s.div->step_position(nullptr, at, 7, nullptr));  // no rule: no move
  EXPECT_EQ(text_of(at), "div1");
}

TEST(ElementPositions, DisabledElementIsCrossedInTwoSteps) {
  // <p>ab<span disabled>xy</span>cd</p>: forward and back, the span's text is never entered.
  tool::handle<element> p = make(html::TAG_P);
  add_text(p, u"ab");
  element* span = add(p, make(html::TAG_SPAN));
  add_text(span, u"xy");
  add_text(p, u"cd");
  span->state |= html::state_bits::DISABLED;
  // The position is taken by value, and each step goes through the node it has reached, so the
  // second step is asked of the SPAN and not of the P.
  auto walk = [](bookmark at, bool forward) {
    std::string seen;
    for (int i = 0; i < 3; ++i) {
      char16_t passed = 0;
      if (forward) at.node->step_forward(at, passed);
      else at.node->step_backward(at, passed);
      seen += text_of(at) + " ";
    }
    return seen;
  };
  EXPECT_EQ(walk(bookmark(p, 1, false), true), "span0 span0+ p1+ ");
  EXPECT_EQ(walk(bookmark(p, 1, true), false), "span0+ span0 p1 ");
}

TEST(ElementPositions, SteppingMovesReachCaretStops) {
  sample s;
  // From inside the DIV forward: the image's start is the first caret stop on the way.
  bookmark at(s.div, 1, false);
  gool::point none;
  ASSERT_TRUE(s.div->move_caret(nullptr, at, 2, none));
  EXPECT_EQ(text_of(at), "img0");
  ASSERT_TRUE(s.div->move_caret(nullptr, at, 2, none));
  EXPECT_EQ(text_of(at), "img0+");
  // Kind 16 stops at character positions only: the image's end, then nothing more inside.
  at = bookmark(s.div, 1, false);
  ASSERT_TRUE(s.div->move_caret(nullptr, at, 16, none));
  EXPECT_EQ(text_of(at), "img0");
  EXPECT_EQ(text_of(s.div->first_caret_stop_inside(nullptr)), "img0");
  // This is the second BR: its start is a stop because it follows another break, which the first
  // one does not.
  EXPECT_EQ(text_of(s.div->last_caret_stop_inside(nullptr)), "br0");
}

TEST(ElementPositions, MoveCaretInKeepsThePositionWhenItCannotMove) {
  sample s;
  // The image is the only content under this root, so a forward move from its end finds no stop to
  // go to and must leave the bookmark as it was.
  element* lone = add(s.div, make(html::TAG_SECTION));
  element* pic = add(lone, make(html::TAG_IMG));
  bookmark at(pic, 0, true);
  EXPECT_FALSE(html::move_caret_in(nullptr, lone, at, 2, gool::point()));
  EXPECT_EQ(text_of(at), "img0+");
  EXPECT_TRUE(html::move_caret_in(nullptr, lone, at, 3, gool::point()));
  EXPECT_EQ(text_of(at), "img0");
  // A move that ends on the root itself is refused as well.
  at = bookmark(pic, 0, false);
  EXPECT_FALSE(html::move_caret_in(nullptr, lone, at, 3, gool::point()));
  EXPECT_EQ(text_of(at), "img0");
}

TEST(ElementPositions, PositionsThatNameNothing) {
  sample s;
  struct row {
    const char* what;
    bookmark at;
  } rows[] = {
      {"an undefined offset", {s.ab, html::UNDEFINED_POS, false}},
      {"no node", {}},
      {"the root of a detached tree", {s.root, 0, false}},
  };
  for (const row& r : rows) {
    EXPECT_FALSE(r.at.valid()) << r.what;
    EXPECT_FALSE(r.at.is_caret_stop(nullptr)) << r.what;
    EXPECT_FALSE(r.at.is_char_pos(nullptr)) << r.what;
    EXPECT_EQ(html::caret_rect_in_view(r.at, nullptr), gool::rect()) << r.what;
    // move_caret writes into the bookmark it is given, so each row hands over a copy.
    bookmark moved = r.at;
    gool::point none;
    EXPECT_FALSE(s.div->move_caret(nullptr, moved, 2, none)) << r.what;
  }
  // A node taken out of the tree leaves its positions invalid.
  tool::handle<node> held(s.c);
  // The handle above keeps the text alive after B lets it go, so valid() is asked about a node
  // that exists but is out of the tree.
  bookmark in_removed(s.c, 0, false);
  s.b->remove_all_children(nullptr);
  EXPECT_FALSE(in_removed.valid());
  // An offset 15 below the largest int32_t in a text of two characters: it is no character
  // position, and a range that ends there has an empty rectangle.
  bookmark far(s.ab, int32_t(0x7FFFFFF0), true);
  EXPECT_FALSE(far.is_char_pos(nullptr));
  EXPECT_TRUE(html::range_rect(nullptr, bookmark(s.ab, 0, false), far).empty());
}
