// Declaration lists: the property declarations of one source of style (a rule block, a tag's
// defaults, an element's style attribute, its runtime styles). Declarations are kept as they come;
// "!important" ones are kept apart and applied only in the important pass, after every source's
// normal declarations. A runtime style map replaces instead of appending and remembers how much
// update work its changes need.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/dictionary.h"
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/ports/style.h"

namespace html {

class style_bag;

// Property ids the lists read as they are added.
constexpr int PROP_STYLE_SET = 216;
constexpr int PROP_STYLE_SET_BASE = 217;
constexpr int PROP_APPEARANCE = 218;

struct declaration {
  int32_t property = 0;
  tool::value value;
};

class style_prop_list : public style_prop_bag {
 public:
  // Row 0: ordinary, row 1: important. "style-set", "style-set-base" and "appearance" are also
  // remembered, whatever the row.
  virtual bool add(uint32_t property, const tool::value& v, uint8_t row);
  // One value as it is, several (or none) as one array value.
  virtual bool add_values(uint32_t property, tool::slice<tool::value> values, uint8_t row);
  // A declaration whose name reads as an attribute ("-name" or attr(name)), and a variable.
  void add_custom_property(const tool::string& name, const tool::value& v) { custom_properties[name] = v; }
  void add_variable(const tool::string& name, const tool::value& v) { variables[name] = v; }

  bool apply(element_context& ctx, style& target, uint32_t key, int pass) override;
  void apply_variables(element_context& ctx, style& target) override;
  void style_set_name(tool::string& name) const override;
  void style_set_base_name(tool::string& name) const override;
  int32_t appearance(int32_t& code) const override;
  bool has_important() const override { return !important.is_empty(); }
  bool is_prop_list() const override { return true; }
  tool::value to_value() const override;
  // The "properties" map of the script view: ordinary values, important ones wrapped in a function
  // value named "!important"; a property declared several times shows once, with its last value.
  tool::value properties_value() const;

  tool::array<declaration> declarations;
  tool::array<declaration> important;
  tool::dictionary<tool::string, tool::value, 11> custom_properties;
  tool::dictionary<tool::string, tool::value, 11> variables;
  tool::weak_handle<style_bag> owner;  // the bag whose sheet declared the list
  tool::string style_set;
  tool::string style_set_base;
  int32_t appearance_code = UNDEFINED_VALUE;

 protected:
  virtual const char16_t* type_name() const { return u"default-style"; }
};

// The list parsed from an element's style attribute.
class inline_style_prop_list : public style_prop_list {
 protected:
  const char16_t* type_name() const override { return u"inline-style"; }
};

// An element's runtime styles: one entry per property; setting the undefined value removes it.
class style_prop_map : public style_prop_list {
 public:
  // False when nothing changed (the same value again, or removing an absent property).
  bool add(uint32_t property, const tool::value& v, uint8_t row) override;
  bool is_runtime_map() const override { return true; }
  bool set_property(uint32_t property, const tool::value& v) override { return add(property, v, 0); }
  int32_t change_class() const override { return change_class_; }

  int32_t change_class_ = 0;  // the largest change class of the properties set through the map

 protected:
  const char16_t* type_name() const override { return u"runtime-style"; }
};

// The appearance code of a value: 0 auto, 1 none, 2 default, an integer as it is, INHERIT_VALUE for
// inherit, UNDEFINED_VALUE when the value gives none.
int32_t appearance_from_value(const tool::value& v);
const tool::enum_descriptor* appearance_keywords();

}  // namespace html
