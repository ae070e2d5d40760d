/*
 * Applies one CSS declaration to a style record: the declared values are copied with their
 * variables and functions resolved, checked, and then written by a switch over the property
 * number. Simple kinds are stored by the small helpers at the top, while richer ones go to readers
 * that fill the style's fields or a local record copied back afterwards. During a call the
 * context's colour basis may be replaced by the style's own colour, and it is put back on return.
 * Many texts are interned in the document's pools when the context has a document. The single
 * property_values object becomes reachable by the style code through install_property_values.
 */
#include <algorithm>
#include <cstdint>
#include <array>
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/ports/application.h"
#include "style/cascade/style.h"
#include "style/sheets/style_bag.h"
#include "style/values/aspect_values.h"
#include "style/values/background_values.h"
#include "style/values/color_functions.h"
#include "style/values/converters.h"
#include "style/values/easing.h"
#include "style/values/filter_values.h"
#include "style/values/flow_values.h"
#include "style/values/gradient_values.h"
#include "style/values/keyword_values.h"
#include "style/values/layer_values.h"
#include "style/values/length_expression.h"
#include "style/values/length_text.h"
#include "style/values/length_to_pixels.h"
#include "style/values/pixels.h"
#include "style/values/property_readers.h"
#include "style/values/property_values.h"
#include "style/values/shadow_values.h"
#include "style/values/style_support.h"
#include "style/values/transform_values.h"
#include "style/values/transition_values.h"
#include "style/values/value_eval.h"

namespace html {

using namespace css_property;
using tool::value;
using values_t = tool::slice<value>;

namespace {

// Indexes into the four-element arrays for margins, paddings, borders and layer positions. CSS
// lists its values from the top, so shorthand code must store through these names and not by the
// position of a value in the list.
enum side : int { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };

// ---- evaluation -----------------------------------------------------------------------------

// Names being expanded on the way down, so that a variable defined through itself (directly or
// through others) ends as invalid instead of expanding for ever.
struct expansion {
  // At most 32 names can be open at once. A chain of different variables deeper than that ends as
  // invalid too, just like a cycle, which also bounds the array below.
  static constexpr int max_depth = 32;
  // Works as a stack: the entries below depth are open, those above it are leftovers from branches
  // already finished and must not be compared.
  tool::string names[max_depth];
  int depth = 0;
  bool contains(const tool::string& n) const {
    for (int i = 0; i < depth; ++i)
      if (names[i] == n) return true;
    return false;
  }
};

// Resolves the outermost reference chain in a loop, then recurses into array items and function or
// map arguments. The names opened by the loop stay on the stack during that recursion, so a
// variable whose value holds a reference to itself deep inside a list is still recognised as a
// cycle. The given value is not modified; containers are rebuilt.
value evaluate(const element_context& ctx, const value& given, expansion& open) {
  value v = given;
  // Counts the names this call pushes, so that it takes off exactly those at the end. In a list
  // that uses the same variable twice, the first item has released the name before the second one
  // is evaluated, so the repetition is no cycle.
  int entered = 0;
  tool::string name;
  value fallback;
  while (variable_reference(v, name, fallback)) {
    value found;
    // Tested before the lookup, and without using the fallback: a cycle gives an undefined value
    // even where the reference offers a fallback.
    if (open.contains(name) || open.depth == expansion::max_depth) {
      v = value();  // a cycle: invalid at computed-value time
      break;
    }
    // For a variable without a value the fallback takes the place of the reference. It may be a
    // reference itself, and then the loop goes round again with the new name. No name is pushed on
    // this path, because no variable was opened.
    if (!ctx.lookup_variable(name, found)) {
      v = fallback;
      if (!variable_reference(v, name, fallback)) break;
      continue;
    }
    // The name goes on the stack before its value is examined; otherwise a variable defined
    // directly as itself would be looked up again and again.
    open.names[open.depth++] = name;
    ++entered;
    v = found;
  }
  // Plain values, and the undefined value left by a cycle, pass both branches below and are
  // returned as they are here.
  value out = v;
  if (v.is_array()) {
    tool::array<value> items;
    if (tool::array_value* a = v.get_array())
      for (const value& item : a->items()) items.push(evaluate(ctx, item, open));
    // The units travel with the rebuilt array because they tell kinds of array apart: apply_font
    // recognises the pair of font size and line height by units 3, and would read it as a plain
    // list without them.
    out = value::make_array(items(), v.units());
  } else if ((v.is_function() || v.is_map()) && v.get_function()) {
    // Functions and maps share one representation, a name with arguments, so both are copied here.
    // The copy keeps unnamed arguments in order and named ones under their keys.
    const tool::function_value& f = *v.get_function();
    tool::handle<tool::function_value> copy = new tool::function_value(f.name);
    for (const auto& e : f.args.entries()) {
      if (e.key.is_undefined())
        copy->args.set(evaluate(ctx, e.value, open));
      else
        copy->args[e.key] = evaluate(ctx, e.value, open);
    }
    out = v.is_map() ? value::make_map(copy) : value::make_function(copy);
    // A function runs only now, when its arguments hold final values instead of references. A map
    // has nothing to run and stays a map.
    if (v.is_function()) out = eval_style_value(ctx, out);
  }
  // Each way out of the loop leads here, cycles included, so the caller finds the stack at the
  // depth it had before the call.
  open.depth -= entered;
  return out;
}

// ---- shared rules ---------------------------------------------------------------------------

bool is_inherit_value(const value& v) {
  // Inherit comes in two forms, a marker and a length in the keyword unit. Code that also handles
  // lengths has to ask this first, as apply_font does, or the second form would be taken for an
  // ordinary size.
  if (is_marker(v, 0xFFFF)) return true;
  return v.is_length() && v.units() == uint32_t(tool::keyword) && v.thousandths() == 12;
}

// What a colour property accepts: a colour, "inherit", "none", or nothing (an unresolved variable).
// Anything else is refused so that the declaration leaves the field as the cascade had it.
bool colour_accepted(const value& v) {
  return v.is_undefined() || v.is_color() || is_marker(v, INHERIT_MARKER) || is_marker(v, NONE_MARKER);
}

// One refused colour refuses the whole list. The caller asks before it writes a field, so a
// declaration with one bad colour out of four changes none of the sides.
bool colours_accepted(values_t values) {
  for (const value& v : values)
    if (!colour_accepted(v)) return false;
  return true;
}

// The outcome of the read is not looked at: the caller gets whatever the local colour holds
// afterwards, and compares it with null_value where a missing colour matters.
uint64_t colour(const value& v) {
  gool::color c;
  color_or_none_from_value(c, v);
  return c.v;
}

// Hands the style's own field to the reader, so what happens to the earlier length when the value
// is refused is decided by length_from_value. Compare replaced, which settles that itself.
void in_place(length_triple& field, const value& v, number_mode mode) { length_from_value(field, v, mode); }

// Reads into a fresh length and assigns it in either case, so an earlier length never survives: a
// refused value leaves the field cleared.
void replaced(length_triple& field, const value& v, number_mode mode) {
  length_triple l;
  if (!length_from_value(l, v, mode)) l.clear();
  field = l;
}

tool::string narrow_text(const value& v) { return tool::ustring_to_ansi(value_string(v)()); }

// The pool's intern gives an index, and the pool's string at that index is what gets stored. When
// the context has no document the text itself is returned, so the field is still set.
tool::string intern_narrow(const element_context& ctx, const tool::string& text) {
  if (document* d = as_document(ctx.document())) return d->narrow_pool[d->narrow_pool.intern(text)];
  return text;
}

tool::ustring intern_wide(const element_context& ctx, const tool::ustring& text) {
  if (document* d = as_document(ctx.document())) return d->nocase_pool[d->nocase_pool.intern(text)];
  return text;
}

// Gives an undefined value for an index past the end, so that short lists need no length tests at
// the call. The result is a reference, either into the list or to the static value, so the list's
// storage has to outlive its use.
const value& item(values_t values, size_t i) {
  static const value none;
  return i < values.length ? values[i] : none;
}

// CSS order top, right, bottom, left into storage order left, top, right, bottom.
void four_lengths(std::array<length_triple, 4>& f, values_t values, bool copy_unaccepted) {
  // Chosen by the number of values; none or more than four leave the sides untouched. The flag
  // matters for a single value only: the longer forms copy to the opposite side whether or not the
  // value was accepted.
  switch (values.length) {
    case 1: {
      // The value is read into the left side first and copied from there. With copy_unaccepted
      // false a refused value leaves the other three sides alone; with true they follow the left
      // side in any case.
      bool ok = length_from_value(f[LEFT], values[0], as_dips);
      if (ok || copy_unaccepted) f[TOP] = f[RIGHT] = f[BOTTOM] = f[LEFT];
      break;
    }
    // The first value serves the vertical pair and the second the horizontal one: "10px 20px"
    // gives top and bottom 10px, left and right 20px.
    case 2:
      in_place(f[TOP], values[0], as_dips);
      f[BOTTOM] = f[TOP];
      in_place(f[LEFT], values[1], as_dips);
      f[RIGHT] = f[LEFT];
      break;
    // The left side has no value of its own and follows the right: "1px 2px 3px" gives top 1px,
    // right 2px, bottom 3px and left 2px.
    case 3:
      in_place(f[TOP], values[0], as_dips);
      in_place(f[RIGHT], values[1], as_dips);
      in_place(f[BOTTOM], values[2], as_dips);
      f[LEFT] = f[RIGHT];
      break;
    case 4:
      in_place(f[TOP], values[0], as_dips);
      in_place(f[RIGHT], values[1], as_dips);
      in_place(f[BOTTOM], values[2], as_dips);
      in_place(f[LEFT], values[3], as_dips);
      break;
    default:
      break;
  }
}

void four_colors(std::array<uint64_t, 4>& f, values_t values) {
  const uint64_t null = gool::color::null_value;
  switch (values.length) {
    case 1: {
      // Goes through a local, so a value that yields no colour leaves the four sides as they were.
      uint64_t c = colour(values[0]);
      if (c == null) break;
      f[LEFT] = f[TOP] = f[RIGHT] = f[BOTTOM] = c;
      break;
    }
    case 2:
      f[TOP] = colour(values[0]);
      if (f[TOP] == null) break;
      f[LEFT] = colour(values[1]);
      if (f[LEFT] == null) break;
      f[BOTTOM] = f[TOP];
      f[RIGHT] = f[LEFT];
      break;
    case 3:
      // With three or four values there is no test for null: a null colour is stored on its side
      // like any other.
      f[TOP] = colour(values[0]);
      f[RIGHT] = colour(values[1]);
      f[BOTTOM] = colour(values[2]);
      f[LEFT] = f[RIGHT];
      break;
    case 4:
      f[TOP] = colour(values[0]);
      f[RIGHT] = colour(values[1]);
      f[BOTTOM] = colour(values[2]);
      f[LEFT] = colour(values[3]);
      break;
    default:
      break;
  }
}

// Running bit code of "font-variant-ligatures" and "text-decoration-line".
void keyword_bits(const keyword_descriptor& d, int32_t& field, values_t values) {
  // Collects the bits of this call, while field also holds those from before it. With an unset
  // field, codes 1 and 4 give 1 and then 5; with a field of 2, code 1 gives 3. Words the table
  // does not know are skipped.
  int32_t running = UNDEFINED_VALUE;
  for (const value& v : values) {
    int32_t code = UNDEFINED_VALUE;
    if (!keyword_from_value(d, code, v)) continue;
    // Code 0 drops what has been gathered so far, earlier bits of the field included, but later
    // words still count: codes 1, 0, 4 end as 4.
    if (code == 0) {
      running = field = 0;
      continue;
    }
    // The unset code is a number with bits of its own, so it is replaced by 0 here, and by running
    // below, before anything is combined with it.
    running = (running == UNDEFINED_VALUE ? 0 : running) | code;
    field = field == UNDEFINED_VALUE ? running : (running | field);
  }
}

// The texts of the values (array items in their place) joined by ",".
void join_family(tool::ustring& out, const value& v) {
  // Nested lists are flattened into the same text in reading order: a list of A and B followed by
  // C becomes "A,B,C".
  if (v.is_array()) {
    if (tool::array_value* a = v.get_array())
      for (const value& i : a->items()) join_family(out, i);
    return;
  }
  tool::ustring t = value_string(v);
  // Values without text add neither a name nor a comma, so undefined items leave no gaps in the
  // list.
  if (t.is_empty()) return;
  // A comma already at the end is not doubled, which matters when an added text ends with one
  // itself.
  if (!out.is_empty() && out()[out.length() - 1] != u',') out += u",";
  out += t;
}

// An empty face means that nothing was found out. Callers test the face before they use the size,
// weight or slant, which are then just these defaults.
struct system_font {
  tool::ustring face;
  int size = 0;
  int weight = 0;
  bool italic = false;
};

// The platform's system font of the name; the message font for names it does not know. Without an
// application nothing is known and the face stays empty.
system_font query_system_font(const element_context& ctx, const tool::ustring& name) {
  system_font f;
  // The application of the context's view comes first; the current one stands in when there is no
  // view or the view has none.
  application_port* app = ctx.view() ? ctx.view()->application() : nullptr;
  if (!app) app = application_port::current();
  if (!app) return f;
  std::u16string face;
  app->get_system_font(std::u16string(name().start, name().length), face, f.size, f.weight, f.italic);
  f.face = tool::ustring(tool::wchars(face.data(), face.size()));
  return f;
}

// Matches by the first six letters in any case, so "system-ui" and "SYSTEM" both count. The length
// test comes first so that six letters exist to be cut off and compared.
bool names_system_font(const tool::ustring& text) {
  return text.length() >= 6 && tool::eq_ci(text().sub(0, 6), tool::wchars(u"system"));
}

// Sorts the parts of the font shorthand by kind, in whatever order they come: inherit, size and
// line height, a bare size, weight, style, and what remains is family names. The names are
// collected in a local text and interned once at the end, where a missing family or size is filled
// from a system font.
void apply_font(const element_context& ctx, style& s, values_t values) {
  // These fields must start unset, because the reader below takes unset as "not read yet" and
  // would otherwise keep values of an earlier declaration.
  s.font_family = tool::ustring();
  s.font_size = length_triple();
  s.font_weight = UNDEFINED_VALUE;
  s.font_style = UNDEFINED_VALUE;
  tool::ustring family;
  bool stop = false;
  // A lambda cannot call itself by name, so it is handed in as self to descend into nested lists.
  // The stop flag is captured by reference and ends the reading on all levels.
  auto read = [&](auto& self, const value& v) -> void {
    if (stop) return;
    // Inherit covers family, size, line height, weight and style together and ends the reading. It
    // stands before the length test since one of its forms is a length. The family is marked by
    // the word itself.
    if (is_inherit_value(v)) {
      s.font_family = tool::ustring(u"inherit");
      s.font_size = s.line_height = length_triple::inherit_marker();
      s.font_weight = s.font_style = INHERIT_VALUE;
      stop = true;
      return;
    }
    if (v.is_array()) {
      tool::array_value* a = v.get_array();
      if (!a) return;
      // The pair written as "12px/1.5": item 0 is the size and item 1 the line height, whose bare
      // number is read as a fraction and not as dips. A missing item reads as undefined.
      if (v.units() == 3) {
        in_place(s.font_size, item(a->items(), 0), as_dips);
        in_place(s.line_height, item(a->items(), 1), as_fraction);
        return;
      }
      for (const value& i : a->items()) self(self, i);
      return;
    }
    if (v.is_length()) {
      // The first size counts; further lengths are dropped without touching it.
      if (s.font_size.is_undefined()) in_place(s.font_size, v, as_dips);
      return;
    }
    // Weight and style are tried before the family, or words such as "bold" and "italic" would end
    // up as font names. Each is tried only while unset, so a second weight word is no longer taken
    // as a weight.
    if (s.font_weight == UNDEFINED_VALUE && parse_font_weight(s.font_weight, v)) return;
    if (s.font_style == UNDEFINED_VALUE && keyword_from_value(keywords(KEYWORDS_FONT_STYLE), s.font_style, v))
      return;
    if (!v.is_string()) return;
    tool::ustring name = value_string(v);
    // A system font brings its own size, weight and style, which replace those read earlier in the
    // list, and its real face name goes into the family. If no face is found, the word falls
    // through and is kept as an ordinary family name.
    if (names_system_font(name)) {
      system_font f = query_system_font(ctx, name);
      if (!f.face.is_empty()) {
        s.font_size = length_triple::make(f.size, tool::dip);
        s.font_weight = f.weight;
        s.font_style = f.italic ? 1 : 0;
        s.font_rendering_mode = 1;
        join_family(family, value(f.face));
        return;
      }
    }
    join_family(family, v);
  };
  for (const value& v : values) read(read, v);
  if (!family.is_empty()) s.font_family = intern_wide(ctx, family);
  // Fills what the declaration left out. "bold" alone has neither family nor size, so both come
  // from the system font; a family without a size keeps its name and takes only the size. When no
  // face is found the fields stay unset.
  if (s.font_family.is_empty() || s.font_size.is_undefined()) {
    system_font f = query_system_font(ctx, family);
    if (s.font_family.is_empty() && !f.face.is_empty()) s.font_family = intern_wide(ctx, f.face);
    if (s.font_size.is_undefined() && !f.face.is_empty())
      s.font_size = length_triple::make(f.size, tool::dip);
  }
}

// The parts come in any order and are recognised by trying the readers in turn, the animation's
// name last. The resets write the unset codes first: -1 for the times and 0 for the count.
void animation_shorthand(const element_context& ctx, style& s, values_t values, style_bag* bag) {
  s.animation_delay = s.animation_duration = -1;
  s.animation_iteration_count = 0;
  s.animation_timing_function = ease::easing();
  s.animation_fill_mode = s.animation_direction = UNDEFINED_VALUE;
  int durations = 0;
  for (const value& v : values) {
    // A count of 0 is the unset code, so it is not taken as a count and the value goes on to the
    // next readers.
    int32_t n = 0;
    if (read_iteration_count(n, v) && n != 0) {
      s.animation_iteration_count = n;
      continue;
    }
    int32_t ms = -1;
    // The first time is the duration and the second the delay: "2s 500ms" gives 2000 and 500. A
    // third is consumed here without effect, so it cannot reach the readers below.
    if (read_duration_ms(ms, v) && ms != -1) {
      if (durations == 0) s.animation_duration = ms;
      if (durations == 1) s.animation_delay = ms;
      ++durations;
      continue;
    }
    // Keywords and easing names must be tried before the name, which accepts whatever string is
    // left. Of several leftover strings the last one wins.
    if (keyword_from_value(animation_fill_mode_keywords(), s.animation_fill_mode, v)) continue;
    if (keyword_from_value(animation_direction_keywords(), s.animation_direction, v)) continue;
    if (v.is_string()) {
      if (ease::easing e = ease::easing_from_value(v)) {
        s.animation_timing_function = e;
        continue;
      }
      s.animation_name = intern_narrow(ctx, narrow_text(v));
      // The bag goes together with the name, as in the animation-name case, so the two fields
      // always come from the same declaration.
      s.keyframes = bag;
    }
  }
}

// Gives a definition that can be written to. The object from no_transitions() stands for "none"
// and is told by its address; writing into it would change every style that holds it, so it is
// replaced by a new one, as is a missing definition.
tool::handle<transition_def>& transition_of(style& s) {
  if (!s.transitions || s.transitions == no_transitions()) s.transitions = new transition_def();
  return s.transitions;
}

}  // namespace

// Each value starts with an empty stack of names, so the limit on depth holds for each value of a
// declaration on its own.
tool::value evaluate_style_value(const element_context& ctx, const tool::value& v) {
  expansion open;
  return evaluate(ctx, v, open);
}

// A false result means the declaration was not taken. True does not promise a changed field: many
// cases drop the outcome of their reader and still report true, and an empty list is true with
// nothing done.
bool property_values::apply_style_property(element_context& ctx, style& s, int property, values_t given,
                                           style_bag* bag) {
  // Has to come first, because the code below takes a reference to the first value.
  if (given.length == 0) return true;
  if (property < 0 || property >= PROP_TOTAL) return false;
  // currentcolor is the colour the style holds when the declaration is applied; until the style
  // has one of its own it is the colour the context already carries (the inherited one).
  const font_basis outer_basis = ctx.basis;
  // Restores the basis in its destructor, so that each of the many returns below puts the caller's
  // context back. It holds references, hence the saved copy is declared before it and outlives it.
  struct basis_restore {
    element_context& c;
    const font_basis& b;
    ~basis_restore() { c.basis = b; }
  } restore_basis{ctx, outer_basis};
  // A null or inherited colour is not the style's own; the context then keeps the colour it came
  // with.
  if (!gool::color(s.color).is_null() && s.color != gool::color::inherit_value) {
    ctx.basis.has_style = true;
    ctx.basis.color = s.color;
  }
  // Evaluated copies: a buffer of 16 in place, longer lists on the heap.
  std::array<value, 16> buffer;
  // Both stores live to the end of the call, because the slice made from them below owns nothing.
  // Up to 16 values stay in the array; with 17 they all go to the heap.
  tool::array<value> heap;
  value* items = buffer.data();
  if (given.length > buffer.size()) {
    heap.size(int(given.length));
    items = heap.head();
  }
  // Must follow the change of the basis above, since functions run during the evaluation and may
  // need the current colour.
  for (size_t i = 0; i < given.length; ++i) items[i] = evaluate_style_value(ctx, given[i]);
  values_t values(items, given.length);
  const value& v = values[0];
  // A calc() that cannot run for this element leaves the declaration out, as one that does not
  // parse would be.
  for (const value& item : values)
    if (value_length_expression(item) && !pixels::expression_evaluable(ctx, item)) return false;

  // A first pass that only refuses. It runs before a field is written, so a refused colour leaves
  // the style untouched and the colour cases of the second switch need no tests of their own.
  switch (property) {
    case PROP_COLOR:
    case PROP_TEXT_DECORATION_COLOR:
    case PROP_TEXT_SELECTION_COLOR:
    case PROP_TEXT_SELECTION_BACKGROUND_COLOR:
    case PROP_TEXT_SELECTION_CARET_COLOR:
    case PROP_FOREGROUND_COLOR:
    case PROP_BORDER_LEFT_COLOR:
    case PROP_BORDER_TOP_COLOR:
    case PROP_BORDER_RIGHT_COLOR:
    case PROP_BORDER_BOTTOM_COLOR:
    case PROP_LIST_MARKER_COLOR:
    case PROP_OUTLINE_COLOR:
    case PROP_STOP_COLOR:
      if (!colour_accepted(v)) return false;
      break;
    case PROP_TEXT_SELECTION:
    case PROP_BACKGROUND_COLOR:
    case PROP_BORDER_COLOR:
      if (!colours_accepted(values)) return false;
      break;
    case PROP_FILL:
    // Paint may also be a reference to something defined elsewhere, so a url passes here in
    // addition to what colours accept.
    case PROP_STROKE:
      if (!colour_accepted(v) && !value_is_url(v)) return false;
      break;
    default:
      break;
  }

  switch (property) {
    // -- keywords
    case PROP_DIRECTION:
      // This case and the next two hand the reader's outcome to the caller. The keyword cases
      // after them ignore it and count as applied.
      return keyword_from_value(direction_keywords(), s.direction, v);
    case PROP_DISPLAY:
      return keyword_from_value(display_keywords(), s.rect_style::display, v);
    case PROP_VISIBILITY:
      return keyword_from_value(visibility_keywords(), s.rect_style::visibility, v);
    case PROP_CLEAR:
      keyword_result(clear_keywords(), s.clear, v);
      break;
    case PROP_FONT_STYLE:
      keyword_result(keywords(KEYWORDS_FONT_STYLE), s.font_style, v);
      break;
    case PROP_FONT_VARIANT_LIGATURES:
      // Takes the whole list, because several words can be combined, and adds to the bits already
      // in the field unless a word with code 0 clears them.
      keyword_bits(font_variant_ligatures_keywords(), s.font_variant_ligatures, values);
      break;
    case PROP_FONT_VARIANT_CAPS:
      keyword_from_value(font_variant_caps_keywords(), s.font_variant_caps, v);
      break;
    case PROP_FONT_RENDERING_MODE:
      keyword_result(font_rendering_mode_keywords(), s.font_rendering_mode, v);
      break;
    case PROP_TEXT_ALIGN:
      keyword_result(text_align_keywords(), s.text_align, v);
      break;
    case PROP_TEXT_DECORATION_STYLE:
      keyword_result(text_decoration_style_keywords(), s.text_decoration_style, v);
      break;
    case PROP_TEXT_DECORATION_LINE:
      keyword_bits(text_decoration_keywords(), s.text_decoration_line, values);
      break;
    case PROP_TEXT_OVERFLOW:
      keyword_result(text_overflow_keywords(), s.text_overflow, v);
      break;
    case PROP_TEXT_TRANSFORM:
      keyword_result(text_transform_keywords(), s.text_transform, v);
      break;
    case PROP_WHITE_SPACE:
      keyword_result(white_space_keywords(), s.white_space, v);
      break;
    case PROP_WORD_WRAP:
      keyword_result(overflow_wrap_keywords(), s.word_wrap, v);
      break;
    case PROP_WORD_BREAK:
      keyword_result(word_break_keywords(), s.word_break, v);
      break;
    case PROP_BOX_SIZING:
      keyword_result(box_sizing_keywords(), s.box_sizing, v);
      break;
    case PROP_CLIP_BOX:
      keyword_result(clip_box_keywords(), s.clip_box, v);
      break;
    case PROP_VERTICAL_ALIGN:
      keyword_result(vertical_align_keywords(), s.vertical_align, v);
      break;
    case PROP_CONTENT_VERTICAL_ALIGN:
      keyword_result(vertical_align_keywords(), s.content_vertical_align, v);
      break;
    // Both properties write the same field, so the one applied later wins. The vertical pair above
    // has a field for each.
    case PROP_HORIZONTAL_ALIGN:
    case PROP_CONTENT_HORIZONTAL_ALIGN:
      keyword_result(text_align_keywords(), s.horizontal_align, v);
      break;
    case PROP_BACKGROUND_CLIP:
      keyword_result(clip_keywords(), s.background.clip, v);
      break;
    case PROP_FOREGROUND_CLIP:
      keyword_result(clip_keywords(), s.foreground.clip, v);
      break;
    case PROP_BORDER_LEFT_STYLE:
      keyword_result(border_style_keywords(), s.border_style[LEFT], v);
      break;
    case PROP_BORDER_TOP_STYLE:
      keyword_result(border_style_keywords(), s.border_style[TOP], v);
      break;
    case PROP_BORDER_RIGHT_STYLE:
      keyword_result(border_style_keywords(), s.border_style[RIGHT], v);
      break;
    case PROP_BORDER_BOTTOM_STYLE:
      keyword_result(border_style_keywords(), s.border_style[BOTTOM], v);
      break;
    case PROP_BORDER_STYLE:
      // The left side serves as the place to read into; the other sides follow only if the word
      // was recognised.
      if (keyword_from_value(border_style_keywords(), s.border_style[LEFT], v))
        s.border_style[TOP] = s.border_style[RIGHT] = s.border_style[BOTTOM] = s.border_style[LEFT];
      break;
    case PROP_BORDER_COLLAPSE:
      keyword_result(border_collapse_keywords(), s.border_collapse, v);
      break;
    case PROP_LIST_STYLE_POSITION:
      keyword_result(list_style_position_keywords(), s.list_style_position, v);
      break;
    case PROP_LIST_STYLE_TYPE:
      keyword_result(list_style_type_keywords(), s.list_style_type, v);
      break;
    case PROP_LIST_MARKER_STYLE:
      keyword_result(border_style_keywords(), s.list_marker_style, v);
      break;
    case PROP_OUTLINE_STYLE:
      keyword_result(border_style_keywords(), s.outline_style, v);
      break;
    case PROP_IMAGE_RENDERING:
      keyword_result(image_rendering_keywords(), s.image_rendering, v);
      break;
    case PROP_POSITION:
      keyword_result(position_keywords(), s.rect_style::position, v);
      break;
    case PROP_FILL_RULE:
      keyword_result(fill_rule_keywords(), s.fill_rule, v);
      break;
    case PROP_STROKE_LINECAP:
      keyword_result(stroke_linecap_keywords(), s.stroke_linecap, v);
      break;
    case PROP_STROKE_LINEJOIN:
      keyword_result(stroke_linejoin_keywords(), s.stroke_linejoin, v);
      break;
    case PROP_ANIMATION_DIRECTION:
      keyword_result(animation_direction_keywords(), s.animation_direction, v);
      break;
    case PROP_ANIMATION_FILL_MODE:
      keyword_result(animation_fill_mode_keywords(), s.animation_fill_mode, v);
      break;
    case PROP_ANIMATION_PLAY_STATE:
      keyword_result(animation_play_state_keywords(), s.animation_play_state, v);
      break;
    case PROP_APPEARANCE:
      keyword_result(keywords(KEYWORDS_APPEARANCE), s.para_style::appearance, v);
      break;
    case PROP_POPUP_ATTACHMENT:
      keyword_result(keywords(KEYWORDS_POPUP_ATTACHMENT), s.popup_attachment, v);
      break;
    case PROP_FONT_WEIGHT:
      parse_font_weight(s.font_weight, v);
      break;
    case PROP_FLOAT:
      parse_float(s.float_, v);
      break;
    case PROP_FLOW: {
      // Starts from the present flow and is copied back only on success, so a template that is
      // refused leaves both fields as they were.
      flow_record r;
      r.kind = s.flow;
      r.templ = s.flow_def;
      if (!read_flow_template(r, values)) return false;
      s.flow = r.kind;
      s.flow_def = r.templ;
      return true;
    }
    case PROP_OVERFLOW_X:
      read_overflow(s.overflow_x, s.scroll_manner_x, values);
      break;
    case PROP_OVERFLOW_Y:
      read_overflow(s.overflow_y, s.scroll_manner_y, values);
      break;
    case PROP_OVERFLOW: {
      // Read into fresh locals and then given to both axes. Whatever the list does not mention is
      // thereby reset, so a scroll manner set earlier does not outlast a new overflow declaration
      // that names none.
      int32_t code = UNDEFINED_VALUE;
      value manner;
      read_overflow(code, manner, values);
      s.overflow_x = s.overflow_y = code;
      s.scroll_manner_x = s.scroll_manner_y = manner;
      break;
    }
    case PROP_SCROLL_MANNER: {
      value manner;
      read_scroll_manner(manner, v);
      s.scroll_manner_x = s.scroll_manner_y = manner;
      break;
    }
    case PROP_SCROLL_MANNER_X:
      read_scroll_manner(s.scroll_manner_x, v);
      break;
    case PROP_SCROLL_MANNER_Y:
      read_scroll_manner(s.scroll_manner_y, v);
      break;

    // -- colours
    case PROP_COLOR: {
      // For the colour property itself currentcolor has nothing to refer to but the inherited
      // colour. Storing null leaves the style without a colour of its own, which the test at the
      // start of this method then takes as "use the context's".
      uint64_t c = colour(v);
      s.color = c == CURRENT_COLOR ? gool::color::null_value : c;
      break;
    }
    case PROP_TEXT_DECORATION_COLOR:
      s.text_decoration_color = colour(v);
      break;
    case PROP_TEXT_SELECTION_COLOR:
      s.text_selection_color = colour(v);
      break;
    case PROP_TEXT_SELECTION_BACKGROUND_COLOR:
      s.text_selection_background_color = colour(v);
      break;
    case PROP_TEXT_SELECTION_CARET_COLOR:
      s.text_selection_caret_color = colour(v);
      break;
    case PROP_TEXT_SELECTION:
      // The first colour is for the text and the second for its background. A single colour leaves
      // the background of the selection as it was.
      s.text_selection_color = colour(v);
      if (values.length >= 2) s.text_selection_background_color = colour(values[1]);
      break;
    case PROP_FOREGROUND_COLOR:
      s.foreground_color = colour(v);
      break;
    case PROP_BORDER_LEFT_COLOR:
      s.border_color[LEFT] = colour(v);
      break;
    case PROP_BORDER_TOP_COLOR:
      s.border_color[TOP] = colour(v);
      break;
    case PROP_BORDER_RIGHT_COLOR:
      s.border_color[RIGHT] = colour(v);
      break;
    case PROP_BORDER_BOTTOM_COLOR:
      s.border_color[BOTTOM] = colour(v);
      break;
    case PROP_LIST_MARKER_COLOR:
      s.list_marker_color = colour(v);
      break;
    case PROP_OUTLINE_COLOR:
      s.outline_color = colour(v);
      break;
    // Gradient stops have no colour field of their own and use the stroke's; stop-opacity shares
    // stroke_opacity in the same way.
    case PROP_STOP_COLOR:
      s.stroke = colour(v);
      break;
    case PROP_FILL:
    case PROP_STROKE: {
      uint64_t& field = property == PROP_FILL ? s.fill : s.stroke;
      tool::string& ref = property == PROP_FILL ? s.fill_ref : s.stroke_ref;
      field = colour(v);
      // Only a url without a colour goes on to set the reference. The part after the last '#' is
      // kept: in "shapes.svg#dot" the mark is at index 10, and the text from 11 on is "dot".
      // Without a mark the whole url is stored.
      if (field != gool::color::null_value || !value_is_url(v)) break;
      tool::string url = narrow_text(v);
      int hash = url().last_index_of('#');
      ref = intern_narrow(ctx, hash >= 0 ? tool::string(url().sub(size_t(hash) + 1)) : url);
      break;
    }
    case PROP_BACKGROUND_COLOR:
      s.background_color = colour(v);
      // Exactly four colours also build a gradient, with the first of them as the plain
      // background. With another number of colours the gradient is not touched here.
      if (values.length == 4) {
        uint64_t c[4];
        for (int i = 0; i < 4; ++i) c[i] = colour(values[size_t(i)]);
        four_color_gradient(s.background_gradient, c);
      }
      break;
    case PROP_BORDER_COLOR:
      four_colors(s.border_color, values);
      break;

    // -- lengths
    case PROP_FONT_SIZE:
      in_place(s.font_size, v, as_dips);
      break;
    case PROP_LETTER_SPACING:
      // The word is stored as a length of zero, not as an unset field, so it overrides spacing set
      // earlier.
      if (v.is_string() && v.units() == 0xFFFF && v.get_chars() == tool::wchars(u"normal"))
        s.letter_spacing = length_triple::of(tool::ppx, 0);
      else
        in_place(s.letter_spacing, v, as_dips);
      break;
    case PROP_LINE_HEIGHT:
      in_place(s.line_height, v, as_fraction);
      break;
    case PROP_TEXT_DECORATION_THICKNESS:
      in_place(s.text_decoration_thickness, v, as_dips);
      break;
    case PROP_TEXT_INDENT:
      // A refused value clears the field here, unlike the cases around it that go through
      // in_place. The minimum and maximum sizes below follow the same rule.
      replaced(s.text_indent, v, as_number);
      break;
    case PROP_WIDTH:
      in_place(s.width, v, as_dips);
      break;
    case PROP_HEIGHT:
      in_place(s.height, v, as_dips);
      break;
    case PROP_MIN_WIDTH:
      replaced(s.min_width, v, as_number);
      break;
    case PROP_MIN_HEIGHT:
      replaced(s.min_height, v, as_number);
      break;
    case PROP_MAX_WIDTH:
      replaced(s.max_width, v, as_number);
      break;
    case PROP_MAX_HEIGHT:
      replaced(s.max_height, v, as_number);
      break;
    case PROP_BORDER_LEFT_WIDTH:
      in_place(s.border_width[LEFT], v, as_dips);
      break;
    case PROP_BORDER_TOP_WIDTH:
      in_place(s.border_width[TOP], v, as_dips);
      break;
    case PROP_BORDER_RIGHT_WIDTH:
      in_place(s.border_width[RIGHT], v, as_dips);
      break;
    case PROP_BORDER_BOTTOM_WIDTH:
      in_place(s.border_width[BOTTOM], v, as_dips);
      break;
    case PROP_MARGIN_LEFT:
      in_place(s.margin[LEFT], v, as_dips);
      break;
    case PROP_MARGIN_TOP:
      in_place(s.margin[TOP], v, as_dips);
      break;
    case PROP_MARGIN_RIGHT:
      in_place(s.margin[RIGHT], v, as_dips);
      break;
    case PROP_MARGIN_BOTTOM:
      in_place(s.margin[BOTTOM], v, as_dips);
      break;
    case PROP_PADDING_LEFT:
      in_place(s.padding[LEFT], v, as_dips);
      break;
    case PROP_PADDING_TOP:
      in_place(s.padding[TOP], v, as_dips);
      break;
    case PROP_PADDING_RIGHT:
      in_place(s.padding[RIGHT], v, as_dips);
      break;
    case PROP_PADDING_BOTTOM:
      in_place(s.padding[BOTTOM], v, as_dips);
      break;
    case PROP_LEFT:
      in_place(s.left, v, as_dips);
      break;
    case PROP_TOP:
      in_place(s.top, v, as_dips);
      break;
    case PROP_RIGHT:
      in_place(s.right, v, as_dips);
      break;
    case PROP_BOTTOM:
      in_place(s.bottom, v, as_dips);
      break;
    case PROP_LIST_MARKER_SIZE:
      in_place(s.list_marker_size, v, as_dips);
      break;
    case PROP_OUTLINE_WIDTH:
      in_place(s.outline_width, v, as_dips);
      break;
    case PROP_OUTLINE_OFFSET:
      in_place(s.outline_offset, v, as_dips);
      break;
    case PROP_OUTLINE_SHIFT_X:
      in_place(s.outline_shift_x, v, as_dips);
      break;
    case PROP_OUTLINE_SHIFT_Y:
      in_place(s.outline_shift_y, v, as_dips);
      break;
    case PROP_BORDER_SPACING_X:
      replaced(s.border_spacing_x, v, as_number);
      break;
    case PROP_BORDER_SPACING_Y:
      replaced(s.border_spacing_y, v, as_number);
      break;
    case PROP_TRANSFORM_ORIGIN_X:
      replaced(s.transform_origin_x, v, as_number);
      break;
    case PROP_TRANSFORM_ORIGIN_Y:
      replaced(s.transform_origin_y, v, as_number);
      break;
    case PROP_STROKE_WIDTH:
      in_place(s.stroke_width, v, as_number);
      break;
    case PROP_STROKE_DASHOFFSET:
      replaced(s.stroke_dashoffset, v, as_number);
      break;
    // Both lengths are cleared first. One value sets width and height alike, "10px 20px" sets them
    // in that order, and three or more leave both unset.
    case PROP_SIZE:
      s.width = length_triple();
      s.height = length_triple();
      if (values.length == 1) {
        in_place(s.width, v, as_dips);
        s.height = s.width;
      } else if (values.length == 2) {
        in_place(s.width, v, as_dips);
        in_place(s.height, values[1], as_dips);
      }
      break;
    case PROP_MARGIN:
      four_lengths(s.margin, values, false);
      break;
    case PROP_PADDING:
      four_lengths(s.padding, values, false);
      break;
    case PROP_BORDER_WIDTH:
      four_lengths(s.border_width, values, false);
      break;
    case PROP_HIT_MARGIN:
      // The only caller that passes true: the other three sides follow the left one even if the
      // single value was refused.
      four_lengths(s.hit_margin, values, true);
      break;
    case PROP_OUTLINE_SHIFT:
      // Nothing is cleared beforehand, unlike the size case, so a list of three or more values
      // changes nothing.
      if (values.length == 1) {
        in_place(s.outline_shift_x, v, as_dips);
        s.outline_shift_y = s.outline_shift_x;
      } else if (values.length == 2) {
        in_place(s.outline_shift_x, v, as_dips);
        in_place(s.outline_shift_y, values[1], as_dips);
      }
      break;
    case PROP_BORDER_SPACING:
      in_place(s.border_spacing_x, v, as_dips);
      if (values.length < 2)
        s.border_spacing_y = s.border_spacing_x;
      else
        in_place(s.border_spacing_y, values[1], as_dips);
      break;

    // -- numbers
    case PROP_TAB_SIZE:
      s.tab_size = v.get_int(0);
      break;
    // A request for -2147483648 is therefore stored as -2147483646.
    case PROP_Z_INDEX:
      // The two lowest values of the field are its unset and defined-zero codes: the deepest
      // z-index a sheet can ask for stays just above them.
      s.z_index = std::max(v.get_int(0), INT32_MIN + 2);
      break;
    case PROP_OPACITY:
      read_opacity_byte(s.opacity, v);
      break;
    case PROP_FILL_OPACITY:
      read_opacity_byte(s.fill_opacity, v);
      break;
    case PROP_STROKE_OPACITY:
    case PROP_STOP_OPACITY:
      read_opacity_byte(s.stroke_opacity, v);
      break;
    case PROP_STROKE_MITERLIMIT:
      read_float_or_unset(s.stroke_miterlimit, v);
      break;
    case PROP_ZOOM:
      // Percentages are held in thousandths, so 150% arrives as 150000 and is stored as 1.5. A
      // bare number is the factor itself, and other values leave the zoom alone.
      if (v.is_length() && v.units() == uint32_t(tool::percent))
        s.zoom = float(v.thousandths() / 100000.0);
      else if (v.is_float() || v.is_int())
        s.zoom = float(v.get_double(0));
      break;
    // Only the first number is tested. "5 3" is stored as a list of two numbers, while "5,3"
    // arrives as one group and is stored as a list holding that group, so a reader has to expect
    // both shapes. Anything else clears the pattern.
    case PROP_STROKE_DASHARRAY:
      // Numbers separated by spaces, or by commas (a group of numbers).
      if (v.is_int() || v.is_float() || v.is_big_int() ||
          (v.is_array() && v.size() && (v.get_item(0).is_int() || v.get_item(0).is_float())))
        s.stroke_dasharray = value::make_array(values);
      else
        s.stroke_dasharray = value();
      break;

    // -- fonts
    case PROP_FONT_FAMILY:
      // The family is a text field, so inherit is kept as the word, the same form that the font
      // shorthand writes.
      if (is_inherit_value(v)) {
        s.font_family = tool::ustring(u"inherit");
      } else {
        tool::ustring family;
        for (const value& x : values) join_family(family, x);
        s.font_family = intern_wide(ctx, family);
      }
      break;
    case PROP_FONT:
      apply_font(ctx, s, values);
      break;
    case PROP_FONT_VARIANT:
      read_font_variant(s, values);
      break;

    // -- box shorthands
    case PROP_BORDER_LEFT:
    case PROP_BORDER_TOP:
    case PROP_BORDER_RIGHT:
    case PROP_BORDER_BOTTOM:
    case PROP_BORDER: {
      // The full border shorthand works on the left side and copies the result to the others
      // afterwards.
      int i = property == PROP_BORDER_TOP      ? TOP
              : property == PROP_BORDER_RIGHT  ? RIGHT
              : property == PROP_BORDER_BOTTOM ? BOTTOM
                                               : LEFT;
      // The record starts with the side's present values, so what the parser does not touch is
      // written back unchanged. Inside this block the variable hides the enum of the same name;
      // LEFT and the others remain usable.
      border_side side;
      side.style = s.border_style[i];
      side.width = s.border_width[i];
      side.color = gool::color(s.border_color[i]);
      parse_border_side(side, values);
      s.border_style[i] = side.style;
      s.border_width[i] = side.width;
      s.border_color[i] = side.color.v;
      if (property == PROP_BORDER) {
        s.border_color[TOP] = s.border_color[RIGHT] = s.border_color[BOTTOM] = s.border_color[LEFT];
        s.border_width[TOP] = s.border_width[RIGHT] = s.border_width[BOTTOM] = s.border_width[LEFT];
        s.border_style[TOP] = s.border_style[RIGHT] = s.border_style[BOTTOM] = s.border_style[LEFT];
      }
      break;
    }
    case PROP_BORDER_RADIUS:
      read_border_radius(s.border_radius, values);
      break;
    case PROP_BORDER_TOP_LEFT_RADIUS:
    case PROP_BORDER_TOP_RIGHT_RADIUS:
    case PROP_BORDER_BOTTOM_RIGHT_RADIUS:
    case PROP_BORDER_BOTTOM_LEFT_RADIUS: {
      // Corners are numbered clockwise from the top left: 0 top left, 1 top right, 2 bottom right,
      // 3 bottom left. The single-axis cases below use the same numbers, followed by 0 for x and 1
      // for y.
      int corner = property == PROP_BORDER_TOP_LEFT_RADIUS       ? 0
                   : property == PROP_BORDER_TOP_RIGHT_RADIUS    ? 1
                   : property == PROP_BORDER_BOTTOM_RIGHT_RADIUS ? 2
                                                                 : 3;
      read_corner_radius(s.border_radius, corner, values);
      break;
    }
    case PROP_BORDER_TOP_LEFT_RADIUS_X:
      read_corner_radius_axis(s.border_radius, 0, 0, v);
      break;
    case PROP_BORDER_TOP_LEFT_RADIUS_Y:
      read_corner_radius_axis(s.border_radius, 0, 1, v);
      break;
    case PROP_BORDER_TOP_RIGHT_RADIUS_X:
      read_corner_radius_axis(s.border_radius, 1, 0, v);
      break;
    case PROP_BORDER_TOP_RIGHT_RADIUS_Y:
      read_corner_radius_axis(s.border_radius, 1, 1, v);
      break;
    case PROP_BORDER_BOTTOM_RIGHT_RADIUS_X:
      read_corner_radius_axis(s.border_radius, 2, 0, v);
      break;
    case PROP_BORDER_BOTTOM_RIGHT_RADIUS_Y:
      read_corner_radius_axis(s.border_radius, 2, 1, v);
      break;
    case PROP_BORDER_BOTTOM_LEFT_RADIUS_X:
      read_corner_radius_axis(s.border_radius, 3, 0, v);
      break;
    case PROP_BORDER_BOTTOM_LEFT_RADIUS_Y:
      read_corner_radius_axis(s.border_radius, 3, 1, v);
      break;
    case PROP_OUTLINE: {
      // Works like the border side: present values in, parse, and everything written back, so
      // parts the parser leaves alone survive.
      outline_fields o;
      o.style = s.outline_style;
      o.width = s.outline_width;
      o.offset = s.outline_offset;
      o.color = gool::color(s.outline_color);
      parse_outline(o, values);
      s.outline_style = o.style;
      s.outline_width = o.width;
      s.outline_offset = o.offset;
      s.outline_color = o.color.v;
      break;
    }
    case PROP_LIST_STYLE:
      parse_list_style(ctx, s, values);
      break;
    case PROP_TEXT_DECORATION: {
      // The style keeps colours as plain 64-bit numbers while the parser works on a colour object,
      // so it is converted on the way in and out.
      gool::color c(s.text_decoration_color);
      parse_text_decoration(s.text_decoration_line, s.text_decoration_style, c, s.text_decoration_thickness,
                            values);
      s.text_decoration_color = c.v;
      break;
    }

    // -- image layers
    case PROP_BACKGROUND:
    case PROP_FOREGROUND: {
      image_layer& layer = property == PROP_BACKGROUND ? s.background : s.foreground;
      // Unset before parsing, so that right and bottom offsets of an earlier declaration do not
      // stay in force when this one gives none.
      layer.position[RIGHT] = length_triple();
      layer.position[BOTTOM] = length_triple();
      if (property == PROP_BACKGROUND)
        parse_background(ctx, s, values);
      else
        parse_foreground(ctx, s, values);
      break;
    }
    case PROP_BACKGROUND_ATTACHMENT:
      parse_attachment(s.background.attachment, v);
      break;
    case PROP_FOREGROUND_ATTACHMENT:
      parse_attachment(s.foreground.attachment, v);
      break;
    case PROP_BACKGROUND_IMAGE:
      parse_image_ref(ctx, s.background.image, v);
      break;
    case PROP_FOREGROUND_IMAGE:
      parse_image_ref(ctx, s.foreground.image, v);
      break;
    case PROP_BACKGROUND_POSITION:
    case PROP_FOREGROUND_POSITION: {
      // The reader gets a copy of the slice, so whatever it does to the list leaves values as it
      // is.
      values_t rest = values;
      read_background_position(property == PROP_BACKGROUND_POSITION ? s.background : s.foreground, rest);
      break;
    }
    case PROP_BACKGROUND_POSITION_LEFT:
      read_position_coordinate(s.background.position[LEFT], v);
      break;
    case PROP_BACKGROUND_POSITION_TOP:
      read_position_coordinate(s.background.position[TOP], v);
      break;
    case PROP_BACKGROUND_POSITION_RIGHT:
      read_position_coordinate(s.background.position[RIGHT], v);
      break;
    case PROP_BACKGROUND_POSITION_BOTTOM:
      read_position_coordinate(s.background.position[BOTTOM], v);
      break;
    case PROP_FOREGROUND_POSITION_LEFT:
      read_position_coordinate(s.foreground.position[LEFT], v);
      break;
    case PROP_FOREGROUND_POSITION_TOP:
      read_position_coordinate(s.foreground.position[TOP], v);
      break;
    case PROP_FOREGROUND_POSITION_RIGHT:
      read_position_coordinate(s.foreground.position[RIGHT], v);
      break;
    case PROP_FOREGROUND_POSITION_BOTTOM:
      read_position_coordinate(s.foreground.position[BOTTOM], v);
      break;
    case PROP_BACKGROUND_REPEAT:
    case PROP_FOREGROUND_REPEAT: {
      values_t rest = values;
      read_background_repeat(property == PROP_BACKGROUND_REPEAT ? s.background.repeat : s.foreground.repeat,
                             rest);
      break;
    }
    case PROP_BACKGROUND_SIZE:
      parse_layer_size(s.background.size[0], s.background.size[1], values);
      break;
    case PROP_FOREGROUND_SIZE:
      parse_layer_size(s.foreground.size[0], s.foreground.size[1], values);
      break;
    case PROP_BACKGROUND_WIDTH:
    case PROP_FOREGROUND_WIDTH:
    case PROP_BACKGROUND_HEIGHT:
    case PROP_FOREGROUND_HEIGHT: {
      image_layer& layer = property == PROP_BACKGROUND_WIDTH || property == PROP_BACKGROUND_HEIGHT
                               ? s.background
                               : s.foreground;
      bool width = property == PROP_BACKGROUND_WIDTH || property == PROP_FOREGROUND_WIDTH;
      // The parser fills two sizes in order. A property for one axis passes its own field as the
      // first, 0 for width or 1 for height, and lets the second go into this throwaway.
      length_triple scratch;
      parse_layer_size(layer.size[width ? 0 : 1], scratch, values);
      break;
    }
    case PROP_BACKGROUND_IMAGE_FRAME:
      read_image_frame(s.background.frame, v);
      break;
    case PROP_FOREGROUND_IMAGE_FRAME:
      read_image_frame(s.foreground.frame, v);
      break;
    case PROP_BACKGROUND_IMAGE_TRANSFORMATION:
      parse_image_transformation(s.background, values);
      break;
    case PROP_FOREGROUND_IMAGE_TRANSFORMATION:
      parse_image_transformation(s.foreground, values);
      break;
    case PROP_BACKGROUND_GRADIENT:
    case PROP_FOREGROUND_GRADIENT: {
      tool::handle<gradient>& g =
          property == PROP_BACKGROUND_GRADIENT ? s.background_gradient : s.foreground_gradient;
      // A value can carry a finished gradient, which is then shared instead of parsed. A resource
      // of another type fails the cast and goes on to the parser.
      if (v.is_resource())
        if (gradient* shared = dynamic_cast<gradient*>(v.get_resource())) {
          g = shared;
          break;
        }
      parse_gradient(g, v);
      break;
    }
    case PROP_FOREGROUND_IMAGE_CURSOR:
      read_cursor(s.foreground_image_cursor, values, ctx);
      break;

    // -- effects
    case PROP_TEXT_SHADOW:
    case PROP_BOX_SHADOW: {
      tool::handle<shadow_def>& h = property == PROP_TEXT_SHADOW ? s.text_shadow : s.box_shadow;
      // Cleared first, so that shadows of an earlier declaration are gone even if the parser adds
      // none. As with gradients, a finished list in the value is shared.
      h = nullptr;
      if (v.is_resource())
        if (shadow_def* shared = tool::type_cast<shadow_def>(v.get_resource())) {
          h = shared;
          break;
        }
      parse_shadow_list(h, values);
      break;
    }
    case PROP_FILTER:
      parse_filter_list(s.filter, values);
      break;
    case PROP_BACKDROP_FILTER:
      parse_filter_list(s.backdrop_filter, values);
      break;
    case PROP_TRANSFORM:
      s.transforms = parse_transform_list(values);
      break;
    case PROP_TRANSFORM_ORIGIN:
      parse_transform_origin(s.transform_origin_x, s.transform_origin_y, values);
      break;
    case PROP_TRANSITION:
      parse_transition(s, values);
      break;
    case PROP_TRANSITION_DELAY:
    case PROP_TRANSITION_DURATION:
    case PROP_TRANSITION_PROPERTY:
    case PROP_TRANSITION_TIMING_FUNCTION: {
      transition_def& t = *transition_of(s);
      // The values are stored as given and not interpreted here: a single one as itself, several
      // as an array. Readers of the four transition slots have to handle both.
      value slot = values.length == 1 ? v : value::make_array(values);
      if (property == PROP_TRANSITION_DELAY) t.delay = slot;
      if (property == PROP_TRANSITION_DURATION) t.duration = slot;
      if (property == PROP_TRANSITION_PROPERTY) t.property = slot;
      if (property == PROP_TRANSITION_TIMING_FUNCTION) t.timing_function = slot;
      break;
    }
    case PROP_MAPPING:
      parse_mapping(s.mapping, values);
      break;

    // -- animations
    case PROP_ANIMATION_NAME:
      // The bag is stored even when the value is no string; the name then becomes empty.
      s.keyframes = bag;
      s.animation_name = intern_narrow(ctx, v.is_string() ? narrow_text(v) : tool::string());
      break;
    // Milliseconds as an integer are what reading gives back, so they apply again.
    case PROP_ANIMATION_DURATION:
      // Integers have to be tested before the general reader. "2s" goes through that reader and
      // becomes 2000, while the integer 2000 is stored directly. What cannot be read ends as -1,
      // the unset code the shorthand uses too.
      if (v.is_int())
        s.animation_duration = v.get_int();
      else if (!read_duration_ms(s.animation_duration, v))
        s.animation_duration = -1;
      break;
    case PROP_ANIMATION_DELAY:
      if (v.is_int())
        s.animation_delay = v.get_int();
      else if (!read_duration_ms(s.animation_delay, v))
        s.animation_delay = -1;
      break;
    case PROP_ANIMATION_ITERATION_COUNT:
      // An unreadable count goes back to 0, the unset code, and does not keep the earlier one.
      if (!read_iteration_count(s.animation_iteration_count, v)) s.animation_iteration_count = 0;
      break;
    case PROP_ANIMATION_TIMING_FUNCTION:
      s.animation_timing_function = ease::easing_from_value(v);
      break;
    case PROP_ANIMATION:
      animation_shorthand(ctx, s, values, bag);
      break;

    // -- lists, content, cursor
    case PROP_LIST_STYLE_IMAGE:
      parse_image_ref(ctx, s.list_style_image, v);
      break;
    case PROP_CURSOR:
      read_cursor(s.cursor, values, ctx);
      break;
    case PROP_CONTENT:
      // Kept with the record; values share their text, so no process-wide pool is needed.
      s.content = v;
      break;

    // -- engine properties
    case PROP_BEHAVIOR:
      // Decided by the first value alone; the others are added as text, separated by spaces, so a
      // list of two names becomes one string. "none" is stored as a word, which keeps it distinct
      // from a field never set.
      if (v.is_string()) {
        tool::ustring joined;
        for (const value& x : values) {
          if (!joined.is_empty()) joined += u" ";
          joined += value_string(x);
        }
        s.behavior = intern_narrow(ctx, tool::ustring_to_ansi(joined()));
      } else if (value_is_none_marker(v)) {
        s.behavior = intern_narrow(ctx, tool::string("none"));
      }
      break;
    // Here none empties the field, unlike the behaviour and prototype cases, which store the word.
    case PROP_ROLE:
      // Interned in the document's pool, released with the document.
      if (values.length == 1 && value_is_none_marker(v))
        s.role = tool::ustring();
      else
        s.role = intern_wide(ctx, value_string(v));
      break;
    case PROP_PROTOTYPE:
      if (v.is_string()) {
        // Emptied first, so that the url of an earlier declaration is not combined with the new
        // name. A second value counts only if it is a url.
        s.prototype_url = tool::string();
        s.prototype = intern_narrow(ctx, narrow_text(v));
        if (values.length > 1 && value_is_url(values[1]))
          s.prototype_url = intern_narrow(ctx, narrow_text(values[1]));
      } else if (value_is_none_marker(v)) {
        s.prototype_url = tool::string();
        s.prototype = intern_narrow(ctx, tool::string("none"));
      }
      break;
    case PROP_ASPECT:
      read_aspects(s.aspects, values);
      break;
    case PROP_STYLE_SET:
    case PROP_STYLE_SET_BASE:
    case PROP_VERTICAL_SCROLLBAR:
    case PROP_HORIZONTAL_SCROLLBAR:
    case PROP_ACCEPT_DROP: {
      // These five follow one rule: none is stored as the word, a string as its text, and a value
      // of another kind leaves the field alone.
      tool::string& field = property == PROP_STYLE_SET              ? s.style_set
                            : property == PROP_STYLE_SET_BASE       ? s.style_set_base
                            : property == PROP_VERTICAL_SCROLLBAR   ? s.vertical_scrollbar
                            : property == PROP_HORIZONTAL_SCROLLBAR ? s.horizontal_scrollbar
                                                                    : s.accept_drop;
      if (value_is_none_marker(v))
        field = intern_narrow(ctx, tool::string("none"));
      else if (v.is_string())
        field = intern_narrow(ctx, narrow_text(v));
      break;
    }
    case PROP_CONTEXT_MENU:
      // None sets both fields. A url and a string each set just their own and leave the other in
      // place. The url is tested before the string, so that a url which is also a string value
      // gets into the url field.
      if (value_is_none_marker(v)) {
        s.context_menu = s.context_menu_url = intern_narrow(ctx, tool::string("none"));
      } else if (value_is_url(v)) {
        s.context_menu_url = intern_narrow(ctx, narrow_text(v));
      } else if (v.is_string()) {
        s.context_menu = intern_narrow(ctx, narrow_text(v));
      }
      break;
    case PROP_DRAGGABLE:
      read_draggable(s.draggable, v);
      break;
    case PROP_DROP:
      read_drop(s.drop, v);
      break;
    case PROP_POPUP_POSITION:
      parse_popup_position(s.popup_anchor_point, s.popup_point, values);
      break;
    case PROP_PAGE_BREAK_BEFORE:
      parse_page_break(s.page_break_before, v);
      break;
    case PROP_PAGE_BREAK_AFTER:
      parse_page_break(s.page_break_after, v);
      break;
    case PROP_PAGE_BREAK_INSIDE:
      parse_page_break(s.page_break_inside, v);
      break;

    default:
      // Event handlers (kept by the aspects), and properties without a field of their own.
      return false;
  }
  return true;
}

length_triple property_values::compute_font_size(const length_triple& declared, const length_triple& parent,
                                                 view*) {
  // Works on copies, in two steps: the parent's size is brought to points if it is not in them,
  // and then the declared size is computed against that number. The fixed 12000 stands in for the
  // parent of the parent and is in the same scale as number().
  length_triple base = parent;
  if (base.unit() != tool::pt) html::compute_font_size(base, gool::default_resolution_provider(), 12000);
  length_triple out = declared;
  html::compute_font_size(out, gool::default_resolution_provider(), base.number());
  return out;
}

property_values& install_property_values() {
  // Built on the first call and kept until the program ends, so the installed pointer stays valid.
  // Further calls install the same object again.
  static property_values values;
  install_style_values(&values);
  return values;
}

}  // namespace html
