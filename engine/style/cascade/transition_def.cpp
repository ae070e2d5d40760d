/*
 * Records which properties a style animates and with what timing, and tells whether a change
 * between two styles touches one of them. apply_transition_item is the way in: it refuses a
 * template without easing, gives the style a definition of its own if needed, and passes the
 * template on to be expanded into longhands and stored under each id. Styles without transitions
 * can share a single empty definition, recognised by its address. needs_transition reads values
 * through the installed converters, so it reports no change until they are installed.
 */
#include "style/cascade/transition_def.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"

namespace html {

namespace {

// Shorthand property ids and the longhands their transitions animate, in entry order.
struct expansion {
  uint16_t shorthand;
  uint8_t count;
  uint16_t longhands[8];
};

// Rows are expanded one level only, so they must list final longhands: the background row names 54
// to 57 itself and not 53. A row holds at most eight ids.
const expansion expansions[] = {
    {6, 3, {8, 16, 5}},                                  // font
    {35, 2, {32, 33}},                                   // text-selection
    {42, 2, {41, 40}},                                   // size
    {49, 7, {54, 55, 56, 57, 241, 52, 51}},              // background
    {53, 4, {54, 55, 56, 57}},                           // background-position
    {59, 4, {60, 61, 62, 63}},                           // background-offset
    {64, 2, {65, 66}},                                   // background-size
    {70, 8, {72, 74, 78, 80, 82, 84, 87, 89}},           // border
    {71, 2, {72, 74}},                                   // border-bottom
    {76, 4, {72, 78, 82, 87}},                           // border-color
    {77, 2, {78, 80}},                                   // border-left
    {81, 2, {82, 84}},                                   // border-right
    {86, 2, {87, 89}},                                   // border-top
    {90, 4, {74, 80, 84, 89}},                           // border-width
    {91, 4, {92, 93, 94, 95}},                           // margin
    {96, 4, {97, 98, 99, 100}},                          // padding
    {116, 4, {113, 115, 112, 114}},                      // outline
    {129, 2, {130, 131}},                                // outline-shift
    {132, 8, {143, 144, 137, 138, 139, 140, 141, 142}},  // border-radius
    {133, 2, {137, 138}},                                // border-top-right-radius
    {134, 2, {139, 140}},                                // border-bottom-right-radius
    {135, 2, {141, 142}},                                // border-bottom-left-radius
    {136, 2, {143, 144}},                                // border-top-left-radius
    {147, 2, {148, 149}},                                // transform-origin
    {177, 7, {182, 183, 184, 185, 242, 180, 179}},       // foreground
    {181, 4, {182, 183, 184, 185}},                      // foreground-position
    {187, 2, {188, 189}},                                // foreground-size
};

// Only the easing decides. A template with a duration of 300 but blank easings both ways has no
// timing and is refused.
bool has_timing(const ease::easing& e) {
  return e.func || e.mirror || e.params.x1 != 0 || e.params.y1 != 0 || e.params.x2 != 0 || e.params.y2 != 0;
}

}  // namespace

int transition_def::item_entry(uint32_t property_id, bool create) {
  return items.get_index(property_id, create);
}

bool transition_def::needs_transition(const style& from, const style& to) const {
  style_values* values = installed_style_values();
  if (!values) return false;
  // Stops at the first differing value. Properties without an item are not compared, however much
  // they differ.
  for (const auto& e : items.entries())
    if (values->get_style_property(from, int(e.key)) != values->get_style_property(to, int(e.key)))
      return true;
  return false;
}

tool::handle<transition_def> no_transitions() {
  // Built once, on the first call. Each caller gets a handle to the same object, which makes the
  // pointer test in apply_transition_item work.
  static const tool::handle<transition_def> none(new transition_def());
  return none;
}

tool::slice<uint16_t> transition_longhands(uint32_t property) {
  for (const expansion& x : expansions)
    if (x.shorthand == property) return tool::slice<uint16_t>(x.longhands, x.count);
  return tool::slice<uint16_t>();
}

// Indexing creates a missing item. An existing one keeps its place in the order and has its timing
// overwritten, so the last template entered for a property wins.
void set_transition_item(uint32_t property, transition_def& def, const transition_item& item) {
  transition_item& t = def.items[property];
  // Takes the id being stored, not item.property, which may still name the shorthand.
  t.property = property;
  t.easing = item.easing;
  t.duration = item.duration;
  t.delay = item.delay;
  t.reverse_easing = item.reverse_easing;
  t.reverse_duration = item.reverse_duration;
  t.reverse_delay = item.reverse_delay;
}

// A template for margin (91) is entered as four items, 92 to 95, with the same timing; an id
// without a row is stored under itself.
void expand_transition_property(uint32_t property, transition_def& def, const transition_item& item) {
  tool::slice<uint16_t> longhands = transition_longhands(property);
  if (longhands.length == 0) {
    set_transition_item(property, def, item);
    return;
  }
  for (uint16_t id : longhands) set_transition_item(id, def, item);
}

bool apply_transition_item(style& s, const transition_item& item) {
  // Tested before the style is touched, so a refused template leaves its definition as it was.
  // Easing in one direction is enough.
  if (!has_timing(item.easing) && !has_timing(item.reverse_easing)) return false;
  // The shared "none" definition is never changed in place.
  if (!s.transitions || s.transitions.ptr() == no_transitions().ptr()) s.transitions = new transition_def();
  expand_transition_property(item.property, *s.transitions, item);
  return true;
}

}  // namespace html
