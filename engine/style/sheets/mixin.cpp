#include "style/sheets/mixin.h"

namespace html {

namespace {

// Containers nest at most this deep in a substituted value; deeper parts are copied as they are.
constexpr int max_substitution_depth = 64;

tool::value substitute(const tool::value& v, const mixin_arguments& args, int depth) {
  if (depth > max_substitution_depth) return v;
  if (v.is_string() && v.units() == uint32_t(tool::string_kind::plain_narrow)) {
    tool::value found;
    if (args.find(tool::ustring(v.get_chars()), found)) return found;
    return v;
  }
  if (v.is_array()) {
    tool::array_value* a = v.get_array();
    if (!a) return v;
    tool::array<tool::value> items;
    for (const tool::value& item : a->items) items.push(substitute(item, args, depth + 1));
    return tool::value::make_array(items(), v.units());
  }
  if (v.is_map() || v.is_function()) {
    tool::function_value* f = v.get_function();
    if (!f) return v;
    tool::handle<tool::function_value> copy(new tool::function_value(f->name));
    for (const auto& e : f->args.entries()) copy->args[e.key] = substitute(e.value, args, depth + 1);
    return v.is_map() ? tool::value::make_map(copy) : tool::value::make_function(copy);
  }
  return v;
}

}  // namespace

tool::value substitute_mixin_arguments(const tool::value& v, const mixin_arguments& args) {
  return substitute(v, args, 0);
}

}  // namespace html
