/*
 * Computes a popup's screen rectangle from its anchor, margins and work area. One of three routes
 * is taken: a search led by the style's attachment, a match of one reference point to another
 * point, or a row of the mode table. Each route starts from a box at the origin that is enlarged
 * by the margins it keeps, moves it into position and fits it into the work area. If fitting moved
 * the box along the axis that matters, the attachment and mode routes try once more on the other
 * side. The margins come off last, leaving the border box.
 */
#include "view/popup_placement.h"

namespace html {
namespace {

// How a mode puts the popup against the anchor, per axis.
enum horizontal : uint8_t {
  LEFT_ON_LEFT,
  RIGHT_ON_RIGHT,
  RIGHT_ON_LEFT,
  LEFT_ON_RIGHT,
  H_CENTRE,
  LEFT_ON_X,
  RIGHT_ON_X
};
enum vertical : uint8_t { BOTTOM_ON_BOTTOM, TOP_ON_BOTTOM, TOP_ON_TOP, BOTTOM_ON_TOP, V_CENTRE, TOP_ON_Y };
enum flip_axis : uint8_t { NO_FLIP, FLIP_HORIZONTAL, FLIP_VERTICAL };

// One placement mode, with separate columns for left-to-right and right-to-left anchors. `flip`
// names the axis that must survive fitting unchanged; when it does not, the row of `flip_mode` is
// tried instead, so that number must be a mode in the table below.
struct mode_row {
  int mode;
  int attachment_ltr, attachment_rtl;
  horizontal h_ltr, h_rtl;
  vertical v;
  const char16_t *hpos_ltr, *hpos_rtl, *vpos;
  flip_axis flip;
  int flip_mode;
};

constexpr mode_row modes[] = {
    {1, 0, 0, LEFT_ON_LEFT, LEFT_ON_LEFT, BOTTOM_ON_BOTTOM, nullptr, nullptr, nullptr, NO_FLIP, 0},
    {2, 9, 7, LEFT_ON_LEFT, RIGHT_ON_RIGHT, TOP_ON_BOTTOM, u"at-left", u"at-right", u"at-bottom", NO_FLIP, 0},
    {3, 0, 0, RIGHT_ON_RIGHT, RIGHT_ON_RIGHT, BOTTOM_ON_BOTTOM, nullptr, nullptr, nullptr, NO_FLIP, 0},
    {4, 5, 11, RIGHT_ON_LEFT, LEFT_ON_RIGHT, V_CENTRE, u"at-left", u"at-right", u"at-center", FLIP_HORIZONTAL,
     6},
    {5, 0, 0, H_CENTRE, H_CENTRE, V_CENTRE, nullptr, nullptr, nullptr, NO_FLIP, 0},
    {6, 11, 5, LEFT_ON_RIGHT, RIGHT_ON_LEFT, V_CENTRE, u"at-left", u"at-right", u"at-center", FLIP_HORIZONTAL,
     4},
    {7, 0, 0, LEFT_ON_LEFT, LEFT_ON_LEFT, TOP_ON_TOP, nullptr, nullptr, nullptr, NO_FLIP, 0},
    {8, 9, 7, LEFT_ON_LEFT, RIGHT_ON_RIGHT, BOTTOM_ON_TOP, u"at-left", u"at-right", u"at-top", NO_FLIP, 0},
    {9, 0, 0, RIGHT_ON_RIGHT, RIGHT_ON_RIGHT, TOP_ON_TOP, nullptr, nullptr, nullptr, NO_FLIP, 0},
    {18, 9, 7, LEFT_ON_LEFT, RIGHT_ON_RIGHT, TOP_ON_BOTTOM, u"at-left", u"at-right", u"at-bottom",
     FLIP_VERTICAL, 8},
    {20, 5, 11, RIGHT_ON_LEFT, LEFT_ON_RIGHT, V_CENTRE, u"at-left", u"at-right", u"at-middle",
     FLIP_HORIZONTAL, 22},
    {22, 11, 5, LEFT_ON_RIGHT, RIGHT_ON_LEFT, V_CENTRE, u"at-right", u"at-left", u"at-middle",
     FLIP_HORIZONTAL, 20},
    {23, 4, 12, RIGHT_ON_LEFT, LEFT_ON_RIGHT, TOP_ON_TOP, u"at-left", u"at-right", u"at-top", FLIP_HORIZONTAL,
     25},
    {24, 9, 7, LEFT_ON_LEFT, RIGHT_ON_RIGHT, BOTTOM_ON_TOP, u"at-left", u"at-right", u"at-top", FLIP_VERTICAL,
     2},
    {25, 12, 4, LEFT_ON_RIGHT, RIGHT_ON_LEFT, TOP_ON_TOP, u"at-right", u"at-left", u"at-top", FLIP_HORIZONTAL,
     23},
    {32, 0, 0, LEFT_ON_X, RIGHT_ON_X, TOP_ON_Y, nullptr, nullptr, nullptr, NO_FLIP, 0},
};

const mode_row* find_mode(int mode) {
  for (const mode_row& r : modes)
    if (r.mode == mode) return &r;
  return nullptr;
}

// The style-driven search: the pair checked for an attachment and the attachment tried next.
struct attachment_row {
  bool vertical;
  // Attachment 1 puts the popup's bottom-left (1) on the anchor's top-left (7), so the popup
  // stands above. Its opposite, 9, puts the popup's top-left on the anchor's bottom-left, so it
  // hangs below.
  int popup_point, anchor_point, opposite;
};
constexpr attachment_row attachments[12] = {
    {true, 1, 7, 9},   {true, 2, 8, 8},   {true, 3, 9, 7},  {false, 7, 9, 12},
    {false, 4, 6, 11}, {false, 1, 3, 10}, {true, 9, 3, 3},  {true, 8, 2, 2},
    {true, 7, 1, 1},   {false, 3, 1, 6},  {false, 6, 4, 5}, {false, 9, 7, 4},
};

// The margins an attachment keeps (left, top, right, bottom): the side that faces the anchor.
gool::rect kept_margins(int attachment, const gool::rect& m) {
  if (attachment >= 1 && attachment <= 3) return {0, 0, 0, m.bottom};
  if (attachment >= 4 && attachment <= 6) return {m.left, 0, 0, 0};
  if (attachment >= 7 && attachment <= 9) return {0, m.top, 0, 0};
  if (attachment >= 10 && attachment <= 12) return {0, 0, m.right, 0};
  // Attachment 0, which the plain modes and the point placements use, keeps all four margins.
  return m;
}

// Holds the working rectangle, margins included, together with the attachment that decided which
// margins those are. It keeps a reference to the input, which must outlive it.
class placer {
 public:
  explicit placer(const popup_placement_input& in) : in_(in) {}

  // Starts over with a box at the origin, discarding any earlier position, so the caller has to
  // place it afterwards. A 100 by 50 popup with a top margin of 8 and attachment 7 gives {0, -8,
  // 100, 50}.
  void set_attachment(int k) {
    attachment_ = k;
    gool::rect m = kept_margins(k, in_.margins);
    r_ = {-m.left, -m.top, in_.size.x + m.right, in_.size.y + m.bottom};
  }
  int attachment() const { return attachment_; }
  gool::rect& rect() { return r_; }

  // Only the attachment's own axis decides: a popup below its anchor may be slid sideways by the
  // fitting and still count as fitting. The moved rectangle stays in r_ even when the answer is
  // false.
  bool fits(int p, int a, bool vertical_axis) {
    r_ = place_reference_point(r_, p, reference_point(in_.anchor, a));
    return fit_both(vertical_axis ? FLIP_VERTICAL : FLIP_HORIZONTAL);
  }
  // Fitted into the work area (only for the show modes that keep popups on the screen); whether
  // the named axis stayed.
  bool fit_both(flip_axis axis) {
    if (in_.show_mode != 1 && in_.show_mode != 2) return true;
    gool::rect before = r_;
    r_ = fit_rect_into(r_, in_.work_area);
    // Both edges are compared because shrinking can leave the left edge in place and move only the
    // right one.
    if (axis == FLIP_HORIZONTAL) return r_.left == before.left && r_.right == before.right;
    if (axis == FLIP_VERTICAL) return r_.top == before.top && r_.bottom == before.bottom;
    return true;
  }

  // The working rectangle's edges with its margins taken off again.
  gool::rect without_margins() const {
    // Must use the same attachment that built the rectangle, or margins would be removed that were
    // never added.
    gool::rect m = kept_margins(attachment_, in_.margins);
    return {r_.left + m.left, r_.top + m.top, r_.right - m.right, r_.bottom - m.bottom};
  }

 private:
  const popup_placement_input& in_;
  gool::rect r_;
  int attachment_ = 0;
};

// Keeps the size and replaces the position. The size includes the kept margins, so it is the
// margin edge that touches the anchor, and the gap appears once the margins are taken off.
void put(gool::rect& r, horizontal h, vertical v, const gool::rect& a, gool::point p) {
  int32_t w = r.width(), ht = r.height(), x = r.left, y = r.top;
  switch (h) {
    case LEFT_ON_LEFT:
      x = a.left;
      break;
    case RIGHT_ON_RIGHT:
      x = a.right - w;
      break;
    case RIGHT_ON_LEFT:
      x = a.left - w;
      break;
    case LEFT_ON_RIGHT:
      x = a.right;
      break;
    case H_CENTRE:
      // The halves are rounded separately: an anchor from 100 to 201 and a width of 51 give 150 -
      // 25 = 125.
      x = (a.left + a.right) / 2 - w / 2;
      break;
    case LEFT_ON_X:
      x = p.x;
      break;
    case RIGHT_ON_X:
      x = p.x - w;
      break;
  }
  switch (v) {
    case BOTTOM_ON_BOTTOM:
      y = a.bottom - ht;
      break;
    case TOP_ON_BOTTOM:
      y = a.bottom;
      break;
    case TOP_ON_TOP:
      y = a.top;
      break;
    case BOTTOM_ON_TOP:
      y = a.top - ht;
      break;
    case V_CENTRE:
      y = (a.top + a.bottom) / 2 - ht / 2;
      break;
    case TOP_ON_Y:
      y = p.y;
      break;
  }
  r = {x, y, x + w, y + ht};
}

}  // namespace

// Points 4 to 6 take the middle height and 2, 5 and 8 the middle width; a k outside 1 to 9 falls
// through to the centre on both axes.
gool::point reference_point(const gool::rect& r, int k) {
  int32_t cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  int32_t x = (k == 1 || k == 4 || k == 7) ? r.left : (k == 3 || k == 6 || k == 9) ? r.right : cx;
  int32_t y = (k >= 7 && k <= 9) ? r.top : (k >= 1 && k <= 3) ? r.bottom : cy;
  return {x, y};
}

gool::rect place_reference_point(const gool::rect& r, int k, gool::point p) {
  int32_t w = r.width(), h = r.height();
  int32_t x = (k == 1 || k == 4 || k == 7) ? p.x : (k == 3 || k == 6 || k == 9) ? p.x - w : p.x - w / 2;
  int32_t y = (k >= 7 && k <= 9) ? p.y : (k >= 1 && k <= 3) ? p.y - h : p.y - h / 2;
  return {x, y, x + w, y + h};
}

gool::rect fit_rect_into(const gool::rect& r, const gool::rect& area) {
  gool::rect out = r;
  // Shrinking comes before moving, so that afterwards the box can stick out on one side of each
  // axis at most and a single shift brings it in. In an area from 0 to 1000, a box from 900 to
  // 1100 is shifted by -100 to 800 to 1000.
  if (out.width() > area.width()) out.right = out.left + area.width();
  if (out.height() > area.height()) out.bottom = out.top + area.height();
  int32_t dx = 0, dy = 0;
  if (out.left < area.left)
    dx = area.left - out.left;
  else if (out.right > area.right)
    dx = area.right - out.right;
  if (out.top < area.top)
    dy = area.top - out.top;
  else if (out.bottom > area.bottom)
    dy = area.bottom - out.bottom;
  return {out.left + dx, out.top + dy, out.right + dx, out.bottom + dy};
}

const char16_t* popup_attachment_name(int attachment) {
  static const char16_t* const names[] = {u"top-left",     u"top-center",   u"top-right",    u"right-top",
                                          u"right-middle", u"right-bottom", u"bottom-right", u"bottom-center",
                                          u"bottom-left",  u"left-bottom",  u"left-middle",  u"left-top"};
  if (attachment >= 1 && attachment <= 12) return names[attachment - 1];
  if (uint32_t(attachment) == 0x80000001u) return u"inherit";
  return u"{unknown}";
}

popup_placement_result place_popup_rect(const popup_placement_input& input) {
  popup_placement_input in = input;
  popup_placement_result out;
  placer p(in);
  int popup_point = int((in.placement >> 16) & 0xF);

  // The popup's style: an attachment leads a search of its own; a position replaces the word.
  bool by_attachment = in.style_attachment >= 1 && in.style_attachment <= 12 && popup_point <= 9;
  if (!by_attachment && in.style_anchor_point > 0) {
    // Anchor point 3 with popup point 7 makes the word 0x70003, which matches point to point.
    // Without a popup point the word is just 3 and is looked up as mode 3.
    in.placement = uint32_t(in.style_anchor_point);
    popup_point = in.style_popup_point > 0 ? in.style_popup_point : 0;
    in.placement |= uint32_t(popup_point) << 16;
  }
  out.placement = in.placement;

  if (by_attachment) {
    p.set_attachment(in.style_attachment);
    // When neither side fits, the second side is kept as fitted into the work area, so the popup
    // may then cover its anchor.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const attachment_row& a = attachments[p.attachment() - 1];
      if (p.fits(a.popup_point, a.anchor_point, a.vertical)) break;
      if (attempt == 0) p.set_attachment(a.opposite);
    }
  } else if (popup_point >= 1 && popup_point <= 9) {
    p.set_attachment(0);
    p.rect() =
        place_reference_point(p.rect(), popup_point, reference_point(in.anchor, int(in.placement & 0xF)));
    // NO_FLIP makes the answer true in every case; the call is made for its effect on the
    // rectangle.
    p.fit_both(NO_FLIP);
  } else if (popup_point >= 10) {
    p.set_attachment(0);
    // From 10 up, the low four bits name the popup's own point, which is put on the caller's point
    // instead of on the anchor.
    p.rect() = place_reference_point(p.rect(), int(in.placement & 0xF), in.point);
    p.fit_both(NO_FLIP);
  } else {
    int mode = int(in.placement & 0xFFFF);
    const mode_row* row = find_mode(mode);
    if (!row) return out;  // an empty rectangle at the origin
    // With no margins, mode 18 under an anchor from 900 to 930 puts a popup 200 high at 930 to
    // 1130. A work area ending at 1040 pushes it up, so mode 8 is tried and gives 700 to 900.
    for (int attempt = 0; attempt < 2 && row; ++attempt) {
      p.set_attachment(in.rtl ? row->attachment_rtl : row->attachment_ltr);
      put(p.rect(), in.rtl ? row->h_rtl : row->h_ltr, row->v, in.anchor, in.point);
      bool fits = p.fit_both(row->flip);
      // Written on each attempt, so after a flip the names and the placement word describe the
      // mode finally used.
      out.hpos = in.rtl ? row->hpos_rtl : row->hpos_ltr;
      out.vpos = row->vpos;
      out.placement = uint32_t(row->mode);
      if (fits || row->flip == NO_FLIP || attempt == 1) break;
      row = find_mode(row->flip_mode);
    }
  }
  out.placed = true;
  out.attachment = p.attachment();
  out.rect = p.without_margins();
  return out;
}

}  // namespace html
