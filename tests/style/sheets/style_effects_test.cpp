// What follows a style change on a shown element: runtime styles set through the element and the
// update each queues, the repaint or relayout a new computed style asks of the view, and the
// generated boxes and content text that come and go with the rules.
#include <gtest/gtest.h>
#include <cstring>
#include "base/color.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "style/sheets/document_sheets.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/tag_defaults.h"
#include "style/values/property_values.h"
#include "style_fixtures.h"
#include "support/dom_fakes.h"
#include "support/fake_style_values.h"

namespace {

using namespace style_test;
using dom_test::fake_view;
using dom_test::view_call;

tool::ustring u16(const char* text) { return tool::utf8_to_ustring(tool::chars(text, std::strlen(text))); }
std::string utf8(const tool::ustring& text) { return tool::ustring_to_utf8(text()).c_str(); }

int prop(const char* name) { return html::css_property::lookup(tool::chars(name, std::strlen(name))); }
// Packs the colour into the number that a colour value is made from and that a computed style
// stores, so the two can be compared directly.
uint64_t rgb(uint8_t r, uint8_t g, uint8_t b) { return tool::color::rgb(r, g, b).v; }

class StyleEffects : public ::testing::Test {
 protected:
  // The services are process-wide, so the ones found are kept and put back in TearDown. The
  // fixture's own must be in place before a document is loaded, since resolving styles uses them.
  void SetUp() override {
    previous_services = html::installed_style_services();
    html::install_style_services(&services);
    html::build_tag_default_styles();
    html::install_property_values();
  }
  // The document is let go first, while the services and values it was styled with are still
  // installed. It is null when a test stopped before loading one.
  void TearDown() override {
    if (doc) {
      html::as_document(doc)->set_view(nullptr);
      doc = nullptr;
    }
    html::install_style_values(&installed_fake_values());
    html::tag::process_table().release_defaults();
    html::install_style_services(previous_services);
  }
  // A document shown in the fake view, its sheets read and every style resolved.
  void load(const char* markup) {
    // The order matters: the bag must exist before the STYLE elements are read into it, and the
    // rules must be there before the styles are resolved.
    doc = make_document(markup);
    html::document* d = html::as_document(doc);
    d->style_store = new html::doc_style_bag();
    d->set_view(&view);
    html::add_style_elements(d);
    html::ensure_child_styles(doc, &view, d);
    // The first resolving makes calls of its own. They are dropped so that a test sees only what
    // its own change caused.
    view.calls.clear();
  }
  html::element* el(const char* id = "x") { return by_id(doc, id); }
  html::style* computed(html::element* e) { return html::as_style_record(e->computed_style); }
  // Drops the element's styles and resolves them again, as the update queue does.
  html::style* restyle(html::element* e) {
    e->reset_styles(&view);
    return html::as_style_record(html::resolve_element_style(e, &view, nullptr, true, false));
  }
  // The kinds the element was queued with, in order.
  std::vector<int> queued(html::element* e) const {
    // Repeats are kept and calls for other elements are left out, so an exact comparison also
    // shows that nothing was queued twice.
    std::vector<int> kinds;
    for (const view_call& c : view.calls)
      if (c.what == "queue" && c.el == e) kinds.push_back(c.arg);
    return kinds;
  }
  // Writes the children as layout sees them, which can differ from the tree: text in quotes,
  // elements by name and generated boxes as [before] or [after]. A paragraph with a leading box,
  // the text x and a B element gives [before] "x" b.
  static std::string layout_text(html::element* e) {
    tool::array<tool::handle<html::node>> list;
    e->layout_children(nullptr, list);
    std::string out;
    for (const auto& n : list) {
      if (!out.empty()) out += " ";
      if (html::element* c = html::as_element(n.ptr()))
        out += c->pseudo_kind() == html::TAG_BEFORE  ? "[before]"
               : c->pseudo_kind() == html::TAG_AFTER ? "[after]"
                                                     : name(c);
      else
        out += '"' + std::string(tool::ustring_to_utf8(n->chars()).c_str()) + '"';
    }
    return out;
  }

  html::cascade_services services;
  html::style_services* previous_services = nullptr;
  fake_view view;
  // Declared last, so it is destroyed before the view and the services above it, which it may
  // still refer to.
  tool::handle<html::element> doc;
};

// Colours need class 1 and a width needs class 4. The class is held by the style map and is also
// the kind the element is queued with, so both are checked.
TEST_F(StyleEffects, RuntimeStylesQueueTheirChangeClass) {
  struct row {
    const char* property;
    const char* value;
    int kind;
  } rows[] = {
      {"color", "red", 1},
      {"background-color", "blue", 1},
      {"width", "10px", 4},
  };
  for (const row& r : rows) {
    // Each row starts from a new document, since the runtime styles of the row before would raise
    // the change class.
    load("<div><p id=x>a</p><p id=y>b</p></div>");
    html::element* x = el();
    tool::ustring text = u16(r.value);
    EXPECT_EQ(x->set_runtime_style_text(prop(r.property), text()), 1) << r.property;
    EXPECT_EQ(queued(x), std::vector<int>{r.kind}) << r.property;
    ASSERT_TRUE(x->runtime_styles) << r.property;
    EXPECT_EQ(x->runtime_styles->change_class(), r.kind) << r.property;
    // The same value again changes nothing and queues nothing.
    view.calls.clear();
    // A snapshot of the whole map, so that the second call is seen to leave every entry as it was.
    tool::value same = x->runtime_styles->to_value();
    EXPECT_EQ(x->set_runtime_style_text(prop(r.property), text()), 1);
    EXPECT_EQ(x->runtime_styles->to_value(), same) << r.property;
  }
}

// Two paragraphs matched by the same rule share one computed record. A runtime style must give x a
// record of its own, or the red would show on y too.
TEST_F(StyleEffects, RuntimeStylesWinAndMakeTheStylePrivate) {
  load("<style>p { color: green }</style><div><p id=x>a</p><p id=y>b</p></div>");
  html::element *x = el("x"), *y = el("y");
  EXPECT_EQ(x->computed_style.ptr(), y->computed_style.ptr()) << "siblings share before";
  ASSERT_TRUE(x->set_runtime_style(prop("color"), tool::value::make_color(rgb(255, 0, 0))));
  // The setter stores the value in the runtime map; the computed colour is read after the element
  // has been resolved again.
  html::style* s = restyle(x);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->color, rgb(255, 0, 0));
  EXPECT_TRUE(s->is_private);
  EXPECT_NE(x->computed_style.ptr(), restyle(y));
  EXPECT_EQ(computed(y)->color, rgb(0, 128, 0));
}

TEST_F(StyleEffects, TheFirstEntryOfAPropertyWinsInAList) {
  load("<div><p id=x>a</p></div>");
  html::element* x = el();
  // Both entries name the colour, blue and then red. Blue must win, the reverse of a style sheet
  // block, where the later declaration wins.
  html::element::runtime_style_entry entries[] = {
      {prop("color"), tool::value::make_color(rgb(0, 0, 255))},
      {prop("color"), tool::value::make_color(rgb(255, 0, 0))},
  };
  ASSERT_TRUE(x->set_runtime_styles(&view, doc, tool::slice<html::element::runtime_style_entry>(entries, 2)));
  EXPECT_EQ(restyle(x)->color, rgb(0, 0, 255));
}

TEST_F(StyleEffects, RuntimeStylesNeedADocumentInAView) {
  // This element was never put into a document, so both setters refuse it and no map is created as
  // a side effect.
  tool::handle<html::element> loose = new html::element(html::TAG_DIV);
  EXPECT_EQ(loose->set_runtime_style_text(prop("color"), tool::wchars(u"red")), 0);
  EXPECT_FALSE(loose->set_runtime_style(prop("color"), tool::value::make_color(rgb(255, 0, 0))));
  EXPECT_FALSE(loose->runtime_styles);
  // Only if present: an element without a map is left alone.
  load("<div><p id=x>a</p></div>");
  // The callback accepts the change, so the refusal can only come from the last argument, which
  // asks for an existing map.
  EXPECT_FALSE(el()->update_runtime_styles(
      &view, doc, [](html::style_prop_bag&) { return true; }, true));
  EXPECT_FALSE(el()->runtime_styles);
}

TEST_F(StyleEffects, ApplyingRuntimeStylesInPlace) {
  load("<style>p { color: green }</style><div><p id=x>a</p><p id=y>b</p></div>");
  html::element *x = el("x"), *y = el("y");
  // A raw pointer is enough here because y keeps holding the record through the whole test.
  html::style_port* shared = y->computed_style;
  // The map is filled directly and not through a setter, so nothing is queued and
  // apply_runtime_styles alone brings the width into the style.
  x->runtime_styles = services.make_runtime_styles();
  x->runtime_styles->set_property(uint32_t(prop("width")), tool::value::make_length(7, tool::length_unit::px));
  html::style_port* s = x->apply_runtime_styles(&view, doc, false);
  EXPECT_EQ(s, x->computed_style.ptr());
  EXPECT_EQ(x->used_style.ptr(), s) << "without changes applied the used style is the computed one";
  // The shared record must not be written to. The element gets a private copy that keeps the green
  // of the rule and adds the width.
  EXPECT_NE(s, shared);
  EXPECT_EQ(y->computed_style.ptr(), shared) << "the sibling keeps the shared record";
  EXPECT_TRUE(computed(x)->is_private);
  EXPECT_EQ(computed(x)->width.unit(), uint32_t(tool::px));
  // 7px is held in thousandths, so it reads as 7000.
  EXPECT_EQ(computed(x)->width.number(), 7000);
  EXPECT_EQ(computed(x)->color, rgb(0, 128, 0));
}

// The view is asked for as much as the change needs; a first style asks for nothing.
TEST_F(StyleEffects, ChangesQueueWhatTheyNeed) {
  // A new colour asks for a refresh and queues nothing. A new width queues the element with 3, and
  // a display that keeps its box, or a changed overflow, queues it with 4. With display none the
  // element has no box left to lay out, so its parent is queued instead.
  struct row {
    const char* before;
    const char* after;
    int self_kind, parent_kind;  // the largest kind queued, 0 for none
    bool refreshed;
  } rows[] = {
      {"color: red", "color: blue", 0, 0, true},
      {"width: 10px", "width: 20px", 3, 0, false},
      {"display: block", "display: inline-block", 4, 0, false},
      {"display: block", "display: none", 0, 4, false},
      {"color: red", "color: red", 0, 0, false},
      {"overflow-y: visible", "overflow-y: hidden", 4, 0, false},
  };
  // An element may be queued more than once for one change, so only the strongest kind is
  // compared. An empty list gives 0, which is how the table writes "none".
  auto largest = [](const std::vector<int>& kinds) {
    int k = 0;
    for (int i : kinds) k = std::max(k, i);
    return k;
  };
  for (const row& r : rows) {
    load("<div id=p><p id=x>a</p></div>");
    html::element *x = el("x"), *p = el("p");
    // The "before" style is resolved first and its calls are cleared, so that what remains is the
    // step from one style to the other.
    x->attributes.set(html::ATTR_STYLE, u16(r.before));
    restyle(x);
    view.calls.clear();
    x->attributes.set(html::ATTR_STYLE, u16(r.after));
    restyle(x);
    EXPECT_EQ(largest(queued(x)), r.self_kind) << r.before << " -> " << r.after;
    EXPECT_EQ(largest(queued(p)), r.parent_kind) << r.before << " -> " << r.after;
    bool refreshed = false;
    for (const view_call& c : view.calls) refreshed |= c.what == "refresh" && c.el == x;
    EXPECT_EQ(refreshed, r.refreshed) << r.before << " -> " << r.after;
    // Once a change is handled, the previous style has caught up with the computed one. Otherwise
    // the next restyle would be compared with an outdated style.
    EXPECT_EQ(x->previous_style.ptr(), x->computed_style.ptr());
    EXPECT_TRUE(x->state & html::state_bits::READY);
  }
}

TEST_F(StyleEffects, BecomingHiddenOrShownIsNoticed) {
  // Visibility and display are both noticed, with 1 for becoming shown and 0 for becoming hidden.
  // A change that leaves the element visible gives no notice.
  struct row {
    const char* before;
    const char* after;
    int notices;  // -1: none
  } rows[] = {
      {"visibility: visible", "visibility: hidden", 0},
      {"display: none", "display: block", 1},
      {"display: block", "display: none", 0},
      {"color: red", "color: blue", -1},
  };
  for (const row& r : rows) {
    load("<div><p id=x>a</p></div>");
    html::element* x = el();
    x->attributes.set(html::ATTR_STYLE, u16(r.before));
    restyle(x);
    view.calls.clear();
    x->attributes.set(html::ATTR_STYLE, u16(r.after));
    restyle(x);
    std::vector<int> notices;
    for (const view_call& c : view.calls)
      if (c.what == "visibility" && c.el == x) notices.push_back(c.arg);
    // The whole list is compared, so a second notice for the same change fails too; -1 stands for
    // an empty list.
    EXPECT_EQ(notices, r.notices < 0 ? std::vector<int>{} : std::vector<int>{r.notices}) << r.after;
  }
}

TEST_F(StyleEffects, GeneratedBoxesComeAndGo) {
  // The ::before rule fits every paragraph, the ::after rule only class a, and class c sets
  // content on the paragraph itself. Changing the class therefore adds a box, removes it or
  // replaces the children.
  load(
      "<style>p::before { content: 'B' } p.a::after { content: attr(title) } p.c { content: 'C' }"
      "</style><div><p id=x title=T>x<b>y</b></p></div>");
  html::element* x = el();
  ASSERT_TRUE(x->before_element());
  EXPECT_FALSE(x->after_element());
  EXPECT_EQ(layout_text(x), "[before] \"x\" b");
  html::element* before = x->before_element();
  // The box needs its own style before its children are read, because its text comes from the
  // content value of that style.
  before->used_style_for(&view);
  EXPECT_EQ(layout_text(before), "\"B\"");

  x->attributes.set(html::ATTR_CLASS, tool::ustring(u"a"));
  restyle(x);
  ASSERT_TRUE(x->after_element());
  x->after_element()->used_style_for(&view);
  EXPECT_EQ(layout_text(x->after_element()), "\"T\"") << "attr() of a box reads its owner";
  EXPECT_EQ(layout_text(x), "[before] \"x\" b [after]");

  // Measured, the element drops its layout when a box goes.
  x->flags |= html::element_flags::MEASURED;
  // With class c the ::after rule no longer matches, so that box goes, while ::before still
  // matches and stays.
  x->attributes.set(html::ATTR_CLASS, tool::ustring(u"c"));
  restyle(x);
  EXPECT_FALSE(x->after_element());
  EXPECT_FALSE(x->flags & html::element_flags::MEASURED);
  EXPECT_EQ(layout_text(x), "[before] \"C\"") << "a content value stands in for the children";

  // The children were only left out of the layout and never removed from the tree, so they return
  // once the content rule stops matching.
  x->attributes.remove(html::ATTR_CLASS);
  restyle(x);
  EXPECT_EQ(layout_text(x), "[before] \"x\" b");
}

TEST_F(StyleEffects, ContentText) {
  load("<div title=outer><p id=x title=inner>a</p></div>");
  html::element* x = el();
  // Builds the value that a call such as attr(title) has in a style sheet, with the argument left
  // out when arg is null.
  auto fn = [](const char16_t* name, const char* arg) {
    tool::handle<tool::function_value> f = new tool::function_value(tool::ustring(name));
    if (arg) f->args.set(tool::value(u16(arg)));
    return tool::value::make_function(f);
  };
  // A box like the one ::before makes, attached to x by hand, so that reading through a box can be
  // tested without any rules.
  tool::handle<html::element> box = html::element::make_synthetic(html::TAG_BEFORE);
  box->set_parent(x, -1);
  // Names are looked up from the owner, not from the box: attr on the box reads "inner" from x,
  // and parent-attr reads "outer" from the DIV above x. A missing attribute and a plain number
  // both give empty text.
  struct row {
    html::element* e;
    tool::value content;
    const char* expected;
  } rows[] = {
      {x, tool::value(tool::ustring(u"plain")), "plain"},
      {x, fn(u"attr", "title"), "inner"},
      {box, fn(u"attr", "title"), "inner"},
      {x, fn(u"parent-attr", "title"), "outer"},
      {box, fn(u"parent-attr", "title"), "outer"},
      {x, fn(u"attr", "missing"), ""},
      {x, tool::value(3), ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(utf8(html::element::content_text(&view, r.e, r.content)), r.expected)
        << tool::to_string(r.content).c_str();
}

TEST_F(StyleEffects, DisplayContentsGivesItsChildren) {
  // The inner DIV has no box of its own. Its children take its place in order, so i and b come
  // before u, and the DIV itself is not listed.
  load("<style>#c { display: contents }</style><div id=x><div id=c><i>a</i><b>b</b></div><u>c</u></div>");
  EXPECT_EQ(layout_text(el()), "i b u");
}

}  // namespace
