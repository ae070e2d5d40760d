/*
 * Builds styled, laid-out element trees from small pieces of markup and prints the result as text.
 * A caller runs parse, then apply_styles, then layout_root, then dump_boxes; each step needs what
 * the one before left on the elements. Styling goes top down: style_for turns tag defaults and the
 * style attribute into a record, and the gaps are then filled from the parent's record, which is
 * already complete. Lengths, keywords and colours pass through small converters shared by the
 * property branches. Dumping walks the layout children, printing a box line and then whatever
 * rows, text lines, grid tracks or table slots the element has.
 */
#include "layout_fixture.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/name_tables.h"
#include "graphics/resolution.h"
#include "layout/grid_flow.h"
#include "layout/layout_engine.h"
#include "layout/table_structure.h"
#include "layout/text/text_flow.h"
#include "dom/tag_table.h"
#include "style/cascade/style.h"
#include "style/values/keyword_values.h"
#include "style/values/keywords.h"
#include "style/values/length_text.h"
#include "style/values/color_functions.h"
#include "style/values/flow_values.h"
#include "style/values/transform_values.h"
#include "style/values/value_parser.h"

namespace layout_fixture {

namespace {

using html::length_triple;

// Narrows the half-open range [a, b) from both ends. For blank text the first loop runs a up to b,
// the second then stops at once, and the result is empty.
std::u16string trim(std::u16string s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\n' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\n' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

// Splits at spaces and tabs; runs of them yield no empty words, so blank text gives an empty list.
// Parentheses and quotes don't hold a word together, which is why declare_flow and the transform
// branch take the whole value instead of these words.
std::vector<std::u16string> words(const std::u16string& s) {
  std::vector<std::u16string> out;
  std::u16string cur;
  for (char16_t c : s) {
    if (c == ' ' || c == '\t') {
      if (!cur.empty()) out.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// The result carries the pointer and length of s, so s has to outlive its use. Passing a temporary
// works when the result is consumed in the same expression, as in length_of.
tool::wchars chars_of(const std::u16string& s) { return tool::wchars(s.data(), s.size()); }

// The special forms are tested before the general parser sees the text. "2*" has its star cut off,
// "2" is read as a plain number, and that number becomes a flex length. A lone "*" fails the size
// test and goes to the pixel parser like other text.
length_triple length_of(const std::u16string& text) {
  if (text == u"auto") return length_triple::of(tool::keyword, 11);
  if (text == u"none") return length_triple::of(tool::keyword, 0);
  if (!text.empty() && text.back() == '*' && text.size() > 1) {
    length_triple out;
    html::parse_length(out, chars_of(text.substr(0, text.size() - 1)), html::as_number);
    return length_triple::of(tool::flex, out.number());
  }
  // A bare zero is answered here as zero pixels and doesn't depend on how the parser treats a
  // number without a unit.
  if (text == u"0") return length_triple::of(tool::px, 0);
  length_triple out;
  html::parse_length(out, chars_of(text), html::as_pixels);
  return out;
}

// One to four values: top, right, bottom, left; stored left, top, right, bottom.
template <typename T, typename F>
void four(std::array<T, 4>& field, const std::vector<std::u16string>& v, F conv) {
  // An empty list leaves the field as it was. With two values, "1px 2px", bottom falls back to top
  // and left to right, so the stored order left, top, right, bottom is 2, 1, 2, 1.
  if (v.empty()) return;
  const std::u16string& top = v[0];
  const std::u16string& right = v.size() > 1 ? v[1] : top;
  const std::u16string& bottom = v.size() > 2 ? v[2] : top;
  const std::u16string& left = v.size() > 3 ? v[3] : right;
  field[0] = conv(left), field[1] = conv(top), field[2] = conv(right), field[3] = conv(bottom);
}

int32_t keyword(const html::keyword_descriptor& table, const std::u16string& text) {
  // Starting from UNDEFINED_VALUE lets callers ask html::is_set whether the word was found in the
  // table. The outline and border branches depend on this to tell a style from a width or colour.
  int32_t code = html::UNDEFINED_VALUE;
  html::parse_keyword(table, code, chars_of(text));
  return code;
}

// The numbers are indexes into the four-sided arrays and must keep the order in which four()
// stores them. -1 means the text names no side, so test for it before indexing.
int side_of(const std::u16string& s) {
  if (s == u"left") return 0;
  if (s == u"top") return 1;
  if (s == u"right") return 2;
  if (s == u"bottom") return 3;
  return -1;
}

uint64_t color_of(const std::u16string& text) { return html::parse_color_text(chars_of(text)).v; }

// The properties painting reads: colours, corners, outlines, opacity, transforms and stacking.
bool declare_paint(html::style& st, const std::u16string& name, const std::u16string& value,
                   const std::vector<std::u16string>& v) {
  // The result tells declare whether the name belongs to this group, not whether its value could
  // be read: false sends the name on to the branches there. The caller guarantees at least one
  // word in v, so v[0] is valid throughout.
  auto len = [](const std::u16string& t) { return length_of(t); };
  if (name == u"background-color" || name == u"background") {
    st.background_color = color_of(v[0]);
  } else if (name == u"color") {
    st.color = color_of(v[0]);
  } else if (name == u"border-color") {
    four(st.border_color, v, color_of);
  } else if (name == u"border-radius") {
    // four() rotates its input by one place, as it stores the last value first. Taking r[1], r[2],
    // r[3], r[0] undoes that, so "1px 2px 3px 4px" gives top-left 1, top-right 2, bottom-right 3,
    // bottom-left 4.
    std::array<length_triple, 4> r;
    four(r, v, len);  // as given: top-left, top-right, bottom-right, bottom-left
    const length_triple corners[4] = {r[1], r[2], r[3], r[0]};
    // Each corner fills two neighbouring entries with the same length: corner 1 goes into entries
    // 2 and 3.
    for (int i = 0; i < 4; ++i)
      st.border_radius[size_t(2 * i)] = st.border_radius[size_t(2 * i + 1)] = corners[i];
  } else if (name == u"opacity") {
    // The text has to begin with a number, because std::stof throws when there is nothing to
    // convert.
    float f = std::stof(std::string(v[0].begin(), v[0].end()));
    // Opacity is kept as an integer from 0 to 255. A value of 0.5 becomes 127.5 and rounds to 128;
    // 1.7 is clamped to 1 first and gives 255.
    st.opacity = int32_t(std::lround(std::clamp(f, 0.0f, 1.0f) * 255));
  } else if (name == u"outline") {
    // The words may come in any order, as each is sorted by its form. Styles must be tried before
    // colours, since "solid" also starts with a lower-case letter; "2px" starts with a digit and
    // ends up as the width.
    for (const auto& w : v) {
      int32_t os = keyword(html::border_style_keywords(), w);
      if (html::is_set(os))
        st.outline_style = os;
      else if (!w.empty() && (w[0] == '#' || (w[0] >= 'a' && w[0] <= 'z')))
        st.outline_color = color_of(w);
      else
        st.outline_width = len(w);
    }
  } else if (name == u"text-decoration-line" || name == u"text-decoration") {
    // Several lines can be asked for at once, so the codes of the recognised words are joined as
    // bits. Unknown words add nothing, and a value without a known word stores 0.
    int32_t bits = 0;
    for (const auto& w : v) {
      int32_t k = keyword(html::text_decoration_keywords(), w);
      if (html::is_set(k)) bits |= k;
    }
    st.text_decoration_line = bits;
  } else if (name == u"text-decoration-style") {
    st.text_decoration_style = keyword(html::text_decoration_style_keywords(), v[0]);
  } else if (name == u"text-decoration-color") {
    st.text_decoration_color = color_of(v[0]);
  } else if (name == u"text-overflow") {
    st.text_overflow = keyword(html::text_overflow_keywords(), v[0]);
  } else if (name == u"outline-offset") {
    st.outline_offset = len(v[0]);
  } else if (name == u"z-index") {
    st.z_index = std::stoi(std::string(v[0].begin(), v[0].end()));
  } else if (name == u"clip-box") {
    st.clip_box = keyword(html::clip_box_keywords(), v[0]);
  } else if (name == u"transform") {
    // The whole value is parsed here, since a transform's arguments may contain spaces. If it
    // doesn't parse, the earlier transforms stay, and true is still returned because the name has
    // been dealt with.
    tool::value terms;
    if (!html::parse_css_value_text(tool::string(), chars_of(value), terms)) return true;
    // parse_transform_list takes a list, while the parser may hand back a single term; that term
    // is wrapped as a list of one.
    tool::array<tool::value> items;
    if (terms.is_array())
      for (int i = 0; i < terms.size(); ++i) items.push(terms.get_item(i));
    else
      items.push(terms);
    st.transforms = html::parse_transform_list(items());
  } else if (name.size() > 13 && name.rfind(u"border-", 0) == 0 && name.substr(name.size() - 6) == u"-color") {
    // The 13 characters are "border-" (7) and "-color" (6). For "border-left-color", 17 long, the
    // 4 characters from position 7 are "left", which is side 0. A middle part that names no side
    // is ignored.
    int side = side_of(name.substr(7, name.size() - 13));
    if (side >= 0) st.border_color[size_t(side)] = color_of(v[0]);
  } else {
    return false;
  }
  return true;
}

// A flow keyword, a row(...) or grid(...) template, or two or more quoted rows of cell names.
void declare_flow(html::style& st, const std::u16string& value) {
  // A plain keyword settles the matter without the tokenizer. Otherwise the value is read into a
  // separate record, and the style changes only when both the parsing and the template reading
  // succeed, so a bad template leaves the earlier flow in place.
  int32_t kind = keyword(html::keywords(html::KEYWORDS_FLOW), value);
  if (html::is_set(kind)) {
    st.flow = kind;
    return;
  }
  html::css_tokenizer tz(chars_of(value), tool::string());
  html::value_list terms;
  bool important = false;
  html::flow_record rec;
  // The template reader starts from the flow the style has now, and the kind left in the record
  // afterwards is the one stored.
  rec.kind = st.flow;
  if (!html::parse_css_property_value(tool::string(), tz, terms, important, nullptr) ||
      !html::read_flow_template(rec, terms()))
    return;
  st.flow = rec.kind;
  st.flow_def = rec.templ;
}

void declare(html::style& st, const std::u16string& name, const std::u16string& value) {
  // Blank values end here, so the branches below can use v[0] freely. declare_paint has the first
  // say on the name. The branch for names starting with "border-" has to stay last, because it
  // would otherwise catch "border-width", "border-style", "border-spacing" and "border-collapse".
  std::vector<std::u16string> v = words(value);
  if (v.empty()) return;
  if (declare_paint(st, name, value, v)) return;
  auto len = [](const std::u16string& t) { return length_of(t); };
  if (name == u"display")
    st.display = keyword(html::display_keywords(), v[0]);
  else if (name == u"visibility")
    st.visibility = keyword(html::visibility_keywords(), v[0]);
  else if (name == u"position")
    st.position = keyword(html::position_keywords(), v[0]);
  else if (name == u"box-sizing")
    st.box_sizing = keyword(html::box_sizing_keywords(), v[0]);
  else if (name == u"flow")
    declare_flow(st, value);
  else if (name == u"border-collapse")
    st.border_collapse = keyword(html::border_collapse_keywords(), v[0]);
  else if (name == u"clear")
    st.clear = keyword(html::clear_keywords(), v[0]);
  else if (name == u"direction")
    st.direction = keyword(html::direction_keywords(), v[0]);
  else if (name == u"overflow")
    st.overflow_x = st.overflow_y = keyword(html::overflow_keywords(), v[0]);
  else if (name == u"overflow-x")
    st.overflow_x = keyword(html::overflow_keywords(), v[0]);
  else if (name == u"overflow-y")
    st.overflow_y = keyword(html::overflow_keywords(), v[0]);
  else if (name == u"float")
    st.float_ = v[0] == u"left" || v[0] == u"right" || v[0] == u"none"
                    ? tool::value(int(v[0] == u"left" ? 1 : v[0] == u"right" ? 2 : 0))
                    : tool::value(tool::ustring(chars_of(v[0])));  // a grid template's cell name
  else if (name == u"vertical-align")
    st.vertical_align = keyword(html::vertical_align_keywords(), v[0]);
  else if (name == u"content-vertical-align")
    st.content_vertical_align = keyword(html::vertical_align_keywords(), v[0]);
  else if (name == u"horizontal-align" || name == u"content-horizontal-align")
    st.horizontal_align = keyword(html::text_align_keywords(), v[0]);
  else if (name == u"font-size")
    st.font_size = len(v[0]);
  else if (name == u"font-family")
    st.font_family = tool::ustring(chars_of(value));
  else if (name == u"line-height")
    st.line_height = len(v[0]);
  else if (name == u"letter-spacing")
    st.letter_spacing = len(v[0]);
  else if (name == u"text-indent")
    st.text_indent = len(v[0]);
  else if (name == u"white-space")
    st.white_space = keyword(html::white_space_keywords(), v[0]);
  else if (name == u"text-align")
    st.text_align = keyword(html::text_align_keywords(), v[0]);
  else if (name == u"text-transform")
    st.text_transform = keyword(html::text_transform_keywords(), v[0]);
  else if (name == u"word-wrap" || name == u"overflow-wrap")
    st.word_wrap = keyword(html::overflow_wrap_keywords(), v[0]);
  else if (name == u"word-break")
    st.word_break = keyword(html::word_break_keywords(), v[0]);
  else if (name == u"tab-size")
    st.tab_size = int32_t(std::strtol(tool::u8::from_utf16(chars_of(v[0])).c_str(), nullptr, 10));
  else if (name == u"z-index")
    st.z_index = int32_t(std::strtol(tool::u8::from_utf16(chars_of(v[0])).c_str(), nullptr, 10));
  else if (name == u"page-break-before" || name == u"page-break-after" || name == u"page-break-inside") {
    // always 0, avoid 100, auto -1, or a percentage of the page height
    int32_t pb = v[0] == u"always" ? 0 : v[0] == u"avoid" ? 100 : v[0] == u"auto" ? -1
               : int32_t(std::strtol(tool::u8::from_utf16(chars_of(v[0])).c_str(), nullptr, 10));
    (name == u"page-break-before" ? st.page_break_before
     : name == u"page-break-after" ? st.page_break_after : st.page_break_inside) = pb;
  }
  else if (name == u"width")
    st.width = len(v[0]);
  else if (name == u"height")
    st.height = len(v[0]);
  else if (name == u"min-width")
    st.min_width = len(v[0]);
  else if (name == u"max-width")
    st.max_width = len(v[0]);
  else if (name == u"min-height")
    st.min_height = len(v[0]);
  else if (name == u"max-height")
    st.max_height = len(v[0]);
  else if (name == u"left")
    st.left = len(v[0]);
  else if (name == u"top")
    st.top = len(v[0]);
  else if (name == u"right")
    st.right = len(v[0]);
  else if (name == u"bottom")
    st.bottom = len(v[0]);
  else if (name == u"margin")
    four(st.margin, v, len);
  else if (name == u"padding")
    four(st.padding, v, len);
  else if (name == u"border-width")
    four(st.border_width, v, len);
  else if (name == u"border-style")
    four(st.border_style, v, [](const std::u16string& t) { return keyword(html::border_style_keywords(), t); });
  else if (name == u"border") {
    // Each word is tried as a style first and read as a width when it is none. "2px solid" and
    // "solid 2px" therefore give the same four sides.
    for (const auto& w : v) {
      int32_t bs = keyword(html::border_style_keywords(), w);
      if (html::is_set(bs)) {
        for (auto& s : st.border_style) s = bs;
      } else {
        for (auto& s : st.border_width) s = len(w);
      }
    }
  } else if (name == u"border-spacing") {
    st.border_spacing_x = len(v[0]);
    // One value serves both directions; with two, the first is horizontal and the second vertical.
    st.border_spacing_y = len(v.size() > 1 ? v[1] : v[0]);
  } else if (name.rfind(u"margin-", 0) == 0 && side_of(name.substr(7)) >= 0) {
    // "margin-" has 7 characters, so "margin-top" leaves "top", index 1. The condition has already
    // excluded -1, which makes the index valid; the padding branch does the same with its 8
    // characters.
    st.margin[side_of(name.substr(7))] = len(v[0]);
  } else if (name.rfind(u"padding-", 0) == 0 && side_of(name.substr(8)) >= 0) {
    st.padding[side_of(name.substr(8))] = len(v[0]);
  } else if (name.rfind(u"border-", 0) == 0) {
    // Handles one side, with or without a part after it. "border-top-width" leaves "top-width",
    // which splits at the dash into side 1 and "width". "border-top" has no dash left, so the part
    // is empty and its words are sorted into style and width as for "border".
    std::u16string rest = name.substr(7);
    size_t dash = rest.find(u'-');
    int side = side_of(dash == std::u16string::npos ? rest : rest.substr(0, dash));
    // Names such as "border-image", whose first part is no side, leave the style untouched.
    if (side < 0) return;
    std::u16string what = dash == std::u16string::npos ? u"" : rest.substr(dash + 1);
    if (what == u"width")
      st.border_width[side] = len(v[0]);
    else if (what == u"style")
      st.border_style[side] = keyword(html::border_style_keywords(), v[0]);
    else if (what.empty())
      for (const auto& w : v) {
        int32_t bs = keyword(html::border_style_keywords(), w);
        if (html::is_set(bs))
          st.border_style[side] = bs;
        else
          st.border_width[side] = len(w);
      }
  }
}

// Supplies the display value that style_for sets before it reads the declarations, so an inline
// "display" replaces it. Tags without a case become blocks, which means a new inline tag needs an
// entry here.
int32_t default_display(uint32_t tag) {
  switch (tag) {
    case html::TAG_SPAN:
    case html::TAG_A:
    case html::TAG_B:
    case html::TAG_I:
    case html::TAG_EM:
    case html::TAG_STRONG:
      return html::DISPLAY_INLINE;
    case html::TAG_HEAD:
    case html::TAG_SCRIPT:
    case html::TAG_STYLE:
    case html::TAG_TITLE:
    case html::TAG_META:
      return html::DISPLAY_NONE;
    case html::TAG_LI:
      return html::DISPLAY_LIST_ITEM;
    case html::TAG_BR:
      return html::DISPLAY_INLINE_BLOCK;
    case html::TAG_TABLE:
      return html::DISPLAY_TABLE;
    case html::TAG_TBODY:
    case html::TAG_THEAD:
    case html::TAG_TFOOT:
      return html::DISPLAY_ROW_GROUP;
    case html::TAG_TR:
      return html::DISPLAY_TABLE_ROW;
    case html::TAG_TD:
    case html::TAG_TH:
      return html::DISPLAY_TABLE_CELL;
    default:
      return html::DISPLAY_BLOCK;
  }
}

}  // namespace

tool::handle<html::style_port> style_for(uint32_t tag, tool::wchars declarations) {
  // The defaults are written first and the declarations applied on top in text order. A declared
  // width therefore replaces the flex or keyword widths set below, and of two declarations for one
  // property the later wins.
  tool::handle<html::style> st = html::new_private_style(nullptr);
  st->display = default_display(tag);
  // The root fills the viewport's width, as the master style sheet has it.
  if (tag == html::TAG_HTML) st->width = length_triple::of(tool::flex, 1000);
  // Tables size to their content and their row groups fill them, as the tag defaults have it.
  if (tag == html::TAG_TABLE) st->width = length_triple::of(tool::keyword, 11);
  if (tag == html::TAG_TBODY || tag == html::TAG_THEAD || tag == html::TAG_TFOOT)
    st->width = length_triple::of(tool::flex, 1000);
  std::u16string text(declarations.start, declarations.length);
  size_t at = 0;
  while (at < text.size()) {
    // For "width:10px; color:red" the first semicolon is at 10, so the first piece is "width:10px"
    // and the search goes on from 11. The second finds none and takes the text's end, 21, which
    // puts the start at 22 and ends the loop.
    size_t semi = text.find(u';', at);
    if (semi == std::u16string::npos) semi = text.size();
    std::u16string decl = text.substr(at, semi - at);
    // The position moves on before the colon test; otherwise the continue below would examine the
    // same piece again without end.
    at = semi + 1;
    // Only the first colon divides name from value, so later colons stay in the value. Pieces
    // without a colon, such as the blank one after a final semicolon, are skipped.
    size_t colon = decl.find(u':');
    if (colon == std::u16string::npos) continue;
    std::u16string name = trim(decl.substr(0, colon));
    // declare compares names with lower-case literals, so "WIDTH" has to become "width". The value
    // keeps its case, which matters for font and cell names.
    for (char16_t& c : name)
      if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    declare(*st, name, trim(decl.substr(colon + 1)));
  }
  return tool::handle<html::style_port>(st.ptr());
}

namespace {

// The text properties a child takes from its parent when it does not set them.
void inherit_text(html::style& st, const html::style& p) {
  // "Not set" is tested in three ways: lengths by is_undefined, the font family by being empty,
  // and integer codes by html::is_set. Since the parent's record was completed before its children
  // are visited, copying from one level up carries a value down through any depth.
  if (st.font_size.is_undefined()) st.font_size = p.font_size;
  if (st.font_family.is_empty()) st.font_family = p.font_family;
  if (st.line_height.is_undefined()) st.line_height = p.line_height;
  if (st.letter_spacing.is_undefined()) st.letter_spacing = p.letter_spacing;
  if (!html::is_set(st.white_space)) st.white_space = p.white_space;
  if (!html::is_set(st.text_align)) st.text_align = p.text_align;
  if (!html::is_set(st.text_transform)) st.text_transform = p.text_transform;
  if (!html::is_set(st.word_wrap)) st.word_wrap = p.word_wrap;
  if (!html::is_set(st.word_break)) st.word_break = p.word_break;
  if (!html::is_set(st.tab_size)) st.tab_size = p.tab_size;
  if (!html::is_set(st.direction)) st.direction = p.direction;
}

// What the table's parts take from it: row groups its spacing, every part its border model. With
// collapsed borders there is no spacing.
void inherit_table(html::element* e, html::style& st, const html::style& p) {
  bool group = e->tag == html::TAG_TBODY || e->tag == html::TAG_THEAD || e->tag == html::TAG_TFOOT;
  bool part = group || e->tag == html::TAG_TR || e->tag == html::TAG_TD || e->tag == html::TAG_TH;
  // Other elements stop the chain. Cells receive the border model through their row and row group,
  // but a div or another table inside a cell doesn't.
  if (!part) return;
  if (!html::is_set(st.border_collapse)) st.border_collapse = p.border_collapse;
  // Spacing goes to row groups alone; rows and cells keep what their own declarations gave them.
  if (group && st.border_spacing_x.is_undefined()) st.border_spacing_x = p.border_spacing_x;
  if (group && st.border_spacing_y.is_undefined()) st.border_spacing_y = p.border_spacing_y;
}

void collapse_spacing(html::style& st) {
  // This has to run after inherit_table, so that a row group which took the collapsed model from
  // its table also loses its spacing. The zeros replace even a spacing declared on the element
  // itself.
  if (st.border_collapse != 1) return;
  st.border_spacing_x = length_triple::of(tool::ppx, 0);
  st.border_spacing_y = length_triple::of(tool::ppx, 0);
}

void apply_styles(html::element* root, const html::style* parent) {
  // A document node gets no record and hands on the parent it was given, so its element children
  // start with nothing to inherit.
  if (!root->is_document()) {
    tool::ustring decl = root->attributes.find(html::ATTR_STYLE);
    root->used_style = style_for(root->tag, decl());
    // The cast back is valid because style_for creates an html::style and returns it through the
    // base handle. The record has to be changed here, before the children read from it.
    auto* st = static_cast<html::style*>(root->used_style.ptr());
    if (parent) inherit_text(*st, *parent);
    if (parent) inherit_table(root, *st, *parent);
    collapse_spacing(*st);
    // Both handles refer to one record, so a later change through either shows in the other.
    root->computed_style = root->used_style;
    // From here on the children inherit from this element. The raw pointer stays good during the
    // recursion because used_style holds the record.
    parent = st;
  }
  // Children that aren't elements, such as text, come back null from as_element and are passed
  // over.
  for (int i = 0; i < root->children.length(); ++i)
    if (html::element* e = html::as_element(root->children[i])) apply_styles(e, parent);
}

}  // namespace

// Starts the walk without a parent, so the topmost element keeps just its defaults and
// declarations. A null root does nothing.
void apply_styles(html::element* root) {
  if (root) apply_styles(root, nullptr);
}

tool::handle<html::element> parse(const std::string& markup) {
  html::build_name_tables(true);
  // The three bytes in front are the UTF-8 byte order mark, which marks the markup as UTF-8 for
  // the reader. The stream is given this string's memory, so the string must stay alive until
  // parse_html has returned.
  std::string bytes = std::string("\xEF\xBB\xBF") + markup;
  html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                   tool::string("fixture.html"));
  tool::handle<html::element> root(new html::element(html::TAG_HTML));
  html::parse_html(nullptr, in, root, nullptr);
  return root;
}

void layout_root(html::element* root, int32_t width, int32_t height) {
  // Services a caller has already installed are kept. The root itself isn't tested for null, so an
  // element must be passed.
  if (!html::installed_layout_services()) html::install_layout();
  // Without a view the page is the viewport that viewport-relative lengths measure.
  gool::default_resolution_provider().set_default_size({width, height});
  root->fit_into(nullptr, {width, height}, {width, height});
  // The view puts the root's box inside its margins, borders and paddings.
  const html::layout_data& d = *root->layout;
  // Indexes 0 and 1 are left and top. With a margin of 8, a border of 1 and a padding of 10 on the
  // left, the root is placed at x = 19. The values exist only once fit_into has run.
  root->set_box_position(
      {d.margins[0] + d.borders[0] + d.paddings[0], d.margins[1] + d.borders[1] + d.paddings[1]});
}

namespace {

// The lines of a text flow: each line box, then its glyph runs in visual order with their text.
void dump_lines(const html::tflow::text_flow& f, int depth, std::string& out) {
  std::string pad(size_t(depth) * 2, ' ');
  char buf[160];
  for (int i = 0; i < f.lines.length(); ++i) {
    const html::tflow::text_line& l = f.lines[i];
    std::snprintf(buf, sizeof buf, "line top=%d height=%d baseline=%d chars=[%d,%d)\n", l.top, l.height,
                  l.baseline, l.first_char, l.end_char);
    out += pad + buf;
    // The run list belongs to the whole flow, so it is searched once for each line and runs of
    // other lines are skipped. Within a line the runs keep the order of that list.
    for (int g = 0; g < f.glyph_runs.length(); ++g) {
      const html::tflow::glyph_run& r = f.glyph_runs[g];
      if (r.line != i) continue;
      // The width on the line (tabs, justification and inline boxes included).
      float w = 0;
      // The second bound keeps the sum inside line_advances when a run's glyph range reaches past
      // its end.
      for (int k = r.first_glyph; k < r.first_glyph + r.glyph_count && k < f.line_advances.length(); ++k)
        w += f.line_advances[k];
      // A right-to-left run has its x at the right edge. With x = 100 and a width of 30 it prints
      // 70..100, where a left-to-right run prints 100..130.
      float x0 = r.is_rtl() ? r.x - w : r.x, x1 = r.is_rtl() ? r.x : r.x + w;
      std::snprintf(buf, sizeof buf, "  run x=%.1f..%.1f level=%d", double(x0), double(x1), int(r.bidi_level));
      std::string text;
      // A run that stands for an inline box has no characters to show, so its tag name is printed
      // in their place.
      if (html::element* box = r.inline_element(nullptr)) {
        tool::string tn = box->tag_name();
        text = " <" + std::string(tn.chars(), tn.length()) + ">";
      } else {
        // The characters whose clusters start in the run's glyph range.
        std::u16string chars;
        for (int c = l.first_char; c < l.end_char && c < f.text.length(); ++c) {
          int ri = f.run_index_at(c);
          const html::tflow::text_run& tr = f.run(ri);
          // Cluster entries count from the first glyph of their text run, so that glyph is added
          // to compare them with the run's range. A text run starting at glyph 12 and an entry of
          // 3 give 15, which lies inside a glyph run of 6 glyphs starting at 10. Characters
          // sharing one glyph, as in a ligature, are all printed.
          int glyph = tr.first_glyph + (c < f.cluster_map.length() ? f.cluster_map[c] : 0);
          if (glyph < r.first_glyph || glyph >= r.first_glyph + r.glyph_count) continue;
          char16_t ch = f.text[c];
          // A real line break or tab would spoil the layout of one dump line per run, so both are
          // written as backslash escapes.
          if (ch == '\n') {
            chars += u"\\n";
          } else if (ch == '\t') {
            chars += u"\\t";
          } else if (ch < 0x20) {
            // Other controls, the placeholder of inline boxes (U+0000) among them, are escaped:
            // the dump is text.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04X", unsigned(ch));
            chars.append(esc, esc + std::strlen(esc));
          } else {
            chars += ch;
          }
        }
        tool::string u = tool::u8::from_utf16(tool::wchars(chars.data(), chars.size()));
        text = " \"" + std::string(u.chars(), u.length()) + "\"";
      }
      out += pad + buf + text + "\n";
    }
  }
}

// A tag#id name for the dumps; "-" for none.
std::string label(html::element* e) {
  if (!e) return "-";
  tool::string tn = e->tag_name();
  std::string s(tn.chars(), tn.length());
  // The "#" part is added only for an id that isn't empty, giving "td#a" or plain "td".
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) {
    tool::string u = tool::u8::from_utf16(id());
    s += '#' + std::string(u.chars(), u.length());
  }
  return s;
}

// The rows of a row flow and the columns of a column flow, with their extents and children.
void dump_rows_and_columns(html::element* e, int depth, std::string& out) {
  int kind = e->flow_kind();
  bool rows = kind == html::FLOW_HORIZONTAL || kind == html::FLOW_HORIZONTAL_WRAP;
  // Flows other than the two horizontal kinds and the wrapping vertical one add no lines here.
  if (!rows && kind != html::FLOW_VERTICAL_WRAP) return;
  std::string pad(size_t(depth) * 2, ' ');
  int n = rows ? e->row_count(nullptr) : e->column_count(nullptr);
  for (int i = 0; i < n; ++i) {
    int32_t a = 0, b = 0;
    // The extent may be unavailable; the brackets are then left out and the children still listed.
    // A full line reads "row 0 [0,20]: div#a div#b".
    bool ext = rows ? e->row_extent(nullptr, i, a, b) : e->column_extent(nullptr, i, a, b);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %d", rows ? "row" : "column", i);
    std::string line = pad + buf;
    if (ext) {
      std::snprintf(buf, sizeof buf, " [%d,%d]", a, b);
      line += buf;
    }
    line += ":";
    for (const auto& c : rows ? e->row_elements(nullptr, i) : e->column_elements(nullptr, i)) line += " " + label(c);
    out += line + "\n";
  }
}

// A grid's tracks as start+size (after the size of the line before the track, when it has one),
// and its cells.
void dump_grid(const html::grid_layout_data& g, int depth, std::string& out) {
  std::string pad(size_t(depth) * 2, ' ');
  char buf[96];
  // Columns and rows share this formatter. A track starting at 100 with size 40 prints as
  // "100+40", or as "5:100+40" when the line before it has size 5.
  auto tracks = [&](const char* what, const html::track_set& t) {
    std::string line = pad + what;
    for (int32_t i = 0; i < t.track_count(); ++i) {
      const html::track_record& r = t.track(i);
      line += " ";
      if (r.line_size) line += std::to_string(r.line_size) + ":";
      line += std::to_string(r.start) + "+" + std::to_string(r.size);
    }
    out += line + "\n";
  };
  tracks("columns", g.columns);
  tracks("rows", g.rows);
  for (const html::grid_cell& c : g.cells) {
    std::snprintf(buf, sizeof buf, "cell columns %d..%d rows %d..%d ", c.first_column, c.last_column, c.first_row,
                  c.last_row);
    std::string line = pad + buf;
    // A name is printed in quotes when it is a string and bare when it is a number, so the cell
    // names "1" and 1 can be told apart. A cell with neither shows just its ranges and element.
    if (c.name.is_string()) {
      tool::string u = tool::u8::from_utf16(c.name.get_chars());
      line += "\"" + std::string(u.chars(), u.length()) + "\" ";
    } else if (c.name.is_int()) {
      line += std::to_string(c.name.get_int()) + " ";
    }
    out += line + label(c.el) + "\n";
  }
}

// A table's columns (x+width).
void dump_columns(const html::table_layout_data& t, int depth, std::string& out) {
  std::string line = std::string(size_t(depth) * 2, ' ') + "columns";
  for (const html::table_column& c : t.columns->list) line += " " + std::to_string(c.x) + "+" + std::to_string(c.width);
  out += line + "\n";
}

// A body's slots row by row: the cell that starts there with its ranges, "^" for a covered slot,
// "." for an empty one.
void dump_slots(const html::table_body_layout_data& b, int depth, std::string& out) {
  std::string pad(size_t(depth) * 2, ' ');
  for (int32_t r = 0; r < b.row_count(); ++r) {
    const html::table_row& row = b.rows[size_t(r)];
    std::string line = pad + "row " + std::to_string(r) + " y=" + std::to_string(row.y) +
                       " h=" + std::to_string(row.height) + ":";
    for (const html::table_slot& s : row.slots) {
      // Empty and covered slots must be recognised before label is called, as the covered marker
      // is a shared pointer value and not a cell of this table. The size is rows by columns, both
      // ends counted: rows 0 to 1 in the single column 3 print as (2x1).
      if (!s.el)
        line += " .";
      else if (s.el == html::covered_slot_marker())
        line += " ^";
      else
        line += " " + label(s.el) + "(" + std::to_string(s.last_row - s.first_row + 1) + "x" +
                std::to_string(s.last_column - s.first_column + 1) + ")";
    }
    out += line + "\n";
  }
}

void dump(html::element* e, int depth, std::string& out) {
  // Elements still holding the shared default layout were never laid out. They are left out
  // together with everything below them.
  if (e->layout == html::layout_data::default_instance()) return;
  std::string line = std::string(size_t(depth) * 2, ' ') + label(e);
  gool::rect b = e->border_box(nullptr, 3);
  char buf[160];
  std::snprintf(buf, sizeof buf, " (%d,%d) %dx%d", b.left, b.top, b.width(), b.height());
  line += buf;
  const html::layout_data& d = *e->layout;
  // Sides that are all zero are omitted to keep the dump short. The buffer is used again here,
  // which works because its earlier text has already been appended to the line.
  auto sides = [&](const char* what, int32_t l, int32_t t, int32_t r, int32_t bt) {
    if (!l && !t && !r && !bt) return;
    std::snprintf(buf, sizeof buf, " %s(%d,%d,%d,%d)", what, l, t, r, bt);
    line += buf;
  };
  sides("margin", d.margins[0], d.margins[1], d.margins[2], d.margins[3]);
  // The printed border is the sum of two stored parts: a border of 1 with an insets_a of 2 shows
  // as 3. Paddings are added to insets_b in the same way.
  sides("border", d.borders[0] + d.insets_a[0], d.borders[1] + d.insets_a[1], d.borders[2] + d.insets_a[2],
        d.borders[3] + d.insets_a[3]);
  sides("padding", d.paddings[0] + d.insets_b[0], d.paddings[1] + d.insets_b[1],
        d.paddings[2] + d.insets_b[2], d.paddings[3] + d.insets_b[3]);
  out += line + "\n";
  dump_rows_and_columns(e, depth + 1, out);
  // The cast gives null unless this layout is a text flow, and the helpers below are tested
  // likewise, so an element prints just the sections it has data for. They come one level deeper
  // than its own line and before its children.
  if (auto* f = tool::type_cast<html::tflow::text_flow>(e->layout.ptr())) dump_lines(*f, depth + 1, out);
  if (auto* g = html::grid_data_of(e)) dump_grid(*g, depth + 1, out);
  if (auto* t = html::table_data_of(e)) dump_columns(*t, depth + 1, out);
  if (auto* b = html::table_body_data_of(e)) dump_slots(*b, depth + 1, out);
  e->for_each_layout_child([&](html::element* c) {
    dump(c, depth + 1, out);
    return false;
  });
}

}  // namespace

// A null root gives an empty string.
std::string dump_boxes(html::element* root) {
  std::string out;
  if (root) dump(root, 0, out);
  return out;
}

}  // namespace layout_fixture
