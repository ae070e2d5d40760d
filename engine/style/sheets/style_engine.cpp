#include "style/sheets/style_engine.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "style/sheets/calc_env.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/tag_defaults.h"
#include "style/values/property_values.h"

namespace html {

void install_style() {
  static cascade_services services;
  install_property_values();
  install_expression_evaluator();
  if (installed_style_services() == &services) return;
  install_style_services(&services);
  build_name_tables(true);
  // Tables built before the services came miss the tag defaults.
  if (!tag_defaults_of(TAG_HTML)) build_tag_default_styles();
}

}  // namespace html
