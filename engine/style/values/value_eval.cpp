/*
 * Replaces values that depend on an element with what its context gives: length() calls become
 * variables or defaults, colour functions become colours, and other values pass through. The
 * length and colour readers evaluate first and convert afterwards, answering an undefined length
 * or transparent black when nothing usable comes out.
 */
#include "style/values/value_eval.h"
#include "base/utf.h"
#include "style/values/color_functions.h"
#include "style/values/length_text.h"

namespace html {

tool::value eval_length_function(const element_context& ctx, const tool::value& f) {
  if (!f.is_function() || !(f.get_function()->name() == tool::wchars(u"length"))) return f;
  const tool::function_value& fn = *f.get_function();
  // Without a string as its name the call is undefined, even when it has a default.
  if (fn.args.size() < 1 || !fn.args.value(0).is_string()) return tool::value();
  tool::value found;
  if (ctx.lookup_variable(tool::ustring_to_utf8(fn.args.value(0).get_chars()), found)) return found;
  return fn.args.size() > 1 ? fn.args.value(1) : tool::value();
}

tool::value eval_style_value(const element_context& ctx, const tool::value& v) {
  if (v.is_function()) {
    tool::wchars name = v.get_function()->name();
    if (name == tool::wchars(u"length")) return eval_length_function(ctx, v);
    if (is_color_function(v)) return eval_color_function(ctx, v);
  }
  return v;
}

length_triple eval_length_value(const element_context& ctx, const tool::value& v) {
  tool::value x = v.is_function() && v.get_function()->name() == tool::wchars(u"length")
                      ? eval_length_function(ctx, v)
                      : v;
  length_triple out;
  // Clearing drops whatever a failed read may have left in the length.
  if (!length_from_value(out, x, as_number)) out.clear();
  return out;
}

gool::argb eval_color_value(const element_context& ctx, const tool::value& v) {
  tool::value x = is_color_function(v) ? eval_color_function(ctx, v) : v;
  gool::color c = color_from_value(x);
  if (c.is_null()) return gool::argb(0, 0, 0, 0);
  return gool::color_to_argb(c);
}

}  // namespace html
