// The ordered declaration sources of one element's cascade, and the settings they declare about
// the element as a whole (style set, its base, appearance). Applying the collector runs every
// source in order; the caller runs a normal pass and, when some source has important
// declarations, an important pass after it, so important declarations win whatever their order.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/ports/style.h"

namespace html {

class element_context;
class style;
class view;

class rule_collector {
 public:
  struct entry {
    uint32_t key = 0;  // handed to the source's apply: the parts it contributes
    tool::handle<style_prop_bag> source;
  };
  // A computed style contributes its character and paragraph parts; other sources everything.
  static constexpr uint32_t STYLE_KEY = 3;
  static constexpr uint32_t ALL_KEY = 127;

  // The element's base style (the parent's computed style); a private one makes the result private.
  void add_base_style(style* s);
  void add_source(style_prop_bag* bag);
  // Rules that style marked text; kept for the text-mark styling, not applied here.
  void add_conditional(style_prop_bag* bag);
  // Appends the other's sources; its style set (when named), privacy, important count and flags
  // are taken over.
  void merge(const rule_collector& other);
  // Applies every source in order in the pass (0 normal, 1 important); the target takes the
  // collector's flags. True when some source reported a change.
  bool apply(element_context& ctx, style& target, int pass);
  // Every source's variables, in order.
  void apply_variables(element_context& ctx, style& target);
  // The cascade into an empty working record: variables, the normal pass, the important pass when
  // needed, then inheritance from the base style.
  void compute(element_context& ctx, style& working, const style* base, view* v);

  bool must_be_private = false;
  tool::string style_set;
  tool::string style_set_base;
  int32_t appearance = UNDEFINED_VALUE;
  int32_t important_count = 0;
  uint32_t flags = 0;
  tool::array<entry> entries;
  tool::array<entry> conditional_entries;

 private:
  void read_settings(const style_prop_bag* bag);
};

}  // namespace html
