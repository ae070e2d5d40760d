#include "style/sheets/presentational_style.h"
#include <algorithm>
#include "base/number_read.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/element_style_set.h"
#include "dom/tag_table.h"
#include "style/sheets/inline_style.h"
#include "style/values/keyword_values.h"
#include "style/values/property_readers.h"
#include "style/values/keywords.h"
#include "style/values/length_text.h"

namespace html {

using namespace css_property;

namespace {

class builder {
 public:
  explicit builder(element* e) : e_(e) {}

  void add(int property, const tool::value& v) {
    if (!list) list = new style_prop_list();
    list->add(uint32_t(property), v, 0);
  }
  void dips(int property, int32_t n) { add(property, tool::value::make_length(n, tool::length_unit::dip)); }
  void keyword(int property, const keyword_descriptor& d, int32_t code) {
    add(property, keyword_value(d, code));
  }
  void colour(int property, uint32_t attribute) {
    tool::color c = color_attribute(e_->attributes, attribute);
    if (!c.is_special() || c.id() != 0) add(property, tool::value::make_color(c.v));
  }
  // The attribute's text as the property's value.
  void parsed(int property, uint32_t attribute) { parsed(property, attribute, e_->attributes); }
  void parsed(int property, uint32_t attribute, const attribute_list& attributes) {
    tool::ustring text;
    if (!attributes.get(attribute, text)) return;
    if (!list) list = new style_prop_list();
    parse_style_value(e_, uint32_t(property), text(), list);
  }
  void align_to_float() {
    int32_t a = align_attribute(e_->attributes);
    if (a == 1) add(PROP_FLOAT, keyword_value(float_keywords(), 1));
    if (a == 3) add(PROP_FLOAT, keyword_value(float_keywords(), 2));
  }
  void border(const attribute_list& attributes) {
    int32_t n = border_attribute(attributes);
    if (n == NO_BORDER) return;
    for (int p :
         {PROP_BORDER_BOTTOM_STYLE, PROP_BORDER_TOP_STYLE, PROP_BORDER_LEFT_STYLE, PROP_BORDER_RIGHT_STYLE})
      keyword(p, border_style_keywords(), 1);
    for (int p :
         {PROP_BORDER_BOTTOM_WIDTH, PROP_BORDER_TOP_WIDTH, PROP_BORDER_LEFT_WIDTH, PROP_BORDER_RIGHT_WIDTH})
      dips(p, n);
  }
  void sizes() {
    for (auto [attribute, property] : {std::pair{ATTR_WIDTH, PROP_WIDTH}, std::pair{ATTR_HEIGHT, PROP_HEIGHT}}) {
      int32_t n = attribute == ATTR_WIDTH ? width_attribute(e_->attributes) : height_attribute(e_->attributes);
      if (n != NO_DIMENSION) dips(property, n);
    }
    // The length forms come later and win (50% stays a percentage).
    for (auto [attribute, property] : {std::pair{ATTR_WIDTH, PROP_WIDTH}, std::pair{ATTR_HEIGHT, PROP_HEIGHT}}) {
      tool::ustring text;
      length_triple l;
      if (!e_->attributes.get(attribute, text)) continue;
      parse_length(l, text(), as_dips);
      if (!l.is_undefined()) add(property, length_to_value(l));
    }
    align_to_float();
    colour(PROP_BACKGROUND_COLOR, ATTR_BGCOLOR);
  }
  void table_size(uint32_t attribute, int property) {
    int32_t n = attribute == ATTR_WIDTH ? width_attribute(e_->attributes) : height_attribute(e_->attributes);
    if (n == NO_DIMENSION || n == 0) return;
    if (n < 0)
      add(property, tool::value::make_length(-n / 100.0, tool::length_unit::flex));
    else
      dips(property, n);
  }
  void list_type() {
    tool::ustring t;
    if (!e_->attributes.get(ATTR_TYPE, t)) return;
    static const struct {
      const char16_t* text;
      int32_t code;
    } types[] = {{u"1", 4}, {u"a", 7},    {u"A", 8},      {u"i", 5},
                 {u"I", 6}, {u"disc", 1}, {u"circle", 2}, {u"square", 3}};
    for (const auto& row : types)
      if (t() == tool::wchars(row.text, std::char_traits<char16_t>::length(row.text)))
        keyword(PROP_LIST_STYLE_TYPE, list_style_type_keywords(), row.code);
  }
  void svg_paint() { svg_paint(e_->attributes); }
  void svg_paint(const attribute_list& attributes) {
    static const struct {
      uint32_t attribute;
      int property;
    } paint[] = {{ATTR_FILL, PROP_FILL},
                 {ATTR_FILL_OPACITY, PROP_FILL_OPACITY},
                 {ATTR_STROKE, PROP_STROKE},
                 {ATTR_STROKE_WIDTH, PROP_STROKE_WIDTH},
                 {ATTR_STOP_COLOR, PROP_STOP_COLOR},
                 {ATTR_OPACITY, PROP_OPACITY},
                 {ATTR_TRANSFORM, PROP_TRANSFORM},
                 {ATTR_FILL_RULE, PROP_FILL_RULE},
                 {ATTR_STROKE_LINECAP, PROP_STROKE_LINECAP},
                 {ATTR_STROKE_LINEJOIN, PROP_STROKE_LINEJOIN},
                 {ATTR_STROKE_MITERLIMIT, PROP_STROKE_MITERLIMIT},
                 {ATTR_STROKE_DASHARRAY, PROP_STROKE_DASHARRAY},
                 {ATTR_STROKE_DASHOFFSET, PROP_STROKE_DASHOFFSET},
                 {ATTR_STROKE_OPACITY, PROP_STROKE_OPACITY},
                 {ATTR_STOP_OPACITY, PROP_STOP_OPACITY},
                 {ATTR_GRADIENTTRANSFORM, PROP_TRANSFORM}};
    for (const auto& row : paint) parsed(row.property, row.attribute, attributes);
  }

  tool::handle<style_prop_list> list;

 private:
  element* e_;
};

bool to_whole_number(tool::wchars text, int32_t& n) { return tool::to_int(text, n, 10) && text.length == 0; }

// The FONT size: "+n" and "-n" one step larger or smaller than the parent's size (the step count is
// not kept); "n" the keyword size n + 1, n held to 1..7 so that no other length keyword (thin,
// auto, ...) can come of it. Undefined when the text does not start with a number.
tool::value font_size_attribute(tool::wchars text) {
  if (text.length && (text[0] == u'+' || text[0] == u'-'))
    return tool::value::make_thousandths(text[0] == u'+' ? 1 : -1, tool::length_unit::font_step);
  int32_t n = 0;
  tool::wchars rest = text;
  if (!tool::to_int_saturated(rest, n, 10)) return tool::value();
  n = std::clamp(n, 1, 7);
  return tool::value::make_thousandths(n + 1, tool::length_unit::keyword);
}

// "styleset": "source#name" binds the element to the set; a name ending with "!" puts the set's
// rules after the document's. A value without "#" binds nothing.
void bind_style_set(element* e, document* d) {
  if (!e->attributes.exist(ATTR_STYLESET)) return;
  tool::string base = d ? d->document_url() : tool::string();
  tool::string url = element_attribute_url(e->attributes, base(), ATTR_STYLESET);
  int hash = url().index_of('#');
  if (hash < 0) return;
  tool::string source(url().sub(0, size_t(hash)));
  tool::chars name = url().sub(size_t(hash) + 1);
  int kind = 0;
  if (name.length && name[name.length - 1] == '!') {
    kind = 1;
    name = name.sub(0, name.length - 1);
  }
  if (name.length == 0) return;
  tool::string set_name(name);
  // The binding is made again on every cascade; an equal one the element made is kept.
  if (e->style_set && e->style_set->belongs_to(e)) {
    auto* own = static_cast<element_style_set*>(e->style_set.ptr());
    if (own->name == set_name && own->source == source && own->kind == kind) return;
  }
  e->set_style_set(set_name, source, kind);
}

// The element a USE names with "#id" in its xlink:href; null for other references or none found.
element* use_target(element* use) {
  static const uint32_t href = tool::intern_symbol("xlink:href");
  tool::ustring ref;
  if (!use->attributes.get(href, ref) || ref.length() < 2 || ref()[0] != u'#') return nullptr;
  document* d = as_document(use->get_document());
  element* target = d ? d->find_by_id(ref().sub(1)) : nullptr;
  return target == use ? nullptr : target;
}

bool flag_attribute(const attribute_list& a, uint32_t attribute) {
  tool::ustring t;
  if (!a.get(attribute, t)) return false;
  return !(t() == tool::wchars(u"false") || t() == tool::wchars(u"no") || t() == tool::wchars(u"off"));
}

}  // namespace

int list_nesting_depth(const element* e) {
  int n = 0;
  for (const element* p = e; p; p = p->parent_ptr())
    if (p->tag == TAG_UL || p->tag == TAG_OL || p->tag == TAG_DIR) ++n;
  return n;
}

element* nearest_table(element* e) {
  for (element* p = e; p; p = p->parent_ptr())
    if (p->tag == TAG_TABLE) return p;
  return nullptr;
}

tool::handle<style_prop_list> presentational_style(element* e, document* d) {
  builder b(e);
  uint32_t tag = e->tag >= 0xFFFFFFFEu ? 0 : e->tag;
  switch (tag) {
    case TAG_P:
    case TAG_DIV:
    case TAG_H1:
    case TAG_H2:
    case TAG_H3:
    case TAG_H4:
    case TAG_H5:
    case TAG_H6: {
      int32_t a = align_attribute(e->attributes);
      if (a != UNDEFINED_VALUE) b.keyword(PROP_TEXT_ALIGN, text_align_keywords(), a);
      break;
    }
    case TAG_UL: {
      int depth = list_nesting_depth(e);
      if (depth >= 2) {
        b.dips(PROP_MARGIN_TOP, 0);
        b.dips(PROP_MARGIN_BOTTOM, 0);
      }
      b.keyword(PROP_LIST_STYLE_TYPE, list_style_type_keywords(), depth <= 1 ? 1 : depth == 2 ? 2 : 3);
      b.list_type();
      break;
    }
    case TAG_OL:
      if (list_nesting_depth(e) > 1) {
        b.dips(PROP_MARGIN_TOP, 0);
        b.dips(PROP_MARGIN_BOTTOM, 0);
      }
      b.list_type();
      break;
    case TAG_IMG:
    case TAG_PICTURE:
    case TAG_VIDEO:
    case TAG_CANVAS:
      b.sizes();
      break;
    case TAG_SVG:
      b.svg_paint();
      b.sizes();
      break;
    case TAG_G:
    case TAG_PATH:
    case TAG_RECT:
    case TAG_CIRCLE:
    case TAG_ELLIPSE:
    case TAG_LINE:
    case TAG_POLYLINE:
    case TAG_POLYGON:
    case TAG_SWITCH:
    case TAG_RADIALGRADIENT:
    case TAG_LINEARGRADIENT:
    case TAG_STOP:
      b.svg_paint();
      break;
    case TAG_USE: {
      // The referenced element's paint attributes take the place of the USE element's own.
      element* target = use_target(e);
      if (!target) break;
      attribute_list merged(e->attributes);
      for (int i = 0; i < target->attributes.size(); ++i) {
        const attribute_list::entry& a = target->attributes.at(i);
        merged.set(a.name, a.value);
      }
      b.svg_paint(merged);
      break;
    }
    case TAG_FONT: {
      tool::ustring face;
      if (e->attributes.get(ATTR_FACE, face) && !face.is_empty())
        b.add(PROP_FONT_FAMILY, tool::value::make_string(face, tool::string_kind::plain));
      tool::ustring size;
      if (e->attributes.get(ATTR_SIZE, size) && !size.is_empty()) {
        tool::value v = font_size_attribute(size());
        if (!v.is_undefined()) b.add(PROP_FONT_SIZE, v);
      }
      b.colour(PROP_COLOR, ATTR_COLOR);
      b.colour(PROP_BACKGROUND_COLOR, ATTR_BGCOLOR);
      break;
    }
    case TAG_BODY:
      b.colour(PROP_BACKGROUND_COLOR, ATTR_BGCOLOR);
      b.colour(PROP_COLOR, tool::intern_symbol("text"));
      break;
    case TAG_TABLE:
      b.border(e->attributes);
      b.table_size(ATTR_WIDTH, PROP_WIDTH);
      b.table_size(ATTR_HEIGHT, PROP_HEIGHT);
      b.align_to_float();
      break;
    case TAG_TBODY:
    case TAG_THEAD:
    case TAG_TFOOT:
      if (e->parent_ptr()) {
        b.add(PROP_BORDER_SPACING_X, make_inherit_value());
        b.add(PROP_BORDER_SPACING_Y, make_inherit_value());
      }
      break;
    case TAG_TD:
    case TAG_TH: {
      element* table = nearest_table(e);
      if (!table) break;
      b.border(table->attributes);
      tool::ustring pad;
      int32_t n = 0;
      if (table->attributes.get(ATTR_CELLPADDING, pad) && !pad.is_empty() && to_whole_number(pad(), n))
        for (int p : {PROP_PADDING_BOTTOM, PROP_PADDING_TOP, PROP_PADDING_LEFT, PROP_PADDING_RIGHT})
          b.dips(p, n);
      b.colour(PROP_BACKGROUND_COLOR, ATTR_BGCOLOR);
      if (flag_attribute(e->attributes, ATTR_NOWRAP)) b.keyword(PROP_WHITE_SPACE, white_space_keywords(), 1);
      int32_t a = align_attribute(e->attributes);
      if (a != UNDEFINED_VALUE) b.keyword(PROP_TEXT_ALIGN, text_align_keywords(), a);
      tool::ustring valign;
      int32_t v = UNDEFINED_VALUE;
      if (e->attributes.get(ATTR_VALIGN, valign) && parse_vertical_align(v, valign()))
        b.keyword(PROP_VERTICAL_ALIGN, vertical_align_keywords(), v);
      break;
    }
    default:
      break;
  }
  tool::ustring dir;
  if (e->attributes.get(ATTR_DIR, dir)) {
    using namespace state_bits;
    if (dir() == tool::wchars(u"ltr")) {
      b.keyword(PROP_DIRECTION, direction_keywords(), 0);
      e->state = (e->state | LTR) & ~RTL;
    } else if (dir() == tool::wchars(u"rtl")) {
      b.keyword(PROP_DIRECTION, direction_keywords(), 1);
      e->state = (e->state | RTL) & ~LTR;
    }
  }
  if (e->state & (state_bits::LTR | state_bits::RTL))
    b.keyword(PROP_HORIZONTAL_ALIGN, text_align_keywords(), 5);
  bind_style_set(e, d);
  return b.list;
}

}  // namespace html
