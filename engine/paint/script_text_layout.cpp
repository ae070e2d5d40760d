#include "paint/script_text_layout.h"
#include <algorithm>
#include <cmath>
#include <vector>
#include "base/color.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "layout/layout_chooser.h"
#include "layout/text/text_block.h"
#include "paint/element_painter.h"
#include "style/cascade/style.h"

namespace html {

script_text_layout::script_text_layout() : element_(new element(TAG_TEXT)) {}

script_text_layout::~script_text_layout() = default;

view* script_text_layout::view_of() const { return element_->get_view(); }

tflow::text_flow* script_text_layout::flow() const {
  return laid_out_ ? tool::type_cast<tflow::text_flow>(element_->layout.ptr()) : nullptr;
}

void script_text_layout::set_text(tool::wchars chars) {
  element_->remove_all_children(nullptr);
  element_->append_child(new html::text(chars), nullptr);
  element_->drop_layout(nullptr);
  laid_out_ = false;
}

tool::ustring script_text_layout::text() const {
  node* first = element_->first_child();
  return first && first->is_text() ? tool::ustring(first->chars()) : tool::ustring();
}

void script_text_layout::set_class(element* parent, tool::wchars class_text) {
  if (class_text.length) element_->set_attribute(ATTR_CLASS, tool::ustring(class_text), nullptr);
  element_->parent = parent;
  element_->layout_parent = parent;
  laid_out_ = false;
}

void script_text_layout::change_class(tool::wchars class_text) {
  element_->set_attribute(ATTR_CLASS, tool::ustring(class_text), nullptr);
  element_->reset_styles(view_of());
  laid_out_ = false;
}

void script_text_layout::set_style(tool::wchars style_text) {
  element_->set_attribute(ATTR_STYLE, tool::ustring(style_text), nullptr);
  element_->reset_styles(view_of());
  laid_out_ = false;
}

void script_text_layout::set_styles(style* s) {
  element_->used_style = s;
  element_->computed_style = s;
  laid_out_ = false;
}

void script_text_layout::set_width(float width) {
  if (!view_of()) return;
  width_ = std::isfinite(width) ? int32_t(std::clamp(width, 0.f, 1e9f)) : 0;
  laid_out_ = false;
}

bool script_text_layout::ensure_layout() {
  view* v = view_of();
  if (!v) return false;
  element* e = element_;
  if (!laid_out_) {
    e->used_style_for(v);
    std::vector<tool::handle<node>> nodes(e->children.head(), e->children.head() + e->children.length());
    make_text_block(v, e, nodes);
    e->flags |= element_flags::MEASURED | element_flags::LAYOUT_VALID;
    e->layout->measured = 1;
    if (!text_block::ensure_flow(e, v)) return false;
    e->calc_intrinsic_widths(v);
    auto defined = [](int32_t n) { return n == int32_t(0x80000000) ? 0 : std::max(n, 0); };
    min_content_ = defined(e->layout->min_width);
    max_content_ = defined(e->layout->max_width);
    int32_t w = width_ == int32_t(0x80000000) ? max_content_ : width_;
    int32_t h = e->layout_width(v, w);
    e->layout_height(v, height_ == int32_t(0x80000000) ? h : height_);
    laid_out_ = true;
  }
  tflow::text_flow* f = flow();
  return f && !f->lines.is_empty();
}

gool::sizef script_text_layout::box_size() {
  if (!ensure_layout()) return gool::sizef(0, 0);
  return gool::sizef(float(element_->layout->box_width), float(element_->layout->box_height));
}

float script_text_layout::layout_metric() {
  ensure_layout();
  if (!flow()) return 0;
  int32_t h = element_->layout->min_height;
  return h == int32_t(0x80000000) ? 0.f : float(h);
}

float script_text_layout::min_content_width() {
  ensure_layout();
  return float(min_content_);
}

float script_text_layout::max_content_width() {
  ensure_layout();
  return float(max_content_);
}

void script_text_layout::set_height(float height) {
  if (!view_of()) return;
  height_ = !std::isfinite(height) ? 0 : height < 0 ? int32_t(0x80000000) : int32_t(std::min(height, 1e9f));
  laid_out_ = false;
}

float script_text_layout::first_baseline() {
  ensure_layout();
  tflow::text_flow* f = flow();
  if (!f || f->lines.is_empty()) return 0;
  return float(f->lines[0].top + f->lines[0].baseline);
}

int32_t script_text_layout::line_count() {
  ensure_layout();
  tflow::text_flow* f = flow();
  return f ? f->lines.length() : 0;
}

gool::text_line_metrics script_text_layout::line_metrics(int32_t index) {
  ensure_layout();
  gool::text_line_metrics m;
  tflow::text_flow* f = flow();
  if (!f || index < 0 || index >= f->lines.length()) return m;
  const tflow::text_line& l = f->lines[index];
  m.top = float(l.top);
  m.baseline = float(l.top + l.baseline);
  m.height = float(l.height);
  m.char_count = l.end_char - l.first_char;
  m.first_char = l.first_char;
  return m;
}

void script_text_layout::draw(gool::graphics* g, gool::pointf at, uint32_t argb) {
  view* v = view_of();
  if (!g || !v || !ensure_layout()) return;
  tflow::text_flow* f = flow();
  if (argb) {
    uint8_t alpha = uint8_t(argb >> 24);
    f->default_color =
        tool::color::rgb(uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(255 - alpha)).v;
  }
  gool::point p(int32_t(std::clamp(at.x, -1e9f, 1e9f)), int32_t(std::clamp(at.y, -1e9f, 1e9f)));
  element_draw_content(element_, v, g, p, false);
}

tool::handle<gool::text_layout> make_text_layout(tool::wchars text) {
  tool::handle<script_text_layout> t(new script_text_layout());
  t->set_text(text);
  return tool::handle<gool::text_layout>(t.ptr());
}

tool::handle<gool::text_layout> make_view_text_layout(view* v, tool::wchars text) {
  tool::handle<script_text_layout> t(new script_text_layout());
  t->set_text(text);
  if (v) t->set_class(v->current_document(), tool::wchars());
  return tool::handle<gool::text_layout>(t.ptr());
}

}  // namespace html
