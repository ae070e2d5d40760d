// The document tree as scripts see it: wrappers and their classes, the errors of bad receivers
// and arguments, tree changes, and Event objects made by scripts.
#include <gtest/gtest.h>
#include <string>
#include "dom/ports/control.h"
#include "dom/text.h"
#include "script_fixture.h"
#include "sys/user/headless.h"
#include "sys/user/input.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/event_proxy.h"

namespace {

using script_test::script_case;
using script_test::script_fixture;

class dom_binding : public script_fixture {};

TEST_F(dom_binding, ClassesReceiversAndErrors) {
  // No white space stands between the children, so the positions used below are exact: p, the
  // text, the comment, span.
  load("<body><div id=main class='note wide'><p>a</p>text<!--c--><span>b</span></div></body>");
  // join() writes null and undefined as empty text, which is how such answers show up in the
  // expected strings. Some rules differ from a browser's: an element does not contain itself, the
  // document is its own root element and so has nodeType 1, and tag names stay in lower case.
  // Elements keep one wrapper, but a fragment gets a new one at each read.
  const script_case cases[] = {
      {"class text of an element", "Object.prototype.toString.call(document.getElementById('main'))",
       "[object Element(div#main.note.wide)]"},
      {"class text of a text node", "String(document.getElementById('main').firstChild.nextSibling)",
       "Text"},
      {"an object made by the constructor has no element", "try { new Element().tag } catch (e) { e.name + ': ' + e.message }",
       "TypeError: Element was deleted"},
      {"a plain object is no element", "try { Element.prototype.$.call({}, 'p') } catch (e) { e.message }",
       "Element expected"},
      {"null through call", "try { Object.getOwnPropertyDescriptor(Element.prototype, 'tag').get.call(null) } catch (e) { e.message }",
       "Element expected"},
      {"a Node member on another class", "try { Object.getOwnPropertyDescriptor(Node.prototype, 'nodeType').get.call({}) } catch (e) { e.message }",
       "Node was deleted"},
      {"the prototype itself works", "Element.prototype.tag + ' ' + String(Node.prototype) + ' ' + Node.prototype.nodeName",
       "_unknown Node(prototype of) #comment"},
      {"event names are in every element, the prefix case counts; other names follow the ordinary rules",
       "var m = document.getElementById('main'); ['onClick' in m, 'onclick' in m, 'ONCLICK' in m, 'onfoo' in m, 'on' in m].join()",
       "true,true,false,false,true"},
      {"one wrapper per node", "var t = document.getElementById('main').firstChild.firstChild; t.parentNode === t.parentNode",
       "true"},
      {"node kinds", "var m = document.getElementById('main'); [m.nodeType, m.firstChild.nextSibling.nodeType, m.lastChild.previousSibling.nodeType, document.nodeType, m.nodeName].join()",
       "1,3,8,1,div"},
      {"document element and owner", "document.documentElement === document && document.ownerDocument === document && document.getRootNode() === document",
       "true"},
      {"Element.create", "var e = Element.create('frob'); [e.tag, e.parentNode.tag, Element.create(42), Element.create()].join()",
       "frob,_fragment,,"},
      {"a fragment's wrapper is made anew", "var t = document.createTextNode('x'); [t.ownerDocument === document, t.parentNode !== t.parentNode].join()",
       "true,true"},
      {"readyState without requests", "document.readyState", "complete"},
      {"text lengths and whole text", "var m = document.getElementById('main'); var t = m.firstChild.nextSibling; [t.length, t.data, t.wholeText].join()",
       "4,text,text"},
      {"contains", "var m = document.getElementById('main'); [m.contains(m), m.contains(m.firstChild.firstChild), m.contains(null), m.firstChild.firstChild.contains(m)].join()",
       "false,true,false,false"},
  };
  check(cases, std::size(cases));
}

// Misplaced nodes are treated differently by each call: insertBefore appends when its reference is
// no child, replaceChild answers null, and removeChild throws, as does inserting an element into
// itself or its descendant. content replaces what was there; from an array it takes only the
// nodes, so 's' and 3 vanish. A fragment is left empty after giving its children away.
TEST_F(dom_binding, TreeOperations) {
  load("<body><ul id=list><li id=a>a</li><li id=b>b</li></ul><div id=other></div></body>");
  // The cases run in order on one document and build on each other. The first three leave the list
  // as y, a, b, n, x, so swapping a and b later gives the indices 2 and 1; on the loaded markup
  // alone it would be 1 and 0. Moving or removing a case can therefore change later results.
  const script_case cases[] = {
      {"insertBefore with a reference that is no child appends",
       "var l = document.getElementById('list'); var n = document.createElement('li'); n.id = 'n';"
       "l.insertBefore(n, document.getElementById('other')) === n && l.lastChild.id",
       "n"},
      {"insertAfter the last child", "var l = document.getElementById('list'); var x = document.createElement('li'); x.id='x'; l.insertAfter(x, l.lastChild); l.lastChild.id",
       "x"},
      {"insertBefore a child", "var l = document.getElementById('list'); var y = document.createElement('li'); y.id='y'; l.insertBefore(y, l.firstChild); l.firstChild.id",
       "y"},
      {"content with a number leaves one text", "var o = document.getElementById('other'); o.content(42); [o.firstChild.nodeType, o.firstChild.data, o.firstChild === o.lastChild].join()",
       "3,42,true"},
      {"inserting an element into its descendant throws and changes nothing",
       "var l = document.getElementById('list'); var a = document.getElementById('a');"
       "var before = l.innerHTML; var r; try { a.appendChild(l); r = 'no error' } catch (e) { r = e.name } r + ' ' + (l.innerHTML === before) + ' ' + (l.parentNode.tag)",
       "TypeError true body"},
      {"into itself", "var a = document.getElementById('a'); try { a.appendChild(a); 'no error' } catch (e) { e.name }", "TypeError"},
      {"removeChild of a stranger", "try { document.getElementById('list').removeChild(document.getElementById('other')) } catch (e) { e.message }",
       "node is not a child of the element"},
      {"appendChild of a non-node", "try { document.body.appendChild({}) } catch (e) { e.message }", "Node was deleted"},
      {"replaceChild needs both children", "var l = document.getElementById('list'); String(l.replaceChild(document.getElementById('other'), l.firstChild))",
       "null"},
      {"markup in and out", "var o = document.getElementById('other'); o.innerHTML = '<b>x</b>y'; o.innerHTML + '|' + o.firstChild.tag + '|' + o.innerText",
       "<b>x</b>y|b|xy"},
      {"adjacent markup in any case", "var o = document.getElementById('other'); o.insertAdjacentHTML('AfterBegin', '<i>0</i>'); o.firstChild.tag + o.insertAdjacentHTML('beforeend', '')",
       "ifalse"},
      {"append parses markup, prepend takes nodes", "var o = document.getElementById('other'); o.clear(); o.append(42); o.prepend(document.createElement('hr')); o.innerHTML",
       "<hr/>42"},
      {"arrays skip what is no node", "var o = document.getElementById('other'); o.content(['s', document.createElement('em'), 3]); o.innerHTML",
       "<em></em>"},
      {"a fragment gives its children", "var f = document.createDocumentFragment(); f.appendChild(document.createElement('q')); f.appendChild(document.createElement('s'));"
       "var o = document.getElementById('other'); o.content(f); o.innerHTML + ' ' + f.firstChild",
       "<q></q><s></s> null"},
      {"swapWith", "var a = document.getElementById('a'), b = document.getElementById('b'); a.swapWith(b); a.elementIndex + ',' + b.elementIndex",
       "2,1"},
      {"remove keeps the document, not the place", "var a = document.getElementById('a'); a.remove(true);"
       "[a.parentNode, a.ownerDocument === document, document.contains(a), document.body.contains(a)].join()",
       ",true,false,false"},
  };
  check(cases, std::size(cases));
}

// The init object counts button from 0, while the event's button counts from 1 and buttons is a
// bit mask: 2 reads back as button 3 and buttons 1 << 2 = 4. A keydown is cancelable by default,
// but not once an init object is given that does not say so. The part of the type after the dot is
// dropped and its case folded, so 'CLICK.mine' is a click.
TEST_F(dom_binding, EventObjectsMadeByScripts) {
  const script_case cases[] = {
      {"click", "var e = new Event('click'); [e.type, e.bubbles, e.cancelable, e.eventPhase].join()", "click,false,false,2"},
      {"namespace and case", "var e = new Event('CLICK.mine'); e.type", "click"},
      {"custom with detail", "var e = new CustomEvent('my-event', {detail: 5}); [e.type, e.detail, e.data].join()",
       "my-event,5,5"},
      {"mouse buttons", "var a = new Event('mousedown', {button: 0}), b = new Event('mousedown', {button: 2, bubbles: false});"
       "[a.buttons, a.button, b.buttons, b.button, b.bubbles].join()",
       "1,1,4,3,true"},
      {"keypress key", "var e = new Event('keypress', {key: '\\u00e9'}); [e.key, e.keyCode, e.code === ''].join()", "\u00e9,,true"},
      {"keydown cancelable by default", "[new Event('keydown').cancelable, new Event('keydown', {}).cancelable, new Event('keydown', {code: 'KeyA'}).keyCode, new Event('keyup', {code: 'Enter'}).code].join()",
       "true,false,65,Enter"},
      {"unsupported groups", "['focus', 'scroll', 'drop', 'exec:paste', ''].map(t => { try { new Event(t); return 'made' } catch (e) { return e.message } }).join()",
       "unsupported event type,unsupported event type,unsupported event type,unsupported event type,unsupported event type"},
      {"no type", "try { new Event(5) } catch (e) { e.message }", "expecting event type name"},
      {"the constructor's reason", "new Event('animationstart').type", "animationend"},
      {"a record without a proxy", "try { Object.create(Event.prototype).type } catch (e) { e.message }", "Event was deleted"},
      {"stop and prevent", "var e = new Event('click'); [e.preventDefault(), e.stopPropagation(), e.deltaZ, e.isOnIcon].join()",
       "true,true,,"},
      {"key state of unknown names", "[Event.keyState('nokey'), typeof Event.keyState('capslock')].join()", ",boolean"},
      {"CustomEvent is Event", "CustomEvent === Event", "true"},
  };
  check(cases, std::size(cases));
}

// A control with a script class of its own ("select", with a property and a method) that also
// takes calls by name.
class scripted_control : public html::ctl {
 public:
  // The record points to the two tables, so all three are static: their addresses stay good after
  // the call returns, and each call hands out the same record. The 1 after each table is its
  // length and has to grow with it.
  const hom_class_record* script_class() override {
    static const hom_property_entry properties[] = {{nullptr, "options", &options, nullptr}};
    static const hom_method_entry methods[] = {{nullptr, "twice", 1, &twice}};
    static const hom_class_record record = {0, "select", properties, 1, methods, 1};
    return &record;
  }
  // False means that the name is not taken; when no control takes it, xcall throws the 'unknown
  // name' error the test looks for. For sum, true goes together with the result: 1, 2 and 3 give
  // 6.
  bool on_script_call(html::view*, html::element*, const tool::string& name, unsigned argc,
                      const tool::value* argv, tool::value& result) override {
    if (!(name == tool::string("sum"))) return false;
    int total = 0;
    for (unsigned i = 0; i < argc; ++i) total += argv[i].get_int();
    result = tool::value::make_int(total);
    return true;
  }

 private:
  static bool options(hom_asset_t*, tool::value& out) {
    out = tool::value::make_int(3);
    return true;
  }
  static bool twice(hom_asset_t*, unsigned argc, const tool::value* argv, tool::value& result) {
    // argc is checked before argv[0] is read, so a call without arguments gives 0 instead of
    // reading past the list.
    result = tool::value::make_int(argc ? argv[0].get_int() * 2 : 0);
    return true;
  }
};

// The element's controls seen from script: a control's class name is a property of the element
// holding a new Asset of the control on every read; calls by name reach the controls.
TEST_F(dom_binding, ControlsAsElementPropertiesAndCallsByName) {
  load("<body><div id=s></div><div id=plain></div></body>");
  html::element* el = doc->find_by_id(tool::wchars(u"s", 1));
  ASSERT_NE(el, nullptr);
  el->attach_behavior(nullptr, new scripted_control());
  // Members of the asset run through the class record: options gives its fixed 3 and twice(21)
  // gives 42. xcall goes through on_script_call instead. The property exists only where a control
  // brings it, so the plain div reads undefined.
  const script_case cases[] = {
      {"a new asset on each read", "var s = document.getElementById('s'); [s.select === s.select, typeof s.select].join()",
       "false,object"},
      {"the class record's members", "var a = document.getElementById('s').select; [a.options, a.twice(21)].join()", "3,42"},
      {"the prototype's members still answer", "document.getElementById('s').tag", "div"},
      {"an element without controls has no such property", "String(document.getElementById('plain').select)",
       "undefined"},
      {"a call by name", "document.getElementById('s').xcall('sum', 1, 2, 3)", "6"},
      {"a name no control takes", "try { document.getElementById('s').xcall('nope', 1) } catch (e) { e.name + ': ' + e.message }",
       "TypeError: unknown name 'nope'"},
  };
  check(cases, std::size(cases));
  el->detach_all_behaviors(nullptr);
}

// Event.keyState reads the keyboard through the key's scan code and virtual key: the lock keys
// answer while toggled on, the others while held.
TEST_F(dom_binding, KeyStatesFollowTheKeyboard) {
  // The keyboard state is not part of the fixture's document, so it is reset first, in case keys
  // were left down or toggled earlier, and again at the end for the tests that follow.
  sys::headless::reset_input();
  const char* states = "['capslock', 'NumLock', 'ScrollLock', 'KeyA', 'Pause'].map(k => Event.keyState(k)).join()";
  EXPECT_EQ(run(states), "false,false,false,false,false");
  // Each press and release leaves a lock key toggled but not held, so a true answer for it can
  // come only from the toggle state.
  for (UINT vk : {UINT(0x14), UINT(0x90), UINT(0x91)}) {  // toggled on, then let go
    sys::headless::key_down(vk, 0);
    sys::headless::key_up(vk, 0);
  }
  sys::headless::key_down('A', 0x1E);
  sys::headless::key_down(0x13, 0x45);
  EXPECT_EQ(run(states), "true,true,true,true,true");
  sys::headless::key_up('A', 0x1E);
  sys::headless::key_up(0x13, 0x45);
  // Letting go ends the answer for KeyA and Pause at once, while the locks stay true because their
  // toggle state does not depend on being held.
  EXPECT_EQ(run(states), "true,true,true,false,false");
  sys::headless::reset_input();
}

// A wheel record of the engine: deltas from the two halves of the buttons word.
TEST_F(dom_binding, WheelDeltas) {
  // The 120 sits in the low half of the buttons word and the key state starts at 0. Script sees
  // the vertical delta with the opposite sign, so deltaY is -120 and deltaX 0.
  tool::handle<html::event_mouse> m(new html::event_mouse(nullptr, {0, 0}, 120, 0));
  m->code = 6;
  JSValue obj = qjs::wrap_event(ctx(), m);
  JSValue global = JS_GetGlobalObject(ctx());
  // The property takes over the reference that wrap_event returned, so obj is not freed here; only
  // global is.
  JS_SetPropertyStr(ctx(), global, "wheel", obj);
  JS_FreeValue(ctx(), global);
  EXPECT_EQ(run("[wheel.deltaX, wheel.deltaY, wheel.deltaMode].join()"), "0,-120,1");
  // Changing the record after it was wrapped shows that the script object reads it live. With
  // Shift the same 120 moves to deltaX, this time with its sign kept, and deltaY becomes 0.
  m->key_state = html::SHIFT_KEY_PRESSED;
  EXPECT_EQ(run("[wheel.deltaX, wheel.deltaY].join()"), "120,0");
  // The record ends while the script keeps its object: it answers from a copy.
  m = nullptr;
  // The copy still has the Shift state, hence deltaY 0 and not -120. currentTarget is empty
  // because the record was made without an element.
  EXPECT_EQ(run("[wheel.type, wheel.deltaY, wheel.currentTarget].join()"), "wheel,0,");
}

// A wrapper whose node got a newer wrapper meanwhile must not empty the slot when it goes.
TEST_F(dom_binding, AnOldWrapperLeavesTheNewerOneInTheSlot) {
  load("<body><p id=p>text</p></body>");
  EXPECT_EQ(run("globalThis.w1 = document.getElementById('p').firstChild; w1.data"), "text");
  html::element* p = doc->find_by_id(tool::wchars(u"p", 1));
  ASSERT_NE(p, nullptr);
  html::node* t = p->first_child();
  t->script_object.release();  // the slot lets go, as when the node is cut loose
  // The slot is empty now, so the lookup has to make a second wrapper while w1 still holds the
  // first: two wrappers for one node.
  EXPECT_EQ(run("globalThis.w2 = document.getElementById('p').firstChild; w1 !== w2"), "true");
  // The script's reference to the first wrapper goes here, so its cleanup runs when the slot
  // already belongs to w2. The closing string only gives run a definite result.
  EXPECT_EQ(run("w1 = null; 'dropped'"), "dropped");
  // Collects what reference counting alone did not free, so that the old wrapper is gone before
  // the final check.
  JS_RunGC(JS_GetRuntime(ctx()));
  // Had the old wrapper emptied the slot, this lookup would make a third wrapper and the
  // comparison with w2 would fail.
  EXPECT_EQ(run("document.getElementById('p').firstChild === w2"), "true");
}

}  // namespace
