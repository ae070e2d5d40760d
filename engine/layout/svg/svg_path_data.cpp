/*
 * Reads path text in a single loop, one segment per turn. The current point, the last control
 * point and the start of the figure carry over from turn to turn, as does the command, so that
 * numbers without a letter repeat it. The number readers work on a copy of the text and move the
 * caller's text past a value only once it has been read.
 */
#include "layout/svg/svg_path_data.h"
#include <cmath>
#include "base/number_read.h"
#include "style/values/length_text.h"

namespace html {

namespace {

bool is_ws(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == 0xA0; }

void skip_separators(tool::wchars& text) {
  while (text.length && (is_ws(text[0]) || text[0] == u',')) ++text;
}

void skip_ws(tool::wchars& text) {
  while (text.length && is_ws(text[0])) ++text;
}

bool is_command(char16_t c) {
  switch (c) {
    case u'M': case u'm': case u'L': case u'l': case u'H': case u'h': case u'V': case u'v':
    case u'C': case u'c': case u'S': case u's': case u'Q': case u'q': case u'T': case u't':
    case u'A': case u'a': case u'Z': case u'z':
      return true;
    default:
      return false;
  }
}

// Which curve set the last control point: a smooth command reflects it only after its own family.
enum class last_curve { none, cubic, quadratic };

}  // namespace

bool parse_svg_number(tool::wchars& text, float& out) {
  skip_separators(text);
  tool::wchars t = text;
  float v = parse_number_prefix(t, 0);
  // A lone sign or dot is no number.
  bool digits = false;
  for (const char16_t* c = text.start; c < t.start; ++c)
    if (*c >= u'0' && *c <= u'9') digits = true;
  if (!digits) return false;
  text = t;
  // An overflowing number still counts as read and yields 0, so reading continues behind it.
  out = std::isfinite(v) ? v : 0;
  return true;
}

// On failure out is untouched, but the text may already stand behind the first number.
bool parse_svg_pair(tool::wchars& text, gool::pointf& out) {
  float x = 0, y = 0;
  if (!parse_svg_number(text, x) || !parse_svg_number(text, y)) return false;
  out = gool::pointf(x, y);
  return true;
}

bool parse_svg_flag(tool::wchars& text, bool& out) {
  skip_separators(text);
  int32_t n = 0;
  tool::wchars t = text;
  if (!tool::to_int_saturated(t, n, 10) || t.start == text.start) return false;
  text = t;
  out = n != 0;
  return true;
}

bool parse_svg_path_data(gool::path& p, tool::wchars text) {
  gool::pointf cur, ctl, start;
  char16_t command = 0;
  bool relative = false;
  last_curve last = last_curve::none;
  // Offsets are taken from cur, so each case must convert all its points before it moves cur. From
  // (10,10), "c 1 1 2 2 3 3" gives (11,11), (12,12) and (13,13).
  auto absolute = [&](gool::pointf q) { return relative ? gool::pointf(q.x + cur.x, q.y + cur.y) : q; };
  for (;;) {
    skip_ws(text);
    if (!text.length) return true;
    if (is_command(text[0])) {
      command = text[0];
      // Lower-case letters lie above the upper-case ones, so this comparison detects the relative
      // form.
      relative = command >= u'a';
      ++text;
    } else if (text[0] == u',') {
      ++text;
    }
    // Data that begins with a number has no command to repeat and is refused.
    if (!command) return false;
    // The reflection of the last control point about the current point; the current point itself
    // when the previous command was not of the smooth command's curve family.
    char16_t kind = char16_t(command & ~0x20);
    gool::pointf reflected = cur;
    // With the current point at (10,10) and the last control point at (8,6), the reflection is
    // (12,14).
    if ((kind == u'S' && last == last_curve::cubic) || (kind == u'T' && last == last_curve::quadratic))
      reflected = gool::pointf(2 * cur.x - ctl.x, 2 * cur.y - ctl.y);
    // Cleared on each turn after the test above; only the curve cases set it again, so a line or
    // move between two curves ends the reflection.
    last = last_curve::none;
    switch (kind) {
      case u'M': {
        gool::pointf q;
        if (!parse_svg_pair(text, q)) return false;
        q = absolute(q);
        p.move_to(q, false);
        // start is what a later close returns to, so only a move sets it.
        cur = ctl = start = q;
        // Further pairs draw lines.
        command = relative ? u'l' : u'L';
        break;
      }
      case u'L': {
        gool::pointf q;
        if (!parse_svg_pair(text, q)) return false;
        q = absolute(q);
        p.line_to(q, false);
        cur = ctl = q;
        break;
      }
      case u'H': {
        float x = 0;
        if (!parse_svg_number(text, x)) return false;
        if (relative) x += cur.x;
        p.line_to(gool::pointf(x, cur.y), false);
        cur.x = x;
        ctl = cur;
        break;
      }
      case u'V': {
        float y = 0;
        if (!parse_svg_number(text, y)) return false;
        if (relative) y += cur.y;
        p.line_to(gool::pointf(cur.x, y), false);
        cur.y = y;
        ctl = cur;
        break;
      }
      case u'C': {
        gool::pointf c1, c2, q;
        if (!parse_svg_pair(text, c1) || !parse_svg_pair(text, c2) || !parse_svg_pair(text, q)) return false;
        c1 = absolute(c1), c2 = absolute(c2), q = absolute(q);
        p.cubic_to(q, c1, c2, false);
        ctl = c2, cur = q;
        last = last_curve::cubic;
        break;
      }
      case u'S': {
        gool::pointf c2, q;
        if (!parse_svg_pair(text, c2) || !parse_svg_pair(text, q)) return false;
        c2 = absolute(c2), q = absolute(q);
        p.cubic_to(q, reflected, c2, false);
        ctl = c2, cur = q;
        last = last_curve::cubic;
        break;
      }
      case u'Q': {
        gool::pointf c, q;
        if (!parse_svg_pair(text, c) || !parse_svg_pair(text, q)) return false;
        c = absolute(c), q = absolute(q);
        p.quad_to(q, c, false);
        ctl = c, cur = q;
        last = last_curve::quadratic;
        break;
      }
      case u'T': {
        gool::pointf q;
        if (!parse_svg_pair(text, q)) return false;
        q = absolute(q);
        p.quad_to(q, reflected, false);
        // The reflected point becomes the control point, so a chain of T commands goes on
        // mirroring from one to the next.
        ctl = reflected, cur = q;
        last = last_curve::quadratic;
        break;
      }
      case u'A': {
        gool::pointf radii, q;
        float rotation = 0;
        bool large = false, sweep = false;
        // Unreadable radii end the reading with an error, while a fault in the later arguments
        // only drops this arc.
        if (!parse_svg_pair(text, radii)) return false;
        ctl = cur;
        if (!parse_svg_number(text, rotation) || !parse_svg_flag(text, large) || !parse_svg_flag(text, sweep) ||
            !parse_svg_pair(text, q)) {
          // The arc is dropped; reading goes on at the next character.
          if (text.length) ++text;
          break;
        }
        q = absolute(q);
        // An arc that ends where it starts adds no segment. The rotation is given in degrees and
        // passed on in radians, so 90 becomes about 1.5708.
        if (q.x != cur.x || q.y != cur.y)
          p.elliptic_arc_to(q, gool::sizef(radii.x, radii.y), rotation * 3.1415927f / 180, large, sweep, false);
        cur = ctl = q;
        break;
      }
      case u'Z': {
        p.close_figure();
        skip_ws(text);
        cur = ctl = start;
        // Numbers after a close without a letter begin a new figure, counted from the closed
        // figure's start when relative: "m 10 10 l 5 0 z 2 2" moves to (12,12).
        command = relative ? u'm' : u'M';
        break;
      }
    }
  }
}

}  // namespace html
