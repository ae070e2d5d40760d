/*
 * Fills or releases the process-wide name tables under the global lock; a flag makes a repeated
 * call in the same direction do nothing.
 */
#include "dom/name_tables.h"
#include "base/global_lock.h"
#include "base/scope.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/ports/style.h"
#include "dom/tag_table.h"

namespace html {

namespace {
bool built = false;
}

void build_name_tables(bool build) {
  tool::critical_section::guard lock(tool::global_lock());
  if (build && !built) {
    built = true;
    tag::register_builtin_tags();
    intern_attribute_names();
    css_property::register_builtin_properties();
    if (style_services* s = installed_style_services()) s->build_tag_defaults();
  } else if (!build && built) {
    // A later build then runs the whole sequence again, registrations included.
    built = false;
    tag::process_table().release_defaults();
  }
}

}  // namespace html
