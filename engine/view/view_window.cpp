// What the view takes from its window and answers it: the media variables the window fills (read
// again when the environment changes) and questions about the document.
#include "base/utf.h"
#include "base/symbol_table.h"
#include "dom/attribute_names.h"
#include "style/selectors/selector_query.h"
#include "view/host_view.h"
#include "view/iwindow.h"

namespace html {

void host_view::fill_media_variables() {
  if (!window_) return;
  window_->fill_media_variables(media_vars_);
  resolution_pair dpi = resolution();
  if (!dip_units_ || dpi.x <= 0 || dpi.y <= 0) return;
  // The window measures in device pixels; style sheets here see the same lengths as on_size gives.
  struct axis {
    const char16_t* name;
    int32_t dpi;
  };
  const axis lengths[] = {{u"width", dpi.x},      {u"height", dpi.y},       {u"max-width", dpi.x},
                          {u"max-height", dpi.y}, {u"device-width", dpi.x}, {u"device-height", dpi.y}};
  for (const axis& a : lengths) {
    tool::ustring name(a.name);
    tool::value v;
    if (!media_vars_.find(name, v) || !v.is_length()) continue;
    media_vars_[name] = tool::value::make_thousandths(int32_t(int64_t(v.thousandths()) * 96 / a.dpi), tool::px);
  }
}

void host_view::enable_window(bool enabled) {
  set_input_disabled(!enabled);
  if (!enabled) return;
  if (tool::handle<element> f = focus_.lock(); f && belongs_to(f, this)) set_focus(f);
}

void host_view::on_environment_change() {
  if (in_environment_change_) return;
  in_environment_change_ = true;
  fill_media_variables();
  // Media conditions are read again, the document restyled and told of the change.
  on_media_change();
  if (doc_) {
    after_update();
    invalidate(gool::rect());
  }
  in_environment_change_ = false;
}

const char16_t* window_state_word(int state) {
  switch (state) {
    case 0:
    case 4:
      return u"hidden";
    case 1:
      return u"shown";
    case 2:
      return u"minimized";
    case 3:
      return u"maximized";
    case 5:
      return u"full-screen";
    default:
      return u"";
  }
}

void host_view::on_window_state_changed() {
  int state = window_ ? window_->window_state() : 0;
  bool leave = true;
  if (tool::handle<element> root = doc_) {
    close_popups_anchored_in(root.ptr());
    root->set_attribute(ATTR_WINDOW_STATE, tool::ustring(window_state_word(state)), this);
    leave = state == 0 || state == 4 || state == 2;
  } else if (state != 2 && state != 4) {
    return;  // nothing shown yet to hover over
  }
  // A window that goes away ends every hover; one that comes back finds what is under the pointer.
  if (leave)
    mouse_left(gool::point{0, 0});
  else
    recheck_mouse(false);
}

void host_view::apply_window_state(int state) {
  if (!window_ || (window_kind_ != FRAME_WINDOW && window_kind_ != DIALOG_WINDOW)) return;
  window_->set_window_state(state);
}

bool host_view::root_attribute_flag(const char16_t* name, bool def) {
  if (!doc_) return def;
  tool::string narrow = tool::ustring_to_utf8(tool::wchars(name));
  return doc_->attributes.get_bool(tool::intern_symbol(narrow.c_str()), def);
}

bool host_view::has_matching_element(const char16_t* selector) {
  tool::handle<element> doc = doc_;
  return doc && select_first_element(this, doc.ptr(), tool::wchars(selector), false, false) != nullptr;
}

}  // namespace html
