// The element model as a host's page meets it: the chain of controls (built-in before
// host-supplied), calls nobody takes, values typed by "as", list numbers, script properties applied
// by patching, and the answers assistive technology gets (names, descriptions, children,
// neighbours, hit tests, default actions).
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "controls/behavior_registry.h"
#include "base/debug_output.h"
#include "controls/ctl_factory.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "host_document.h"
#include "layout/layout_style.h"
#include "paint/list_marker_painter.h"

namespace {

using test_api::HostDocument;

// A control a host supplies: it goes after a built-in head and counts its attachments.
class host_probe : public html::ctl {
 public:
  // The pointer is kept and the text is not copied, so the name must outlive the control. The
  // callers here pass string literals or a pointer taken from the factory.
  explicit host_probe(const char* n) : name(n) {}
  tool::chars behavior_name() const override { return tool::chars(name); }
  bool is_auxiliary() const override { return true; }
  // Counts before accepting, so a test can tell a first attachment from a repeated one.
  bool attach(html::view*, html::element*) override {
    ++attached;
    return true;
  }
  const char* name;
  int attached = 0;
};

// Makes a new probe for each create call, so every probe has its own count. The name goes to the
// base class, under which styles ask for the control, and is kept again here to be handed to the
// probes.
class host_probe_factory : public html::ctl_factory {
 public:
  explicit host_probe_factory(const char* n) : ctl_factory(tool::chars(n)), name(n) {}
  tool::handle<html::ctl> create(html::element*) override { return new host_probe(name); }
  const char* name;
};

// A host-supplied control that refuses every element.
class refusing_factory : public html::ctl_factory {
 public:
  refusing_factory() : ctl_factory(tool::chars("host-refuser")) {}
  // Takes its name and other answers from host_probe and changes only attach. Since that override
  // never reaches the counting one, attached stays 0.
  struct refuser : host_probe {
    refuser() : host_probe("host-refuser") {}
    bool attach(html::view*, html::element*) override { return false; }
  };
  tool::handle<html::ctl> create(html::element*) override { return new refuser(); }
};

// A debug sink whose param must be the address of a std::u16string. It appends instead of
// assigning, so text that comes in several calls adds up, and it goes by the given length and
// needs no terminator.
void keep_text(void* param, unsigned, unsigned, const char16_t* text, unsigned length) {
  static_cast<std::u16string*>(param)->append(text, length);
}

class ElementModel : public HostDocument {
 protected:
  // gtest calls this once before the first test of a suite. Accessibility inherits it, so when
  // both suites run in one process the same names are registered a second time.
  static void SetUpTestSuite() {
    html::behavior_registry::register_factory(new host_probe_factory("host-probe"));
    html::behavior_registry::register_factory(new host_probe_factory("host-probe-2"));
    html::behavior_registry::register_factory(new refusing_factory());
  }
  // Walks from the head control along next and joins the names with single spaces, as in "button
  // host-probe"; an element without controls gives an empty string. The id must exist, because the
  // element is used unchecked.
  std::string chain(const char16_t* id) {
    std::string out;
    for (html::ctl* c = by_id(id)->behaviors.ptr(); c; c = c->next.ptr())
      out += (out.empty() ? "" : " ") + std::string(c->behavior_name().start, c->behavior_name().length);
    return out;
  }
  // Turns UTF-16 text into UTF-8 for comparing with plain literals. It also serves to print an
  // element's id in failure messages, where the u"" literal converts to a ustring first.
  std::string text(const tool::ustring& s) { return tool::ustring_to_utf8(s()).c_str(); }
};

// Checks where controls end up in the chain, whatever order the style names them in, and then how
// attaching and detaching by hand change that chain.
TEST_F(ElementModel, BuiltInControlsComeBeforeHostSuppliedOnes) {
  load("<html><body>"
       "<div id=a style='behavior: button host-probe'></div>"
       "<div id=b style='behavior: host-probe button'></div>"
       "<div id=c style='behavior: host-probe host-probe-2'></div>"
       "</body></html>");
  fit_to_window();
  struct row {
    const char16_t* id;
    const char* chain;
  } rows[] = {
      {u"a", "button host-probe"},
      {u"b", "button host-probe"},     // the built-in one, made second, goes first
      {u"c", "host-probe-2 host-probe"},  // two host-supplied ones: the newer leads
  };
  for (const row& r : rows) EXPECT_EQ(chain(r.id), r.chain) << text(r.id);

  // Attaching a control already in the chain does nothing; detaching by name takes the first only.
  html::element* a = by_id(u"a");
  // The cast holds because the factory registered as "host-probe" creates nothing but host_probe
  // objects.
  auto* probe = static_cast<host_probe*>(a->find_behavior(tool::chars("host-probe")));
  ASSERT_TRUE(probe);
  // The count staying at 1 shows that the control's own attach was not called again, not merely
  // that the call answered false.
  EXPECT_FALSE(a->attach_behavior(v, probe));
  EXPECT_EQ(probe->attached, 1);
  // Another object with the same name is accepted, so the check for duplicates goes by object and
  // not by name. The handle keeps this probe alive for the pointer comparison at the end.
  tool::handle<host_probe> second(new host_probe("host-probe"));
  EXPECT_TRUE(a->attach_behavior(v, second));
  EXPECT_EQ(chain(u"a"), "button host-probe host-probe");
  EXPECT_TRUE(a->detach_behavior_by_name(v, tool::chars("host-probe")));
  EXPECT_EQ(chain(u"a"), "button host-probe");
  // The names alone cannot tell the two probes apart. That the second one is left shows the older
  // probe stood in front of it and was the one detached.
  EXPECT_EQ(a->find_behavior(tool::chars("host-probe")), second.ptr());
}

// Collects the debug output while a page with a refusing control is loaded, then checks both the
// chain that results and the message.
TEST_F(ElementModel, AControlThatRefusesItsElementLeavesAndSaysWhichElement) {
  std::u16string said;
  // The sink has to be in place before the page loads, or a refusal during loading would be
  // missed. The address of the string comes back to keep_text as its param.
  ASSERT_EQ(api()->setup_debug_output(nullptr, &said, &keep_text), 1);
  load("<html><body><div id=rj class='a b' style='behavior: host-refuser button'>x</div>"
       "<div id=hidden style='display: none; behavior: host-refuser'>x</div></body></html>");
  fit_to_window();
  // Asks for the hidden element's style directly, so that its control also gets its chance to
  // refuse while the sink is still listening.
  by_id(u"hidden")->used_style_for(v);
  // Both sinks let go of the local text before it goes out of scope.
  api()->setup_debug_output(nullptr, nullptr, nullptr);
  tool::set_debug_output(&tool::default_debug_output, nullptr);
  // A refusal does not stop the rest of the list: button, named after the refuser, is still
  // attached.
  EXPECT_EQ(chain(u"rj"), "button");
  EXPECT_EQ(chain(u"hidden"), "");
  std::string text = tool::ustring_to_utf8(tool::wchars(said.data(), said.size())).c_str();
  // The element is described as tag, #id and then the class attribute as written after one dot, so
  // class 'a b' on div rj reads <div#rj.a b>.
  EXPECT_NE(text.find("Creation of behavior host-refuser was rejected by <div#rj.a b> element. Wrong DOM model.\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos) << "only shown elements are reported";
}

TEST_F(ElementModel, AClickNoControlTakesFocusesAFocusableElement) {
  load("<html><body><div id=f tabindex=0>f</div><div id=n>n</div></body></html>");
  fit_to_window();
  // The order of the rows matters. All of them use one page, and the row that moves the focus
  // comes last so that the earlier ones can still expect none.
  struct row {
    const char16_t* id;
    int32_t code;
    const char16_t* focused;  // null: nothing focused
  } rows[] = {
      {u"n", 0, nullptr},  // not focusable
      {u"f", 7, nullptr},  // not a click
      {u"f", 0, u"f"},
  };
  for (const row& r : rows) {
    html::call_record rec(r.code);
    // The answer is false even in the row where the focus moves: focusing the element does not
    // count as a control having taken the call.
    EXPECT_FALSE(by_id(r.id)->dispatch_to_behaviors(v, rec)) << text(r.id);
    // The focus is read only after pending messages have run, so a change that arrives through the
    // queue is seen too.
    pump();
    EXPECT_EQ(v->focus_element(), r.focused ? by_id(r.focused) : nullptr) << text(r.id) << " " << r.code;
  }
}

// Checks the type a value attribute gets. The whole text has to fit the type asked for, or it
// stays a string: "1.5" as numeric is a float, but "1.5x" stays the string "1.5x", and "7.5" as
// integer stays a string as well. "2" as float shows the type wins over the look of the text,
// since it prints as "2.0".
TEST_F(ElementModel, ValueAttributesAreTypedByAs) {
  struct row {
    const char* value;
    const char* as;  // null: no "as"
    const char* kind;
    const char* text;
  } rows[] = {
      {"12", "numeric", "int", "12"},        {"1.5", "numeric", "float", "1.5"},
      {"1.5x", "numeric", "string", "1.5x"}, {"12", nullptr, "string", "12"},
      {"12", "string", "string", "12"},      {"7", "integer", "int", "7"},
      {"7.5", "integer", "string", "7.5"},   {"2", "float", "float", "2.0"},
      {"true", "auto", "bool", "true"},      {"12", "literal", "int", "12"},  // other kinds read literals
  };
  for (const row& r : rows) {
    // A null as leaves the attribute out altogether, which is not the same as giving it empty.
    // Each row loads its own page, so nothing carries over from the row before.
    std::string page = std::string("<html><body><div id=x value='") + r.value + "'" +
                       (r.as ? std::string(" as='") + r.as + "'" : std::string()) + ">t</div></body></html>";
    load(page);
    tool::value got;
    ASSERT_TRUE(v->get_element_value(by_id(u"x"), got)) << r.value;
    // Any type not listed becomes "other", which no row expects, so an unexpected type fails with
    // a readable word.
    const char* kind = got.is_int() ? "int" : got.is_float() ? "float" : got.is_bool() ? "bool"
                       : got.is_string() ? "string" : "other";
    EXPECT_STREQ(kind, r.kind) << r.value << " as " << (r.as ? r.as : "-");
    EXPECT_EQ(std::string(tool::to_string(got).c_str()), r.text) << r.value;
  }
}

// The first list starts at 3, so its items count 3, 4, 5 and the third is 5. The second has no
// start and begins at 1 again, unaffected by the list before it.
TEST_F(ElementModel, ListItemsCountOnFromTheStart) {
  load("<html><body><ol id=l start=3><li>a<li>b<li id=third>c</ol>"
       "<ol><li id=first>x</ol></body></html>");
  fit_to_window();
  for (auto [id, n] : {std::pair{u"third", 5}, std::pair{u"first", 1}}) {
    html::element* li = by_id(id);
    // The numbering style is taken from the item's own computed style, as the painter's function
    // wants it passed in.
    EXPECT_EQ(html::list_item_number(li, html::style_of(v, li).list_style_type, v), n) << text(id);
  }
}

// The rows share one page and one script scope and must run in this order: the second row declares
// d, which later rows use, and the third replaces the content the second one left. Parsing only
// once is proved by identity, since the first child must be the very same object after the same
// markup is patched in again.
TEST_F(ElementModel, PatchingAppliesScriptPropertiesInOneStep) {
  load("<html><body><input id=i type=text><div id=d></div><div id=log></div></body></html>");
  fit_to_window();
  // The code's last expression is the row's result. Several checks are joined into one string, so
  // "false,true" means that expanded is off and collapsed is on.
  struct row {
    const char* name;
    const char* code;
    const char* expected;
  } rows[] = {
      {"a value wins over markup given with it",
       "var i = document.$('#i'); i.patch(<input type='text' value='abc' state-html='<b>x</b>'/>);"
       "[i.value, i.$('b') === null].join()",
       "abc,true"},
      {"the same markup is parsed once",
       "var d = document.$('#d'); d.patch(<div state-html='<i>a</i>'/>); var first = d.firstElementChild;"
       "d.patch(<div state-html='<i>a</i>'/>); [d.firstElementChild === first, d.innerText].join()",
       "true,a"},
      {"new markup replaces the content",
       "d.patch(<div state-html='<u>b</u>'/>); d.firstElementChild.tagName", "U"},
      {"expanded given false makes the element collapsed",
       "d.patch(<div state-expanded={false}/>); [d.state.expanded, d.state.collapsed].join()", "false,true"},
      {"data goes to the script object",
       "d.patch(<div state-data={{n: 5}}/>); d.data.n", "5"},
      {"unknown names are ignored", "d.patch(<div state-nonesuch={true}/>); d.tagName", "DIV"},
      {"a value given before the element has its controls reaches them",
       "var e = Element.create(<input type='text' value='kept'/>); document.body.append(e); e.value", "kept"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.code), r.expected) << r.name;
}

TEST_F(ElementModel, AStyleScriptReadingItsOwnWidthGetsZero) {
  // Both boxes share the rule's script; the first one's width is the next one's width, which is
  // the same script run again for the first box: that inner run answers 0 instead of recursing.
  load("<html><head><style>.x { height: 10px; width: calc(next()::width) }</style></head>"
       "<body style='margin: 0'><div id=r class=x>x</div><div id=s class=x>y</div>"
       "<div id=t style='height: 10px; width: calc(20px + 5px)'>z</div></body></html>");
  ASSERT_TRUE(draw());
  EXPECT_EQ(box_of(u"r").width(), 0);
  // An ordinary calc on the same page still gives 20 + 5 = 25, so the zero above comes from the
  // script reading itself and not from calc failing.
  EXPECT_EQ(box_of(u"t").width(), 25);
}

// Loads one page for all the accessibility tests. Many of its details are deliberate: padded label
// texts, a doubled space in an id list, a no-break space as sole content, an empty menu. Tidying
// the markup would change what is tested.
class Accessibility : public ElementModel {
 protected:
  void SetUp() override {
    // The base fixture goes first, because load and fit_to_window work on the window it prepares.
    ElementModel::SetUp();
    load("<html><body>"
         "<div id=lab1>  First  </div><div id=lab2>Second</div>"
         "<div id=n1 aria-label='' aria-labelledby='lab1 lab2'>x</div>"
         "<div id=n2 aria-labelledby='lab1 nope lab2'>x</div>"
         "<div id=n3 aria-labelledby='lab1  lab2'>x</div>"
         "<div id=n4 aria-label='Named' aria-labelledby='lab1'>x</div>"
         "<div id=plain>text</div>"
         "<button id=btn> Press </button>"
         "<label for=inp>Your name</label><input id=inp type=text>"
         "<input id=hid type=hidden>"
         "<div id=d1 aria-description='Described'></div><div id=d2 aria-describedby='lab2'></div>"
         "<div id=l1 aria-live=polite></div><div id=l2 aria-live=assertive></div><div id=l3 aria-live=Polite></div>"
         "<div id=k1>&nbsp;</div><div id=k2><span>s</span><span style='display:none'>h</span><menu></menu></div>"
         "<div id=row style='flow: horizontal'><span id=r1>a</span><span id=r2>b</span></div>"
         "<p id=para><b id=t1>a</b><i id=t2>b</i></p>"
         "<select id=dd><option>One</option><option>Two</option></select>"
         "<div id=log></div>"
         "</body></html>");
    fit_to_window();
  }
  // Returns "(none)" when the element reports no name, which keeps that case apart from a name
  // that was found but is empty.
  std::string name(const char16_t* id) {
    tool::ustring out;
    return by_id(id)->accessible_name(v, out) ? text(out) : "(none)";
  }
};

// The label texts are padded in the page and expected without padding, so "  First  " and "Second"
// give "First Second", joined by one space.
TEST_F(Accessibility, NamesDescriptionsAndLiveRegions) {
  struct row {
    const char16_t* id;
    const char* name;
  } rows[] = {
      {u"n1", "First Second"},  // an empty aria-label falls through
      {u"n2", "First Second"},  // an id nobody has is skipped
      {u"n3", "First"},         // two spaces end the list
      {u"n4", "Named"},
      {u"plain", "(none)"},
      {u"btn", "Press"},
      {u"inp", "Your name"},  // the label that names it in "for"
  };
  for (const row& r : rows) EXPECT_EQ(name(r.id), r.name) << text(r.id);

  tool::ustring d;
  EXPECT_TRUE(by_id(u"d1")->accessible_description(v, d));
  EXPECT_EQ(text(d), "Described");
  EXPECT_TRUE(by_id(u"d2")->accessible_description(v, d));
  EXPECT_EQ(text(d), "Second");
  // Only the return value counts here; the string still holds "Second" from the call before.
  EXPECT_FALSE(by_id(u"plain")->accessible_description(v, d));

  // The comparison is case-sensitive: "Polite" answers 0, the same as an element without the
  // attribute.
  for (auto [id, live] : {std::pair{u"l1", 1}, std::pair{u"l2", 2}, std::pair{u"l3", 0}, std::pair{u"plain", 0}})
    EXPECT_EQ(by_id(id)->accessible_live(), live) << text(id);

  EXPECT_EQ(by_id(u"hid")->control_type_in(v), 34);
  EXPECT_EQ(by_id(u"btn")->control_type_in(v), html::CTL_BUTTON);
  EXPECT_EQ(by_id(u"plain")->control_type_in(v), 0);
}

TEST_F(Accessibility, ChildrenNeighboursAndStates) {
  tool::array<tool::handle<html::node>> kids;
  EXPECT_TRUE(by_id(u"k1")->get_accessible_children(kids));
  EXPECT_EQ(kids.length(), 1);  // a no-break space is content
  // Emptied so that the next count covers the second element alone, whether or not the call clears
  // the array itself.
  kids.clear();
  EXPECT_TRUE(by_id(u"k2")->get_accessible_children(kids));
  // An ASSERT, because the next line reads the second entry and must not run when it is absent.
  ASSERT_EQ(kids.length(), 2);  // the hidden span is left out, the menu is exposed while hidden
  EXPECT_EQ(static_cast<html::element*>(kids[1].ptr())->tag, uint32_t(html::TAG_MENU));

  // Neighbours are looked up by direction number. In the horizontal row, both 3 and 1 lead from r2
  // back to r1, and 4 leads from r1 on to r2. On the container, 7 gives the first child and 8 the
  // last. An unknown number such as 99 gives none.
  struct row {
    const char16_t* id;
    int direction;
    const char16_t* expected;  // null: none
  } rows[] = {
      {u"r2", 3, u"r1"},  {u"r2", 1, u"r1"},  {u"r1", 4, u"r2"}, {u"r1", 6, nullptr},
      {u"row", 7, u"r1"}, {u"row", 8, u"r2"}, {u"t2", 1, nullptr},  // the paragraph lays out text
      {u"r1", 99, nullptr},
  };
  for (const row& r : rows)
    EXPECT_EQ(by_id(r.id)->accessible_navigate(r.direction), r.expected ? by_id(r.expected) : nullptr)
        << text(r.id) << " " << r.direction;

  // A drop-down is collapsed until it opens, and is what a hit test inside it finds.
  html::element* dd = by_id(u"dd");
  uint64_t state = 0;
  EXPECT_TRUE(dd->get_accessible_state(v, state));
  EXPECT_TRUE(state & html::state_bits::COLLAPSED);
  // The corner of this box is used directly as the point to test, a few pixels inward so that it
  // lies within the border box.
  gool::rect box = dd->border_box(v, 4);
  EXPECT_EQ(v->document()->accessible_hit_test(v, {box.left + 3, box.top + 3}), dd);
  // The counterpart to the drop-down: a plain span is found itself, not the row that holds it.
  gool::rect r1 = by_id(u"r1")->border_box(v, 4);
  EXPECT_EQ(v->document()->accessible_hit_test(v, {r1.left + 1, r1.top + 1}), by_id(u"r1"));

  html::element* btn = by_id(u"btn");
  // The button is no focus item until it has the focus; afterwards it answers with itself.
  EXPECT_EQ(btn->get_focus_item(v), nullptr);
  v->set_focus(btn);
  pump();
  EXPECT_EQ(btn->get_focus_item(v), btn);
}

TEST_F(Accessibility, RemovedElementsAnswerEmpty) {
  // The handles keep both elements alive once they leave the document, so they can still be
  // questioned.
  tool::handle<html::element> gone(by_id(u"n2"));
  tool::handle<html::element> kid(by_id(u"r1"));
  gone->detach(1, v);  // out of the document, not kept for re-insertion
  kid->detach(1, v);
  tool::ustring out;
  EXPECT_FALSE(gone->accessible_name(v, out));
  EXPECT_FALSE(gone->accessible_description(v, out));
  tool::array<tool::handle<html::node>> kids;
  // The result is deliberately not checked; the call only has to come back.
  gone->get_accessible_children(kids);
  EXPECT_EQ(kid->accessible_navigate(1), nullptr);
  EXPECT_EQ(kid->accessible_navigate(5), nullptr);
  EXPECT_EQ(kid->accessible_hit_test(v, {1, 1}), nullptr);
  // The same question without a view must also answer null.
  EXPECT_EQ(kid->accessible_hit_test(nullptr, {1, 1}), nullptr);
}

// The handler appends to the log instead of setting it, so a second activation would show as
// "clicked;clicked;" and fail.
TEST_F(Accessibility, TheDefaultActionActivatesTheElement) {
  run("document.$('#btn').on('click', function () { document.$('#log').textContent += 'clicked;' })");
  EXPECT_TRUE(by_id(u"btn")->accessible_do_default_action(v));
  pump();
  EXPECT_EQ(logged(), "clicked;");
}

}  // namespace
