#include "controls/scroll_bar.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/layout_data.h"
#include "style/selectors/selector_query.h"

namespace html {
namespace behavior {

namespace {

scrollbar_ctl* bar_of(hom_asset_t* a) { return static_cast<scrollbar_ctl*>(ctl::from_asset(a)); }

bool call_values(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  scrollbar_ctl* c = bar_of(a);
  auto arg = [&](unsigned i) { return i < argc ? argv[i].get_int() : 0; };
  result = tool::value(c && c->values(arg(0), arg(1), arg(2), arg(3), arg(4)));
  return true;
}
bool get_position(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c || !c->bar) return false;
  out = tool::value(c->bar->effective_position());
  return true;
}
bool put_position(hom_asset_t* a, const tool::value& v) {
  scrollbar_ctl* c = bar_of(a);
  return c && c->set_position(v.get_int());
}
bool get_overscroll(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c) return false;
  out = tool::value(c->overscroll);
  return true;
}
bool put_overscroll(hom_asset_t* a, const tool::value& v) {
  scrollbar_ctl* c = bar_of(a);
  if (!c) return false;
  c->overscroll = v.get_bool();
  return true;
}
template <int32_t scrollbar::*field>
bool get_field(hom_asset_t* a, tool::value& out) {
  scrollbar_ctl* c = bar_of(a);
  if (!c || !c->bar) return false;
  out = tool::value(int32_t((*c->bar).*field));
  return true;
}

void lay_out(view* v, element* el, scrollbar* sb) {
  gool::rect box = el->border_box(v, 0);
  sb->set_rect({0, 0, box.width(), box.height()});
  sb->layout_parts(v, el);
}

}  // namespace

const hom_class_record* scrollbar_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "position", get_position, put_position},
      {nullptr, "overscroll", get_overscroll, put_overscroll},
      {nullptr, "min", get_field<&scrollbar::minimum>, nullptr},
      {nullptr, "max", get_field<&scrollbar::maximum>, nullptr},
      {nullptr, "page", get_field<&scrollbar::page>, nullptr},
      {nullptr, "step", get_field<&scrollbar::step>, nullptr},
  };
  static const hom_method_entry methods[] = {{nullptr, "values", 5, call_values}};
  static const hom_class_record record = [] {
    hom_class_record r;
    r.name = "scrollbar";
    r.properties = properties;
    r.property_count = 6;
    r.methods = methods;
    r.method_count = 1;
    return r;
  }();
  return &record;
}

bool scrollbar_ctl::attach(view* v, element* el) {
  if (bar_element) return true;
  bar_element = el;
  owner = v;
  bool vertical = el->attributes.find(ATTR_TYPE) == u"vscrollbar";
  bar = new control_bar(vertical, false);
  tool::ustring selector = el->attributes.find(ATTR_FOR);
  if (selector.length() && v)
    target = select_first_relative(v, el, selector(), el->attributes.find(tool::intern_symbol("at"))());
  if (target && target != el) {
    if (!target->layout) return true;
    tool::handle<scrollbar>& slot = vertical ? target->layout->vertical_scrollbar : target->layout->horizontal_scrollbar;
    if (slot.ptr() != bar.ptr()) slot = bar.ptr();
    return true;
  }
  target = nullptr;
  bar->set_range(0, 100, 25, 10);
  bar->set_position(0, false);
  lay_out(v, el, bar);
  return true;
}

void scrollbar_ctl::detach(view* v, element* el) {
  if (target && target->layout) {
    tool::handle<scrollbar>& slot = bar->vertical ? target->layout->vertical_scrollbar : target->layout->horizontal_scrollbar;
    if (slot.ptr() == bar.ptr()) slot = nullptr;
  }
  target = nullptr;
  if (el == bar_element) bar_element = nullptr;
  ctl::detach(v, el);
}

void scrollbar_ctl::on_style_reset(element*) {
  if (bar) bar->release_styles();
}

bool scrollbar_ctl::values(int32_t position, int32_t min, int32_t max, int32_t page, int32_t step) {
  tool::handle<view> v = owner.lock();
  if (!bar_element || !bar) return false;
  bar->set_range(min, max, page, step);
  bar->set_position(position, overscroll);
  lay_out(v, bar_element, bar);
  repaint(v, bar_element);
  return true;
}

bool scrollbar_ctl::set_position(int32_t position) {
  tool::handle<view> v = owner.lock();
  if (!bar_element || !bar) return false;
  bar->set_position(position, overscroll);
  lay_out(v, bar_element, bar);
  repaint(v, bar_element);
  return true;
}

bool scrollbar_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (!bar) return false;
  bar->set_position(val.get_int(), false);
  lay_out(v, el, bar);
  repaint(v, el);
  return true;
}

bool scrollbar_ctl::get_value(view*, element*, tool::value& out) {
  if (!bar) return false;
  out = tool::value(bar->effective_position());
  return true;
}

void register_scroll_bar_behavior() {
  behavior_registry::register_factory(new control_factory<scrollbar_ctl>("scroll-bar"));
}

}  // namespace behavior
}  // namespace html
