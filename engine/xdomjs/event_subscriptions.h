// Subscriptions of script handlers to events, as Element and Window members make them: handlers
// checked, names split at spaces, listener options read, entries removed by handler or by name.
#pragma once
#include "base/array.h"
#include "base/string.h"
#include "dom/element.h"
#include "quickjs.h"
#include "dom/ports/view.h"

namespace qjs {

struct listener_options {
  bool once = false, capture = false, passive = false;
};

// Throws TypeError "%s is not an event handler" unless the value is a function or has "handleEvent".
void require_event_handler(JSContext* ctx, JSValueConst v);
// The options argument at argv[at]: a boolean (capture) or an object of once, capture and passive.
listener_options read_listener_options(JSContext* ctx, int argc, JSValueConst* argv, int at);
// One subscription of the handler per space-separated name, owned by the element (none: the window's own).
void add_event_subscriptions(JSContext* ctx, tool::array<tool::handle<html::subscription>>& list,
                             html::element* owner, JSValueConst handler, const tool::ustring& names,
                             listener_options o);
// A handler removes its entries; anything else is a name (text) whose entries go.
void remove_event_subscriptions(JSContext* ctx, tool::array<tool::handle<html::subscription>>& list,
                                JSValueConst what);

}  // namespace qjs
