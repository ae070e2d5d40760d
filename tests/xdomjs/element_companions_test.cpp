// Attributes, lookups and the element's companion objects (state, class list, child and attribute
// lists, node iterators) as scripts see them, over a document without layout.
#include <gtest/gtest.h>
#include <string>
#include "base/symbol_table.h"
#include "dom/ports/control.h"
#include "layout/selection_ctx.h"
#include "script_fixture.h"

namespace {

using script_test::script_case;
using script_test::script_fixture;

// Each test loads its own markup and then runs a table of short scripts against that one document,
// comparing the completion value of each with a text. The cases of a table share the document and
// the script context, so what one case changes is what the next one finds, and a table has to be
// read and extended from top to bottom. Results are mostly arrays put through join(), which writes
// null and undefined as nothing: an empty place between commas stands for either, and a case that
// must tell an empty string apart compares with === ''.
class element_companions : public script_fixture {
 protected:
  // The prelude is put before each script, so `$` is declared again for each case in the same
  // context. It has to be a `var`, which may be repeated where a second `let` would throw; the
  // cases reuse names such as `m` and `p` in the same way.
  void check(const script_case* cases, size_t count) { script_fixture::check(cases, count, "var $ = s => document.$(s);"); }
};

TEST_F(element_companions, AttributesIdentityAndLookup) {
  // The first p has only class a while the second has a and b, so a lookup for 'a b' finds the div
  // and the second p but not the first. The relative src is there to be resolved against the
  // fixture's document URL.
  load("<body><div id=main class='a b' title=''><p class=a name=x>1</p><p class='a b' name=y>2</p>"
       "<img id=pic src='img/p.png'><input id=field value=typed></div></body>");
  // The last case changes the class and name of the first p to z and w. Earlier cases need them as
  // a and x, for getElementsByName('x') and matches('.a'), so it has to stay at the end. The
  // data-k case cleans up after itself: the first removal answers true, the second finds nothing
  // and answers false.
  const script_case cases[] = {
      {"absent and empty attributes", "var m = $('#main'); [m.getAttribute('nope'), m.getAttribute('title') === '', m.hasAttribute('title'), m.hasAttribute('nope')].join()",
       ",true,true,false"},
      {"names in list order", "$('#main').getAttributeNames().join()", "id,class,title"},
      {"set, then remove twice", "var m = $('#main'); [m.setAttribute('data-k', 5), m.getAttribute('data-k'), m.removeAttribute('data-k'), m.removeAttribute('data-k')].join()",
       "true,5,true,false"},
      {"identity properties", "var m = $('#main'); [m.tagName, m.className, Element.create('span').className === '', $('p').name].join()",
       "DIV,a b,true,x"},
      {"src is absolute", "$('#pic').src", "http://example.com/app/img/p.png"},
      {"the value of an input and of other elements", "[$('#field').value, $('p').value].join()", "typed,1"},
      {"element children", "var m = $('#main'); [m.childElementCount, m.firstElementChild.getAttribute('name'), m.lastElementChild.id, m.childElement(2).id, m.childElement(9), m.childElement(-1)].join()",
       "4,x,field,pic,,"},
      {"classes: all of them", "document.getElementsByClassName('a b').map(e => e.tagName + e.name).join()", "DIV,Py"},
      {"names form one compound selector", "[document.getElementsByName('x').length, document.getElementsByName('x y').length].join()",
       "1,0"},
      {"closest and matches", "var p = $('p'); [p.closest('p') === p, p.closest('#main').id, p.$p('div').id, p.closest('span'), p.matches('.a'), p.$is('[bad'), p.matches('div')].join()",
       "true,main,main,,true,false,false"},
      {"off-document elements match nothing", "var e = Element.create('p'); [e.matches('p'), e.closest('p'), e.state].join()", "false,,"},
      {"state setters", "var p = $('p'); p.disabled = 1; var a = p.disabled; p.disabled = 0; [a, p.disabled, p.state.disabled].join()",
       "true,false,false"},
      {"className and name write their attributes", "var p = $('p'); p.className = 'z'; p.name = 'w'; [p.getAttribute('class'), p.getAttribute('name'), p.classList.contains('z')].join()",
       "z,w,true"},
  };
  check(cases, std::size(cases));
}

// Reading, testing and deleting attribute names never adds them to the process symbol table.
TEST_F(element_companions, ProbingAttributeNamesInternsNothing) {
  load("<body><div id=main></div></body>");
  // Taken after load, so names added while the document and its context were set up are already
  // counted and the difference shows the probes alone.
  int before = tool::symbol_table::process().size();
  // Seven ways to ask for a name, each with a name of its own, so that one which interns cannot
  // hide behind another. Deleting a missing property answers true, as a script's delete does,
  // while removeAttribute answers false because there was nothing to remove.
  EXPECT_EQ(run("var m = document.$('#main'), a = m.attributes;"
                "[a.zzprobe1, 'zzprobe2' in a, delete a.zzprobe3, a.getNamedItem('zzprobe4'),"
                " m.getAttribute('zzprobe5'), m.hasAttribute('zzprobe6'), m.removeAttribute('zzprobe7')].join()"),
            ",false,true,,,false,false");
  EXPECT_EQ(tool::symbol_table::process().size(), before);
  // The equal size speaks for all seven probes together; this looks up one of them directly.
  EXPECT_EQ(tool::find_symbol("zzprobe1"), tool::symbol_table::unknown);
  // Writing interns.
  EXPECT_EQ(run("var m = document.$('#main'); m.attributes.zzwritten = 'v'; m.getAttribute('zzwritten')"), "v");
  // Shows that the lookup does find an interned name, without which the check for unknown above
  // would prove little.
  EXPECT_NE(tool::find_symbol("zzwritten"), tool::symbol_table::unknown);
}

TEST_F(element_companions, ClassList) {
  // The spaces matter: two between a and b in the first p, and one on either side of the a in the
  // fourth.
  load("<body><p id=a class='a  b'></p><p id=b class='a b'></p><p id=c class=a></p><p id=d class=' a '></p><p id=e></p></body>");
  // The list is split at each single space, so 'a  b' gives a, an empty name and b: length 3, and
  // contains('') is true. add('x', 'x') writes x twice, as the names of one call are not compared
  // with each other, while add('a') finds a already there and answers false. Toggling away the
  // last name drops the attribute, but remove leaves it empty. The cases on c lean on each other:
  // the first toggles a off and on again, which restores the class the next two start from.
  const script_case cases[] = {
      {"empty names", "var l = $('#a').classList; [l.length, JSON.stringify(l.item(1)), l.contains(''), l.item(-1) === '', l.item(3) === ''].join()",
       "3,\"\",true,true,true"},
      {"add twice the same new name", "var l = $('#b').classList; [l.add('x', 'x'), $('#b').getAttribute('class'), l.add('a')].join()",
       "true,a b x x,false"},
      {"add trims", "$('#d').classList.add('x'); $('#d').getAttribute('class')", "a x"},
      {"toggle of the last name removes the attribute", "var l = $('#c').classList; [l.toggle('a'), $('#c').hasAttribute('class'), l.toggle('a'), $('#c').className].join()",
       "false,false,true,a"},
      {"toggle with force", "var l = $('#c').classList; [l.toggle('a', true), l.toggle('z', false), $('#c').className].join()",
       "true,false,a"},
      {"remove keeps an empty attribute", "var l = $('#c').classList; [l.remove('a'), $('#c').hasAttribute('class'), l.remove('q')].join()",
       "true,true,false"},
      {"value", "var l = $('#e').classList; l.value = 'p q'; var t = l.entries(); t.push('r'); l.value = ''; [t.join(' '), $('#e').hasAttribute('class'), l.value === ''].join()",
       "p q r,false,true"},
      {"one object per element", "$('#a').classList === $('#a').classList", "true"},
      {"no element", "try { new Element.ClassList().length } catch (e) { e.message }", "Element was deleted"},
  };
  check(cases, std::size(cases));
}

TEST_F(element_companions, State) {
  load("<body><p id=a>x</p></body>");
  // The state objects are distinct but reach the same element, so checked set through one is read
  // through another and through the element itself. The empty flag stays false because the p holds
  // text; the write is dropped without an exception. A state made without an element can be
  // constructed, and it throws only when a flag is read. The focus case ends in the constant 'ok',
  // so it asserts no more than that neither write throws.
  const script_case cases[] = {
      {"a new object each read, bits both ways", "var p = $('#a'); var s = p.state; s.checked = true; s.busy = 1;"
       "[p.state !== s, p.state.checked, p.checked, s.busy, s.windowroot, String(s)].join()",
       "true,true,true,true,false,[object ElementState]"},
      {"read-only flags ignore writes", "var s = $('#a').state; s.empty = true; s.empty", "false"},
      {"Element members on a state", "Element.prototype.getAttribute.call($('#a').state, 'id')", "a"},
      {"no element", "try { new Element.State().hover } catch (e) { e.message }", "Element was deleted"},
      {"focus false clears the view's focus", "$('#a').state.focus = true; $('#a').state.focus = false; 'ok'", "ok"},
  };
  check(cases, std::size(cases));
}

TEST_F(element_companions, ChildAndAttributeLists) {
  // No white space stands between the children, so the first div has exactly four nodes: text, b,
  // comment and i.
  load("<body><div id=m>t<b>b</b><!--c--><i>i</i></div><div id=n title=y></div></body>");
  // The 'live' case appends a u, which is why later cases count three element children, b, i and
  // u. The second div goes from id and title to id alone, as lang is written and then removed by
  // writing undefined, and title is deleted; then it gains an attribute called length. That
  // attribute hides the list's own length, yet iteration still gives both pairs. `in` answers for
  // attributes only, so 'length' is not in the list before that, although a.length reads 2.
  const script_case cases[] = {
      {"child nodes", "var l = $('#m').childNodes; [l.length, l.item(4), l.item(-1), l[1].tag, l.item(2).nodeType, l[9]].join()",
       "4,,,b,8,"},
      {"live", "var l = $('#m').childNodes; $('#m').append(Element.create('u')); [l.length, l[4].tag].join()", "5,u"},
      {"spread, and a finished iterator", "var it = $('#n').children[Symbol.iterator](); [[...$('#m').children].map(e => e.tag).join(' '), JSON.stringify(it.next()), JSON.stringify(it.next())].join()",
       "b i u,{\"done\":true},{\"done\":true}"},
      {"element children", "var c = $('#m').children; [c.length, c[0].tag, c.item(1).tag, c.item(3), c.item(-1), c[3], Object.keys(c).length].join()",
       "3,b,i,,,,0"},
      {"element list members on an element", "ElementList.prototype.item.call($('#m'), 0).tag", "b"},
      {"attribute list", "var a = $('#n').attributes; [a.length, a.item(0).name, a.item(0).value, a.getNamedItem('title').value, a.title, 'title' in a, 'length' in a, a.item(5)].join()",
       "2,id,n,y,y,true,false,"},
      {"writes through the list", "var n = $('#n'), a = n.attributes; a.lang = 'fr'; var set = n.getAttribute('lang'); a.lang = undefined;"
       "[set, n.hasAttribute('lang'), delete a.title, n.hasAttribute('title'), delete a.nothing].join()",
       "fr,false,true,false,true"},
      {"an attribute hides a member", "var n = $('#n'); n.setAttribute('length', 'L'); n.attributes.length", "L"},
      {"attribute pairs by iteration", "[...$('#n').attributes].map(p => p.name + '=' + p.value).join()", "id=n,length=L"},
      {"constructors refuse", "var r = []; for (var C of [NodeList, ElementList, Element.AttributeList]) try { new C() } catch (e) { r.push(String(e)) } r.join('|')",
       "null|null|null"},
      {"an Iterator is not iterable itself", "typeof $('#m').childNodes[Symbol.iterator]()[Symbol.iterator]", "undefined"},
  };
  check(cases, std::size(cases));
}

TEST_F(element_companions, NodeIterators) {
  // The root is not among the nodes returned: a walk over elements gives A, A1, A2 and B, four in
  // all.
  load("<body><div id=r><div id=A><p id=A1>x</p><p id=A2>y</p></div><div id=B>z</div></div></body>");
  // Walking backwards gives a parent before its children, B, A, A2, A1, which is not the forward
  // order reversed. A filter is an object with acceptNode; a plain function that would answer 2
  // hides nothing. In the restart case the walk over A returns A1, A2 and then null, and by then
  // the reference has moved on to the text 'y' although the mask shows elements only; the next
  // call begins again at A1.
  const script_case cases[] = {
      {"backwards from the start", "var it = document.createNodeIterator($('#r'), 1); var r = []; for (var i = 0; i < 5; ++i) { var n = it.previousNode(); r.push(n ? n.id : 'null') } r.join()",
       "B,A,A2,A1,null"},
      {"mask of show-all", "[document.createNodeIterator($('#r')).mask, document.createNodeIterator($('#r'), NodeFilter.SHOW_ALL).mask].join()",
       "268435455,268435455"},
      {"texts only, in order", "[...document.createNodeIterator($('#r'), NodeFilter.SHOW_TEXT)].map(t => t.data).join('')", "xyz"},
      {"skip hides the subtree, reject only the node",
       "function ids(v) { return [...document.createNodeIterator($('#r'), 1, { acceptNode: n => n.id == 'A' ? v : 1 })].map(n => n.id).join() }"
       "[ids(NodeFilter.FILTER_SKIP), ids(NodeFilter.FILTER_REJECT)].join('|')",
       "B|A1,A2,B"},
      {"a plain function accepts all", "var f = () => 2; [...document.createNodeIterator($('#r'), 1, f)].length", "4"},
      {"restarts after the end and keeps the reference", "var it = document.createNodeIterator($('#A'), 1); it.nextNode(); it.nextNode();"
       "[it.nextNode(), it.referenceNode.data, it.nextNode().id, it.root.id, it.filter].join()",
       ",y,A1,A,"},
      {"a filter that throws skips the node", "var k = 0; [...document.createNodeIterator($('#A'), 1, { acceptNode() { if (k++ == 0) throw new Error('bad filter'); return 1 } })].map(n => n.id).join()",
       "A2"},
      {"bad roots", "try { document.createNodeIterator({}) } catch (e) { e.message }", "Node was deleted"},
      {"no root walks nothing", "document.createNodeIterator(null).nextNode()", "null"},
  };
  check(cases, std::size(cases));
  // The exception from the filter does not reach the script that walks, so the captured output is
  // the place to see that it was reported.
  EXPECT_NE(out.text.find("bad filter"), std::string::npos);
}

TEST_F(element_companions, RangePositions) {
  load("<body><p id=p>abc<b>d</b></p></body>");
  // Offsets name a character, so the contents of 'abc' run from 0 to 2, not 3. A stored offset is
  // limited only on reading: 99999999 reads as 2 and -5 as 0. The case that removes the b shows
  // the stored 7 coming back unlimited once its node has left the document; cases after it must
  // not look for the b. Passing null or nothing to a node setter answers false and leaves the
  // range alone, while an object that is no node throws.
  const script_case cases[] = {
      {"the whole document", "var r = new Range(); [r.startContainer === document, r.endContainer === document, r.startOffset, r.collapsed].join()",
       "true,true,0,false"},
      {"contents of a three-character text end after its last character", "var t = $('#p').firstChild; var r = new Range(); r.selectNodeContents(t); [r.startOffset, r.endOffset, r.commonAncestorContainer.id].join()",
       "0,2,p"},
      {"collapsed, and an end after the node", "var t = $('#p').firstChild; var r = new Range([t, 2], [t, 2]); var c = r.collapsed; r.setEndAfter(t); [c, r.collapsed, r.endOffset].join()",
       "true,false,0"},
      {"collapse both ways", "var t = $('#p').firstChild; var r = new Range([t, 0], [t, 2]); var k = r.cloneRange(); r.collapse(true); k.collapse(); [r.startOffset, k.endOffset].join()",
       "2,0"},
      {"huge and negative offsets are clamped when read", "var t = $('#p').firstChild; var r = new Range(); r.setStart(t, 99999999); r.setEnd(t, -5); [r.startOffset, r.endOffset, r.start[1], r.end[0] === t].join()",
       "2,0,2,true"},
      {"a removed node's position stays as stored", "var b = $('b'); var r = new Range(); r.setStart(b.firstChild, 7); b.remove(); r.startOffset", "7"},
      {"node setters without a node", "var r = new Range(); [r.selectNode(null), r.setStartBefore(), r.startContainer === document].join()", "false,false,true"},
      {"bad nodes and mark lists", "var r = new Range(), e = []; for (var f of [() => r.selectNode({}), () => r.applyMark(5), () => r.clearMark(), () => new Range([{}, 0])]) try { f() } catch (x) { e.push(x.message) } e.join()",
       "Node was deleted,Array expected,Array expected,Node was deleted"},
      {"setToMark outside any mark", "var t = $('#p').firstChild; var r = new Range([t, 1], [t, 1]); [JSON.stringify(r.setToMark('never-given')), r.startOffset, r.collapsed, Range.prototype.setToMark.call({}, 'x') === ''].join()",
       "\"\",1,true,true"},
  };
  check(cases, std::size(cases));
}

// A control that keeps a selection context, as the text editors do.
class selecting_control : public html::ctl {
 public:
  html::selection_ctx* selection_context() override { return selection.ptr(); }
  // One context for the whole control: selection objects taken from different elements inside it
  // all read and change this one.
  tool::handle<html::selection_ctx> selection{new html::selection_ctx()};
};

TEST_F(element_companions, SelectionOfAControl) {
  // The div and its first p are written without space between them, because the test reaches the
  // text through children[0] twice.
  load("<body><div id=ed><p id=p>abcdef</p><p id=q>ghi</p></div><p id=plain>x</p></body>");
  tool::handle<selecting_control> c(new selecting_control());
  html::element* ed = doc->find_by_id(tool::wchars(u"ed"), false, true);
  ASSERT_NE(ed, nullptr);
  ed->behaviors = tool::handle<html::ctl>(c.ptr());
  html::node* text = ed->children[0].ptr()->is_element() ? static_cast<html::element*>(ed->children[0].ptr())->children[0].ptr() : nullptr;
  ASSERT_NE(text, nullptr);
  // Anchor and caret at the same place make a caret. It is set from C++ so that the first case
  // reads a selection no script has made.
  c->selection->anchor = c->selection->caret = html::bookmark(text, 3, false);
  // The cases pass one selection along. It starts as a caret at 3; extending to 5 through the div
  // is seen through q, with the anchor left behind. A selection from 5 back to 1 collapses to 1,
  // as the start is the earlier position and not the anchor. empty() clears it, so cases that need
  // a selection belong before that one.
  const script_case cases[] = {
      {"a caret at offset 3", "var s = $('#p').selection; [s.isCollapsed, s.type, s.rangeCount, s.anchorOffset, s.focusOffset, s.toString()].join()",
       "true,Caret,1,3,3,"},
      {"one context, two objects", "var a = $('#ed').selection, b = $('#q').selection; a.extend($('#p').firstChild, 5); [b.isCollapsed, b.focusOffset].join()",
       "false,5"},
      {"collapse to the start of a selection made right to left", "var s = $('#ed').selection; var t = $('#p').firstChild; s.setBaseAndExtent(t, 5, t, 1); s.collapseToStart(); [s.isCollapsed, s.anchorOffset].join()",
       "true,1"},
      {"a range past the count has no ends", "var r = $('#ed').selection.getRangeAt(5); [r.startContainer, r.endContainer].join()", ","},
      {"contents of an element", "var s = $('#ed').selection; [s.selectNodeContent($('#q')), s.containsNode($('#q')), s.containsNode($('#p')), s.containsNode(null)].join()",
       "true,true,false,false"},
      {"empty", "var s = $('#ed').selection; [s.empty(), s.type, s.collapse()].join()", "true,,false"},
      {"no control, no selection", "$('#plain').selection", "null"},
      {"not constructible, on both names", "var e; try { new Selection() } catch (x) { e = String(x) } [e, Element.Selection === Selection].join()", "null,true"},
  };
  check(cases, std::size(cases));
  // The control was put on the element directly, so it is taken off directly too. Otherwise the
  // element would keep it until TearDown unloads the document, after this function's own handle is
  // gone.
  ed->behaviors = nullptr;
}

}  // namespace
