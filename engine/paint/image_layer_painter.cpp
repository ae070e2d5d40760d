/*
 * Paints one image layer of an element. paint_image_layer asks layer_image for the picture, may
 * swap it for a cross-fade, an animation frame or a filtered copy, and then settles the area that
 * offsets count from and the rectangle that cover and contain fit. place_layer_image turns the
 * layer's lengths into a size and insets, and the repeat mode decides how these are used. The
 * graphics object's drawing style is changed during the call and put back on the way out.
 */
#include "paint/image_layer_painter.h"
#include <algorithm>
#include <cmath>
#include "dom/document.h"
#include "dom/document_images.h"
#include "dom/ports/control.h"
#include "dom/tag_table.h"
#include "graphics/image/bitmap.h"
#include "layout/block_image.h"
#include "paint/image_animator.h"
#include "layout/layout_style.h"
#include "paint/element_painter.h"
#include "style/values/background_values.h"
#include "style/values/layer_values.h"
#include "style/values/pixels.h"

namespace html {

namespace {

constexpr int32_t KW_UI_SCALE = 15, KW_COVER = 17, KW_CONTAIN = 18;

bool auto_like(const length_triple& l) {
  return l.is_undefined() || l.unit() == 0 ||
         (l.unit() == tool::keyword && (l.number() == LK_AUTO || l.number() == LK_NONE));
}

// Compares addresses, not contents: an equal copy of the style does not count as the element's
// own, so its layer skips the element's own picture and box.
bool own_style(view* v, element* el, const style& s) { return el && &style_of(v, el) == &s; }

// NaN and infinity become 0 and other values stay within ten million either way, which keeps the
// later conversions to int32_t defined.
float clampf(double x) { return float(std::clamp(std::isfinite(x) ? x : 0.0, -1e7, 1e7)); }

gool::size client_size(element* el) {
  element* root = el ? el->get_document() : nullptr;
  if (!root) return {};
  return gool::size(root->layout->width, root->layout->height);
}

bool fractional(gool::image* img) { return img->is_path_drawn(); }

}  // namespace

// The element's own image wins, then the first control in the chain that has one, then the style's
// image. The first two are tried only for a foreground layer painted with the element's own style.
gool::image* layer_image(const style& s, view* v, const image_layer& layer, bool foreground, element* el) {
  if (el && foreground && own_style(v, el, s)) {
    if (gool::image* own = block_image_foreground(el)) return own;
    // A control's picture (a file icon, a player's frame) comes before the style's image.
    for (ctl* c = el->behaviors.ptr(); c; c = c->next.ptr())
      if (gool::image* shown = c->get_image(v, el)) return shown;
  }
  image_rec* rec = layer.image.image;
  if (!rec || rec == none_image_record()) return nullptr;
  // A map fragment has its image at once but draws the map's source, which may still have to load.
  if (el && (rec->image ? !rec->image->is_valid() : !rec->requested())) {
    if (document* d = as_document(el->get_document())) {
      image_use use{layer.image.image, layer.image.base};
      resolve_image(d, use, v ? v : d->get_view(), el);
    }
  }
  return rec->image;
}

// The three rectangles have separate roles: size lengths and keep-ratio measure against painted,
// cover and contain fit clip, and offsets count within area. With both sizes auto the image keeps
// its natural size.
image_placement place_layer_image(const image_layer& layer, view* v, element* el, gool::size image,
                                  const gool::rect& painted, const gool::rect& area, const gool::rect& clip) {
  image_placement p;
  element_context ctx(v, el);
  float iw = float(image.x), ih = float(image.y);
  float w = iw, h = ih;
  const length_triple& lw = layer.size[0];
  const length_triple& lh = layer.size[1];
  if (!auto_like(lw) || !auto_like(lh)) {
    float r = ih != 0 ? iw / ih : 1;
    float vw = float(clip.width()), vh = float(clip.height());
    float rv = vh != 0 ? vw / vh : 1;
    // Cover fills the clip both ways. A 200x100 image in a 300x300 clip has r 2 against rv 1, so
    // the height becomes 300 and the width 2 * 300 + 0.5 = 600.5; the half makes the later cut to
    // whole pixels round to nearest.
    if (lw.unit() == tool::keyword && lw.number() == KW_COVER) {
      if (r <= rv)
        w = vw, h = vw / r + 0.5f;
      else
        w = r * vh + 0.5f, h = vh;
    } else if (lw.unit() == tool::keyword && lw.number() == KW_CONTAIN) {
      if (r <= rv)
        w = r * vh, h = vh;
      else
        w = vw, h = vw / r;
    } else {
      base_size base{painted.width(), painted.height()};
      gool::resolution_provider& res = ctx.provider();
      if (lw.unit() == tool::keyword && lw.number() == KW_UI_SCALE)
        w = iw * float(res.resolution().x) / 96;
      else if (!auto_like(lw) && lw.unit() != tool::flex)
        w = pixels(ctx, lw, base).width_px();
      if (lh.unit() == tool::keyword && lh.number() == KW_UI_SCALE)
        h = ih * float(res.resolution().y) / 96;
      else if (!auto_like(lh) && lh.unit() != tool::flex)
        h = pixels(ctx, lh, base).height_px();
      // Two autos never enter this block, so at most one side is missing and follows from the
      // other: a 200x100 image with height 50 gets width 2 * 50 = 100.
      if (auto_like(lw)) w = r * h;
      if (auto_like(lh)) h = r != 0 ? w / r : h;
    }
  }
  // Scales to the largest size that fits both ways: 200x100 in a 300x120 rectangle gives k =
  // min(1.5, 1.2) = 1.2, so 240x120. Requiring positive sizes avoids dividing by zero.
  if (layer.repeat != UNDEFINED_VALUE && (layer.repeat & REPEAT_KEEP_RATIO) && w > 0 && h > 0) {
    float k = std::min(float(painted.width()) / w, float(painted.height()) / h);
    w *= k, h *= k;
  }
  p.w = clampf(w), p.h = clampf(h);
  base_size area_size{area.width(), area.height()};
  base_size img{int32_t(p.w), int32_t(p.h)};
  auto pos = [&](int side, bool horizontal) {
    image_position_pixels px(ctx, layer.position[side], area_size, img);
    return horizontal ? px.width_px() : px.height_px();
  };
  const length_triple* ps = layer.position;
  if (!auto_like(ps[0])) {
    p.x = pos(0, true);
    if (!auto_like(ps[2])) p.right = pos(2, true);
  } else if (!auto_like(ps[2])) {
    // With only the far side set, the offset is counted back from it: area 300, image 40 and right
    // 10 give x = 250, while p.right stays 0.
    p.x = float(area.width()) - p.w - pos(2, true);
  }
  if (!auto_like(ps[1])) {
    p.y = pos(1, false);
    if (!auto_like(ps[3])) p.bottom = pos(3, false);
  } else if (!auto_like(ps[3])) {
    p.y = float(area.height()) - p.h - pos(3, false);
  }
  p.x = clampf(p.x), p.y = clampf(p.y), p.right = clampf(p.right), p.bottom = clampf(p.bottom);
  return p;
}

bool paint_image_layer(const style& s, view* v, gool::graphics* g, const image_layer& layer,
                       const gool::rect& r, bool foreground, element* el) {
  gool::image* found = layer_image(s, v, layer, foreground, el);
  // A running transition of the image paints its cross-fade instead.
  if (el && el->animations && found)
    if (gool::image* morph = foreground ? el->animations->fore_image(v) : el->animations->back_image(v)) found = morph;
  if (!found || r.empty()) return false;
  tool::handle<gool::image> img(found);
  // An animated image paints the element's own frame of it.
  if (auto* anim = tool::type_cast<gool::animated_image>(found)) img = animated_layer_frame(v, el, anim, layer, foreground);
  if (layer.transformation) img = img->filtered(layer.transformation);
  if (!img) return false;
  gool::size is = img->size();
  if (is.x <= 0 || is.y <= 0) return false;
  // Vector images (stock glyphs, paths) take their colours from the style the layer belongs to.
  struct drawing_style_scope {
    gool::graphics* g;
    const style* saved;
    ~drawing_style_scope() { g->drawing_style = saved; }
  } keep_style{g, g->drawing_style};
  // The scope object has already saved the old style and restores it on each return below,
  // including the early ones for an empty tile or target.
  g->drawing_style = &s;

  int32_t attachment = is_set(layer.attachment) ? layer.attachment : 0;
  gool::rect area = r, d = r;
  if (attachment == 1) {
    gool::size cs = client_size(el);
    area = gool::rect(0, 0, cs.x, cs.y);
  } else if (el && own_style(v, el, s)) {
    // The positioning area is the box the clip names, placed at the painted rectangle's corner.
    element_boxes b = boxes_of(el, gool::point(0, 0));
    int32_t clip = foreground ? s.foreground.clip : s.background.clip;
    gool::rect box = clip == 1 ? b.padding : clip == 2 ? b.margin : clip == 3 ? b.content : b.border;
    area = gool::rect(r.left, r.top, r.left + box.width(), r.top + box.height());
  }
  // For the html and body elements cover and contain fit the whole client area, unless it has no
  // size; other elements use the painted rectangle.
  gool::rect view_clip = d;
  if (el && (el->tag == TAG_HTML || el->tag == TAG_BODY)) {
    gool::size cs = client_size(el);
    if (cs.x > 0 && cs.y > 0) view_clip = gool::rect(0, 0, cs.x, cs.y);
  }

  image_placement p = place_layer_image(layer, v, el, is, r, area, view_clip);
  if (!fractional(img)) {
    p.x = std::trunc(p.x), p.y = std::trunc(p.y), p.right = std::trunc(p.right),
    p.bottom = std::trunc(p.bottom);
  }
  // A size below one pixel truncates to 0, which leaves no tile to draw or repeat, so painting
  // stops here.
  gool::size tile(int32_t(p.w), int32_t(p.h));
  if (tile.x <= 0 || tile.y <= 0) return false;
  gool::rect src = img->is_bitmap() ? gool::rect(0, 0, is.x, is.y) : gool::rect(0, 0, tile.x, tile.y);
  int32_t mode = is_set(layer.repeat) ? (layer.repeat & 0xF) : REPEAT_NONE;
  int32_t x = int32_t(p.x), y = int32_t(p.y);
  gool::rect drawn;
  switch (mode) {
    case REPEAT_BOTH: {
      // Fixed tiles fill the view's area and show through the painted rectangle only.
      if (attachment == 1) {
        gool::clip_scope keep(g, d);
        img->draw_tiled(g, area, src, gool::point(x, y), tile);
      } else {
        img->draw_tiled(g, d, src, gool::point(x, y), tile);
      }
      drawn = d;
      break;
    }
    case REPEAT_X: {
      // The band already carries the vertical offset, so the tile origin passes only x. The clip
      // is needed because a shifted band can reach past the painted rectangle.
      gool::rect band(d.left, d.top + y, d.right, d.top + y + tile.y);
      gool::clip_scope keep(g, r);
      img->draw_tiled(g, band, src, gool::point(x, 0), tile);
      drawn = band;
      break;
    }
    case REPEAT_Y: {
      gool::rect column(d.left + x, d.top, d.left + x + tile.x - 1, d.bottom);
      gool::clip_scope keep(g, r);
      img->draw_tiled(g, column, src, gool::point(0, y), tile);
      drawn = column;
      break;
    }
    case REPEAT_STRETCH: {
      // The insets cut the target down: 10 and 20 in a rectangle from 0 to 300 leave 10 to 280.
      // Keep-ratio ignores the far insets and uses the scaled tile size.
      gool::rect t(d.left + x, d.top + y, d.right - int32_t(p.right), d.bottom - int32_t(p.bottom));
      if (layer.repeat & REPEAT_KEEP_RATIO)
        t = gool::rect(d.left + x, d.top + y, d.left + x + tile.x - 1, d.top + y + tile.y - 1);
      if (t.empty()) return false;
      img->draw_rect(g, t, src, 255);
      drawn = t;
      break;
    }
    case REPEAT_EXPAND: {
      // In this mode the four placement values serve as the widths of the frame's border slices,
      // not as offsets.
      gool::nine_grid grid;
      grid.left = int32_t(p.x), grid.top = int32_t(p.y), grid.right = int32_t(p.right),
      grid.bottom = int32_t(p.bottom);
      // One flag of a pair is enough to switch both opposite edges to stretching.
      if (layer.repeat & (REPEAT_STRETCH_TOP | REPEAT_STRETCH_BOTTOM))
        grid.top_bottom_mode = gool::NINE_GRID_STRETCH;
      if (layer.repeat & (REPEAT_STRETCH_LEFT | REPEAT_STRETCH_RIGHT))
        grid.left_right_mode = gool::NINE_GRID_STRETCH;
      if (layer.repeat & REPEAT_STRETCH_MIDDLE) grid.centre_mode = gool::NINE_GRID_STRETCH;
      img->draw_nine_part(g, d, grid, gool::rect(0, 0, is.x, is.y));
      drawn = d;
      break;
    }
    default: {
      if (attachment == 1) {
        gool::clip_scope keep(g, view_clip);
        drawn = gool::rect(x, y, x + tile.x, y + tile.y);
        img->draw_rect(g, drawn, src, 255);
      } else {
        drawn = gool::rect(d.left + x, d.top + y, d.left + x + tile.x, d.top + y + tile.y);
        if ((drawn & area) == drawn) {
          img->draw_rect(g, drawn, src, 255);
        } else {
          gool::clip_scope keep(g, r);
          img->draw_rect(g, drawn, src, 255);
        }
      }
      break;
    }
  }
  return true;
}

}  // namespace html
