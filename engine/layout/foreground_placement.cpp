/*
 * Computes the rectangle that an element's foreground image occupies or, when it repeats, the area
 * its tiles fill. The image size is settled first, from its natural size and the size lengths,
 * because percentages in the position depend on it. The position then sets the image in its area,
 * and the repeat mode decides how far the result extends and what clips it.
 */
#include "layout/foreground_placement.h"
#include <cmath>
#include "dom/tag_table.h"
#include "graphics/image/image.h"
#include "layout/layout_style.h"
#include "style/cascade/image_layer.h"

namespace html {

namespace {

constexpr int32_t KW_UI_SCALE = 15, KW_COVER = 17, KW_CONTAIN = 18;

// Set, and neither auto nor the empty keyword.
bool given(const length_triple& l) {
  return !l.is_undefined() && !(l.unit() == tool::keyword && (l.number() == LK_AUTO || l.number() == 0));
}

// Halves round away from zero, 2.5 to 3 and -2.5 to -3. The clamp keeps the result within int32_t.
int32_t round_half(float f) { return int32_t(std::lround(std::clamp(f, -2.0e9f, 2.0e9f))); }

// The client area of the view: the box of the topmost element.
gool::rect client_area(element* el) {
  element* top = el;
  // The climb is bounded, so it ends even if the parent links do not.
  for (int depth = 0; depth < 100000 && top->parent_element(); ++depth) top = top->parent_element();
  return gool::rect(0, 0, top->layout->width, top->layout->height);
}

// A position length against the area and image sizes: a percentage places the image's own point.
int32_t place(view* v, element* el, const length_triple& l, int32_t area, int32_t image, bool horizontal) {
  // Percentages are held in thousandths, so 50% is 50000. For an area of 200 and an image of 50 it
  // gives 150 * 50000 / 100000 = 75, which centres the image.
  if (l.unit() == tool::percent) return round_half(float(int64_t(area) - image) * float(l.number()) / 100000.0f);
  return to_px(v, el, l, {}, horizontal);
}

int32_t image_size_axis(view* v, element* el, const length_triple& l, int32_t natural, bool horizontal) {
  if (is_keyword(l, KW_UI_SCALE)) {
    resolution_pair dpi = v ? v->resolution() : resolution_pair{};
    // A natural size of 100 at a resolution of 144 becomes 150; the product is formed in 64 bits.
    return int32_t(int64_t(natural) * (horizontal ? dpi.x : dpi.y) / 96);
  }
  // Flexible lengths have nothing to share here and fall back to the natural size, like unset and
  // auto ones.
  if (l.is_undefined() || is_auto(l) || is_flex(l)) return natural;
  return to_px(v, el, l, {}, horizontal);
}

}  // namespace

gool::rect foreground_image_area(view* v, element* el) {
  const style& st = style_of(v, el);
  const image_layer& fg = st.foreground;
  gool::image* img = fg.image.image && fg.image.image->image ? fg.image.image->image.ptr() : nullptr;
  if (!img) return {};
  // Holds a reference, so the image outlives the style and layout calls below.
  tool::handle<gool::image> hold(img);
  gool::size natural = img->size();
  float r = natural.y ? float(natural.x) / float(natural.y) : 1.0f;
  int32_t attachment = is_set(fg.attachment) ? fg.attachment : 0;
  int32_t repeat = is_set(fg.repeat) ? fg.repeat & 0xF : 0;
  gool::rect P = el->padding_box(v, 0);
  // A is the area the position refers to; C is the one that cover and contain fit, and that clips
  // an attached image.
  gool::rect A = attachment ? client_area(el) : P;
  gool::rect C = (el->tag == TAG_HTML || el->tag == TAG_BODY) ? client_area(el) : P;

  int32_t w = natural.x, h = natural.y;
  const length_triple &lw = fg.size[0], &lh = fg.size[1];
  if (given(lw) || given(lh)) {
    float q = C.height() ? float(C.width()) / float(C.height()) : 1.0f;
    if (is_keyword(lw, KW_COVER) || is_keyword(lw, KW_CONTAIN)) {
      // For an area of 200 by 100 (q 2) and a square image (r 1), cover fits the width and gives
      // 200 by 200, while contain fits the height and gives 100 by 100.
      bool fit_height = (r > q) == is_keyword(lw, KW_COVER);
      if (fit_height) {
        h = C.height();
        w = int32_t(std::clamp(float(h) * r + 0.5f, -2.0e9f, 2.0e9f));
      } else {
        w = C.width();
        h = int32_t(std::clamp(float(w) / r + 0.5f, -2.0e9f, 2.0e9f));
      }
    } else {
      w = image_size_axis(v, el, lw, natural.x, true);
      h = image_size_axis(v, el, lh, natural.y, false);
      // The side not given follows the other by the image's ratio: a 100 by 50 image with width
      // 300 gets height 150. With both given the ratio is not kept.
      if (!given(lw))
        w = int32_t(std::clamp(float(h) * r + 0.5f, -2.0e9f, 2.0e9f));
      else if (!given(lh))
        h = int32_t(std::clamp(float(w) / r + 0.5f, -2.0e9f, 2.0e9f));
    }
  }

  // The leading length wins over the trailing one, which counts from the far edge: area 200, size
  // 50 and a trailing 10 give 140. With neither the image starts at 0.
  auto offset = [&](const length_triple& lead, const length_triple& trail, int32_t area, int32_t size, bool hz) {
    if (given(lead)) return place(v, el, lead, area, size, hz);
    if (!trail.is_undefined()) return sat(int64_t(area) - size - place(v, el, trail, area, size, hz));
    return 0;
  };
  int32_t x = offset(fg.position[0], fg.position[2], A.width(), w, true);
  int32_t y = offset(fg.position[1], fg.position[3], A.height(), h, false);
  gool::rect img_rect(sat(int64_t(A.left) + x), sat(int64_t(A.top) + y), sat(int64_t(A.left) + x + w),
                      sat(int64_t(A.top) + y + h));
  switch (repeat) {
    case 0:
      // The intersection is not normalised: an image wholly to the right of C comes back with
      // right below left.
      if (attachment)
        img_rect = {std::max(img_rect.left, C.left), std::max(img_rect.top, C.top), std::min(img_rect.right, C.right),
                    std::min(img_rect.bottom, C.bottom)};
      return img_rect;
    // Tiles run across the full width, so only the vertical extent follows the image; case 3 is
    // the same with the axes exchanged.
    case 2:
      return {std::max(P.left, A.left), std::max(img_rect.top, A.top), std::min(P.right, A.right),
              std::min(img_rect.bottom, A.bottom)};
    case 3:
      return {std::max(img_rect.left, A.left), std::max(P.top, A.top), std::min(img_rect.right, A.right),
              std::min(P.bottom, A.bottom)};
    // Other repeat values fill the whole padding box, whatever size and position were computed.
    default:
      return P;
  }
}

}  // namespace html
