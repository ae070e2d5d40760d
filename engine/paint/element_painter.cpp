// The element painting pipeline: visibility, drawing context, opacity layers, transforms, and the
// order of an element's layers.
#include "paint/element_painter.h"
#include "paint/scrollbar_painter.h"
#include <cmath>
#include "dom/element_state.h"
#include "dom/ports/control.h"
#include "graphics/layer.h"
#include "graphics/path.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/filter_graph.h"
#include "paint/list_marker_painter.h"
#include "paint/shadow_painter.h"

namespace html {

namespace {

// Keeps the drawing context of the surface and the thread's painting element for one element.
class drawing_context_scope {
 public:
  drawing_context_scope(gool::graphics* g, element* owner, const style* s)
      : g_(g), style_(g->current_style), element_(g->current_element), thread_element_(painting_root()) {
    g->current_style = s;
    g->current_element = owner;
    (void)thread_element_;
  }
  ~drawing_context_scope() {
    g_->current_style = style_;
    g_->current_element = element_;
  }
  drawing_context_scope(const drawing_context_scope&) = delete;
  drawing_context_scope& operator=(const drawing_context_scope&) = delete;

 private:
  gool::graphics* g_;
  const style* style_;
  element* element_;
  element* thread_element_;
};

// Opacity 0..255; undefined and inherited read as opaque.
int32_t opacity_of(const style& s) {
  int32_t o = fold_opacity(s.opacity);
  return o < 0 ? 255 : o > 255 ? 255 : o;
}

// A transform that turns (or skews) the axes: axis-aligned clips under it clip to bounding boxes.
bool turns(const gool::matrix& m) { return std::fabs(m.m12) > 1e-6f || std::fabs(m.m21) > 1e-6f; }

// Asks the element's controls, in chain order, to draw one layer; true when one drew it instead.
using control_layer_hook = bool (ctl::*)(view*, element*, gool::graphics*, gool::point);
bool controls_draw(element* el, view* v, gool::graphics* g, gool::point at, control_layer_hook hook) {
  // The chain may change under a control's drawing: hold each control while it draws.
  for (tool::handle<ctl> c = el->behaviors; c; c = c->next)
    if (((*c).*hook)(v, el, g, at)) return true;
  return false;
}

}  // namespace

// Runs the layers of one element box in their order.
void draw_content_with_handlers(element* el, view* v, gool::graphics* g, gool::point at,
                                bool allow_control_painting) {
  // A control that paints the element's content itself (a cached bitmap) may take it all.
  if (allow_control_painting && (el->flags2 & FLAG2_CONTROL_DRAWS) && el->behaviors) {
    tool::handle<ctl> first = el->behaviors;
    if (first->paint_content(v, g, el, at)) return;
  }
  const style& s = style_of(v, el);
  bool clips = clips_overflow(s);
  // Background layer.
  bool done = el->behaviors && controls_draw(el, v, g, at, &ctl::draw_background);
  if (!done && (el->flags & FLAG_HOST_BACKGROUND)) done = v && v->draw_background_hook(el, g, at);
  if (!done) {
    element_draw_background(el, v, g, at);
    if (!clips) element_draw_border(el, v, g, at);
  }
  // Content layer, clipped to the rounded background area when the element clips its overflow.
  // Under a turning transform the clip the content scope sets is only the bounding box of the
  // turned area: the area itself goes in the layer then.
  // A script's content painter comes before the controls: answering true it replaces them.
  bool host_content = (el->flags & FLAG_HOST_CONTENT) && v && v->draw_content_hook(el, g, at);
  if (!host_content) host_content = el->behaviors && controls_draw(el, v, g, at, &ctl::draw_content);
  if (!host_content) {
    tool::handle<gool::path> shape;
    if (clips) {
      element_boxes b = boxes_of(el, at);
      box_radii rr = resolve_radii(s, v, el, b.border);
      if (rr.rounded) {
        shape = g->create_path();
        if (shape) {
          gool::rectf r = gool::to_rectf(b.border);
          shape->add_rounded_rect(r.origin(), r.dimension(), rr.c[0], rr.c[1], rr.c[2], rr.c[3]);
        }
      } else if (turns(g->get_transform())) {
        shape = g->create_path();
        if (shape) shape->add_rect(gool::to_rectf(paint_clip_area(el, v).offset(at)));
      }
    }
    if (shape) g->push_layer_path(shape, 255);
    // A running effect may paint the content itself.
    if (!(el->animations && el->animations->paint_content(v, g, el, at))) element_draw_content(el, v, g, at, true);
    if (shape) g->pop_layer();
  }
  if (clips) element_draw_border(el, v, g, at);
  draw_scrollbars(el, v, g, at);
  // Foreground layer.
  bool host_fore = el->behaviors && controls_draw(el, v, g, at, &ctl::draw_foreground);
  if (!host_fore) host_fore = (el->flags & FLAG_HOST_FOREGROUND) && v && v->draw_foreground_hook(el, g, at);
  if (!host_fore) element_draw_foreground(el, v, g, at);
  if (el->behaviors) {
    controls_draw(el, v, g, at, &ctl::draw_outline);
    controls_draw(el, v, g, at, &ctl::draw_extra);
  }
  if ((el->flags & FLAG_HOST_OUTLINE) && v) v->draw_outline_hook(el, g, at);
}

namespace {

void draw_layered(element* el, view* v, gool::graphics* g, gool::point at, int32_t opacity) {
  const style& s = style_of(v, el);
  if (has_filters(s.filter)) {
    // The layer takes in what the filters spread beyond the painted box (blurs, drop shadows).
    int32_t reach[4];
    filter_reach(v, el, *s.filter, reach);
    gool::rect r = paint_box_of(el, v, at).inflate(reach[0], reach[1], reach[2], reach[3]);
    if (r.empty()) return;
    gool::layer l(g, r, uint8_t(opacity), filter_callback(v, el, s.filter));
    draw_content_with_handlers(el, v, g, at);
  } else if (opacity == 255) {
    draw_content_with_handlers(el, v, g, at);
  } else if (opacity > 0) {
    // The layer's pixels are allocated: keep it inside the clip when the clip is in the same space.
    gool::rect r = paint_box_of(el, v, at);
    if (g->get_transform().is_identity()) r = r & g->clip_rect();
    if (r.empty()) return;
    gool::layer l(g, r, uint8_t(opacity));
    draw_content_with_handlers(el, v, g, at);
  }
}

// The box a background or foreground covers by its clip: padding-box 1, margin-box 2, content-box
// 3, anything else the border box.
gool::rect layer_area(const element_boxes& b, int32_t clip) {
  return clip == 1 ? b.padding : clip == 2 ? b.margin : clip == 3 ? b.content : b.border;
}

}  // namespace

gool::rect paint_box_of(element* el, view* v, gool::point at) {
  element_boxes b = boxes_of(el, at);
  gool::rect r = box_shadow_area(style_of(v, el), v, el, b.border);
  if (el->layout->scroll_width != UNDEFINED_SIZE && el->layout->scroll_height != UNDEFINED_SIZE)
    r.unite(gool::rect(at, gool::size(el->layout->scroll_width, el->layout->scroll_height)));
  return r;
}

bool clips_overflow(const style& s) {
  int32_t x = s.overflow_x, y = s.overflow_y;
  if (!is_set(x)) x = 0;
  if (!is_set(y)) y = 0;
  return std::max(x, y) > 0;
}

element_boxes boxes_of(const element* el, gool::point at) {
  const layout_data& d = *el->layout;
  element_boxes b;
  gool::rect box(at, gool::size(d.width, d.height));
  gool::rect padding = box.inflate(d.paddings[0], d.paddings[1], d.paddings[2], d.paddings[3]);
  b.border = padding.inflate(d.borders[0], d.borders[1], d.borders[2], d.borders[3]);
  b.margin = b.border.inflate(d.margins[0], d.margins[1], d.margins[2], d.margins[3]);
  for (int i = 0; i < 4; ++i) b.borders[i] = int32_t(d.borders[i]) + d.insets_a[i];
  b.padding = b.border.inflate(-b.borders[0], -b.borders[1], -b.borders[2], -b.borders[3]);
  b.content = b.padding.inflate(-(d.paddings[0] + d.insets_b[0]), -(d.paddings[1] + d.insets_b[1]),
                                -(d.paddings[2] + d.insets_b[2]), -(d.paddings[3] + d.insets_b[3]));
  return b;
}

void element_draw(element* el, view* v, gool::graphics* g, gool::point at, bool allow_animation_painting) {
  if (!el || !g || (v ? v->skip_element(g, el) : view::painted_in_own_pass(g, el))) return;
  style_port* used = el->used_style_for(v);
  el->previous_style = el->computed_style;
  const style& s = style_of(v, el);
  if (!el->is_visible(v) || fold_opacity(s.opacity) == 0) return;
  if (g->backdrop_pass && s.backdrop_filter && s.backdrop_filter->items.length() > 0) return;
  (void)used;
  element* owner = el;
  if (el->is_text_block() && !el->is_element()) owner = el->parent_element();
  drawing_context_scope context(g, owner, &s);
  // A running effect may paint the whole element itself.
  if (allow_animation_painting && el->animations && el->animations->paint_element(v, g, el, at)) return;
  element* saved_root = painting_root();
  if (!saved_root) set_painting_root(el);
  el->ensure_layout(v);
  int32_t opacity = opacity_of(s);
  if (opacity > 0) {
    if (has_outline(s)) ++g->draw_count_of_outlines;
    if (!s.transforms || s.transforms->items.length() == 0) {
      draw_layered(el, v, g, at, opacity);
      el->flags |= FLAG_PAINTED;
    } else {
      gool::matrix m;
      element_transform_matrix(el, v, m, at);
      // A degenerate transform (scale(0)) draws nothing of the element.
      if (std::fabs(m.determinant()) > 1e-7f && std::isfinite(m.determinant()) && std::isfinite(m.dx) &&
          std::isfinite(m.dy)) {
        gool::state_scope keep(g);
        g->transform(m);
        draw_layered(el, v, g, at, opacity);
        el->flags |= FLAG_PAINTED;
      }
    }
  }
  if (!saved_root) set_painting_root(nullptr);
}

bool element_transform_matrix(element* el, view* v, gool::matrix& m, gool::point at) {
  const style& s = style_of(v, el);
  m = gool::matrix();
  if (!s.transforms) return false;
  element_boxes b = boxes_of(el, at);
  paint_pixels px(v, el);
  // The list's matrix about the origin, for the border box at (0, 0); then moved to the box.
  xform x = transforms_matrix(*s.transforms, px, float(b.border.width()), float(b.border.height()),
                              s.transform_origin_x, s.transform_origin_y);
  gool::matrix t{x.a, x.b, x.c, x.d, x.e, x.f};
  gool::matrix to_box{1, 0, 0, 1, float(-b.border.left), float(-b.border.top)};
  gool::matrix back{1, 0, 0, 1, float(b.border.left), float(b.border.top)};
  m = to_box * t * back;
  return true;
}

void element_draw_background(element* el, view* v, gool::graphics* g, gool::point at) {
  draw_positioned_children(el, v, g, at, true);
  const style& s = style_of(v, el);
  if (has_background(s)) {
    gool::rect r = layer_area(boxes_of(el, at), s.background.clip);
    paint_background(s, v, g, r, el, at);
  }
  if (has_list_marker(s)) paint_list_marker(el, v, g, at);
  if (el->before_element() || el->after_element()) element_draw_generated(el, v, g, at, -1);
}

void element_draw_border(element* el, view* v, gool::graphics* g, gool::point at) {
  const style& s = style_of(v, el);
  element_boxes b = boxes_of(el, at);
  paint_box_shadows(s, v, g, b.border, b.borders, el);
  paint_borders(s, v, g, b.border, b.borders, el);
}

void element_draw_foreground(element* el, view* v, gool::graphics* g, gool::point at) {
  const style& s = style_of(v, el);
  if (has_foreground(s, el)) {
    gool::rect r = layer_area(boxes_of(el, at), s.foreground.clip);
    paint_foreground(s, v, g, r, el);
  }
  draw_floats(el, v, g, at);
  if (el->before_element() || el->after_element()) element_draw_generated(el, v, g, at, 1);
}

void element_draw_outline(element* el, view* v, gool::graphics* g, gool::point at) {
  const style& s = style_of(v, el);
  if (has_outline(s)) {
    if ((el->state & state_bits::POPUP) && g->root_element && g->root_element != el) return;
    paint_outline(s, v, g, boxes_of(el, at).border, el);
  }
  if (el->before_element() || el->after_element()) element_draw_generated(el, v, g, at, 2);
}

void element_draw_generated(element* el, view* v, gool::graphics* g, gool::point at, int32_t layer) {
  element* boxes[2] = {el->before_element(), el->after_element()};
  for (element* gen : boxes) {
    if (!gen) continue;
    int32_t z = style_of(v, gen).z_index;
    if (!is_set(z)) z = -1;
    if (z != layer) continue;
    gool::point p = gen->box_position();
    element_draw(gen, v, g, gool::point(at.x + p.x, at.y + p.y), true);
  }
}

}  // namespace html
