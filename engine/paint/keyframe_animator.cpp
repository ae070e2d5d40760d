/*
 * Runs keyframe animations as a chain of segments, each leading from one keyframe to the next.
 * start must come first: it finds the keyframes, works out how many segments to run and sets the
 * clock, then takes the first step itself. Each step waits out a pause or delay, calls
 * next_segment when the current segment is over, and advances the per-property contexts that
 * next_segment filled. Those contexts live on from segment to segment, and apply_to_style writes
 * their values to the style it is given.
 */
#include "paint/keyframe_animator.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>

#include "base/debug_output.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "paint/transition_animator.h"
#include "style/cascade/style_change.h"
#include "style/cascade/style_values.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/master_style.h"
#include "style/sheets/style_bag.h"
#include "style/values/element_context.h"

namespace html {

using namespace css_property;

namespace {

// This is step's answer while the animation goes on; it answers 0 when there is nothing left to
// run.
constexpr uint32_t KEYFRAME_FRAME_MS = 16;
constexpr int32_t DIRECTION_REVERSE = 1, DIRECTION_ALTERNATE = 2, DIRECTION_ALTERNATE_REVERSE = 3;
constexpr int32_t PLAY_STATE_PAUSED = 1;

// Timings of 0xFFFFFFFE and above (the unset markers) mean none.
uint32_t timing_ms(int32_t v) { return uint32_t(v) >= 0xFFFFFFFEu ? 0 : uint32_t(v); }

struct shorthand_row {
  const char* name;
  std::vector<const char*> longhands;
};

// The table is filled once under call_once and only read afterwards, so concurrent readers need no
// lock. Names that the property lookup does not know are left out.
const std::unordered_map<int, std::vector<uint32_t>>& shorthand_table() {
  static std::unordered_map<int, std::vector<uint32_t>> table;
  static std::once_flag once;
  std::call_once(once, [] {
    const shorthand_row rows[] = {
        {"font", {"font-size", "line-height", "color"}},
        {"text-selection", {"text-selection-color", "text-selection-background-color"}},
        {"size", {"width", "height"}},
        {"background",
         {"background-position-top", "background-position-left", "background-position-right",
          "background-position-bottom", "background-gradient", "background-image", "background-color"}},
        {"background-position",
         {"background-position-top", "background-position-left", "background-position-right",
          "background-position-bottom"}},
        {"background-offset",
         {"background-offset-top", "background-offset-left", "background-offset-right", "background-offset-bottom"}},
        {"background-size", {"background-width", "background-height"}},
        {"border",
         {"border-bottom-color", "border-bottom-width", "border-left-color", "border-left-width", "border-right-color",
          "border-right-width", "border-top-color", "border-top-width"}},
        {"border-top", {"border-top-color", "border-top-width"}},
        {"border-bottom", {"border-bottom-color", "border-bottom-width"}},
        {"border-left", {"border-left-color", "border-left-width"}},
        {"border-right", {"border-right-color", "border-right-width"}},
        {"border-color", {"border-bottom-color", "border-left-color", "border-right-color", "border-top-color"}},
        {"border-width", {"border-bottom-width", "border-left-width", "border-right-width", "border-top-width"}},
        {"margin", {"margin-bottom", "margin-left", "margin-right", "margin-top"}},
        {"padding", {"padding-bottom", "padding-left", "padding-right", "padding-top"}},
        {"outline", {"outline-width", "outline-offset", "outline-color", "outline-style"}},
        {"outline-shift", {"outline-shift-x", "outline-shift-y"}},
        {"border-radius",
         {"border-top-left-radius-x", "border-top-left-radius-y", "border-top-right-radius-x",
          "border-top-right-radius-y", "border-bottom-right-radius-x", "border-bottom-right-radius-y",
          "border-bottom-left-radius-x", "border-bottom-left-radius-y"}},
        {"border-top-left-radius", {"border-top-left-radius-x", "border-top-left-radius-y"}},
        {"border-top-right-radius", {"border-top-right-radius-x", "border-top-right-radius-y"}},
        {"border-bottom-right-radius", {"border-bottom-right-radius-x", "border-bottom-right-radius-y"}},
        {"border-bottom-left-radius", {"border-bottom-left-radius-x", "border-bottom-left-radius-y"}},
        {"transform-origin", {"transform-origin-x", "transform-origin-y"}},
        {"foreground",
         {"foreground-position-top", "foreground-position-left", "foreground-position-right",
          "foreground-position-bottom", "foreground-gradient", "foreground-image", "foreground-color"}},
        {"foreground-position",
         {"foreground-position-top", "foreground-position-left", "foreground-position-right",
          "foreground-position-bottom"}},
        {"foreground-size", {"foreground-width", "foreground-height"}},
    };
    for (const shorthand_row& r : rows) {
      int id = css_property::lookup(tool::chars(r.name));
      if (id < 0) continue;
      std::vector<uint32_t>& out = table[id];
      for (const char* l : r.longhands) {
        int lid = css_property::lookup(tool::chars(l));
        if (lid >= 0) out.push_back(uint32_t(lid));
      }
    }
  });
  return table;
}

// Iterations count from 0, so alternate runs the first one forwards and the second backwards, and
// alternate-reverse does the opposite.
bool runs_backwards(int32_t direction, uint32_t iteration) {
  switch (direction) {
    case DIRECTION_REVERSE:
      return true;
    case DIRECTION_ALTERNATE:
      return iteration % 2 == 1;
    case DIRECTION_ALTERNATE_REVERSE:
      return iteration % 2 == 0;
    default:
      return false;
  }
}

void apply_declarations(view* v, element* el, style& target, const keyframes::frame& f) {
  element_context ctx(v, el);
  // Pointing the context at the target first means that whatever a declaration looks up through it
  // comes from the style being built, not from the element's current one.
  ctx.set_style(&target);
  for (const keyframes::declaration& d : f.declarations)
    apply_style_property(ctx, target, d.property, d.values(), nullptr);
}

}  // namespace

// Expansion goes one level deep: the listed longhands are passed on without being looked up again.
bool expand_shorthand(uint32_t property, const std::function<void(uint32_t)>& each) {
  const auto& table = shorthand_table();
  auto it = table.find(int(property));
  if (it == table.end()) {
    each(property);
    return false;
  }
  for (uint32_t l : it->second) each(l);
  return true;
}

tool::handle<keyframes> find_keyframes(element* el, const style& s) {
  if (s.animation_name.is_empty()) return nullptr;
  tool::ustring name = tool::ansi_to_ustring(s.animation_name());
  // The declaring bag is held weakly and may be gone by now, in which case the search moves on to
  // the document.
  if (tool::handle<style_bag> declared = s.keyframes.lock())
    if (tool::handle<keyframes> k = declared->find_keyframes(name)) return k;
  if (document* d = el ? as_document(el->get_document()) : nullptr)
    if (style_bag* bag = css_parser::document_bag(d))
      if (tool::handle<keyframes> k = bag->find_keyframes(name)) return k;
  if (tool::handle<doc_style_bag> master = master_style_bag())
    if (tool::handle<keyframes> k = master->find_keyframes(name)) return k;
  return nullptr;
}

// Finds the property's entry or appends one. Appending can move the whole vector, so a returned
// reference holds only until the next call that adds a property.
property_ctx& css_std_animate_animator::context(uint32_t property) {
  for (property_ctx& c : contexts_)
    if (c.property == property) return c;
  contexts_.emplace_back();
  contexts_.back().property = property;
  return contexts_.back();
}

uint32_t css_std_animate_animator::start(view* v, element* el, style_port* now_port, style_port*) {
  style* now = as_style_record(now_port);
  if (!now || now->animation_name.is_empty()) return 0;
  animation_name = now->animation_name;
  frames = find_keyframes(el, *now);
  if (!frames) {
    ::debug_printf(2, 1, "keyframes: %s not found\n", now->animation_name.c_str());
    return 0;
  }
  int64_t iterations = now->animation_iteration_count;
  if (iterations == 0 || iterations == -2) iterations = 1;
  // Counts segments, one fewer than the keyframes per iteration. Three keyframes run twice give 2
  // * 2 = 4 segments and a total of 5, and next_segment refuses the fifth call, when c is 4 and
  // the total is no longer above c + 1.
  int64_t n = iterations * (int64_t(frames->frames.length()) - 1);
  if (n == -1) return 0;
  // "infinite" (a negative count) wraps to a total the animation never reaches.
  segment_total = uint32_t(uint64_t(n + 1));
  duration = timing_ms(now->animation_duration);
  delay = timing_ms(now->animation_delay);
  stepped_at = v->current_time();
  delay_until = delay ? stepped_at + delay : 0;
  return step(v, el, stepped_at);
}

uint32_t css_std_animate_animator::step(view* v, element* el, uint32_t t) {
  stepped_at = t;
  style* computed = as_style_record(el->computed_style);
  if (!computed || !frames) return 0;
  if (computed->animation_play_state == PLAY_STATE_PAUSED) return KEYFRAME_FRAME_MS;
  if (delay_until) {
    // The signed difference survives a wrap of the 32-bit clock: with delay_until at 0xFFFFFFFB
    // and t at 5 it is 10, so the delay counts as over. A plain comparison would keep waiting.
    if (int32_t(t - delay_until) < 0) return KEYFRAME_FRAME_MS;
    delay_until = 0;
  }
  // A segment_end of 0 means that no segment is set up yet. One tick moves on by at most one
  // segment, so after a long gap the animation catches up tick by tick.
  if (segment_end == 0 || int32_t(t - segment_end) >= 0)
    if (!next_segment(v, el)) return 0;
  for (size_t i = contexts_.size(); i-- > 0;) advance(contexts_[i], v, el, int32_t(t - segment_start));
  // The values of the whole chain onto a private copy of the computed style.
  change_kind = std::max(change_kind, apply_animations_to_used_style(v, el));
  return KEYFRAME_FRAME_MS;
}

bool css_std_animate_animator::next_segment(view* v, element* el) {
  uint32_t c = segment_count++;
  if (segment_total <= c + 1) return false;
  int count = frames ? frames->frames.length() : 0;
  if (count < 2) return false;
  uint32_t s = uint32_t(count - 1);
  // Splits the running count into the segment within the iteration and the iteration itself: with
  // three keyframes s is 2, so c = 3 gives i = 1 and k = 1.
  uint32_t i = c % s, k = c / s;
  style* computed = as_style_record(el->computed_style);
  if (!computed) return false;
  bool backwards = runs_backwards(computed->animation_direction, k);
  // Backwards over three keyframes, segment 0 leads from frame 2 to frame 1 and segment 1 from
  // frame 1 to frame 0.
  const keyframes::frame& first = frames->frames[int(backwards ? s - i : i)];
  const keyframes::frame& second = frames->frames[int(backwards ? s - i - 1 : i + 1)];
  // Positions are fractions of the duration: 0.25 and 0.75 of 1000 ms make a 500 ms segment. The
  // absolute value is needed because a backwards segment has the larger position first.
  double span = std::fabs(double(second.position) - double(first.position));
  uint32_t length = uint32_t(std::max(0.0, std::floor(double(duration) * span)));
  ease::easing e = computed->animation_timing_function;
  if (!e) e = ease::easing_from_text(tool::wchars(u"ease"));
  // Later segments start where the last one was due to end, not at the current tick, so late ticks
  // do not add up. The first starts at the step that found the delay over.
  segment_start = c == 0 ? stepped_at : segment_end;
  segment_end = segment_start + length;
  style* used = as_style_record(el->used_style);
  tool::handle<style> a = new_private_style(used ? used : computed);
  apply_declarations(v, el, *a, first);
  // Copying the first end means that a property the second keyframe leaves out has the same value
  // at both ends of the segment.
  tool::handle<style> b = new_private_style(a.ptr());
  apply_declarations(v, el, *b, second);
  for (const keyframes::declaration& d : first.declarations)
    expand_shorthand(uint32_t(d.property), [&](uint32_t p) {
      setup_keyframe_property(length, p, !backwards, e, context(p), b.ptr(), a.ptr());
    });
  return true;
}

// The animation's own values go in before the base class gets the same style, so whatever the base
// writes lands on top.
bool css_std_animate_animator::apply_to_style(view* v, element* el, style_port* used) {
  apply_animated_values(v, el, used, contexts_);
  animation::apply_to_style(v, el, used);
  return true;
}

void css_std_animate_animator::stop(view* v, element* el) {
  animation::stop(v, el);
  // step keeps the largest change kind it has met, so this last update covers the strongest change
  // made along the way.
  if (change_kind != STYLE_CHANGE_NONE) v->queue_element_update(el, change_kind);
}

}  // namespace html
