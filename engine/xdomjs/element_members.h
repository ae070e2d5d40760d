// The natives of the Element members that live beside the class itself: tree changes and markup
// (element_tree.cpp), events and timers (element_events.cpp). element_class.cpp puts them into the
// member table in its order.
#pragma once
#include "base/asset.h"
#include "quickjs.h"

namespace qjs {

// ---- element_tree.cpp ----
JSValue element_append_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// The natives of this shape borrow this_val and argv: the engine keeps those references, so a
// native must not free them, and a value it keeps past the call needs its own JS_DupValue. The
// JSValue returned passes its reference to the caller; JS_EXCEPTION tells that an exception is
// pending.
JSValue element_insert_before(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_insert_after(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_swap_with(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_remove_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_replace_child(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_clear(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_content(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_append(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_prepend(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_insert_adjacent_html(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// The markup and text pairs have the accessor shapes of QuickJS, not the argc/argv one: the getter
// receives no arguments, the setter the assigned value. The kind of table entry must match the
// shape, since the engine calls through a pointer of the declared kind.
JSValue element_get_inner_html(JSContext* ctx, JSValueConst this_val);
// val is borrowed like an argument. To the engine the returned value matters as success or
// JS_EXCEPTION; an assignment expression yields the assigned value whatever the setter returns.
JSValue element_set_inner_html(JSContext* ctx, JSValueConst this_val, JSValueConst val);
JSValue element_get_outer_html(JSContext* ctx, JSValueConst this_val);
JSValue element_set_outer_html(JSContext* ctx, JSValueConst this_val, JSValueConst val);
JSValue element_get_inner_text(JSContext* ctx, JSValueConst this_val);
JSValue element_set_inner_text(JSContext* ctx, JSValueConst this_val, JSValueConst val);

// ---- element_events.cpp ----
JSValue element_add_event_listener(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// argc is the count the script passed and can be smaller than the length in the table entry.
// QuickJS fills argv with undefined up to that length; slots beyond it may be read only after a
// check of argc.
JSValue element_remove_event_listener(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_dispatch_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_post_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_click(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_xcall(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_post(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_on(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_off(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_query_command(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_exec_command(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_on_global_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_off_global_event(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue element_timer(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// ---- asset_class.cpp ----
// A new Asset object holding the asset with a reference; null for none.
JSValue wrap_asset(JSContext* ctx, hom_asset_t* asset);

}  // namespace qjs
