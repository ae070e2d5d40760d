#include "paint/effect_animator.h"

#include <algorithm>

#include "dom/element.h"
#include "dom/layout_data.h"
#include "dom/ports/view.h"
#include "graphics/graphics.h"
#include "graphics/ports/application.h"
#include "layout/layout_style.h"
#include "paint/box_painter.h"
#include "paint/element_painter.h"
#include "style/sheets/element_cascade.h"

namespace html {

namespace {

constexpr uint32_t EFFECT_FRAME_MS = 16;

// Effect kinds by family; the moving kinds come in fours: top, bottom, left, right.
enum : int32_t {
  KIND_BLEND = 1,
  KIND_BLEND_ATOP = 2,
  KIND_SLIDE = 3,
  KIND_SLIDE_OVER = 7,
  KIND_REMOVE = 11,
  KIND_SCROLL = 15,
  KIND_LAST = 18,
};
enum side : int32_t { TOP = 0, BOTTOM = 1, LEFT = 2, RIGHT = 3 };

// Durations of 0xFFFFFFFE and above (the unset markers) count as none.
uint32_t duration_ms(int32_t d) { return uint32_t(d) >= 0xFFFFFFFEu ? 0 : uint32_t(d); }

// Whether `a` is before `b` on the wrapping clock.
bool before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }

// Whether two styles show the element alike. The declared effect is left out: the element's
// animated copies of its style do not carry it.
bool same_style(style_port* a, style_port* b) {
  if (a == b) return true;
  style* x = as_style_record(a);
  style* y = as_style_record(b);
  return x && y && x->char_style::equal(*y) && x->para_style::equal(*y) && x->rect_style::equal(*y) &&
         transforms_equal(x->transforms, y->transforms) && x->flags == y->flags;
}

const animated_effect* declared_effect(style_port* s) {
  style* r = as_style_record(s);
  return r && r->animated_effect && r->animated_effect->effect != 0 ? r->animated_effect.ptr() : nullptr;
}

// The children take their inherited values again from the element's used style.
void restyle_children(view* v, element* el) {
  for (const tool::handle<node>& n : el->children)
    if (n->is_element()) static_cast<element*>(n.ptr())->request_restyle(v);
}

// The element's position in the view: the corner of its box, where the painting pipeline puts it.
gool::point view_position(view* v, element* el) { return el->content_box(v, 4).origin(); }

// The whole element's pictures take in its outline too (it is painted into them).
gool::rect snapshot_box(view* v, element* el, bool content) {
  if (content) return el->content_box(v, 4);
  gool::point p = view_position(v, el);
  gool::rect r = paint_box_of(el, v, p);
  r.unite(outline_area(style_of(v, el), v, el, boxes_of(el, p).border));
  return r;
}

// Paints the element (or its content) into the bitmap covering `area` of the view.
bool paint_into(gool::bitmap* target, const gool::rect& area, view* v, element* el, bool content) {
  gool::application* app = gool::get_application();
  tool::handle<gool::graphics> g = app ? app->surface_for(target, gool::argb::from_value(0), false) : nullptr;
  if (!g) return false;
  g->set_offset(gool::point(-area.left, -area.top));
  gool::point at = view_position(v, el);
  if (content) {
    element_draw_content(el, v, g.ptr(), at, true);
    element_draw_outlines(el, v, g.ptr(), at, true, false, false);
  } else {
    element_draw(el, v, g.ptr(), at, false);
    element_draw_outlines(el, v, g.ptr(), at, true, true, false);
  }
  g = nullptr;  // the pixels reach the bitmap when the surface goes
  return true;
}

}  // namespace

uint32_t effect_animator::start(view* v, element* el, style_port* now_style, style_port* before_style) {
  advance_ink_epoch();  // its pictures may move beyond the box while it runs
  bool forward = true;
  if (!(uses_given_effect() && effect)) {
    if (mode == MODE_UNSET || mode == MODE_UNSET + 1) {
      if (declared_effect(now_style)) {
        mode = FORWARD;
      } else {
        mode = BACKWARD;
        forward = false;
      }
    } else {
      forward = mode == FORWARD;
    }
    const animated_effect* e = declared_effect(forward ? now_style : before_style);
    // The used style may be an animated copy, which does not carry the declaration.
    if (!e) e = declared_effect(el->computed_style);
    effect = const_cast<animated_effect*>(e);
  }
  if (!effect) return 0;
  const transition_item& item = effect->item;
  if (forward) {
    easing = item.easing;
    duration = duration_ms(item.duration);
  } else {
    easing = item.reverse_easing;
    duration = duration_ms(item.reverse_duration == -1 ? item.duration : item.reverse_duration);
  }
  started = now = v->current_time();
  ends = started + duration;
  new_style = now_style;
  old_style = before_style;
  if (!el->is_attached() || !el->get_document()) return 0;
  int32_t kind = effect->effect;
  if (kind == KIND_BLEND || kind == KIND_BLEND_ATOP)
    take_snapshots(v, el, false);
  else if (kind >= KIND_SLIDE && kind <= KIND_LAST)
    take_snapshots(v, el, true);
  return step(v, el, now);
}

void effect_animator::take_snapshots(view* v, element* el, bool content) {
  content_only = content;
  el->ensure_layout(v);
  gool::point origin = view_position(v, el);
  gool::rect a = snapshot_box(v, el, content);
  if (!content && a.empty()) return;
  show_old_state(v, el);
  gool::rect area = a;
  area.unite(snapshot_box(v, el, content));
  snapshot_area = area.offset(gool::point(-origin.x, -origin.y));
  if (area.empty()) return;
  old_image = new gool::bitmap(area.dimension(), true, true);
  new_image = new gool::bitmap(area.dimension(), true, true);
  if (!old_image->view().pixels || !new_image->view().pixels || !paint_into(old_image.ptr(), area, v, el, content)) {
    old_image = new_image = nullptr;
    return;
  }
  if (!show_new_state(v, el)) {
    old_image = new_image = nullptr;
    return;
  }
  new_style = el->used_style_for(v);
  if (!paint_into(new_image.ptr(), area, v, el, content)) old_image = new_image = nullptr;
}

uint32_t effect_animator::step(view* v, element* el, uint32_t t) {
  if (!old_image || !new_image) return 0;
  now = t;
  // The area is kept relative to the element's position; the view repaints relative to its border
  // box.
  gool::point origin = view_position(v, el);
  gool::point border = el->border_box(v, 4).origin();
  v->refresh_area(el, snapshot_area.offset(gool::point(origin.x - border.x, origin.y - border.y)));
  return before(ends, t) ? 0 : EFFECT_FRAME_MS;
}

float effect_animator::progress(element*, view*) const {
  uint32_t d = ends - started, e = now - started;
  if (mode == FORWARD_REVERSED || mode == BACKWARD_REVERSED) e = d > e ? d - e : 0;
  float f = d ? float(e) / float(d) : 1.0f;
  return easing.at(std::clamp(f, 0.0f, 1.0f));
}

bool effect_animator::showing(view* v, element* el, bool content) {
  if (content != content_only || !old_image || !new_image || !before(now, ends) || !easing) return false;
  bool reversed = mode == FORWARD_REVERSED || mode == BACKWARD_REVERSED;
  if (!same_style(el->used_style_for(v), reversed ? old_style.ptr() : new_style.ptr())) return false;
  int32_t kind = effect ? effect->effect : 0;
  return kind >= KIND_BLEND && kind <= KIND_LAST;
}

bool effect_animator::paint_effect(view* v, gool::graphics* g, element* el, gool::point at, bool content) {
  if (!showing(v, el, content)) return false;
  int32_t kind = effect->effect;
  float eased = progress(el, v);
  float p = 1.0f - eased;
  int32_t alpha = int32_t(std::clamp(eased, 0.0f, 1.0f) * 255.0f);
  gool::point o(at.x + snapshot_area.left, at.y + snapshot_area.top);
  gool::pointf of(float(o.x), float(o.y));
  float w = float(snapshot_area.width()), h = float(snapshot_area.height());
  gool::bitmap* old_pic = old_image.ptr();
  gool::bitmap* new_pic = new_image.ptr();
  if (kind == KIND_BLEND) {
    g->draw_image(old_pic, o, uint8_t(255 - alpha));
    g->draw_image(new_pic, o, uint8_t(alpha));
    return true;
  }
  if (kind == KIND_BLEND_ATOP) {
    g->draw_image(old_pic, o, uint8_t(255));
    g->draw_image(new_pic, o, uint8_t(alpha));
    return true;
  }
  int32_t family = KIND_SLIDE + (kind - KIND_SLIDE) / 4 * 4;
  int32_t s = (kind - KIND_SLIDE) % 4;
  // Running backwards, each moving kind plays the opposite direction of its family.
  if (mode == BACKWARD || mode == BACKWARD_REVERSED) s ^= 1;
  // The offset of a picture moved by `amount` of the size toward the side.
  auto toward = [&](int32_t side_of, float amount) {
    switch (side_of) {
      case TOP:
        return gool::pointf(of.x, of.y + amount * h);
      case BOTTOM:
        return gool::pointf(of.x, of.y - amount * h);
      case LEFT:
        return gool::pointf(of.x + amount * w, of.y);
      default:
        return gool::pointf(of.x - amount * w, of.y);
    }
  };
  gool::clip_scope clip(g, gool::rect(o, snapshot_area.dimension()));
  if (family == KIND_SLIDE || family == KIND_SLIDE_OVER) {
    g->draw_image(old_pic, o, family == KIND_SLIDE ? uint8_t(std::clamp(p, 0.0f, 1.0f) * 255.0f) : uint8_t(255));
    g->draw_image(new_pic, toward(s, p), uint8_t(255));
  } else if (family == KIND_REMOVE) {
    g->draw_image(new_pic, o, uint8_t(255));
    g->draw_image(old_pic, toward(s, -eased), uint8_t(255));
  } else {
    // The pair moves as one strip: the old picture a whole size ahead of the new one.
    g->draw_image(old_pic, toward(s, p - 1.0f), uint8_t(255));
    g->draw_image(new_pic, toward(s, p), uint8_t(255));
  }
  return true;
}

bool effect_animator::restyle(view* v, element* el, style_port* now_style, style_port*) {
  style_port* target = nullptr;
  switch (mode) {
    case MODE_UNSET:
    case FORWARD:
      mode = FORWARD_REVERSED;
      target = old_style.ptr();
      break;
    case FORWARD_REVERSED:
      mode = FORWARD;
      target = new_style.ptr();
      break;
    case BACKWARD:
      mode = BACKWARD_REVERSED;
      target = old_style.ptr();
      break;
    case BACKWARD_REVERSED:
      mode = BACKWARD;
      target = new_style.ptr();
      break;
    default:
      return false;
  }
  if (!same_style(now_style, target)) return false;
  // The time window mirrored around the present: the effect runs back from where it is.
  uint32_t s = started, e = ends;
  started = 2 * now - e;
  ends = 2 * now - s;
  step(v, el, now);
  return true;
}

bool effect_animator::show_old_state(view* v, element* el) {
  advance_ink_epoch();
  el->used_style = old_style;
  restyle_children(v, el);
  return true;
}

bool effect_animator::show_new_state(view* v, element* el) {
  advance_ink_epoch();
  el->used_style = new_style;
  restyle_children(v, el);
  // Inside the element's restyle its layout is measured by the restyle itself.
  if (!(el->flags & element_flags::STYLES_FIXED)) {
    el->ensure_layout(v);
    v->update_now(false);
  }
  return true;
}

bool effect_animator_worker::show_new_state(view* v, element* el) {
  if (!mutation) return false;
  gool::point kept = el->box_position();
  mutation_fn m = std::move(mutation);
  mutation = nullptr;  // runs once: a worker that fails later must not run it again
  if (!m(v, el)) return false;
  el->request_restyle(v);
  el->used_style_for(v);
  el->ensure_layout(v);
  el->set_box_position(kept);
  v->update_now(false);
  return true;
}

tool::handle<effect_animator> create_effect_worker(element* el, view* v, effect_animator_worker::mutation_fn mutation,
                                                   animated_effect* effect, int32_t mode) {
  if (!el || !v || !mutation) return nullptr;
  el->used_style_for(v);
  if (!effect && !declared_effect(el->computed_style)) {
    mutation(v, el);
    v->update_now(false);
    return nullptr;
  }
  tool::handle<effect_animator_worker> w(new effect_animator_worker(mutation));
  w->effect = effect;
  w->mode = mode;
  v->start_animation(el, w.ptr(), el->used_style_for(v), el->previous_style.ptr());
  // The change is made whatever became of the effect (no pictures, nothing to play).
  if (w->mutation) {
    effect_animator_worker::mutation_fn m = std::move(w->mutation);
    w->mutation = nullptr;
    m(v, el);
    v->update_now(false);
  }
  return w;
}

bool start_style_effect(view* v, element* el, style* now, style* before) {
  if (!declared_effect(now)) return false;
  if (effect_animator* running = find_animation<effect_animator>(el->animations.ptr())) {
    if (running->restyle(v, el, now, before)) return true;
    v->stop_animation(el, running);
    return false;
  }
  tool::handle<effect_animator> a(new effect_animator());
  a->mode = effect_animator::FORWARD;
  return v->start_animation(el, a.ptr(), now, before);
}

}  // namespace html
