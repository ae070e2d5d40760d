/*
 * Collects declarations in two arrays, ordinary and important, and replays them in insertion order
 * through apply_style_property onto a target style. Pass 1 replays the important array; any other
 * pass first copies the custom properties and then replays the ordinary array. Variables go in
 * through a separate call. Style set names and the appearance code are picked out while adding, so
 * they can be read without a scan. The runtime map narrows adding to one entry per property and
 * reports whether anything changed.
 */
#include "base/utf.h"
#include "style/sheets/style_prop_list.h"
#include <algorithm>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"
#include "style/sheets/style_bag.h"
#include "style/values/value_parser.h"

namespace html {

const tool::enum_descriptor* appearance_keywords() {
  static const tool::enum_descriptor::entry entries[] = {{0, u"auto"}, {1, u"none"}, {2, u"default"}};
  static const tool::enum_descriptor descriptor{entries, 3};
  return &descriptor;
}

// The word inherit is not in the keyword table, so it is tested separately; unknown words give
// UNDEFINED_VALUE.
static int32_t appearance_from_text(tool::wchars text) {
  if (tool::eq_ci(text, tool::wchars(u"inherit"))) return INHERIT_VALUE;
  const tool::enum_descriptor* d = appearance_keywords();
  for (size_t i = 0; i < d->count; ++i)
    if (tool::eq_ci_z(text, d->entries[i].name)) return d->entries[i].value;
  return UNDEFINED_VALUE;
}

int32_t appearance_from_value(const tool::value& v) {
  if (v.is_undefined()) return UNDEFINED_VALUE;
  // Null values are told apart by their units: 0xAFEE takes the path of the word none and gives 1,
  // 0xAFEF that of auto and gives 0.
  if (v.is_null()) {
    if (v.units() == 0xFFFF) return INHERIT_VALUE;
    if (v.units() == 0xAFEE) return appearance_from_text(tool::wchars(u"none"));
    if (v.units() == 0xAFEF) return appearance_from_text(tool::wchars(u"auto"));
    return UNDEFINED_VALUE;
  }
  // The descriptor is compared by address, so an enum value counts only when built on the static
  // table above.
  if (v.is_enum()) return v.enum_def() == appearance_keywords() ? int32_t(v.units()) : UNDEFINED_VALUE;
  if (v.is_string()) return appearance_from_text(v.get_chars());
  if (v.is_int()) return v.get_int();
  return UNDEFINED_VALUE;
}

bool style_prop_list::add(uint32_t property, const tool::value& v, uint8_t row) {
  (row == 1 ? important : declarations).push(declaration{int32_t(property), v});
  // The last call wins here, even when an ordinary declaration follows an important one.
  switch (int(property)) {
    case PROP_STYLE_SET:
      style_set = tool::to_string(v);
      break;
    case PROP_STYLE_SET_BASE:
      style_set_base = tool::to_string(v);
      break;
    case PROP_APPEARANCE:
      appearance_code = appearance_from_value(v);
      break;
    default:
      break;
  }
  return true;
}

bool style_prop_list::add_values(uint32_t property, tool::slice<tool::value> values, uint8_t row) {
  if (values.length == 1) return add(property, values[0], row);
  return add(property, tool::value::make_array(values), row);
}

// The items of an array value, else the value alone. An "a / b" pair is one value, also when the
// declaration holds nothing else.
static tool::slice<tool::value> declared_values(const tool::value& v) {
  // The slice points into the array or at the value itself, so the declaration must outlive its
  // use.
  if (v.is_array() && v.units() != SLASH_PAIR)
    if (tool::array_value* a = v.get_array()) return a->items();
  return tool::slice<tool::value>(&v, 1);
}

bool style_prop_list::apply(element_context& ctx, style& target, uint32_t, int pass) {
  if (pass == 1) {
    for (const declaration& d : important)
      apply_style_property(ctx, target, d.property, declared_values(d.value), nullptr);
    return !important.is_empty();
  }
  for (const auto& e : custom_properties.entries())
    target.custom_properties.set(tool::intern_symbol(e.key.chars()), e.value);
  // The handle keeps the bag alive through the loop; it is null once the bag is gone.
  tool::handle<style_bag> bag = owner.lock();
  for (const declaration& d : declarations)
    apply_style_property(ctx, target, d.property, declared_values(d.value), bag);
  return false;
}

void style_prop_list::apply_variables(element_context&, style& target) {
  for (const auto& e : variables.entries()) target.variables.set(tool::intern_symbol(e.key.chars()), e.value);
}

// An empty field leaves the name found so far, so a source that declares none does not erase
// another's.
static void take_name(tool::string& out, const tool::string& field) {
  if (!field.is_empty() && !out.shares_block_with(field)) out = field;
}

void style_prop_list::style_set_name(tool::string& name) const { take_name(name, style_set); }
void style_prop_list::style_set_base_name(tool::string& name) const { take_name(name, style_set_base); }

// The code is written only when one was declared; the return value tells the two cases apart.
int32_t style_prop_list::appearance(int32_t& code) const {
  if (appearance_code != UNDEFINED_VALUE) code = appearance_code;
  return appearance_code;
}

tool::value style_prop_list::properties_value() const {
  tool::value props = tool::value::make_map();
  auto key_of = [](int32_t id) { return tool::value(tool::ansi_to_ustring(css_property::name(id)())); };
  for (const declaration& d : declarations) props.set_prop(key_of(d.property), d.value);
  // Important values go in second, so they replace an ordinary value of the same property in the
  // map.
  for (const declaration& d : important) {
    tool::handle<tool::function_value> f = new tool::function_value(tool::ustring(u"!important"));
    f->args.set(d.value);
    props.set_prop(key_of(d.property), tool::value::make_function(f));
  }
  return props;
}

tool::value style_prop_list::to_value() const {
  tool::value map = tool::value::make_map();
  map.set_prop("type", tool::value(type_name()));
  map.set_prop("properties", properties_value());
  return map;
}

// Setting 10 stores it and gives true, 10 again gives false, 20 removes the old entry and appends
// the new one, undefined removes it, and undefined once more gives false. The value is resolved
// first so that the comparison sees its final form.
bool style_prop_map::add(uint32_t property, const tool::value& given, uint8_t) {
  tool::value v = given;
  v.resolve();
  for (int i = 0; i < declarations.length(); ++i) {
    if (declarations[i].property != int32_t(property)) continue;
    if (declarations[i].value == v) return false;
    declarations.remove(i, 1);
    if (v.is_undefined()) return true;
    break;
  }
  if (v.is_undefined()) return false;
  // The class only grows, so a later small change does not hide an earlier large one.
  change_class_ = std::max(change_class_, css_property::change_class(int(property)));
  return style_prop_list::add(property, v, 0);
}

}  // namespace html
