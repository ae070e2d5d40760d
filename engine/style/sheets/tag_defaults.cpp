#include "style/sheets/tag_defaults.h"
#include <initializer_list>
#include "base/color.h"
#include "dom/css_property.h"
#include "dom/tag_table.h"
#include "style/sheets/style_prop_list.h"
#include "style/values/keyword_values.h"

namespace html {

namespace {

using tool::value;

struct decl {
  const char* property;
  value v;
};

value word(keyword_table table, const char16_t* text) {
  int32_t code = 0;
  const keyword_descriptor& d = keywords(table);
  if (!parse_keyword(d, code, tool::wchars(text, std::char_traits<char16_t>::length(text)))) return value();
  return keyword_value(d, code);
}
// A keyword of a property without a table of its own, read by its converter.
value name(const char* text) { return value::make_string(text); }
value display(int32_t code) { return keyword_value(keywords(KEYWORDS_DISPLAY), code); }
value len(int32_t thousandths, tool::length_unit unit) { return value::make_thousandths(thousandths, unit); }
value em(int32_t thousandths) { return len(thousandths, tool::em); }
value dip(int32_t n) { return value::make_length(n, tool::dip); }
value flex(int32_t n) { return len(n * 1000, tool::flex); }
value size_kw(tool::length_keyword k) { return value::make_keyword(k); }
value rgb(uint8_t r, uint8_t g, uint8_t b) { return value::make_color(tool::color::rgb(r, g, b).v); }
value sys_colour(uint32_t index) { return value::make_color(tool::color::null_value + index); }
value inherit() { return value::make_null(0xFFFF); }
value text(const char* s) { return value::make_string(s); }

constexpr uint32_t WINDOW = 5, WINDOWTEXT = 8, HIGHLIGHT = 13, HIGHLIGHTTEXT = 14, THREEDFACE = 15,
                   THREEDSHADOW = 16, THREEDDARKSHADOW = 21, THREEDLIGHT = 22, INACTIVECAPTION = 28;

void add(tag::tag_def* t, std::initializer_list<decl> decls) {
  if (!t || !t->defaults) return;
  style_prop_list* list = static_cast<style_prop_list*>(t->defaults.ptr());
  for (const decl& d : decls) {
    int id = css_property::lookup(tool::chars(d.property, std::char_traits<char>::length(d.property)));
    if (id >= 0 && !d.v.is_undefined()) list->add(uint32_t(id), d.v, 0);
  }
}

void add_display_defaults(tag::tag_def* t) {
  switch (t->display) {
    case tag::DISPLAY_NOT_GIVEN:
      add(t, {{"display", display(DISPLAY_CONTENTS)}});
      break;
    case tag::DISPLAY_INLINE_BLOCK:
      add(t, {{"display", display(html::DISPLAY_INLINE_BLOCK)},
              {"width", size_kw(tool::length_keyword::max_content)}});
      break;
    case tag::DISPLAY_BLOCK:
      add(t, {{"display", display(html::DISPLAY_BLOCK)}});
      break;
    case tag::DISPLAY_INLINE:
      add(t, {{"display", display(html::DISPLAY_INLINE)}});
      break;
    case tag::DISPLAY_TABLE:
      add(t, {{"display", display(html::DISPLAY_TABLE)}});
      break;
    case tag::DISPLAY_ROW_GROUP:
      add(t, {{"display", display(html::DISPLAY_ROW_GROUP)}});
      break;
    case tag::DISPLAY_ROW:
      add(t, {{"display", display(html::DISPLAY_TABLE_ROW)}, {"flow", text("table-row")}});
      break;
    case tag::DISPLAY_CELL:
      add(t, {{"display", display(html::DISPLAY_TABLE_CELL)}});
      break;
    case tag::DISPLAY_NOT_RENDERED:
      add(t, {{"display", display(html::DISPLAY_NONE)}});
      break;
    default:
      break;
  }
}

void add_tag_defaults(tag::table& tags) {
  auto at = [&](uint32_t id) { return tags.at(int(id)); };
  auto each = [&](std::initializer_list<uint32_t> ids, std::initializer_list<decl> decls) {
    for (uint32_t id : ids) add(at(id), decls);
  };
  const value bold = value::make_int(700), italic = name("italic"), mono = text("monospace");
  const value through = word(KEYWORDS_TEXT_DECORATION, u"line-through");
  const value underline = word(KEYWORDS_TEXT_DECORATION, u"underline");
  const value solid = word(KEYWORDS_BORDER_STYLE, u"solid");
  const value none_overflow = word(KEYWORDS_OVERFLOW, u"none");
  const value auto_size = size_kw(tool::length_keyword::automatic);
  const value min_content = size_kw(tool::length_keyword::min_content);
  const value max_content = size_kw(tool::length_keyword::max_content);

  each({TAG_B, TAG_STRONG}, {{"font-weight", bold}});
  each({TAG_I, TAG_EM, TAG_DFN, TAG_CITE}, {{"font-style", italic}});
  each({TAG_NOBR}, {{"white-space", word(KEYWORDS_WHITE_SPACE, u"nowrap")}});
  each({TAG_SUB}, {{"vertical-align", word(KEYWORDS_VERTICAL_ALIGN, u"sub")}, {"font-size", em(830)}});
  each({TAG_SUP}, {{"vertical-align", word(KEYWORDS_VERTICAL_ALIGN, u"super")}, {"font-size", em(830)}});
  each({TAG_TT, TAG_CODE, TAG_SAMP, TAG_KBD}, {{"font-family", mono}});
  each({TAG_S, TAG_STRIKE, TAG_DEL}, {{"text-decoration-line", through}});
  each({TAG_MARK}, {{"background-color", rgb(252, 252, 147)}});
  each({TAG_U, TAG_INS}, {{"text-decoration-line", underline}});
  each({TAG_BIG}, {{"font-size", em(1170)}});
  each({TAG_SMALL}, {{"font-size", em(830)}});
  each({TAG_PRE}, {{"font-family", mono},
                   {"margin-top", em(1000)},
                   {"margin-bottom", em(1000)},
                   {"white-space", word(KEYWORDS_WHITE_SPACE, u"pre")}});
  each({TAG_STYLE, TAG_SCRIPT}, {{"white-space", word(KEYWORDS_WHITE_SPACE, u"pre")}});
  each({TAG_P}, {{"margin-top", em(1000)}, {"margin-bottom", em(1000)}});
  each({TAG_IMG, TAG_PICTURE}, {{"width", auto_size},
                                {"height", auto_size},
                                {"flow", keyword_value(keywords(KEYWORDS_FLOW), 15)},
                                {"foreground-repeat", text("no-repeat")},
                                {"foreground-clip", name("content-box")},
                                {"foreground-position-top", len(50000, tool::percent)},
                                {"foreground-position-left", len(50000, tool::percent)},
                                {"foreground-width", len(100000, tool::percent)},
                                {"foreground-height", len(100000, tool::percent)}});
  each({TAG_POPUP}, {{"background-color", rgb(255, 255, 255)}, {"display", display(html::DISPLAY_NONE)}});
  each({TAG_TEXT}, {{"flow", word(KEYWORDS_FLOW, u"text")}});
  each({TAG_CENTER}, {{"text-align", word(KEYWORDS_TEXT_ALIGN, u"center")}});
  struct heading {
    uint32_t tag;
    int32_t margin, size;
  };
  for (const heading& h : {heading{TAG_H1, 670, 2000}, heading{TAG_H2, 830, 1500}, heading{TAG_H3, 1000, 1170},
                           heading{TAG_H4, 1330, 1000}, heading{TAG_H5, 1670, 830}, heading{TAG_H6, 2330, 670}})
    each({h.tag}, {{"margin-top", em(h.margin)},
                   {"margin-bottom", em(h.margin)},
                   {"font-size", em(h.size)},
                   {"font-weight", bold}});
  each({TAG_HR}, {{"margin-top", dip(6)},
                  {"margin-bottom", dip(6)},
                  {"height", dip(0)},
                  {"border-top-width", dip(1)},
                  {"border-bottom-width", dip(1)},
                  {"border-top-style", solid},
                  {"border-bottom-style", solid},
                  {"border-top-color", sys_colour(THREEDSHADOW)},
                  {"border-bottom-color", sys_colour(THREEDLIGHT)}});
  each({TAG_BODY}, {{"margin", dip(8)}, {"overflow", none_overflow}, {"width", flex(1)}, {"height", flex(1)}});
  each({TAG_LEGEND}, {{"margin-left", dip(6)},
                      {"margin-right", flex(1)},
                      {"padding-left", dip(4)},
                      {"padding-right", dip(4)},
                      {"max-width", max_content},
                      {"width", flex(1)},
                      {"color", sys_colour(INACTIVECAPTION)}});
  value fieldset_padding[] = {em(-700), dip(4), dip(4), dip(4)};
  each({TAG_FIELDSET}, {{"border-color", sys_colour(THREEDDARKSHADOW)},
                        {"border-width", dip(1)},
                        {"border-style", solid},
                        {"padding", value::make_array(tool::slice<value>(fieldset_padding, 4))},
                        {"margin-top", em(700)},
                        {"margin-bottom", dip(1)}});
  each({TAG_HTML}, {{"color", sys_colour(WINDOWTEXT)},
                    {"size", flex(1)},
                    {"background-color", sys_colour(WINDOW)},
                    {"text-selection-color", sys_colour(HIGHLIGHTTEXT)},
                    {"text-selection-background-color", sys_colour(HIGHLIGHT)},
                    {"clear", word(KEYWORDS_CLEAR, u"both")}});
  each({TAG_FRAME, TAG_IFRAME}, {{"flow", word(KEYWORDS_FLOW, u"vertical")}});
  each({TAG_FRAMESET}, {{"overflow", word(KEYWORDS_OVERFLOW, u"hidden")}});
  each({TAG_TOOLBAR},
       {{"flow", word(KEYWORDS_FLOW, u"horizontal")}, {"background-color", sys_colour(THREEDFACE)}});
  each({TAG_TABLE}, {{"border-color", sys_colour(THREEDLIGHT)},
                     {"border-style", solid},
                     {"border-width", dip(0)},
                     {"width", auto_size},
                     {"border-spacing", dip(2)},
                     {"padding", dip(2)},
                     {"overflow", none_overflow}});
  each({TAG_TBODY, TAG_THEAD, TAG_TFOOT},
       {{"width", flex(1)}, {"overflow", none_overflow}, {"border-collapse", inherit()}});
  each({TAG_TR}, {{"border-collapse", inherit()}});
  each({TAG_TD, TAG_TH}, {{"border-color", sys_colour(THREEDLIGHT)},
                          {"border-style", solid},
                          {"border-width", dip(0)},
                          {"vertical-align", word(KEYWORDS_VERTICAL_ALIGN, u"middle")},
                          {"overflow", none_overflow},
                          {"border-collapse", inherit()}});
  each({TAG_CAPTION}, {{"width", auto_size}});
  value quote_margin[] = {em(1000), em(2000)};
  each({TAG_BLOCKQUOTE}, {{"margin", value::make_array(tool::slice<value>(quote_margin, 2))}});
  each({TAG_UL}, {{"margin-top", em(1000)},
                  {"margin-bottom", em(1000)},
                  {"padding-left", em(2000)},
                  {"list-style-type", word(KEYWORDS_LIST_STYLE_TYPE, u"disc")}});
  each({TAG_OL}, {{"margin-top", em(1000)},
                  {"margin-bottom", em(1000)},
                  {"padding-left", em(2000)},
                  {"list-style-type", word(KEYWORDS_LIST_STYLE_TYPE, u"decimal")}});
  each({TAG_LI}, {{"display", display(html::DISPLAY_LIST_ITEM)}});
  each({TAG_DL}, {{"margin-top", em(1000)}, {"margin-bottom", em(1000)}});
  each({TAG_DD}, {{"padding-left", em(2000)}});
  each({TAG_DIR, TAG_MENU},
       {{"margin-top", em(1000)}, {"margin-bottom", em(1000)}, {"padding-left", em(2000)}});
  each({TAG_STYLE}, {{"behavior", text("style-bag")}});
  each({TAG_REACTOR}, {{"behavior", text("reactor")}, {"white-space", word(KEYWORDS_WHITE_SPACE, u"pre")}});
  each({TAG_COMPONENT}, {{"behavior", text("reactor")}});
  each({TAG_INPUT, TAG_SELECT, TAG_TEXTAREA}, {{"width", min_content}});
  each({TAG_DETAILS}, {{"behavior", text("details")}});
  each({TAG_SUMMARY}, {{"behavior", text("button")}});
  each({TAG_OUTPUT}, {{"behavior", text("output")}, {"width", max_content}, {"height", em(1200)}});
  each({TAG_BEFORE, TAG_AFTER}, {{"text-decoration-style", inherit()}});
  each({TAG_MARKER}, {{"flow", word(KEYWORDS_FLOW, u"text")}});
  each({TAG_HTMLAREA}, {{"behavior", text("htmlarea")}});
  each({TAG_LABEL}, {{"behavior", text("label")}});
  const value contain = size_kw(tool::length_keyword(18));
  each({TAG_VIDEO}, {{"behavior", text("video")},
                     {"foreground-repeat", text("no-repeat")},
                     {"foreground-clip", name("content-box")},
                     {"foreground-position-top", len(50000, tool::percent)},
                     {"foreground-position-left", len(50000, tool::percent)},
                     {"foreground-width", contain},
                     {"foreground-height", contain}});
  const value current = value::make_color(tool::color::null_value + 3);
  each({TAG_CANVAS},
       {{"behavior", text("graphics")}, {"stroke-width", dip(1)}, {"stroke", current}, {"fill", current}});
  each({TAG_PAGEFRAME}, {{"behavior", text("page-content-box")}});
  each({TAG_PAGEBOX}, {{"behavior", text("page-box")}});
  each({TAG_SVG}, {{"size", auto_size},
                   {"flow", word(KEYWORDS_FLOW, u"svg")},
                   {"overflow", word(KEYWORDS_OVERFLOW, u"hidden")},
                   {"background-color", sys_colour(WINDOW)},
                   {"font-rendering-mode", word(KEYWORDS_FONT_RENDERING_MODE, u"sub-pixel-scaled")}});
  each({TAG_G, TAG_RECT, TAG_CIRCLE, TAG_ELLIPSE, TAG_LINE, TAG_POLYLINE, TAG_POLYGON, TAG_SWITCH, TAG_USE},
       {{"flow", text("svg-element")},
        {"fill", inherit()},
        {"fill-opacity", value::make_float(1)},
        {"fill-rule", inherit()},
        {"stroke", inherit()}});
  const value svg_element = word(KEYWORDS_FLOW, u"svg-element");
  each({TAG_PATH}, {{"flow", svg_element},
                    {"fill", inherit()},
                    {"fill-opacity", inherit()},
                    {"fill-rule", inherit()},
                    {"stroke", inherit()},
                    {"stroke-width", inherit()},
                    {"stroke-linecap", inherit()},
                    {"stroke-linejoin", inherit()},
                    {"stroke-dasharray", inherit()},
                    {"stroke-dashoffset", inherit()},
                    {"stroke-opacity", inherit()}});
  each({TAG_RADIALGRADIENT, TAG_LINEARGRADIENT, TAG_STOP}, {{"flow", svg_element}});
}

}  // namespace

void build_tag_default_styles() {
  tag::table& tags = tag::process_table();
  int n = tags.count();
  for (int id = 0; id < n; ++id) {
    tag::tag_def* t = tags.at(id);
    if (!t) continue;
    t->defaults = new style_prop_list();
    add_display_defaults(t);
  }
  add_tag_defaults(tags);
}

tool::handle<style_prop_bag> tag_defaults_of(uint32_t tag_id) {
  tag::table& tags = tag::process_table();
  int n = tags.count();
  if (n == 0) return nullptr;
  int id = tag_id >= 0xFFFFFFFEu ? 0 : tag_id >= uint32_t(n) ? n - 1 : int(tag_id);
  const tag::tag_def* t = tags.at(id);
  return t ? t->defaults : tool::handle<style_prop_bag>();
}

}  // namespace html
