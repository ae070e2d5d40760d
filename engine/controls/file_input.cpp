#include "controls/file_input.h"
#include "base/utf.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/form.h"
#include "controls/input_parts.h"
#include "dom/attribute_names.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "sys/shell/dialogs.h"

namespace html {
namespace behavior {

namespace {

const char16_t no_file_caption[] = u"Choose a file\u2026";

// The last path segment (either separator).
tool::wchars file_name_of(tool::wchars path) {
  size_t cut = path.length;
  while (cut > 0 && path[cut - 1] != u'/' && path[cut - 1] != u'\\') --cut;
  return path.sub(cut);
}

// Shows the text as the input's caption, made on first need.
void show_caption(view* v, element* el, tool::wchars text) {
  element* caption = first_child_tagged(el, TAG_CAPTION);
  if (!caption) caption = append_part(v, el, TAG_CAPTION);
  if (!caption) return;
  clear_content(v, caption);
  caption->append_child(new html::text(text), v);
  remeasure(v, caption);
}

// The open-file dialog over the view's window: the chosen path, empty when cancelled.
tool::ustring ask_for_file(view* v, element* el) {
  host_view* hv = live_view(v);
  tool::array<tool::ustring> filter = file_input_ctl::filter_for(el->attributes.find(tool::intern_symbol("accept"))());
  std::u16string pairs;
  for (const tool::ustring& part : filter()) {
    pairs.append(part().start, part().length);
    pairs.push_back(u'\0');
  }
  pairs.push_back(u'\0');
  std::u16string answer(4096, u'\0');
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = hv ? reinterpret_cast<HWND>(uintptr_t(hv->window_handle())) : nullptr;
  ofn.lpstrFilter = pairs.c_str();
  ofn.lpstrFile = answer.data();
  ofn.nMaxFile = DWORD(answer.size());
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  if (!GetOpenFileNameW(&ofn)) return tool::ustring();
  return tool::ustring(tool::wchars(answer.c_str(), std::char_traits<char16_t>::length(answer.c_str())));
}

}  // namespace

int file_input_ctl::type_code() const { return CTL_FILE_INPUT; }

bool file_input_ctl::attach(view* v, element* el) {
  abutton::attach(v, el);
  show_caption(v, el, tool::wchars(no_file_caption, std::char_traits<char16_t>::length(no_file_caption)));
  return true;
}

tool::array<tool::ustring> file_input_ctl::filter_for(tool::wchars accept) {
  tool::ustring patterns;
  size_t at = 0;
  while (at < accept.length) {
    size_t end = at;
    while (end < accept.length && accept[end] != u',') ++end;
    tool::wchars item = accept.sub(at, end);
    while (item.length && (item[0] == u' ' || item[0] == u'\t')) item = item.sub(1);
    while (item.length && (item[item.length - 1] == u' ' || item[item.length - 1] == u'\t')) item.length--;
    if (item.length && item[0] == u'.') item = item.sub(1);
    // A MIME type ("image/png", "image/*") names no extension; a pattern character would widen it.
    bool plain = item.length > 0;
    for (char16_t c : item)
      if (c == u'/' || c == u'*' || c == u'?' || c == u';' || c == u'\0') plain = false;
    if (plain) {
      if (patterns.length()) patterns += u";";
      patterns += u"*.";
      patterns += tool::ustring(item);
    }
    at = end + 1;
  }
  tool::array<tool::ustring> out;
  if (patterns.length()) {
    out.push(tool::ustring(u"Accepted files"));
    out.push(patterns);
  }
  out.push(tool::ustring(u"All files"));
  out.push(tool::ustring(u"*.*"));
  return out;
}

void file_input_ctl::choose(view* v, element* el, const tool::ustring& chosen, bool from_pointer) {
  if (chosen == path) return;
  path = chosen;
  if (path.length())
    show_caption(v, el, file_name_of(path()));
  else
    show_caption(v, el, tool::wchars(no_file_caption, std::char_traits<char16_t>::length(no_file_caption)));
  repaint(v, el);
  post_behavior_event(v, el, el, BUTTON_STATE_CHANGE, from_pointer ? 0 : 1);
}

bool file_input_ctl::click(view* v, element* el, element* target, bool from_pointer) {
  tool::handle<element> hold(el);
  if (el->state & state_bits::DISABLED) return false;
  // The dialog is modal: the element may be gone when it answers.
  tool::ustring chosen = ask_for_file(v, el);
  if (chosen.length() && el->get_view()) choose(v, el, chosen, from_pointer);
  return abutton::click(v, el, target, from_pointer);
}

bool file_input_ctl::get_value(view*, element*, tool::value& out) {
  if (path.length()) {
    out = tool::value::make_string(path, tool::string_kind::plain);
    out.set_units(FILE_PATH_STRING_UNIT);
  } else {
    out = tool::value();
  }
  return true;
}

bool file_input_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (!val.is_undefined() && !val.is_null() && !(val.is_string() && val.get_chars().length == 0)) return false;
  choose(v, el, tool::ustring(), false);
  return true;
}

bool file_input_ctl::is_empty(const element*, bool& empty) const {
  empty = path.length() == 0;
  return true;
}

void register_file_input_behavior() {
  behavior_registry::register_factory(new control_factory<file_input_ctl>("file"));
}

}  // namespace behavior
}  // namespace html
