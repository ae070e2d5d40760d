/*
 * Copies computed records, lays one over another when it serves as a declaration source, and reads
 * single values back out. A record used as a source writes its defined fields into the target
 * through copy_style_parts on the first pass, while its variables are merged by a separate call.
 * The readers turn stored fields into script values or plain answers and treat an undefined or
 * out-of-range request as an empty result. The shared empty record at the end is built on first
 * use.
 */
#include "style/cascade/style.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "style/cascade/style_values.h"

namespace html {

// Members left out of the initialiser list take their defaults, so hash_cache is 0 and hash()
// computes afresh for the copy.
style::style(const style& src)
    : style_port(src),
      char_style(src),
      para_style(src),
      rect_style(src),
      animated_effect(src.animated_effect),
      transitions(src.transitions),
      transforms(src.transforms),
      aspects(src.aspects),
      variables(src.variables),
      flags(src.flags) {
  variables.forget_hash();
}

tool::handle<style> new_private_style(const style* source) {
  tool::handle<style> s = new style();
  if (source) s->assign(*source);
  // Set after assign(), which leaves the target's own private mark alone.
  s->is_private = true;
  return s;
}

// The key is the part mask of copy_style_parts. Passes other than 0 write nothing, so the parts
// are laid down once.
bool style::apply(element_context&, style& target, uint32_t key, int pass) {
  if (pass == 0) copy_style_parts(target, this, key);
  return false;
}

void style::apply_variables(element_context&, style& target) {
  if (&target != this) target.variables.merge(variables);
}

// An empty field leaves the caller's name as it was, and a string that already shares the block
// needs no assignment.
static void take_name(tool::string& out, const tool::string& field) {
  if (!field.is_empty() && !out.shares_block_with(field)) out = field;
}

void style::style_set_name(tool::string& name) const { take_name(name, style_set); }
void style::style_set_base_name(tool::string& name) const { take_name(name, style_set_base); }

// Writes the code only when the field is defined, but returns the raw field, so the caller can see
// UNDEFINED_VALUE.
int32_t style::appearance(int32_t& code) const {
  int32_t a = para_style::appearance;
  if (a != UNDEFINED_VALUE) code = a;
  return a;
}

tool::value style::to_value() const {
  tool::value map = tool::value::make_map();
  for (int id = 0; id < css_property::PROP_TOTAL; ++id) {
    tool::value v = get_style_property(*this, id);
    if (v.is_undefined()) continue;
    tool::string name = css_property::name(id);
    map.set_prop(tool::value(tool::ansi_to_ustring(name())), v);
  }
  return map;
}

tool::value style::get_property_by_name(tool::chars name) const {
  if (name.length == 0) return tool::value();
  // "--accent" and "-accent" both look up the symbol "accent", because the loop strips each
  // leading dash.
  if (name[0] == '-') {
    while (name.length && name[0] == '-') name = name.sub(1);
    return variables.get(tool::intern_symbol(tool::string(name).c_str()));
  }
  int id = css_property::lookup(name);
  return id < 0 ? tool::value() : get_style_property(*this, id);
}

int32_t style::get_float() const {
  const tool::value& f = float_;
  if (f.is_enum()) return int32_t(f.units());
  if (f.is_int()) return f.get_int();
  return 0;
}

length_triple style::inset_side(int side) const {
  if (side < 0 || side > 3 || fold_keyword(border_style[side]) == 0) return length_triple();
  return border_width[side];
}

bool style::paints_box() const {
  if (color_is_defined(background_color) && !color_is_inherit(background_color)) return true;
  if (background_gradient || background.image.is_set() || box_shadow) return true;
  for (int side = 0; side < 4; ++side)
    if (fold_keyword(border_style[side]) != 0) return true;
  return fold_keyword(outline_style) != 0;
}

// Sides run left, top, right, bottom, so side 1 reads `top`. A missing unit or an expression has
// no plain number to give and yields undefined.
tool::value style::offset(int side) const {
  static const length_triple rect_style::*sides[4] = {&rect_style::left, &rect_style::top, &rect_style::right,
                                                      &rect_style::bottom};
  if (side < 0 || side > 3) return tool::value();
  const length_triple& l = this->*sides[side];
  if (!l.unit() || l.unit() == tool::expression) return tool::value();
  return tool::value::make_thousandths(l.number(), tool::length_unit(l.unit()));
}

}  // namespace html

namespace html {
style* null_style_record() {
  static style* shared = [] {
    style* s = new style();
    s->add_ref();  // held until exit
    return s;
  }();
  return shared;
}
}  // namespace html
