// Filter lists ("filter", "backdrop-filter") turned into the effect graph of a layer: each filter
// function becomes one call on the backend's graph builder, in list order, with its lengths in
// device pixels, its amounts as fractions and its angles in radians.
#pragma once
#include "dom/element.h"
#include "graphics/filter_graph_builder.h"
#include "graphics/graphics.h"
#include "style/cascade/style_attachments.h"

namespace html {

class style;

// Feeds the list to the builder; false when a drop-shadow is malformed (the calls made before it
// stay made). Functions of other names, and items that are not functions, are skipped.
bool build_filter_graph(view* v, element* el, const filter_v::list_t& list, gool::filter_graph_builder* b);

// The layer filter of the list for the element (the function keeps the list).
gool::layer_filter_fn filter_callback(view* v, element* el, const filter_v::list_t* list);

// How far the filtered picture reaches beyond what was painted, per side (left, top, right,
// bottom): blurs and drop shadows spread it. Bounded, like shadows.
void filter_reach(view* v, element* el, const filter_v::list_t& list, int32_t out[4]);

bool has_filters(const filter_v::list_t* list);

}  // namespace html
