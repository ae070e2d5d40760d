// The process-wide name registries: tags, attribute symbols, style properties.
#pragma once

namespace html {

// With the flag: fills the tables once (tags, then the fixed attribute symbols, then the
// properties) and has the per-tag default styles built. Without it: releases the per-tag default
// styles; names, ids and codes stay.
void build_name_tables(bool build);

}  // namespace html
