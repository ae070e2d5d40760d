// What the cascade needs of the style-value converters: writing one declaration into a computed
// style, resolving a font size against the parent's, and reading a property back. The converters
// install themselves once at start-up; until then declarations write nothing.
#pragma once
#include "base/slice.h"
#include "base/value.h"
#include "style/values/length_triple.h"

namespace html {

class element_context;
class style;
class style_bag;
class view;

class style_values {
 public:
  virtual ~style_values() = default;
  // Writes one declaration (a slice of one value, or the items of a multi-part value) into the
  // target; the declaring bag (or null) resolves URLs and constants. False for ids it does not
  // handle; a value the property cannot use leaves the style unchanged.
  virtual bool apply_style_property(element_context& ctx, style& target, int property,
                                    tool::slice<tool::value> values, style_bag* declaring) = 0;
  // The declared font size resolved against the parent's size and the view's resolution.
  virtual length_triple compute_font_size(const length_triple& declared, const length_triple& parent,
                                          view* v) = 0;
  // The property's value as scripts read it: undefined for an undefined field.
  virtual tool::value get_style_property(const style& s, int property) = 0;
};

void install_style_values(style_values* values);
style_values* installed_style_values();

// Forward to the installed converters: false, the declared size and undefined without them.
bool apply_style_property(element_context& ctx, style& target, int property, tool::slice<tool::value> values,
                          style_bag* declaring);
length_triple compute_font_size(const length_triple& declared, const length_triple& parent, view* v);
tool::value get_style_property(const style& s, int property);

}  // namespace html
