// Range: start and end text positions stored as given (never swapped), clamped by their nodes when
// read; marks are put on, cleared from and read over the characters between them, and the range
// can be moved onto the run of characters carrying a mark.
#include "xdomjs/range_class.h"
#include "dom/bookmark.h"
#include "dom/document.h"
#include "dom/name_flags.h"
#include "dom/text.h"
#include "layout/text/text_marks.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/function_list.h"

namespace qjs {

namespace {
// Declared ahead because the class descriptor below needs its address, while its body reads the
// class id back from that descriptor through native_range().
void finalize_range(JSRuntime*, JSValue val);
}

script_class range_class{"Range", &finalize_range};

namespace {

using html::bookmark;
using html::node;

// Answers null for a non-object, an object of another class, a class not yet registered (id 0) and
// the no_native marker, so callers have one test to make and never dereference the marker.
range* native_range(JSValueConst v) {
  void* p = range_class.id && JS_IsObject(v) ? JS_GetOpaque(v, range_class.id) : nullptr;
  return p == no_native ? nullptr : static_cast<range*>(p);
}

// Drops the reference that construct_range() or wrap_range() added when it stored the pointer in
// the object. An object holding no range has nothing to release.
void finalize_range(JSRuntime*, JSValue val) {
  if (range* r = native_range(val)) r->release();
}

// Throws on a wrong receiver, so it belongs inside a member() body and not directly in a native
// function.
range* this_range(JSValueConst this_val) {
  range* r = native_range(this_val);
  if (!r) throw om::type_error("Range expected");
  return r;
}

// The position as it reads: clamped by an attached node; a removed node's position as stored.
bookmark clamped(const bookmark& b) {
  // Clamping works on a copy: reading a position leaves the stored one as the script gave it.
  bookmark out = b;
  if (b.node && b.node->is_attached() && b.node->parent_ptr()) {
    // Both of these stored values read as offset 0, and they are replaced before
    // normalize_position() gets to see them.
    if (out.pos == html::UNDEFINED_POS || out.pos == int32_t(0x80000001)) out.pos = 0;
    b.node->normalize_position(out);
  }
  return out;
}

JSValue position_array(JSContext* ctx, const bookmark& b) {
  bookmark c = clamped(b);
  JSValue out = JS_NewArray(ctx);
  // JS_SetPropertyUint32 takes over the value it is given, so neither the node wrapper nor the
  // number is freed here.
  JS_SetPropertyUint32(ctx, out, 0, wrap_dom_node(ctx, c.node));
  JS_SetPropertyUint32(ctx, out, 1, JS_NewInt32(ctx, c.index()));
  return out;
}

// [node, offset] -> a position with the flag clear.
bookmark position_of_array(JSContext* ctx, JSValueConst a) {
  // Both items are owned by this function and have to be freed on each way out. A one-item array
  // such as [node] gives undefined for the second, which converts to offset 0.
  JSValue n = JS_GetPropertyUint32(ctx, a, 0);
  JSValue o = JS_GetPropertyUint32(ctx, a, 1);
  int32_t offset = 0;
  // The order of the tests matters: the conversion is tried only once both reads succeeded. It can
  // run script code and fail, which leaves its own exception pending for js_error to pass on.
  bool failed = JS_IsException(n) || JS_IsException(o) || JS_ToInt32(ctx, &offset, o) < 0;
  JS_FreeValue(ctx, o);
  if (failed) {
    JS_FreeValue(ctx, n);
    throw om::js_error();
  }
  node* nd = nullptr;
  try {
    // Unwrapping can throw, so the item is freed before the exception travels on.
    nd = unwrap_node(ctx, n);
  } catch (...) {
    JS_FreeValue(ctx, n);
    throw;
  }
  JS_FreeValue(ctx, n);
  return bookmark(nd, offset, false);
}

// A place beside a node is written as its parent plus its index, with the flag choosing the side.
// For the child at index 2, false gives (parent, 2, false) and true gives (parent, 2, true).
bookmark before(node* n, bool after) { return bookmark(n->parent_ptr(), n->index, after); }

bookmark contents_start(node* n) { return bookmark(n, 0, false); }

// The end is the last child or character with the flag set, not a count. Three children give (n,
// 2, true) and five characters give (n, 4, true). When there is nothing inside, an element gives
// (n, 0, true) and any other node (n, 0, false).
bookmark contents_end(node* n) {
  if (n->is_element()) {
    int count = static_cast<html::element*>(n)->children.length();
    return bookmark(n, count > 0 ? count - 1 : 0, true);
  }
  int32_t len = int32_t(n->chars().length);
  return len ? bookmark(n, len - 1, true) : bookmark(n, 0, false);
}

// Each end is chosen on its own: an array argument is used as a position, anything else falls back
// to the start or end of the document's contents. Without a document that end stays a default
// bookmark. So a call with no arguments spans the whole document.
JSValue construct_range(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int) {
  return member(ctx, [&] {
    tool::handle<range> r(new range());
    html::document* doc = xcontext(ctx).document();
    r->start = argc > 0 && JS_IsArray(ctx, argv[0]) > 0 ? position_of_array(ctx, argv[0])
               : doc                                  ? contents_start(doc)
                                                      : bookmark();
    r->end = argc > 1 && JS_IsArray(ctx, argv[1]) > 0 ? position_of_array(ctx, argv[1])
             : doc                                    ? contents_end(doc)
                                                      : bookmark();
    // The prototype comes from new_target, so that a script class extending Range gets objects
    // with its own prototype.
    JSValue proto = JS_GetPropertyStr(ctx, new_target, "prototype");
    if (JS_IsException(proto)) throw om::js_error();
    JSValue obj = JS_NewObjectProtoClass(ctx, proto, range_class.id);
    JS_FreeValue(ctx, proto);
    if (JS_IsException(obj)) throw om::js_error();
    // This reference belongs to the script object. The handle gives up its own at return, and on
    // the throws above it frees the range, since no object holds it yet.
    r->add_ref();
    JS_SetOpaque(obj, r.ptr());
    return obj;
  });
}

// Compares the stored positions, not the clamped ones that the offset members show.
JSValue get_collapsed(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    return JS_NewBool(ctx, !differs(r->start, r->end));
  });
}

JSValue get_common_ancestor(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    if (!r->start.node || !r->end.node) return JS_NULL;
    // A common ancestor that is no element, such as a text node, is passed over for the nearest
    // element above it. If there is none, the null node goes to wrap_node().
    node* n = html::common_ancestor(r->start.node, r->end.node);
    while (n && !n->is_element()) n = n->parent_ptr();
    return wrap_node(ctx, n);
  });
}

template <bool End>
JSValue get_container(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    return wrap_dom_node(ctx, (End ? r->end : r->start).node);
  });
}

template <bool End>
JSValue get_offset(JSContext* ctx, JSValueConst this_val) {
  // The offset is clamped at each read, so it can differ from the number that was set once the
  // node's content has become shorter. The stored position is not corrected.
  return member(ctx, [&] {
    range* r = this_range(this_val);
    return JS_NewInt32(ctx, clamped(End ? r->end : r->start).index());
  });
}

template <bool End>
JSValue get_position(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    return position_array(ctx, End ? r->end : r->start);
  });
}

template <bool End>
JSValue set_position(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // A missing offset counts as 0. The conversion runs before the body and may call script code; if
  // it fails, the range has not been touched and the exception is already pending.
  int32_t offset = 0;
  if (argc > 1 && JS_ToInt32(ctx, &offset, argv[1]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    range* r = this_range(this_val);
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    (End ? r->end : r->start) = bookmark(n, offset, false);
    return JS_TRUE;
  });
}

// Which ends a node member sets, and how.
enum node_setter { start_before, start_after, end_before, end_after, select_node, select_contents };

// One function serves six script members; the magic number from the member list picks the
// node_setter case. A null node answers false and leaves both ends as they were.
JSValue set_by_node(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    if (!n) return JS_FALSE;
    switch (magic) {
      case start_before:
        r->start = before(n, false);
        break;
      case start_after:
        r->start = before(n, true);
        break;
      case end_before:
        r->end = before(n, false);
        break;
      case end_after:
        r->end = before(n, true);
        break;
      case select_node:
        r->start = before(n, false);
        r->end = before(n, true);
        break;
      // Reached for select_contents, the one setter without a case of its own.
      default:
        r->start = contents_start(n);
        r->end = contents_end(n);
        break;
    }
    return JS_TRUE;
  });
}

// Without an argument, or with a false one, the range shrinks to its start; a true one shrinks it
// to its end.
JSValue collapse(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  bool to_end = argc > 0 && JS_ToBool(ctx, argv[0]) > 0;
  return member(ctx, [&] {
    range* r = this_range(this_val);
    if (to_end) {
      r->start = r->end;
    } else {
      r->end = r->start;
    }
    return JS_TRUE;
  });
}

// The copy has its own positions, so moving one range later does not move the other. The local
// handle keeps the copy alive until wrap_range() has added the reference of the new object.
JSValue clone_range(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    tool::handle<range> copy(new range());
    copy->start = r->start;
    copy->end = r->end;
    return wrap_range(ctx, copy);
  });
}

// A string is one name; otherwise an array of names, else "Array expected".
tool::array<tool::string> mark_names(JSContext* ctx, int argc, JSValueConst* argv) {
  tool::array<tool::string> out;
  JSValueConst a = arg(argc, argv, 0);
  if (JS_IsString(a)) {
    out.push(value_to_string(ctx, a));
    return out;
  }
  // JS_IsArray answers -1 when the test itself fails, so anything not above zero is refused.
  if (JS_IsArray(ctx, a) <= 0) throw om::type_error("Array expected");
  JSValue len_v = JS_GetPropertyStr(ctx, a, "length");
  int32_t len = 0;
  bool failed = JS_IsException(len_v) || JS_ToInt32(ctx, &len, len_v) < 0;
  JS_FreeValue(ctx, len_v);
  if (failed) throw om::js_error();
  for (int32_t i = 0; i < len; ++i) {
    JSValue item = JS_GetPropertyUint32(ctx, a, uint32_t(i));
    if (JS_IsException(item)) throw om::js_error();
    out.push(value_to_string(ctx, item));
    JS_FreeValue(ctx, item);
  }
  return out;
}

template <bool Add>
JSValue change_marks(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    // The names are read before the view and the ends are checked, so a wrong argument throws even
    // where the call would otherwise just answer false.
    tool::array<tool::string> names = mark_names(ctx, argc, argv);
    html::view* v = xcontext(ctx).view();
    if (!v || !r->start.valid() || !r->end.valid()) return JS_FALSE;
    // The list holds character slices of the strings in names, not copies, so names has to stay
    // alive and unchanged until the marks are written.
    tool::array<tool::chars> list;
    for (const tool::string& n : names) list.push(n());
    tool::slice<tool::chars> s(list.head(), size_t(list.length()));
    int written = Add ? html::add_text_marks(v, r->start, r->end, s) : html::remove_text_marks(v, r->start, r->end, s);
    // True means that the count written was above zero; a call that changed nothing answers false.
    return JS_NewBool(ctx, written > 0);
  });
}

// Reads the marks as flags over the stored ends and turns the flags into names. When no name comes
// out, the script gets an empty array, not null.
JSValue marks(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    range* r = this_range(this_val);
    tool::array<tool::string> names = html::name_flags::names_of(html::text_marks_of_range(r->start, r->end));
    JSValue out = JS_NewArray(ctx);
    for (int i = 0; i < names.length(); ++i) JS_SetPropertyUint32(ctx, out, uint32_t(i), new_string(ctx, names[i]()));
    return out;
  });
}

// The run of characters carrying the mark around the start, within the start's text node; the
// range moves onto it. A name no character was ever given matches nothing (and is not registered).
JSValue set_to_mark(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = argc > 0 ? value_to_string(ctx, argv[0]) : tool::string();
  return member(ctx, [&] {
    // Uses native_range() and not this_range(): a receiver that is no Range gives an empty string
    // here, where the other members throw a TypeError.
    range* r = native_range(this_val);
    if (!r) return new_string(ctx, tool::chars());
    tool::handle<range> hold(r);
    // The search writes into locals, so a failed match leaves the range where it was. Only a match
    // moves both ends and returns the text of the run.
    bookmark start, end;
    tool::ustring text;
    if (!html::word_range_at(r->start, start, end, name(), text)) return new_string(ctx, tool::chars());
    r->start = start;
    r->end = end;
    return new_string_from_wide(ctx, text());
  });
}

// Several names share one function: applyMark with highlight, and clearMark with clearHighlight.
// The last argument of the set_by_node entries is the magic number it switches on, so it must be a
// node_setter value.
const JSCFunctionListEntry range_members[] = {
    string_entry("[Symbol.toStringTag]", "Range"),
    accessor("collapsed", get_collapsed, nullptr),
    accessor("commonAncestorContainer", get_common_ancestor, nullptr),
    accessor("endContainer", get_container<true>, nullptr),
    accessor("startContainer", get_container<false>, nullptr),
    accessor("endOffset", get_offset<true>, nullptr),
    accessor("startOffset", get_offset<false>, nullptr),
    accessor("start", get_position<false>, nullptr),
    accessor("end", get_position<true>, nullptr),
    function_entry("setStart", 2, set_position<false>),
    function_entry("setEnd", 2, set_position<true>),
    function_entry("setStartBefore", 1, set_by_node, start_before),
    function_entry("setStartAfter", 1, set_by_node, start_after),
    function_entry("setEndBefore", 1, set_by_node, end_before),
    function_entry("setEndAfter", 1, set_by_node, end_after),
    function_entry("selectNode", 1, set_by_node, select_node),
    function_entry("selectNodeContents", 1, set_by_node, select_contents),
    function_entry("collapse", 1, collapse),
    function_entry("cloneRange", 0, clone_range),
    function_entry("applyMark", 1, change_marks<true>),
    function_entry("highlight", 1, change_marks<true>),
    function_entry("clearMark", 1, change_marks<false>),
    function_entry("clearHighlight", 1, change_marks<false>),
    function_entry("marks", 0, marks),
    function_entry("setToMark", 1, set_to_mark),
};

}  // namespace

// Registers the class first because the object needs a valid class id, and native code may wrap a
// range before the script class was defined. It throws when the object can't be made, so callers
// need a guarded body around it.
JSValue wrap_range(JSContext* ctx, range* r) {
  if (!r) return JS_NULL;
  register_class(JS_GetRuntime(ctx), range_class);
  JSValue obj = JS_NewObjectClass(ctx, int(range_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  r->add_ref();
  JS_SetOpaque(obj, r);
  return obj;
}

void define_range_class(JSContext* ctx, JSValueConst global) {
  define_dom_class(ctx, range_class, range_members, int(std::size(range_members)), construct_range, 0, 0, global,
                   JS_PROP_CONFIGURABLE);
}

}  // namespace qjs
