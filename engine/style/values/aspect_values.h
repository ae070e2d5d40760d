// The "aspect" property: script functions a style rule attaches to the elements it matches, each
// with an optional module URL and arguments. Styles share the list until one of them changes it.
#pragma once
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"
#include "base/value.h"
#include "style/cascade/style_attachments.h"

namespace html {

// Adds the aspect, or replaces the one of the same name when its arguments differ (same arguments:
// nothing changes, the URL included). A list shared with another holder is copied first.
void aspects_set(tool::handle<handler_list_v::items>& list, const tool::string& name, const tool::string& url,
                 const tool::dictionary<tool::value, tool::value, 11>& args);
// Function values (name and arguments) and strings (a name), each optionally followed by a url.
void read_aspects(tool::handle<handler_list_v::items>& list, tool::slice<tool::value> values);
// An array of [name, url] pairs; undefined without a list.
tool::value aspects_to_value(const handler_list_v::items* list);

}  // namespace html
