// Data objects of scripts as clipboard data sets and back: what a script drags and what a drop
// handler reads.
#pragma once
#include "base/resource.h"
#include "quickjs.h"
#include "view/clipboard.h"

namespace qjs {

// A data set from an object's properties: "text" (text), "html" (markup), "link" (a URL, or an
// object with "url" and "caption"), "json" (any value, kept as JSON text), "file" (a path or URL,
// or an array of them) and "image" (a Graphics.Image with pixels). Missing or undefined properties
// add nothing. TypeError "data object expected" for anything that is not an object; a getter's
// exception propagates (both as om errors).
tool::handle<html::clipboard::data> script_to_clipboard_data(JSContext* ctx, JSValueConst obj);

// A new object with the same properties for the items of the set (an image as Graphics.Image).
JSValue clipboard_data_to_script(JSContext* ctx, html::clipboard::data* set);

}  // namespace qjs
