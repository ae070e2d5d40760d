/*
 * Reads the values of an aspect declaration into a list of named handlers, and turns such a list
 * back into script values. read_aspects walks the values and passes each name, url and argument
 * set to aspects_set. That function writes only through own, so a block shared by several styles
 * is copied before it changes.
 */
#include "style/values/aspect_values.h"
#include "base/utf.h"
#include "style/values/style_support.h"

namespace html {

namespace {

// This holder's own block: a copy when another holder shares it.
handler_list_v::items& own(tool::handle<handler_list_v::items>& list) {
  // A null handle gets a fresh block too, so the caller can write through the result without a
  // check.
  if (!list || list->get_ref_count() > 1) {
    tool::handle<handler_list_v::items> copy = new handler_list_v::items();
    if (list) copy->list = list->list;
    list = copy;
  }
  return *list;
}

}  // namespace

void aspects_set(tool::handle<handler_list_v::items>& list, const tool::string& name, const tool::string& url,
                 const tool::dictionary<tool::value, tool::value, 11>& args) {
  handler_list_v::item item;
  item.name = name;
  item.url = url;
  item.args = args;
  int found = -1;
  if (list)
    for (int i = 0; i < list->list.length(); ++i)
      if (list->list[i].name() == name()) {
        found = i;
        break;
      }
  if (found < 0) {
    own(list).list.push(item);
    return;
  }
  if (list->list[found].args.equal(args)) return;
  // The index was found in the old block but still fits: own copies the list in the same order.
  own(list).list[found] = item;
}

void read_aspects(tool::handle<handler_list_v::items>& list, tool::slice<tool::value> values) {
  for (size_t i = 0; i < values.length; ++i) {
    const tool::value& v = values[i];
    tool::string name;
    tool::dictionary<tool::value, tool::value, 11> args;
    if (v.is_function() && v.get_function()) {
      name = tool::ustring_to_ansi(v.get_function()->name());
      args = v.get_function()->args;
    } else if (v.is_string()) {
      name = tool::ustring_to_ansi(v.get_chars());
    } else {
      continue;
    }
    tool::string url;
    // The increment consumes the url together with its name; otherwise the next pass would look at
    // it as an entry of its own.
    if (i + 1 < values.length && value_is_url(values[i + 1]))
      url = tool::ustring_to_ansi(values[++i].get_chars());
    aspects_set(list, name, url, args);
  }
}

tool::value aspects_to_value(const handler_list_v::items* list) {
  if (!list) return tool::value();
  tool::value out = tool::value::make_array(0);
  for (const handler_list_v::item& item : list->list) {
    tool::value pair = tool::value::make_array(0);
    pair.push(tool::value::make_string(tool::ansi_to_ustring(item.name()), tool::string_kind::plain_narrow));
    pair.push(tool::value::make_string(tool::ansi_to_ustring(item.url()), tool::string_kind::url));
    out.push(pair);
  }
  return out;
}

}  // namespace html
