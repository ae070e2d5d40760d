// Node, Text and Comment: the bottom of the DOM prototype chain.
#include "dom/text.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"

namespace qjs {

namespace {

using html::node;

// Implements the properties and methods that scripts see on DOM nodes, with the extra ones for
// text and comments. Each member finds its native node through this_node, inside member(), reads
// or changes it, and wraps the result as a script value. Setters and remove also hand the
// context's view to the DOM call. A node taken out of the tree can still name its former parent,
// so members that look at parents or siblings mostly check is_attached as well. The tables near
// the end bind these functions to names, and define_node_classes installs Node first, then the two
// classes that derive from it.
JSValue text_of(JSContext* ctx, tool::wchars t) { return new_string_from_wide(ctx, t); }

// Serves the toStringTag of all three classes; node_to_string answers the same text.
JSValue get_tag(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return new_string(ctx, class_text(this_node(ctx, this_val))()); });
}

JSValue get_first_child(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_any(ctx, this_node(ctx, this_val)->first_child()); });
}

JSValue get_last_child(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return wrap_any(ctx, this_node(ctx, this_val)->last_child()); });
}

JSValue get_empty_child_nodes(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    // The result is not needed; the call is made so that `this` is resolved here as in the other
    // members. The array is new on each call, so a script that changes it affects no one else.
    this_node(ctx, this_val);
    return JS_NewArray(ctx);
  });
}

JSValue get_next_sibling(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    html::element* p = n->parent_ptr();
    // The index counts only while the node is attached. With three children, index 2 gives 3 >= 3
    // and so null, while index 1 goes on to child 2.
    if (!p || !n->is_attached() || n->index < 0 || n->index + 1 >= p->children.length()) return JS_NULL;
    return wrap_any(ctx, p->children[n->index + 1].ptr());
  });
}

JSValue get_previous_sibling(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    html::element* p = n->parent_ptr();
    // Index 0 has nothing before it. An index equal to the child count is let through, as index -
    // 1 is still a valid position.
    if (!p || !n->is_attached() || n->index <= 0 || n->index > p->children.length()) return JS_NULL;
    return wrap_any(ctx, p->children[n->index - 1].ptr());
  });
}

JSValue get_node_name(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Element names are given in lower case; names of other nodes pass unchanged.
    if (n->is_element()) return new_string(ctx, n->tag_name().to_lower()());
    return new_string(ctx, n->tag_name()());
  });
}

JSValue get_node_type(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // The numbers are the DOM's node type constants; whatever is neither a comment nor text
    // answers 1.
    return JS_NewInt32(ctx, n->is_comment() ? 8 : n->is_text() ? 3 : 1);
  });
}

JSValue get_node_index(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // A detached node answers -1 rather than the position it once had.
    return JS_NewInt32(ctx, n->parent_ptr() && n->is_attached() ? n->index : -1);
  });
}

// Tells the nodes that carry characters of their own; nodeValue, data and length branch on it.
bool is_char_data(const node* n) { return n->is_text() || n->is_comment(); }

JSValue get_node_value(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    return is_char_data(n) ? text_of(ctx, n->chars()) : JS_NewString(ctx, "");
  });
}

JSValue set_node_value(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Setting the value of an element is silently ignored. This setter also serves `data` on Text
    // and Comment.
    if (is_char_data(n)) n->set_chars(text(), xcontext(ctx).view());
    return JS_UNDEFINED;
  });
}

JSValue get_owner_document(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    html::element* d = this_node(ctx, this_val)->get_document();
    // The topmost element need not be a document, so is_document must hold before the cast;
    // otherwise the answer is null. node_root wraps the same element without this test.
    return d && d->is_document() ? wrap_document(ctx, static_cast<html::document*>(d)) : JS_NULL;
  });
}

JSValue get_parent_node(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Without the attachment test a removed node would still report its former parent.
    // parentElement uses this getter too.
    return n->is_attached() ? wrap_node(ctx, n->parent_ptr()) : JS_NULL;
  });
}

JSValue get_parent_window(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    this_node(ctx, this_val);
    return JS_NULL;  // the Window class comes with the script windows
  });
}

JSValue get_text_content(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // An element gathers the text of its content; text and comments answer their own characters.
    // nodeValue differs in that it is empty for an element.
    if (html::element* e = html::as_element(n)) return text_of(ctx, e->text_content()());
    return text_of(ctx, n->chars());
  });
}

JSValue set_text_content(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    html::view* v = xcontext(ctx).view();
    // An element has its content replaced by the text, while text and comments just take new
    // characters.
    if (html::element* e = html::as_element(n))
      e->set_text_content(text(), v);
    else
      n->set_chars(text(), v);
    return JS_UNDEFINED;
  });
}

JSValue node_remove(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    // A conversion that fails gives -1, which counts as false here, like a missing argument.
    bool keep = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
    // The handle holds the node through detach, which may let go of the parent's reference to it.
    tool::handle<node> n(this_node(ctx, this_val));
    if (n->parent_ptr()) n->detach(keep ? 0 : 1, xcontext(ctx).view());
    return JS_UNDEFINED;
  });
}

JSValue node_clone(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    if (argc > 0) JS_ToBool(ctx, argv[0]);
    // Held by a handle so that the new node, which has no parent to own it, lives until it is
    // wrapped.
    tool::handle<node> copy = this_node(ctx, this_val)->clone_node();
    return wrap_dom_node(ctx, copy);
  });
}

JSValue node_contains(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    node* other = unwrap_node(ctx, arg(argc, argv, 0));
    // Only elements can contain something, and a node does not contain itself here, unlike in the
    // browser DOM. For a text inside b inside div, the walk below compares b with div, moves up to
    // b, then finds div and answers true.
    if (!other || !n->is_element() || other == n) return JS_FALSE;
    // From an element the walk goes on only through attached nodes: one taken out of the tree
    // still names its former parent.
    for (node* up = other; up && !(other->is_element() && !up->is_attached()); up = up->parent_ptr())
      if (up->parent_ptr() == n) return JS_TRUE;
    return JS_FALSE;
  });
}

JSValue node_root(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] { return wrap_dom_node(ctx, this_node(ctx, this_val)->get_document()); });
}

JSValue node_has_children(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Text and comments answer false without being asked for children.
    return JS_NewBool(ctx, n->is_element() && n->has_children());
  });
}

JSValue node_is_equal(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    node* other = unwrap_node(ctx, arg(argc, argv, 0));
    // A comment equals nothing, not even itself; isSameNode is the test that works for comments.
    if (!other || n->is_comment() || other->is_comment()) return JS_FALSE;
    return JS_NewBool(ctx, n->is_equal_node(other));
  });
}

JSValue node_is_same(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    node* other = unwrap_node(ctx, arg(argc, argv, 0));
    // Compares native nodes, not script objects. A missing or foreign argument unwraps to no node
    // and so gives false.
    return JS_NewBool(ctx, other == n);
  });
}

JSValue node_to_string(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] { return new_string(ctx, class_text(this_node(ctx, this_val))()); });
}

// ---- Text and Comment ----------------------------------------------------------------------------

JSValue get_data(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Answers undefined for a node without characters, where nodeValue answers an empty string.
    return is_char_data(n) ? text_of(ctx, n->chars()) : JS_UNDEFINED;
  });
}

JSValue get_length(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    // Characters are counted in UTF-16 units, so one outside the basic plane counts as two. For an
    // element the length is its number of children.
    if (is_char_data(n)) return JS_NewInt32(ctx, int32_t(n->chars().length));
    html::element* e = html::as_element(n);
    return JS_NewInt32(ctx, e ? e->children.length() : 0);
  });
}

JSValue get_whole_text(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    node* n = this_node(ctx, this_val);
    tool::ustring out;
    html::element* p = n->parent_ptr();
    // Without a live place among siblings there is no run to join, so the node answers its own
    // characters alone; a comment always ends here too.
    if (!n->is_text() || !p || !n->is_attached() || n->index < 0) {
      out = tool::ustring(n->chars());
    } else {
      // Widens the range both ways while the neighbours are text. For children b, "a", "c", i and
      // a start at "a", the range is 1 to 2 and the result "ac"; any element or comment ends the
      // run.
      int first = n->index, last = n->index;
      while (first > 0 && p->children[first - 1]->is_text()) --first;
      while (last + 1 < p->children.length() && p->children[last + 1]->is_text()) ++last;
      for (int i = first; i <= last; ++i) out += p->children[i]->chars();
    }
    return text_of(ctx, out());
  });
}

// The magic number picks the class by its place in this array: 0 Node, 1 Text, 2 Comment. The
// calls in define_node_classes pass the same numbers, so both must change together.
JSValue construct_node(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int magic) {
  const script_class* classes[] = {&node_class, &text_class, &comment_class};
  return new_native_less(ctx, new_target, *classes[magic]);
}

// An accessor with a null setter is read-only.
const JSCFunctionListEntry node_members[] = {
    accessor("[Symbol.toStringTag]", get_tag, nullptr),
    accessor("firstChild", get_first_child, nullptr),
    accessor("lastChild", get_last_child, nullptr),
    accessor("childNodes", get_empty_child_nodes, nullptr),
    accessor("nextSibling", get_next_sibling, nullptr),
    accessor("previousSibling", get_previous_sibling, nullptr),
    accessor("nodeName", get_node_name, nullptr),
    accessor("nodeType", get_node_type, nullptr),
    accessor("nodeIndex", get_node_index, nullptr),
    accessor("nodeValue", get_node_value, set_node_value),
    accessor("ownerDocument", get_owner_document, nullptr),
    accessor("parentNode", get_parent_node, nullptr),
    accessor("parentElement", get_parent_node, nullptr),
    accessor("parentWindow", get_parent_window, nullptr),
    accessor("textContent", get_text_content, set_text_content),
    function_entry("remove", 1, node_remove),
    function_entry("cloneNode", 1, node_clone),
    function_entry("contains", 1, node_contains),
    function_entry("getRootNode", 0, node_root),
    function_entry("hasChildNodes", 0, node_has_children),
    function_entry("isEqualNode", 1, node_is_equal),
    function_entry("isSameNode", 1, node_is_same),
    function_entry("toString", 0, node_to_string),
};

// Inherited Node members are not repeated; `data` writes through the nodeValue setter.
const JSCFunctionListEntry text_members[] = {
    accessor("[Symbol.toStringTag]", get_tag, nullptr),
    accessor("data", get_data, set_node_value),
    accessor("length", get_length, nullptr),
    accessor("wholeText", get_whole_text, nullptr),
};

const JSCFunctionListEntry comment_members[] = {
    accessor("[Symbol.toStringTag]", get_tag, nullptr),
    accessor("data", get_data, set_node_value),
    accessor("length", get_length, nullptr),
};

}  // namespace

void define_node_classes(JSContext* ctx, JSValueConst global) {
  // Node must come first, since the other two name its id as their parent. The flags leave out
  // enumerable, so the constructors do not show up when a script enumerates the global object.
  define_dom_class(ctx, node_class, node_members, int(std::size(node_members)), construct_node, 0, 0, global,
                   JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  // Comment is defined before Text, but its magic is 2: the number follows the array in
  // construct_node, not the order of these calls.
  define_dom_class(ctx, comment_class, comment_members, int(std::size(comment_members)), construct_node, 2,
                   node_class.id, global, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  define_dom_class(ctx, text_class, text_members, int(std::size(text_members)), construct_node, 1, node_class.id,
                   global, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
