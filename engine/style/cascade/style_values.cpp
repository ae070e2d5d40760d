/*
 * Holds the one installed converter object and forwards three calls to it, with a fallback result
 * for each while the pointer is null.
 */
#include "style/cascade/style_values.h"
#include <atomic>

namespace html {

namespace {
std::atomic<style_values*> installed{nullptr};
}

// Release pairs with the acquire load below: a thread that sees the pointer also sees what was
// written to the object before installing.
void install_style_values(style_values* values) { installed.store(values, std::memory_order_release); }
style_values* installed_style_values() { return installed.load(std::memory_order_acquire); }

bool apply_style_property(element_context& ctx, style& target, int property, tool::slice<tool::value> values,
                          style_bag* declaring) {
  // Loaded once, so the null test and the call use the same pointer.
  style_values* sv = installed_style_values();
  return sv && sv->apply_style_property(ctx, target, property, values, declaring);
}

length_triple compute_font_size(const length_triple& declared, const length_triple& parent, view* v) {
  style_values* sv = installed_style_values();
  return sv ? sv->compute_font_size(declared, parent, v) : declared;
}

tool::value get_style_property(const style& s, int property) {
  style_values* sv = installed_style_values();
  return sv ? sv->get_style_property(s, property) : tool::value();
}

}  // namespace html
