// Every atomic change, run on a small document, then undone and redone through its action: after
// undo the markup is the original byte for byte and the caret is back where it was; after redo the
// markup and the caret are those of the change.
#include <functional>
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "editing_fixture.h"

using html::bookmark;
using html::element;
using html::text;
using namespace html::behavior;
using editing_test::element_node_at;
using editing_test::node_at;
using editing_test::text_node_at;

namespace {

// The change made; answers where the caret goes (an empty position keeps it).
using change_fn = std::function<bookmark(html::view*, editing_ctx&, action&, element* root)>;

// The `before` markup is loaded by the fixture, which takes the '|' out and makes it the caret.
// The `after` markup is compared with what `markup()` writes, so it can also hold '#', the sign
// for two text nodes standing side by side. A '#' in an expected result means the change left
// those texts unjoined.
struct change_case {
  const char* name;
  const char* before;
  change_fn change;
  const char* after;
};

// The name is interned first because the list is keyed by symbol, not by string.
html::attribute_list one_attribute(const char* name, const char16_t* value) {
  html::attribute_list list;
  list.set(tool::intern_symbol(name), tool::ustring(value));
  return list;
}

// In every lambda `r` is the body of a freshly loaded document, so path {0} is its first block and
// {0, 0} the first child of that block. Paths are looked up when the line runs, so one used after
// a change sees the changed tree.
const change_case change_cases[] = {
    {"split a text", "<p>ab|cd</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // Offset 2 cuts "abcd" into "ab" and "cd". The caret was at offset 2 of the old text and
       // stays at the end of the first half, hence '|' before '#'.
       EXPECT_TRUE(do_split_node(v, a, text_node_at(r, {0, 0}), 2, false));
       return bookmark();
     },
     "<p>ab|#cd</p>"},
    {"split at the start only when forced", "<p>|abcd</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // Offset 0 would leave an empty first half, so the plain call refuses. The forced call
       // makes that empty text, which shows as nothing between `<p>` and '#'.
       EXPECT_FALSE(do_split_node(v, a, text_node_at(r, {0, 0}), 0, false));
       EXPECT_TRUE(do_split_node(v, a, text_node_at(r, {0, 0}), 0, true));
       return bookmark();
     },
     "<p>|#abcd</p>"},
    {"split an element", "<p><i>a</i><b>b|</b></p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // Here the offset counts children: with 1, the `i` stays and the `b` moves to a new `p`.
       // The caret lies in the text of the `b` and travels with it.
       EXPECT_TRUE(do_split_node(v, a, element_node_at(r, {0}), 1, false));
       return bookmark();
     },
     "<p><i>a</i></p><p><b>b|</b></p>"},
    {"split up to an ancestor", "<div><p><b>ab|cd</b></p></div>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // `pos` is read and then overwritten by the split, so it has to be a local copy of the
       // caret.
       bookmark pos = c.caret(), tracked;
       bool made = false;
       EXPECT_TRUE(split_up_to_ancestor(v, c, a, pos, element_node_at(r, {0}), 0, made, tracked, false));
       EXPECT_TRUE(made);
       // Both the `b` and the `p` were cut, and the position climbed out of them: it is now in the
       // `div` at child index 1, between the two halves.
       EXPECT_EQ(pos.node.ptr(), node_at(r, {0}));
       EXPECT_EQ(pos.pos, 1);
       // The path runs through the second `p` and its `b` to the text "cd", which puts the caret
       // at the start of the second half.
       return text_node_at(r, {0, 1, 0, 0})->start_position();
     },
     "<div><p><b>ab</b></p><p><b>|cd</b></p></div>"},
    {"wrap children", "<p>a|<i>b</i>c</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // The end index is exclusive: the children are "a" (0), `i` (1) and "c" (2), so 1 to 3
       // wraps the last two and leaves the text with the caret outside.
       make_wrapper_and_wrap(v, a, element_node_at(r, {0}), 1, 3, html::TAG_B, one_attribute("class", u"k"));
       return bookmark();
     },
     "<p>a|<b class=\"k\"><i>b</i>c</b></p>"},
    {"unwrap an element", "<p><b>x|<i>y</i></b>z</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // The answer spans the former children at their new places in the `p`: it starts at the
       // text "x" and ends at the `i`, with "z" outside it.
       node_range got = do_unwrap_element(v, a, element_node_at(r, {0, 0}));
       EXPECT_EQ(got.start.node.ptr(), node_at(r, {0, 0}));
       EXPECT_EQ(got.end.node.ptr(), node_at(r, {0, 1}));
       return bookmark();
     },
     "<p>x|<i>y</i>z</p>"},
    {"morph into a paragraph moves the blocks out in order", "<div>t|<span>s</span><div>1</div><div>2</div></div>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // A paragraph cannot hold blocks, so only the leading text and `span` stay in it, and the
       // two inner `div` elements become its next siblings.
       EXPECT_TRUE(do_morph_element(v, c, a, element_node_at(r, {0}), html::TAG_P));
       return bookmark();
     },
     "<p>t|<span>s</span></p><div>1</div><div>2</div>"},
    {"set an attribute that was there", "<p class=\"old\">a|b</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // Undo has to bring back the value "old", not just drop the attribute.
       do_set_attribute(v, a, element_node_at(r, {0}), tool::chars("class"), tool::ustring(u"new"));
       return bookmark();
     },
     "<p class=\"new\">a|b</p>"},
    {"set an attribute that was not", "<p>a|b</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // Undo has to remove the attribute altogether; an empty `title` left behind would show in
       // the markup comparison.
       do_set_attribute(v, a, element_node_at(r, {0}), tool::chars("title"), tool::ustring(u"t"));
       return bookmark();
     },
     "<p title=\"t\">a|b</p>"},
    {"remove an attribute", "<p title=\"t\" class=\"k\">a|b</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // The removed attribute stood before `class`, so undo must also restore the order in which
       // the two are written.
       do_remove_attribute(v, a, element_node_at(r, {0}), tool::chars("title"));
       return bookmark();
     },
     "<p class=\"k\">a|b</p>"},
    {"insert a node and a run of nodes", "<p>a|b</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The `br` goes in behind the only text first, while index 1 still means the end. The run
       // then goes in at 0 and shifts everything right. The new text "z" is not joined with "ab",
       // and the caret keeps its place in "ab".
       element* p = element_node_at(r, {0});
       do_insert_node(v, c, a, p, 1, new element(html::TAG_BR));
       tool::array<tool::handle<html::node>> run;
       run.push(tool::handle<html::node>(new element(html::TAG_HR)));
       run.push(tool::handle<html::node>(new text(tool::wchars(u"z", 1))));
       do_insert_nodes(v, c, a, p, 0, run());
       return bookmark();
     },
     "<p><hr/>z#a|b<br/></p>"},
    {"delete a node between texts joins them", "<p>ab<b>x</b>cd<i>z</i></p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // With the `b` gone, "ab" and "cd" become one text. The answer is offset 2, the length of
       // "ab", which is where the two met. The `i` behind them matters: in the next case "cd" is
       // the last child and the texts stay apart.
       bookmark at = do_delete_node(v, c, a, node_at(r, {0, 1}));
       EXPECT_EQ(at.pos, 2);
       return at;
     },
     "<p>ab|cd<i>z</i></p>"},
    {"delete a node before the last text leaves two texts", "<p>a|b<b>x</b>cd</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) { return do_delete_node(v, c, a, node_at(r, {0, 1})); },
     "<p>ab|#cd</p>"},
    {"delete a run of children", "<p>a|<b>x</b><i>y</i>z</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // Children 1 and 2 go, the end index 3 being exclusive. Unlike the first single deletion
       // above, the texts left on both sides are not joined.
       return do_delete_nodes_range(v, c, a, element_node_at(r, {0}), 1, 3);
     },
     "<p>a|#z</p>"},
    {"insert an HTML fragment", "<p>a|b</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The position is in the `p` behind its only text. The insertion moves it past the new
       // nodes, which is why it can be returned as the caret at the end.
       bookmark at(element_node_at(r, {0}), 1, false);
       const char markup[] = "<b>x</b>y";
       // The array ends in a zero byte, which the length leaves out so that it is not parsed as
       // content.
       auto made = insert_html_fragment(v, c, a, at, tool::chars("file:///edit.html"),
                                        tool::bytes(reinterpret_cast<const uint8_t*>(markup), sizeof markup - 1));
       // The count is of top-level nodes, the `b` and the text "y"; the "x" inside the `b` is not
       // counted.
       EXPECT_EQ(made.length(), 2);
       // Markup that makes nothing records nothing.
       bookmark still(element_node_at(r, {0}), 0, false);
       EXPECT_TRUE(insert_html_fragment(v, c, a, still, tool::chars(""), tool::bytes()).is_empty());
       return at;
     },
     "<p>ab<b>x</b>y|</p>"},
    {"insert text", "<p>ab|cd</p>",
     [](html::view* v, editing_ctx& c, action& a, element*) {
       // `do_insert_text` moves `pos` behind what it inserted, here from offset 2 to 4.
       bookmark pos = c.caret();
       do_insert_text(v, c, a, pos, tool::wchars(u"XY", 2));
       return pos;
     },
     "<p>abXY|cd</p>"},
    {"typing before a paragraph's only BR replaces it", "<p><br></p><p>|x</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The first paragraph has no text that could hold a mark, so the caret is written in the
       // second one and the position on the `br` is built by hand. Undo must put the `br` back and
       // return the caret to the second paragraph.
       bookmark pos(node_at(r, {0, 0}), 0, false);
       do_insert_text(v, c, a, pos, tool::wchars(u"abc", 3));
       return pos;
     },
     "<p>abc|</p><p>x</p>"},
    {"typing after an image goes into the text after it", "<p><img>|xyz</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The last argument places the position behind the image. No '#' in the result shows that
       // "q" went into "xyz" and not into a text of its own.
       bookmark pos(node_at(r, {0, 0}), 0, true);
       do_insert_text(v, c, a, pos, tool::wchars(u"q", 1));
       return pos;
     },
     "<p><img/>q|xyz</p>"},
    {"a typed second space becomes a no-break space, a third a space", "<p>ab |cd</p>",
     [](html::view* v, editing_ctx& c, action& a, element*) {
       // Both calls share `pos`, so the second continues where the first ended. The first space
       // follows a plain space and turns into a no-break space; the next follows that one and
       // stays plain. Alternating keeps a run of spaces from collapsing on display.
       bookmark pos = c.caret();
       do_insert_text(v, c, a, pos, tool::wchars(u" ", 1));
       do_insert_text(v, c, a, pos, tool::wchars(u" ", 1));
       return pos;
     },
     "<p>ab &nbsp; |cd</p>"},
    {"replace a text", "<p>a|b</p>",
     [](html::view* v, editing_ctx&, action& a, element* r) {
       // The caret offset 1 is kept although the characters around it are new.
       do_replace_text(v, a, text_node_at(r, {0, 0}), tool::wchars(u"xyz", 3));
       return bookmark();
     },
     "<p>x|yz</p>"},
    {"delete a range of characters", "<p>a|bcd</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The range 1 to 3 has an exclusive end and takes "bc" out of "abcd"; the answer is the
       // start of the gap.
       return do_delete_text_range(v, c, a, text_node_at(r, {0, 0}), 1, 3);
     },
     "<p>a|d</p>"},
    {"Delete before spaces takes the run and leaves one no-break space", "<p>a|b  cd</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // Only "b" is asked for, but deleting forward also takes the two spaces after it. The
       // no-break space put in their place stays visible next to "a", and the caret stays in front
       // of it.
       return do_remove_chars(v, c, a, text_node_at(r, {0, 0}), 1, 2, true);
     },
     "<p>a|&nbsp;cd</p>"},
    {"Backspace after spaces takes the run and leaves one no-break space", "<p>ab  c|d</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // The mirror of the case above: "c" at offset 4 goes, and so do the spaces at 2 and 3
       // before it. The caret ends behind the no-break space.
       return do_remove_chars(v, c, a, text_node_at(r, {0, 0}), 4, 5, false);
     },
     "<p>ab&nbsp;|d</p>"},
    {"removing a span's only text removes the span", "<p>x<span>s|</span></p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // An emptied inline element is not left behind, so the caret has to move out of it, to the
       // end of "x".
       return do_remove_chars(v, c, a, text_node_at(r, {0, 1, 0}), 0, 1, false);
     },
     "<p>x|</p>"},
    {"removing a paragraph's only text keeps an empty text", "<p>a|</p>",
     [](html::view* v, editing_ctx& c, action& a, element* r) {
       // A paragraph is kept even when emptied, and its empty text gives the caret a place to
       // stand.
       return do_remove_chars(v, c, a, text_node_at(r, {0, 0}), 0, 1, false);
     },
     "<p>|</p>"},
};

class AtomicChanges : public editing_test::EditingTest {};

}  // namespace

TEST_F(AtomicChanges, UndoGivesTheOriginalAndRedoTheChange) {
  for (const change_case& c : change_cases) {
    SCOPED_TRACE(c.name);
    load(c.before);
    // Both forms are kept because they catch different errors: `html()` is the engine's own
    // output, while `markup()` also shows the caret and the borders between texts.
    std::string original_html = html();
    std::string original = markup();
    // The action is made before the change, while `ctx` still holds the caret of the loaded
    // markup, the one undo is expected to bring back.
    tool::handle<action> a(new action(ctx, tool::ustring(u"test")));
    bookmark caret = c.change(v, ctx, *a, ctx.root_);
    // With no anchor given the selection collapses to the caret. This must come before the
    // selection is recorded, or redo would not end at the caret in `changed`.
    if (caret.node) ctx.set_selection(v, caret, bookmark());
    a->record_selection_after(ctx);
    std::string changed = markup();
    EXPECT_EQ(changed, c.after);
    // A change that recorded nothing would make the checks below meaningless. The assertion ends
    // the whole test, so later cases do not run after it fails.
    ASSERT_FALSE(a->is_empty());

    a->undo(v, ctx);
    EXPECT_EQ(html(), original_html);
    EXPECT_EQ(markup(), original);
    a->redo(v, ctx);
    EXPECT_EQ(markup(), changed);
    // The second undo shows that redo leaves the action in a state from which it can be undone
    // again.
    a->undo(v, ctx);
    EXPECT_EQ(markup(), original);
  }
}
