// Zurared through a live view: VNodes and the namespace, building elements from them, patching
// element trees with keys, class and function components with their life cycle, and the "reactor"
// behavior. Scripts run in the document's context as a page's would.
#include <gtest/gtest.h>
#include <string>
#include "base/utf.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/markup/istream.h"
#include "style/sheets/style_engine.h"
#include "support/dom_fakes.h"
#include "support/fake_iwindow.h"
#include "view/host_view.h"
#include "view/ports/script_hook.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/reactor_ctl.h"
#include "xdomjs/xview.h"

namespace {

// Collects the view's debug messages in one UTF-8 string, so a test can look for reports that
// never reach the script as exceptions. Nothing is added between messages: a newline that a test
// searches for must come from the message itself.
struct zurared_log : html::debug_output_sink {
  void output(int, int, tool::wchars text) override { lines += tool::ustring_to_utf8(text).c_str(); }
  std::string lines;
};

// Helpers every page of these tests has: texts(e) lists the children ("text" or <tag>).
constexpr const char* prelude =
    "<script>function texts(e) { var r = []; for (var n = e.firstChild; n; n = n.nextSibling)"
    " r.push(n.nodeType == 3 ? n.data : '<' + n.tag + (n.id ? '#' + n.id : '') + '>'); return r.join('|') }"
    "var log = []; function say() { log.push(Array.prototype.join.call(arguments, ' ')) }</script>";

// Gives a test its own view with a loaded page. Calls to run within one test share the page's
// globals and document, so what one script declares or leaves in the body is there for the next; a
// second load brings a new page.
class zurared : public ::testing::Test {
 protected:
  // The order matters: style and script support are installed before the view is made, the fake
  // window is set before the view is attached, and the sink is set before the first load so that
  // messages from loading are caught too.
  void SetUp() override {
    ASSERT_NE(dom_test::test_null_style(), nullptr);
    html::install_style();
    qjs::install_script_views();
    log = new zurared_log();
    view = new html::host_view();
    view->window()->set_window(&window);
    view->attach(0x5000 + uintptr_t(this));
    view->set_debug_sink(log.ptr());
    load("<body id=body></body>");
  }
  // Undoes SetUp while the fake window still exists: the view is destroyed first, then loses its
  // pointer to the window, then is released. The script hook is cleared last, so it doesn't stay
  // installed after the test.
  void TearDown() override {
    view->on_destroy();
    view->window()->set_window(nullptr);
    view = nullptr;
    html::install_script_hook(nullptr);
  }
  // Puts the prelude ahead of the given body, so texts, log and say exist before the page's own
  // scripts run.
  void load(const std::string& body) {
    // The three leading bytes are the UTF-8 byte order mark, which tells the parser how to decode
    // the page.
    std::string bytes = "\xEF\xBB\xBF<html>" + std::string(prelude) + body + "</html>";
    // The stream is given a pointer into the local string, so the string has to stay alive and
    // unchanged until load_document returns.
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                     tool::string("file:///app/main.htm"));
    view->load_document(in);
    // Runs what loading has queued, so the test starts from a settled page.
    pump();
  }
  html::document* doc() const { return static_cast<html::document*>(view->document()); }
  // Looked up on each call rather than stored, because load changes the document and the script
  // context belongs to the document. It needs a loaded page, as the casts and pointers are not
  // checked.
  qjs::context* cx() const { return static_cast<qjs::context*>(doc()->script.ptr()); }
  // The completion value as text, or "exception" (the report goes to the log).
  std::string run(const std::string& code) {
    JSValue r = JS_UNDEFINED;
    if (!cx()->eval(tool::chars(code.c_str(), code.size()), tool::chars("test.js"), &r)) return "exception";
    // The text is copied into a std::string before the value is released. This function owns the
    // reference that eval stored in r, so it has to free it; value_to_string does not do that.
    std::string text = qjs::value_to_string(cx()->ctx(), r).c_str();
    JS_FreeValue(cx()->ctx(), r);
    return text;
  }
  // Runs the work that was posted to the view's queue. Component updates, mount calls and reactor
  // rendering wait for it, so tests look at the state before and after a pump.
  void pump() { view->call_in_view_scope(); }
  html::element* by_id(const char16_t* id) { return doc()->find_by_id(tool::wchars(id, std::char_traits<char16_t>::length(id)), true, false); }

  struct script_case {
    const char* name;
    const char* code;
    const char* expected;
  };
  // Runs the rows in order in one context. The C++ log is emptied per row so that a failure prints
  // its own messages, but script globals, the script's log array and the document carry over. Rows
  // therefore declare shared names with var, which may be repeated, where a second global let of
  // the same name would be a SyntaxError.
  void check(const script_case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      log->lines.clear();
      EXPECT_EQ(run(cases[i].code), cases[i].expected) << cases[i].name << "\n" << log->lines;
    }
  }

  // Declared before the view, so it is destroyed after it; the view holds a raw pointer to it
  // until TearDown passes null.
  test::fake_iwindow window;
  // Not the same as the script's log array from the prelude: this one receives the engine's
  // reports, the other what the page's code says.
  tool::handle<zurared_log> log;
  tool::handle<html::host_view> view;
};

// A VNode is an array of tag, props and kids at 0, 1 and 2, but the shape alone is not enough: a
// literal array laid out the same way is refused. The clone rows show that key 'k' survives the
// passed 'z', id changes to 'y', title is inherited and the source keeps id 'x'. Passing 5 as
// props counts as passing none, so both nodes share one props object.
TEST_F(zurared, VNodesAndTheNamespace) {
  const script_case cases[] = {
      {"a literal array is no VNode, JSX's is", "[Zurared.isNode(['div', null, []]), Zurared.isNode(JSX('div', null, [])), Zurared.isNode()].join()",
       "false,true,false"},
      {"parts", "var v = <p id='a'>x</p>; [Zurared.tagOf(v), Zurared.propsOf(v).id, Zurared.kidsOf(v)[0], Zurared.kidsOf(JSX('i', null, null)), Zurared.propsOf(JSX('i', null, null))].join()",
       "p,a,x,,"},
      {"no VNode", "['tagOf', 'propsOf', 'kidsOf', 'cloneOf'].map(f => { try { Zurared[f]([1, 2, 3]); return 'no' } catch (e) { return e.name + ':' + e.message } }).join()",
       "TypeError:not VNode,TypeError:not VNode,TypeError:not VNode,TypeError:not VNode"},
      {"a clone keeps the old key and takes the rest", "var a = <li key='k' id='x' title='t'/>; var b = Zurared.cloneOf(a, {key: 'z', id: 'y'});"
       "[b[1].key, b[1].id, b[1].title, a[1].id, a[1].key, Zurared.isNode(b), b[2] === a[2]].join()",
       "k,y,t,x,k,true,true"},
      {"a clone without new props shares them; new kids replace", "var a = <li id='x'>q</li>; var b = Zurared.cloneOf(a, 5, ['r']); [b[1] === a[1], b[2][0]].join()",
       "true,r"},
      {"the namespace is fixed", "var d = Object.getOwnPropertyDescriptor(globalThis, 'Zurared'); [d.enumerable, d.writable, d.configurable, Object.keys(Zurared).length, Zurared.cloneOf.length].join()",
       "false,false,true,0,3"},
  };
  check(cases, std::size(cases));
}

// The rows build on each other through the body. The fragment row strips the body's attributes, so
// the next row sets its id again, and the 'styled' element has to stay in the body for the C++
// check at the end. Among the kids, false, null and undefined vanish, while 0 and true become the
// texts "0" and "true".
TEST_F(zurared, BuildingElements) {
  const script_case cases[] = {
      {"kids: false, null and undefined drop, others become texts", "texts(Element.create(JSX('p', null, [false, null, undefined, 0, true, 'x'])))",
       "0|true|x"},
      {"nested arrays give their leaves; objects their text", "texts(Element.create(JSX('p', null, [['a', ['b', [['c']]]], {}])))",
       "a|b|c|[object Object]"},
      {"null kids build no children", "Element.create(JSX('p', {id: 'n'}, null)).outerHTML", "<p id=\"n\"></p>"},
      {"a fragment puts its kids into the host, which loses its attributes",
       "var h = document.getElementById('body'); var r = h.append(JSX('', {}, ['a', <b/>])); [r, texts(h), h.hasAttributes()].join()",
       "true,a|<b>,false"},
      {"an element VNode leaves the host's attributes alone; prepend and content",
       "var h = document.body; h.id = 'body'; h.content(<i/>); h.prepend(<u/>); h.append(<s/>); [texts(h), h.id].join()",
       "<u>|<i>|<s>,body"},
      {"arrays of VNodes and nodes", "var h = document.body; h.content([<i/>, 'skipped', Element.create('b')]); texts(h)", "<i>|<b>"},
      {"checked false clears the state and keeps the attribute text",
       "var e = Element.create(<input checked={false}/>); var f = Element.create(<input checked={true}/>); [e.checked, e.outerHTML, f.checked].join()",
       "false,<input checked=\"false\"/>,true"},
      {"null props give no attribute; a style string is an attribute",
       "Element.create(<div title={null} style='color:red' data-n={3}/>).outerHTML", "<div style=\"color:red\" data-n=\"3\"></div>"},
      {"a style object makes no attribute", "var e = Element.create(<div id='styled' style={{backgroundColor: 'red'}}/>); document.body.append(e); e.outerHTML",
       "<div id=\"styled\"></div>"},
      {"onClick subscribes a handler; onclick text is an attribute",
       "var hit = 0; var e = Element.create(<div onClick={() => { hit++ }} onclick='x()'/>); document.body.append(e);"
       "e.dispatchEvent(new Event('click')); [hit, e.outerHTML].join()",
       "1,<div onclick=\"x()\"></div>"},
      {"a tag never seen builds a new tag", "Element.create(<zurared-thing/>).tag", "zurared-thing"},
      {"Element.create with a fragment makes nothing", "String(Element.create(<><b/></>))", "null"},
      {"what made an element is recorded", "var p = {id: 'q'}; var e = Element.create(JSX('p', p, [])); [e[Object.getOwnPropertySymbols(e)[0]], Object.getOwnPropertySymbols(e)[1].description, e[Object.getOwnPropertySymbols(e)[1]] === p].join()",
       "p,Symbol.props,true"},
  };
  check(cases, std::size(cases));
  // Left in the body by the style object row. Its outerHTML shows no style attribute, so the
  // effect of the object has to be read from the element itself.
  html::element* styled = by_id(u"styled");
  ASSERT_NE(styled, nullptr);
  EXPECT_TRUE(styled->runtime_styles) << "the style object became run-time styles";
}

// An object as an attribute value is no script error: the element is still built with the object's
// text, and the complaint goes to the debug sink. Both halves are checked.
TEST_F(zurared, PropsOfUnsupportedTypesAreReported) {
  EXPECT_EQ(run("Element.create(<div data={{}}/>).outerHTML"), "<div data=\"[object Object]\"></div>");
  EXPECT_NE(log->lines.find("JSX:invalid property value of type Object for attribute data of div element\n"),
            std::string::npos)
      << log->lines;
}

// Matching is tested by identity, not just by markup: the element marked 'A' must still carry its
// mark after c, a, b replaces a, b, c. In the row without keys that removes 'b', the old third
// item is kept for the new second one, so an id is matched as well and position alone does not
// decide.
TEST_F(zurared, PatchingKeepsWhatMatches) {
  // Two rows differ in where the id came from. An id set later by script is removed when the patch
  // doesn't name it, but one given when the element was created stays. Classes from both sides are
  // joined, the patch's first: 'a' patched with 'b' gives "b a".
  const script_case cases[] = {
      {"keyed items move and keep their elements",
       "var ul = Element.create(<ul>{['a', 'b', 'c'].map(k => <li key={k}>{k}</li>)}</ul>); document.body.append(ul);"
       "var a = ul.firstChild, b = a.nextSibling, c = ul.lastChild; a.mark = 'A';"
       "ul.patch(<ul>{['c', 'a', 'b'].map(k => <li key={k}>{k}</li>)}</ul>);"
       "[texts(ul), ul.firstChild === c, ul.firstChild.nextSibling === a, ul.lastChild === b, a.mark].join()",
       "<li>|<li>|<li>,true,true,true,A"},
      {"the moved texts follow", "var ul = Element.create(<ul>{['a', 'b', 'c'].map(k => <li id={k}>{k}</li>)}</ul>);"
       "ul.patch(<ul>{['c', 'a', 'b'].map(k => <li id={k}>{k}</li>)}</ul>); texts(ul)", "<li#c>|<li#a>|<li#b>"},
      {"a removed middle item goes alone", "var ul = Element.create(<ul>{['a', 'b', 'c'].map(k => <li id={k}/>)}</ul>);"
       "var a = ul.firstChild, c = ul.lastChild; ul.patch(<ul><li id='a'/><li id='c'/></ul>);"
       "[texts(ul), ul.firstChild === a, ul.lastChild === c].join()", "<li#a>|<li#c>,true,true"},
      {"two unkeyed items and three kids: one is appended", "var ul = Element.create(<ul><li/><li/></ul>); var a = ul.firstChild, b = ul.lastChild;"
       "ul.patch(<ul><li/><li/><li/></ul>); [texts(ul), ul.firstChild === a, a.nextSibling === b].join()", "<li>|<li>|<li>,true,true"},
      {"a div patched with a span is replaced", "var d = Element.create(<div><div/></div>); var old = d.firstChild; d.patch(<div><span/></div>);"
       "[texts(d), d.firstChild !== old].join()", "<span>,true"},
      {"a text takes the new text in place", "var d = Element.create(<div>x</div>); var t = d.firstChild; d.patch(<div>y</div>); [d.firstChild === t, t.data].join()",
       "true,y"},
      {"an Array patches the children only", "var d = Element.create(<div id='keep'>x</div>); d.patch([<b/>, 'z']); [texts(d), d.id].join()", "<b>|z,keep"},
      {"a true second argument ignores the tag and props", "var d = Element.create(<div id='keep'/>); d.patch(<p title='t'><i/></p>, true); [d.outerHTML].join()",
       "<div id=\"keep\"><i></i></div>"},
      {"attributes are made exact, handlers stay", "var hits = 0; var d = Element.create(<div onClick={() => hits++}/>); document.body.append(d);"
       "d.id = 'by-script'; d.patch(<div title='t'/>); d.dispatchEvent(new Event('click')); [d.outerHTML, hits].join()",
       "<div title=\"t\"></div>,1"},
      {"what the maker gave wins over the patch", "var d = Element.create(<div id='x' class='a'/>); d.patch(<div class='b'/>); d.outerHTML",
       "<div id=\"x\" class=\"b a\"></div>"},
      {"a null kid is nothing", "var d = Element.create(<div>x</div>); d.patch(<div>{null}</div>); texts(d)", ""},
      {"patch answers the element", "var d = Element.create(<div/>); d.patch(<div/>) === d", "true"},
  };
  check(cases, std::size(cases));
}

// With the reconciliation bit set, a patch still updates the attributes but leaves the children
// alone: title='t' appears, while the two new <i> kids are ignored and the old <b> stays.
TEST_F(zurared, AnElementWhoseContentIsOwnedElsewhereKeepsItsChildren) {
  ASSERT_EQ(run("document.body.content(<div id='owned'><b/></div>); 'ok'"), "ok");
  html::element* owned = by_id(u"owned");
  ASSERT_NE(owned, nullptr);
  // The bit is set by hand and with |=, so the other flags of the element are kept.
  owned->flags2 |= 1u << html::element_flags::RECONCILIATION_SHIFT;
  EXPECT_EQ(run("var o = document.getElementById('owned'); o.patch(<div id='owned' title='t'><i/><i/></div>); [texts(o), o.outerHTML].join()"),
            "<b>,<div id=\"owned\" title=\"t\"><b></b></div>");
}

// A class may render one VNode only, and a fragment or a string is a TypeError, whereas a function
// may also return an Array whose items become kids. Outer props are merged onto what render made:
// class 'x' from render and 'y' from outside give "x y", and the id comes from outside.
TEST_F(zurared, Components) {
  run("class Card extends Element { render(props, kids) { say('render', props.id); return <div class='x'>{kids}</div> } }"
      "function Pair(props) { return [<i/>, props.t] }"
      "class Frag { render() { return <></> } } class Str { render() { return 'text' } }"
      "class Plain { render(props) { return <b>{props.t}</b> } }"
      "class Kept extends Element { render(props) { return <b>{props.t}</b> } }");
  // In the last row the constructor gets props and kids, so c is 'z' + 1, and this(p) sets t to
  // 'z' before render reads both. The two expressions stay separate texts, hence "z1|z". In the
  // Plain row e.tag is undefined because the instance takes its prototype from a class that
  // doesn't extend Element.
  const script_case cases[] = {
      {"a class component's element takes its instance and the outer props",
       "var e = Element.create(<Card id='a' class='y'>k</Card>); [e.tag, e.id, e.outerHTML, e instanceof Card, texts(e), log.join('/')].join()",
       "div,a,<div class=\"x y\" id=\"a\">k</div>,true,k,render a"},
      {"a function component's Array gives kids", "texts(Element.create(<p><Pair t='s'/></p>))", "<i>|s"},
      {"render returning a fragment", "try { Element.create(<Frag/>) } catch (e) { e.name + ':' + e.message }",
       "TypeError:render() must not return fragment"},
      {"render returning a string", "try { Element.create(<Str/>) } catch (e) { e.name + ':' + e.message }",
       "TypeError:render() must return vnode"},
      {"a class without render is called as a function", "function NoRender(p) { return <em>{p.t}</em> } texts(Element.create(<NoRender t='f'/>))", "f"},
      {"a component kid patched with the same component keeps its instance",
       "var h = Element.create(<div><Kept t='1'/></div>); var inst = h.firstChild; h.patch(<div><Kept t='2'/></div>);"
       "[h.firstChild === inst, inst instanceof Kept, texts(inst)].join()", "true,true,2"},
      {"a class that is not an Element still owns its element", "var e = Element.create(<Plain t='q'/>); [e instanceof Plain, e.tag === undefined].join()",
       "true,true"},
      {"constructor and this see props and kids", "class Seen extends Element { constructor(p, k) { super(); this.c = p.v + k.length } this(p) { this.t = p.v }"
       " render() { return <i>{this.c}{this.t}</i> } } texts(Element.create(<Seen v='z'>ab</Seen>))", "z1|z"},
  };
  check(cases, std::size(cases));
}

// componentUpdate merges values into the component and posts a render instead of rendering at
// once, so several calls before a pump cost one render.
TEST_F(zurared, ComponentUpdatesRenderOnceAfterThePump) {
  // Creating the element has already rendered it once, so the counter is set back to 0 to count
  // updates alone.
  run("var renders = 0; class Counter extends Element { constructor() { super(); this.n = 0; this.label = 'a' }"
      " render() { renders++; return <p>{this.label + this.n}</p> } }"
      "var c = Element.create(<Counter/>); document.body.append(c); renders = 0;");
  // The values equal the current ones. The call still answers the component, and the pump that
  // follows proves that no render was waiting in the queue.
  EXPECT_EQ(run("[c.componentUpdate({n: 0, label: 'a'}) === c, renders].join()"), "true,0");
  pump();
  EXPECT_EQ(run("renders"), "0") << "equal values post nothing";
  // Still 0 here because nothing has been pumped. The single render afterwards sees both changes,
  // label 'b' and n 1, and prints "b1".
  EXPECT_EQ(run("c.componentUpdate({n: 1}); c.componentUpdate({label: 'b'}); renders"), "0");
  pump();
  EXPECT_EQ(run("[renders, texts(c)].join()"), "1,b1") << "two updates, one render with both";
  run("c.componentUpdate()");
  pump();
  EXPECT_EQ(run("renders"), "2") << "no argument always renders";
}

// A render that throws inside patch doesn't throw to the caller: patch answers null and the error
// goes to componentDidCatch on the patched element, with that element as the source. The second
// half has no catcher and expects the report in the debug sink.
TEST_F(zurared, ComponentErrorsReachComponentDidCatch) {
  run("class Bad { render() { throw new Error('broken render') } }"
      "var host = Element.create(<div/>); document.body.append(host);"
      "host.componentDidCatch = function (err, source) { say(err.message, typeof err.stack, source === host) };");
  EXPECT_EQ(run("String(host.patch(<div><Bad/></div>))"), "null");
  EXPECT_EQ(run("log.join('/')"), "broken render string true");
  // Without a catcher the error is reported and the patch answers null.
  log->lines.clear();
  EXPECT_EQ(run("var lone = Element.create(<div/>); document.body.append(lone); String(lone.patch(<div><Bad/></div>))"), "null");
  EXPECT_NE(log->lines.find("broken render"), std::string::npos) << log->lines;
  // An update whose render throws goes to the component's own catcher.
  run("class Flaky extends Element { render() { if (this.fail) throw new Error('late'); return <p/> }"
      " componentDidCatch(e) { say('caught', e.message) } }"
      "var f = Element.create(<Flaky/>); document.body.append(f); log = []; f.componentUpdate({fail: true});");
  // Flaky renders well when created, as fail is not set yet. The second render, and so the throw,
  // happens inside this pump and not in the script that asked for the update.
  pump();
  EXPECT_EQ(run("log.join('/')"), "caught late");
}

// Follows one component from render to mount and unmount. During the first render the instance is
// not yet the element it makes, so this.tag reads "widget"; by the time of the mount it reads "p".
TEST_F(zurared, MountAndUnmountFollowTheElementInTheView) {
  run("class Life extends Element { render() { say('render', this.tag); return <p/> }"
      " componentDidMount() { say('mount', this.tag) } componentWillUnmount() { say('unmount') } }"
      "class Other extends Element { render() { say('other'); return <p/> } }"
      "var e = Element.create(<Life/>); say('built'); document.body.append(e);");
  EXPECT_EQ(run("log.join('/')"), "render widget/built") << "no mount before the element is styled in the view";
  // Mounting takes both steps: the update styles the new element in the view, and the pump then
  // delivers componentDidMount. Repeating the pair below must not deliver it again.
  view->update_now(false);
  pump();
  EXPECT_EQ(run("log.join('/')"), "render widget/built/mount p");
  view->update_now(false);
  pump();
  EXPECT_EQ(run("log.join('/')"), "render widget/built/mount p") << "mounted once";
  // Another component class on the same element replaces the instance: the old one unmounts.
  EXPECT_EQ(run("log = []; var f = e.patch(<Other/>); [log.join('/'), f instanceof Other, f === e].join()"),
            "unmount/other,true,false");
  // Other has no unmount method, so any entry here could only come from the replaced Life
  // instance.
  run("log = []; document.body.clear();");
  EXPECT_EQ(run("log.join('/')"), "") << "the replaced instance hears nothing more";
  // Unmount is delivered as soon as the body is cleared, without a pump, and even though no update
  // or pump ran between the append and the clear.
  run("var g = Element.create(<Life/>); document.body.append(g); log = []; document.body.clear();");
  EXPECT_EQ(run("log.join('/')"), "unmount");
}

// Components or kids that never end stop with a RangeError instead of hanging or overflowing the
// native stack; the tree stays as it was.
TEST_F(zurared, EndlessNestingStopsWithRangeError) {
  run("class Loop { render() { return <Loop/> } } function Self() { return <Self/> }"
      "function Deep(p) { return p.n > 0 ? <Deep n={p.n - 1}/> : <b/> }");
  // The last two rows guard against a limit that is too tight. Deep with n=50 passes through 51
  // calls, n from 50 down to 0, before it gives <b/>. The other wraps a text in 400 <i> elements,
  // and its loop counts one step per element down to the text, so 400.
  const script_case cases[] = {
      {"a class that renders itself", "try { Element.create(<Loop/>); 'built' } catch (e) { e.name }", "RangeError"},
      {"a function that returns itself", "try { Element.create(<Self/>); 'built' } catch (e) { e.name }", "RangeError"},
      {"a function that returns itself as a kid", "try { Element.create(<div><Self/></div>); 'built' } catch (e) { e.name }", "RangeError"},
      {"an Array that holds itself", "var a = ['x']; a.push(a); try { Element.create(JSX('div', null, a)); 'built' } catch (e) { e.name }",
       "RangeError"},
      {"patching with an Array that holds itself", "var d = Element.create(<div>k</div>); var a = []; a.push(a);"
       " try { d.patch(a); 'patched' } catch (e) { e.name + ' ' + texts(d) }", "RangeError k"},
      {"a deep but finite chain still builds", "Element.create(<Deep n={50}/>).tag", "b"},
      {"elements nest as deep as markup may", "var v = 'x'; for (var i = 0; i < 400; ++i) v = <i>{v}</i>; var e = Element.create(v);"
       " var n = 0; for (var c = e; c.firstChild; c = c.firstChild) ++n; n", "400"},
  };
  check(cases, std::size(cases));
}

// Errors thrown while building reach the caller, and the host isn't touched: the body still holds
// just "x" after the failed append. A bad tag is quieter: append answers true yet adds nothing,
// and Element.create answers null.
TEST_F(zurared, BadInputBuildsNothingAndThrowsTheErrors) {
  run("class Ctor { constructor() { throw new Error('in ctor') } render() { return <p/> } }"
      "class Upd { this() { throw new Error('in this') } render() { return <p/> } }");
  const script_case cases[] = {
      {"a throwing constructor", "var h = document.body; h.content('x'); try { h.append(<Ctor/>) } catch (e) { e.message + ' ' + texts(h) }",
       "in ctor x"},
      {"a throwing this", "try { Element.create(<Upd/>) } catch (e) { e.message }", "in this"},
      {"props that are no object make no VNode", "[Zurared.isNode(JSX('p', 5, [])), String(Element.create(JSX('p', 5, [])))].join()", "false,null"},
      {"a tag that is neither string nor function builds nothing", "var h = document.body; h.content(''); [h.append(JSX(42, null, [])), texts(h), String(Element.create(JSX({}, null, [])))].join()",
       "true,,null"},
  };
  check(cases, std::size(cases));
}

// The type attribute names the component and the other attributes become its props. a=1 arrives as
// the text "1" while b={x} is evaluated to 2, so props.a + props.b joins them to "12"; two numbers
// would have given 3.
TEST_F(zurared, TheReactorRendersItsComponentInPlace) {
  load("<script>class Comp extends Element { render(props, kids) { return <b title={props.a + props.b}>{kids}</b> } } var x = 2;</script>"
       "<body><div id=r type=Comp a=1 b={x}>hi</div><span id=after></span></body>");
  html::element* r = by_id(u"r");
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->attach_behavior(view, tool::handle<html::ctl>(new html::behavior::reactor_ctl())));
  // Attaching only queues the rendering, so the original element must still be found here. After
  // the pump the result is looked up afresh by id, since another element has taken the place of r.
  EXPECT_EQ(by_id(u"r"), r) << "rendering waits for the view's queue";
  pump();
  // The element's own attributes are the component's outer props: the id passes to what it made.
  EXPECT_EQ(run("var m = document.getElementById('r'); [m.outerHTML, m.nextElementSibling.id].join()"), "<b title=\"12\" id=\"r\">hi</b>,after")
      << log->lines;
}

// Without a type attribute there is no component to render: the div disappears and its own content
// takes its place between the two neighbours.
TEST_F(zurared, TheReactorContentFormPutsTheChildrenInPlace) {
  load("<body><p id=before></p><div id=r>hi</div><i id=after></i></body>");
  html::element* r = by_id(u"r");
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->attach_behavior(view, tool::handle<html::ctl>(new html::behavior::reactor_ctl())));
  pump();
  EXPECT_EQ(run("texts(document.body)"), "<p#before>|hi|<i#after>") << log->lines;
}

// The name in type can't be resolved, so nothing is rendered. The very same element must still be
// in the document, and the script error has to show up in the debug sink.
TEST_F(zurared, AReactorWhoseSourceFailsStaysInPlace) {
  load("<body><div id=r type=Missing>hi</div></body>");
  html::element* r = by_id(u"r");
  ASSERT_TRUE(r->attach_behavior(view, tool::handle<html::ctl>(new html::behavior::reactor_ctl())));
  pump();
  EXPECT_EQ(by_id(u"r"), r);
  EXPECT_NE(log->lines.find("'Missing' is not defined"), std::string::npos) << log->lines;
}

}  // namespace
