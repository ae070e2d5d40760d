// The script class Window: one object per top-level view, reaching the view weakly (a Window never
// keeps its window alive), opening new windows and modal dialogs, and placing, decorating and
// talking to the windows of the thread.
#pragma once
#include "base/resource.h"
#include "platform/windows/window_params.h"
#include "quickjs.h"
#include "view/host_view.h"
#include "xdomjs/script_class.h"

namespace qjs {

extern script_class window_class;

// The view's Window object (made on first need, then the same object for every context of the
// thread); null without a view. A new reference.
JSValue wrap_window(JSContext* ctx, html::host_view* v);
// The live view of a Window object; throws TypeError "Window was deleted" otherwise.
html::host_view* unwrap_window(JSContext* ctx, JSValueConst v);

void define_window_class(JSContext* ctx, JSValueConst global);

// Makes a top-level window (kind 5) or dialog (kind 6) with its view from the parameters; null
// when none could be made. The composition root installs it; without one scripts open no windows.
using window_maker = tool::handle<html::host_view> (*)(const mswin::window_params& params);
void set_window_maker(window_maker fn);

}  // namespace qjs
