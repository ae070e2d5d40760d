/*
 * Paints the view and fits it to its window. A draw runs due animations, applies queued updates,
 * fits the document to the client size and lays it out before painting it; overlays follow, each
 * laid out just before it is painted. Popups take a similar path onto a given surface. The rest
 * collects the dirty rectangle, passes a new client size on to controls, media variables and
 * layout, and corrects the window rectangle during sizing.
 */
#include <cmath>

#include "dom/element_state.h"
#include "dom/layout_data.h"
#include "dom/ports/layout_services.h"
#include "graphics/graphics.h"
#include "layout/block_layout.h"
#include "paint/element_painter.h"
#include "style/cascade/style.h"
#include "view/host_view.h"
#include "view/painting_tick.h"

namespace html {
namespace {

constexpr int32_t UNSET_POS = int32_t(0x80000000u);
constexpr int32_t RTL_DIRECTION = 1;

}  // namespace

// draw and on_animation_timer both set shown_ before they call this; otherwise the tick started
// here could find the same difference again and call back without end.
void host_view::on_shown_state_changed(bool shown) {
  if (shown)
    on_animation_timer();
  else
    finish_animations();
}

void host_view::draw_element(gool::graphics* surface, element* el, gool::point at) {
  element_draw(el, this, surface, at, true);
}

void host_view::invalidate(gool::rect area) {
  if (!window_ || destroyed_ == 1) return;
  // An empty area stands for the whole client area.
  if (area.left >= area.right || area.top >= area.bottom) {
    gool::size sz = window_->client_size();
    area = {0, 0, sz.x, sz.y};
  }
  // An empty rectangle is replaced, not joined: joining {0, 0, 0, 0} with {20, 20, 30, 30} would
  // give {0, 0, 30, 30}, more than was asked for.
  if (dirty_.left >= dirty_.right || dirty_.top >= dirty_.bottom) {
    dirty_ = area;
  } else {
    dirty_.left = std::min(dirty_.left, area.left);
    dirty_.top = std::min(dirty_.top, area.top);
    dirty_.right = std::max(dirty_.right, area.right);
    dirty_.bottom = std::max(dirty_.bottom, area.bottom);
  }
  window_->invalidate_area(area);
}

style_port* host_view::default_style() {
  if (!default_style_) {
    tool::handle<style> s(new style());
    s->font_family = tool::ustring(u"Verdana");
    s->font_size = length_triple::of(tool::pt, 10000);
    s->color = 0;
    if (rtl_) s->direction = RTL_DIRECTION;
    default_style_ = s.ptr();
  }
  return default_style_.ptr();
}

void host_view::after_update() {
  if (!doc_ || client_width_ <= 0 || client_height_ <= 0) return;
  layout_size sz{client_width_, client_height_};
  doc_->fit_into(this, sz, sz);
}

void host_view::draw(gool::graphics* surface, element* el, bool with_overlays) {
  if (shown_ == 0 || shown_ == UNSET_TRISTATE) {
    shown_ = 1;
    on_shown_state_changed(true);
  }
  if (has_animations()) {
    // Within this scope step_animations leaves posted work and updates alone; process_update_queue
    // below applies what the steps queued.
    painting_tick_scope painting;
    on_animation_timer();
  }
  // Cleared after the tick, so the areas it added go too, while areas invalidated from the update
  // queue onward stay for a later paint.
  dirty_ = {0, 0, 0, 0};
  update_posted_.store(false);
  tool::handle<element> doc = doc_;
  tool::handle<gool::graphics> gfx(surface);
  if (!doc || !gfx) return;
  tool::handle<view> hold(this);
  // The surface knows the document and the view's resolution for this draw only.
  struct surface_scope {
    gool::graphics* g;
    element* document;
    gool::resolution_provider* provider;
    ~surface_scope() {
      g->current_document = document;
      g->resolution_source = provider;
    }
  } restore{gfx.ptr(), gfx->current_document, gfx->resolution_source};
  gfx->current_document = doc.ptr();
  gfx->resolution_source = resolution_source();
  // Queued updates may drop styles and layouts, so they run first; then the document gets its
  // size, and only then is the tree laid out for painting.
  process_update_queue();
  after_update();
  tool::handle<element> what(el ? el : doc.ptr());
  lay_out_for_paint(what.ptr());
  if (!el) place_element_windows();
  {
    view_paint_scope painting;
    draw_element(gfx.ptr(), what.ptr(), what->border_box(this, 4).origin());
  }
  if (!with_overlays) return;
  for (int i = 0; i < overlays_.length();) {
    tool::handle<element> o = overlays_[i];
    if (!o || !belongs_to(o, this)) {
      overlays_.remove(i);  // the next element takes its index
      continue;
    }
    ++i;
    airborn_ctx* ctx = o->airborn.ptr();
    if (!ctx || ctx->mode != 0) continue;  // other modes show in popup windows
    fit_to_placement(o.ptr());
    lay_out_for_paint(o.ptr());
    view_paint_scope painting;
    draw_element(gfx.ptr(), o.ptr(), overlay_position(o.ptr(), i - 1));
  }
}

namespace {

void lay_out_shown(host_view* v, element* el) {
  if (!el->is_rendered(v)) return;
  // An element whose layout was dropped while its container's stayed (a control rebuilding its
  // content, say) is measured again here, and its content laid out at the size it was given.
  constexpr uint32_t laid_out = element_flags::MEASURED | element_flags::LAYOUT_VALID;
  bool remeasured = (el->flags & laid_out) != laid_out || !el->layout->measured;
  int32_t width = el->layout->width, height = el->layout->height;
  el->ensure_layout(v);
  // An element that had 120 by 40 is measured afresh and then set to 120 by 40 again, the size
  // read before ensure_layout could change it. Without a parent or a positive earlier size, the
  // new measure stands.
  if (remeasured && el->parent_element() && width > 0 && height > 0) {
    el->set_width(v, width);
    el->set_height(v, height);
  }
  if (layout_services* s = installed_layout_services()) s->place_positioned_children(v, el);
  auto walk = [v](element* child) {
    // A shown popup is painted in its own window, from its own walk.
    if (child && !(child->state & state_bits::POPUP)) lay_out_shown(v, child);
    return false;
  };
  el->visit_rendered_children(walk);
  // Painting draws a block's layout children, among them the anonymous boxes layout made to hold
  // inline runs; those are no element's children, so they are walked here as well.
  if (tool::array<tool::handle<element>>* kids = layout_children_of(el)) {
    // The copied handles keep the boxes alive and the loop steady if laying one out changes the
    // block's list.
    tool::array<tool::handle<element>> held = *kids;
    for (const tool::handle<element>& k : held) {
      // A child of the element is found at its own index in children and was left to the visit
      // above; a box that is not there, such as an anonymous one, is walked here.
      bool own_child = k && k->index >= 0 && k->index < el->children.length() &&
                       el->children[k->index].ptr() == k.ptr();
      if (k && !own_child) walk(k.ptr());
    }
  }
}

}  // namespace

void host_view::lay_out_for_paint(element* root) {
  if (!root) return;
  bool document = root == doc_.ptr();
  // The walk is skipped while the layout epoch stands where the last one left it; roots other than
  // the document are always walked. The epoch is read again afterwards because the walk may itself
  // advance it.
  if (document && painted_layout_epoch_ == layout_epoch()) return;
  lay_out_shown(this, root);
  if (document) painted_layout_epoch_ = layout_epoch();
}

void host_view::fit_to_placement(element* el) {
  airborn_ctx* ctx = el->airborn.ptr();
  if (!ctx || ctx->width == UNSET_POS) return;
  // Without a placement width the element keeps its size; a width without a height counts as a
  // height of 0.
  int32_t h = ctx->height == UNSET_POS ? 0 : ctx->height;
  gool::size now = el->box_size();
  if (now.x != ctx->width || now.y != h) {
    el->set_width(this, ctx->width);
    el->set_height(this, h);
  }
}

bool host_view::draw_popup_element(gool::graphics* surface, element* el) {
  if (!el || !surface || !doc_) return false;
  tool::handle<view> hold(this);
  tool::handle<element> what(el);
  process_update_queue();
  // A restyle or an attribute change may have dropped what the placement measured.
  gool::size placed = el->box_size();
  if (placed.x <= 0 || placed.y <= 0) refit_popup(el);
  fit_to_placement(el);
  lay_out_for_paint(el);
  gool::rect box = el->border_box(this, 4);
  if (box.right <= box.left || box.bottom <= box.top) return false;
  // The window shows the border box; the element is drawn from its content box's corner.
  gool::point previous = surface->set_offset(gool::point(-box.left, -box.top));
  gool::point content_origin = el->content_box(this, 4).origin();
  view_paint_scope painting;
  draw_element(surface, el, content_origin);
  surface->set_offset(previous);
  return true;
}

gool::point host_view::overlay_position(element* el, int32_t index) {
  // An element that is not listed keeps -1 and ends at {0, 0}. The index only proves membership;
  // the position comes from the placement or the box.
  if (index == UNSET_POS) {
    index = -1;
    for (int i = 0; i < overlays_.length(); ++i)
      if (overlays_[i].ptr() == el) index = i;
  }
  if (index < 0 || index >= overlays_.length()) return {0, 0};
  if (airborn_ctx* ctx = el->airborn.ptr()) {
    gool::point p{ctx->x, ctx->y};
    // A mode 2 placement is made relative to the client area: {500, 300} with the client origin at
    // {400, 250} becomes {100, 50}.
    if (ctx->mode == 2 && window_) {
      gool::point origin = window_->client_origin();
      p = {p.x - origin.x, p.y - origin.y};
    }
    return p;
  }
  return el->box_position();
}

void host_view::on_size(int width, int height) {
  int32_t busy = busy_;
  busy_ = 1;
  client_width_ = width;
  client_height_ = height;
  for (tool::handle<ctl> c = controls_; c;) {
    if (c->subscription_mask & HANDLE_SIZE) c->on_size(this, nullptr);
    tool::handle<ctl> next = c->next;
    c = next;
  }
  if (doc_ && width > 0 && height > 0) {
    fill_media_variables();
    resolution_pair dpi = resolution();
    int32_t w = width, h = height;
    if (dip_units_ && dpi.x > 0 && dpi.y > 0) {
      // At 144 dpi a client width of 1920 becomes 1280; the 64-bit product keeps the
      // multiplication by 96 from overflowing.
      w = int32_t(int64_t(width) * 96 / dpi.x);
      h = int32_t(int64_t(height) * 96 / dpi.y);
    }
    media_vars_[tool::ustring(u"width")] = tool::value::make_thousandths(w * 1000, tool::px);
    media_vars_[tool::ustring(u"height")] = tool::value::make_thousandths(h * 1000, tool::px);
    reevaluate_media(false);
    if (uses_viewport_units_ != 0 && uses_viewport_units_ != UNSET_TRISTATE && uses_viewport_units_ != -1) {
      doc_->reset_styles(this);
      // Lengths measured against the viewport measure again: the document is laid out anew.
      doc_->drop_layout(this);
      doc_->for_each_element([this](element* e) {
        e->drop_layout(this);
        return false;
      });
    }
    after_update();
    place_element_windows();
    invalidate(gool::rect());
  }
  busy_ = busy;
}

gool::rect host_view::inflate_by_frame(gool::rect r) {
  gool::rect in = frame_insets();
  return {r.left - in.left, r.top - in.top, r.right + in.right, r.bottom + in.bottom};
}

// Edges are numbered like a numeric keypad: 1 to 3 bottom, 7 to 9 top, 4 and 6 the sides. A usable
// aspect ratio decides alone; the root's limits apply only without one, to a resizable window.
bool host_view::on_sizing(int edge, gool::rect& rc) {
  if (!doc_) return false;
  int ft = frame_type();
  if (ft != 1 && ft != 2) return false;
  float ratio = aspect_ratio();
  if (std::isfinite(ratio) && ratio > 0.1f) {
    gool::rect in = frame_insets();
    // The ratio holds for the client area, so the frame comes off here and is added back at the
    // end.
    gool::rect r{rc.left + in.left, rc.top + in.top, rc.right - in.right, rc.bottom - in.bottom};
    int32_t w = r.right - r.left, h = r.bottom - r.top;
    double t = ratio;
    bool wider = h > 0 && double(w) / h > t;
    switch (edge) {
      case 2:
      case 8: {
        // The width follows the height, half the difference on each side: at ratio 1.5 a 500 by
        // 400 area needs 600, so u is 50. An odd difference loses one unit to the halving.
        int32_t u = (int32_t(h * t + 0.5) - w) / 2;
        r.left -= u;
        r.right += u;
        break;
      }
      case 4:
      case 6: {
        int32_t u = (int32_t(w / t + 0.5) - h) / 2;
        r.top -= u;
        r.bottom += u;
        break;
      }
      // At a corner the dimension that is too small for the ratio grows, and the opposite corner
      // stays. At ratio 2, 500 by 200 becomes 500 by 250, and 300 by 200 becomes 400 by 200.
      case 1:
        if (wider)
          r.bottom = r.top + int32_t(w / t);
        else
          r.left = r.right - int32_t(t * h);
        break;
      case 3:
        if (wider)
          r.bottom = r.top + int32_t(w / t);
        else
          r.right = r.left + int32_t(t * h);
        break;
      case 7:
        if (wider)
          r.top = r.bottom - int32_t(w / t);
        else
          r.left = r.right - int32_t(t * h);
        break;
      case 9:
        if (wider)
          r.top = r.bottom - int32_t(w / t);
        else
          r.right = r.left + int32_t(t * h);
        break;
      default:
        break;
    }
    rc = {r.left - in.left, r.top - in.top, r.right + in.right, r.bottom + in.bottom};
    return true;
  }
  if (!is_resizable()) return false;
  return constrain_to_root(edge, rc);
}

// The root's minimum and maximum sizes bound the window rectangle.
bool host_view::constrain_to_root(int edge, gool::rect& rc) {
  style_port* cs = doc_->computed_style.ptr();
  if (!cs || is_null_style(cs) || !window_) return false;
  style* st = type_cast<style>(cs);
  // Limits apply only to a root whose style gives a unit to both width and minimum width.
  if (!st || !st->width.unit() || !st->min_width.unit()) return false;
  gool::rect work = window_->monitor_area(gool::rect());
  gool::rect frame = inflate_by_frame({0, 0, client_width_, client_height_});
  int32_t in_l = -frame.left, in_t = -frame.top, in_r = frame.right - client_width_,
          in_b = frame.bottom - client_height_;
  int32_t work_w = work.right - work.left, work_h = work.bottom - work.top;
  auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
  gool::rect m = doc_->box_insets();
  int32_t avail_w = work_w - in_l - in_r;
  // The content limit is held to the work area first, then box and frame insets are added because
  // rc is the whole window: 300 with insets of 8 and 5 on each side gives 326.
  int32_t min_w = clamp(doc_->min_width(this, avail_w), work_w) + m.left + m.right + in_l + in_r;
  int32_t max_w = clamp(doc_->max_width(this, avail_w), work_w) + m.left + m.right + in_l + in_r;
  bool moves_left = edge == 1 || edge == 4 || edge == 7;
  bool moves_right = edge == 3 || edge == 6 || edge == 9;
  if (rc.right - rc.left < min_w) {
    if (moves_left) rc.left = rc.right - min_w;
    if (moves_right) rc.right = rc.left + min_w;
  } else if (rc.right - rc.left > max_w) {
    if (moves_left) rc.left = rc.right - max_w;
    if (moves_right) rc.right = rc.left + max_w;
  }
  // Laid out at the new content width before the height limits are asked for, since these can
  // depend on how the content wraps.
  doc_->layout_width(this, rc.right - rc.left - m.left - m.right - in_l - in_r);
  int32_t avail_h = work_h - in_t - in_b;
  int32_t min_h = clamp(doc_->min_height(this, avail_h), work_h) + m.top + m.bottom + in_t + in_b;
  int32_t max_h = clamp(doc_->max_height(this, avail_h), work_h) + m.top + m.bottom + in_t + in_b;
  bool moves_bottom = edge >= 1 && edge <= 3;
  bool moves_top = edge >= 7 && edge <= 9;
  if (rc.bottom - rc.top < min_h) {
    if (moves_bottom) rc.bottom = rc.top + min_h - 1;
    if (moves_top) rc.top = rc.bottom - min_h + 1;
  } else if (rc.bottom - rc.top > max_h) {
    if (moves_bottom) rc.bottom = rc.top + max_h - 1;
    if (moves_top) rc.top = rc.bottom - max_h + 1;
  }
  return true;
}

}  // namespace html
