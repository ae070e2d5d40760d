// Selection: the script view of a selectable or editable element's selection context (anchor,
// caret and the kind of selection); every member reads or changes the live context.
#include "dom/bookmark.h"
#include "dom/ports/control.h"
#include "layout/selection_ctx.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/range_class.h"

namespace qjs {

namespace {
// Declared ahead because the class descriptor needs its address, while its body needs the class id
// from that descriptor.
void finalize_selection(JSRuntime*, JSValue val);
}

script_class selection_class{"Selection", &finalize_selection};

namespace {

using html::bookmark;
using html::node;
using html::selection_ctx;

// Null for a class without an id yet, a value that is no object, an object of another class, or
// one that carries the `no_native` marker. JS_GetOpaque compares the class id, which is what makes
// the cast valid.
selection_ctx* native_selection(JSValueConst v) {
  void* p = selection_class.id && JS_IsObject(v) ? JS_GetOpaque(v, selection_class.id) : nullptr;
  return p == no_native ? nullptr : static_cast<selection_ctx*>(p);
}

// Gives back the reference that wrap_selection took.
void finalize_selection(JSRuntime*, JSValue val) {
  if (selection_ctx* s = native_selection(val)) s->release();
}

// Throws instead of returning null, so callers use the result untested. Each of them calls it
// inside the `member` callback, where the throw is expected.
selection_ctx* this_selection(JSValueConst this_val) {
  selection_ctx* s = native_selection(this_val);
  if (!s) throw om::type_error("Selection expected");
  return s;
}

html::view* view_of(JSContext* ctx) { return xcontext(ctx).view(); }

// A selection can outlive the removal of its nodes from the document, so members that compare or
// walk positions test both ends with this first.
bool valid(const bookmark& b) { return b.node && b.pos != html::UNDEFINED_POS && b.node->is_attached(); }

// A bookmark names an item and a side of it, scripts count the gaps between items: index 4 gives
// 4, index 4 with `after` gives 5.
int32_t script_offset(const bookmark& b) { return b.index() + (b.after ? 1 : 0); }

// Both ends are stored and the kind is reset before update_type runs, so the kind that belonged to
// the former ends does not stay in force.
void select(JSContext* ctx, selection_ctx* s, const bookmark& anchor, const bookmark& caret) {
  s->anchor = anchor;
  s->caret = caret;
  s->type = html::SELECTION_UNKNOWN;
  s->update_type(view_of(ctx));
}

bookmark node_start(node* n) { return bookmark(n, 0, false); }
// The end is the far side of the last child or character: five characters give index 4 with
// `after`, offset 5 for scripts. An empty node has no last item, so its end equals its start.
bookmark node_end(node* n) {
  int32_t count = n->is_element() ? static_cast<html::element*>(n)->children.length() : int32_t(n->chars().length);
  return count ? bookmark(n, count - 1, true) : bookmark(n, 0, false);
}

JSValue is_collapsed(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    return JS_NewBool(ctx, !differs(s->anchor, s->caret));
  });
}

JSValue common_ancestor(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    if (!valid(s->anchor) || !valid(s->caret)) return JS_NULL;
    // Two ends within one text may meet in a node that is no element; the climb goes on to the
    // nearest element around it.
    node* n = html::common_ancestor(s->anchor.node, s->caret.node);
    while (n && !n->is_element()) n = n->parent_ptr();
    return wrap_node(ctx, n);
  });
}

// One body for anchorNode and focusNode. The ends are not tested with `valid`, so a script can
// still see a node that has left the document.
template <bool Focus>
JSValue end_node(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    return wrap_any(ctx, (Focus ? s->caret : s->anchor).node);
  });
}

template <bool Focus>
JSValue end_offset(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    return JS_NewInt32(ctx, script_offset(Focus ? s->caret : s->anchor));
  });
}

JSValue range_count(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    return JS_NewInt32(ctx, s->range_count(view_of(ctx)));
  });
}

// The kind is brought up to date on each read. `names` is indexed by the numeric kind, so its
// order has to follow those numbers; a value outside 0 to 4 reads as an empty string.
JSValue type(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    int32_t t = s->update_type(view_of(ctx));
    static const char* const names[] = {"", "Caret", "Selection", "Element", "TableCells"};
    return new_string(ctx, tool::chars(t >= 0 && t <= 4 ? names[t] : ""));
  });
}

enum collapse_kind { to_caret, to_start, to_end };

// `kind` is the number given in the function table. A valid caret is required, while the anchor
// takes part only when it is valid too. For a backward selection with the anchor at 9 and the
// caret at 4, to_start stays at 4 and to_end moves to 9; to_caret ignores the anchor.
JSValue collapse(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int kind) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    html::view* v = view_of(ctx);
    if (!valid(s->caret)) return JS_FALSE;
    bookmark at = s->caret;
    if (kind == to_start) at = valid(s->anchor) && html::is_not_after(s->anchor, s->caret) ? s->anchor : s->caret;
    if (kind == to_end) at = valid(s->anchor) && html::is_after(s->anchor, s->caret) ? s->anchor : s->caret;
    s->set_caret(v, at, false);
    return JS_TRUE;
  });
}

// Works on the normalised range because the anchor may lie after the caret. Both ends of the node
// must fall within it, bounds included, so a node that is only partly selected gives false.
JSValue contains_node(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    if (!n || !valid(s->anchor) || !valid(s->caret)) return JS_FALSE;
    html::position_pair r = s->normalized_range();
    auto inside = [&](const bookmark& p) { return html::is_not_before(p, r.start) && html::is_not_after(p, r.end); };
    return JS_NewBool(ctx, inside(node_start(n)) && inside(node_end(n)));
  });
}

JSValue empty(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    select(ctx, this_selection(this_val), bookmark(), bookmark());
    return JS_TRUE;
  });
}

// The offset is converted before the selection is fetched, since the conversion can run script
// code. Only the caret moves; the anchor is passed back as it stands.
JSValue extend(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t offset = 0;
  if (argc > 1 && JS_ToInt32(ctx, &offset, argv[1]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    if (!n) return JS_FALSE;
    select(ctx, s, s->anchor, bookmark(n, offset, false));
    return JS_TRUE;
  });
}

// Each call fills a new range from the current selection; a missing index counts as 0.
JSValue get_range_at(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t index = 0;
  if (argc > 0 && JS_ToInt32(ctx, &index, argv[0]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    tool::handle<range> r(new range());
    html::position_pair p = s->range_at(view_of(ctx), index);
    r->start = p.start;
    r->end = p.end;
    return wrap_range(ctx, r);
  });
}

JSValue select_node_content(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    node* n = unwrap_node(ctx, arg(argc, argv, 0));
    if (!n) return JS_FALSE;
    select(ctx, s, node_start(n), node_end(n));
    return JS_TRUE;
  });
}

// Arguments are converted from the last to the first, an order scripts can observe through
// conversions that run their code. Inside the callback a failed conversion leaves as om::js_error,
// with the script's exception already pending.
JSValue set_base_and_extent(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t focus_offset = 0, anchor_offset = 0;
  if (argc > 3 && JS_ToInt32(ctx, &focus_offset, argv[3]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    node* focus = unwrap_node(ctx, arg(argc, argv, 2));
    if (argc > 1 && JS_ToInt32(ctx, &anchor_offset, argv[1]) < 0) throw om::js_error();
    node* anchor = unwrap_node(ctx, arg(argc, argv, 0));
    // A missing node gives a default bookmark for that end. The position is normalised only for
    // attached nodes; others keep the offset as given.
    auto position = [](node* n, int32_t offset) {
      if (!n) return bookmark();
      bookmark b(n, offset, false);
      if (n->is_attached()) n->normalize_position(b);
      return b;
    };
    select(ctx, s, position(anchor, anchor_offset), position(focus, focus_offset));
    return JS_TRUE;
  });
}

// Gives an empty text when either end has lost its node, instead of walking between detached
// positions.
JSValue to_string(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    selection_ctx* s = this_selection(this_val);
    html::view* v = view_of(ctx);
    if (!valid(s->anchor) || !valid(s->caret)) return new_string(ctx, tool::chars());
    return new_string_from_wide(ctx, s->selected_text(v)());
  });
}

// The accessors have no setters, so scripts change the selection through the functions alone. The
// last number of the `collapse` entries arrives there as `kind`.
const JSCFunctionListEntry selection_members[] = {
    string_entry("[Symbol.toStringTag]", "Selection"),
    accessor("isCollapsed", is_collapsed, nullptr),
    accessor("commonAncestorContainer", common_ancestor, nullptr),
    accessor("anchorNode", end_node<false>, nullptr),
    accessor("anchorOffset", end_offset<false>, nullptr),
    accessor("focusNode", end_node<true>, nullptr),
    accessor("focusOffset", end_offset<true>, nullptr),
    accessor("rangeCount", range_count, nullptr),
    accessor("type", type, nullptr),
    function_entry("collapse", 0, collapse, to_caret),
    function_entry("collapseToEnd", 0, collapse, to_end),
    function_entry("collapseToStart", 0, collapse, to_start),
    function_entry("containsNode", 1, contains_node),
    function_entry("empty", 0, empty),
    function_entry("extend", 2, extend),
    function_entry("getRangeAt", 1, get_range_at),
    function_entry("selectNodeContent", 1, select_node_content),
    function_entry("selectAllChildren", 1, select_node_content),
    function_entry("setBaseAndExtent", 4, set_base_and_extent),
    function_entry("setPosition", 0, collapse, to_caret),
    function_entry("toString", 0, to_string),
};

// Adapts refuse_construction to the signature of a constructor that takes a magic number.
JSValue refuse(JSContext* ctx, JSValueConst, int, JSValueConst*, int) { return refuse_construction(ctx, JS_UNDEFINED, 0, nullptr); }

}  // namespace

// The class is registered first, so that its id exists when the object is made. The reference is
// taken after the object was created, so a failure there has none to give back; from then on the
// finalizer owns it.
JSValue wrap_selection(JSContext* ctx, html::selection_ctx* s) {
  if (!s) return JS_NULL;
  register_class(JS_GetRuntime(ctx), selection_class);
  JSValue obj = JS_NewObjectClass(ctx, int(selection_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  s->add_ref();
  JS_SetOpaque(obj, s);
  return obj;
}

// The selection context of the element's controls, else of its nearest ancestor's.
JSValue element_get_selection(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    for (html::element* e = this_element(ctx, this_val); e; e = e->parent_element()) {
      for (tool::handle<html::ctl> c = e->behaviors; c;) {
        if (html::selection_ctx* s = c->selection_context()) return wrap_selection(ctx, s);
        // The next control is held by its own handle before `c` lets go of the current one, which
        // may be what keeps the chain alive.
        tool::handle<html::ctl> next = c->next;
        c = next;
      }
      // The document's own controls are asked too, then the climb ends.
      if (e->is_document()) break;
    }
    return JS_NULL;
  });
}

// The constructor is published on the global object and again as Element.Selection. Defining a
// property consumes the value passed, hence the duplicate.
void define_selection_class(JSContext* ctx, JSValueConst global) {
  JSValue ctor = define_dom_class(ctx, selection_class, selection_members, int(std::size(selection_members)), refuse,
                                  0, 0, global, JS_PROP_CONFIGURABLE);
  JSValue element_ctor = JS_GetPropertyStr(ctx, global, "Element");
  if (JS_IsObject(ctor) && JS_IsObject(element_ctor))
    JS_DefinePropertyValueStr(ctx, element_ctor, "Selection", JS_DupValue(ctx, ctor), JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, element_ctor);
}

}  // namespace qjs
