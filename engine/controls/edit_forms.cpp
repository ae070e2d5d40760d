// The single-line ("edit") and password forms of the plain-text editor, the three factories, and
// the script interface the forms share: the classes "textarea" and "edit" and the calls by name.
#include "controls/edit_forms.h"
#include <algorithm>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/text_filter.h"
#include "dom/attribute_names.h"
#include "dom/text.h"
#include "layout/layout_style.h"
#include "layout/text/text_fonts.h"
#include "view/commands.h"
#include "view/event.h"
#include "view/host_view.h"
#include "view/update_queue.h"

namespace html {
namespace behavior {

namespace {

bool high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// Code points of a text (a surrogate pair counts once).
int32_t code_points(tool::wchars t) {
  // A surrogate without its partner counts as one. The letter a, a pair and the letter b make 4
  // units but 3 code points.
  int32_t n = 0;
  for (size_t i = 0; i < t.length; ++i, ++n)
    if (high_surrogate(t[i]) && i + 1 < t.length && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) ++i;
  return n;
}

// The unit index of the k-th code point.
int32_t unit_of_code_point(tool::wchars t, int32_t k) {
  // A k past the end gives the length of the text. For a, a pair and b, k = 2 gives unit 3, since
  // the pair takes units 1 and 2.
  size_t i = 0;
  for (int32_t n = 0; n < k && i < t.length; ++n, ++i)
    if (high_surrogate(t[i]) && i + 1 < t.length && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) ++i;
  return int32_t(i);
}

// An undefined font size counts as 16 pixels, so the width and height estimates below have
// something to work from.
int32_t font_px(view* v, element* el) {
  const style& s = style_of(v, el);
  return s.font_size.is_undefined() ? 16 : to_px(v, el, s.font_size, {}, false);
}

// The cast is unchecked, so the functions using it may be listed only for classes derived from
// textarea_ctl.
textarea_ctl* editor_of(hom_asset_t* a) { return static_cast<textarea_ctl*>(ctl::from_asset(a)); }

tool::handle<view> view_of(textarea_ctl* c) { return c ? c->owner() : nullptr; }

// Anything that is not a number becomes -1, even a string of digits, and so does a missing
// argument in m_select_range.
int32_t index_argument(const tool::value& v) {
  return v.is_int() || v.is_float() || v.is_big_int() ? v.get_int(-1) : -1;
}

// The pattern of the functions below: false is returned only when the asset has no editor, and the
// outcome of the action goes into the result.
bool m_select_all(hom_asset_t* a, unsigned, const tool::value*, tool::value& r) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  c->select_all(view_of(c));
  r = tool::value(true);
  return true;
}
bool m_select_range(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  int32_t s = argc > 0 ? index_argument(argv[0]) : -1, e = argc > 1 ? index_argument(argv[1]) : -1;
  r = tool::value(c->select_range(view_of(c), s, e));
  return true;
}
bool m_remove_text(hom_asset_t* a, unsigned, const tool::value*, tool::value& r) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  r = tool::value(c->delete_char_or_selection(view_of(c), 0));
  return true;
}
bool m_insert_text(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  // The tests run left to right, so argv[0] is read only if an argument was passed. A detached
  // editor yields false.
  r = tool::value(c->self() && argc && c->insert_at_caret(view_of(c), tool::value_to_text(argv[0])));
  return true;
}
bool m_append_text(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  if (c->self() && argc) {
    tool::handle<view> v = view_of(c);
    // An empty range at the end of the text puts the caret there, and the insertion follows. An
    // earlier selection is lost, and the result is true whether or not the text was accepted.
    int32_t n = int32_t(c->text().length);
    c->select_range(v, n, n);
    c->insert_at_caret(v, tool::value_to_text(argv[0]));
  }
  r = tool::value(true);
  return true;
}
bool p_selection_start(hom_asset_t* a, tool::value& out) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  out = tool::value(c->selection_start());
  return true;
}
bool p_selection_end(hom_asset_t* a, tool::value& out) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  out = tool::value(c->selection_end());
  return true;
}
bool p_selection_text(hom_asset_t* a, tool::value& out) {
  textarea_ctl* c = editor_of(a);
  if (!c) return false;
  out = tool::value(c->selection_text());
  return true;
}

// One pair of tables serves both script classes, so an entry added here appears in "textarea" and
// in "edit".
const hom_method_entry editor_methods[] = {
    {nullptr, "selectAll", 0, m_select_all},   {nullptr, "selectRange", 2, m_select_range},
    {nullptr, "removeText", 0, m_remove_text}, {nullptr, "insertText", 1, m_insert_text},
    {nullptr, "appendText", 1, m_append_text},
};
const hom_property_entry editor_properties[] = {
    {nullptr, "selectionStart", p_selection_start, nullptr},
    {nullptr, "selectionEnd", p_selection_end, nullptr},
    {nullptr, "selectionText", p_selection_text, nullptr},
};

hom_class_record editor_class(const char* name) { return make_class_record(name, editor_properties, editor_methods); }

}  // namespace

// Built on the first call and shared by all editors of the form; the edit form needs its own
// static because the record carries the class name.
const hom_class_record* textarea_ctl::script_class() {
  static const hom_class_record record = editor_class("textarea");
  return &record;
}

const hom_class_record* edit_ctl::script_class() {
  static const hom_class_record record = editor_class("edit");
  return &record;
}

bool textarea_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc,
                                  const tool::value* argv, tool::value& result) {
  // Calls without an argument use separate do and can names. With one argument a single name does
  // both: true performs the action, false asks whether it is possible. Unknown names return false.
  if (!self_) return false;
  tool::handle<element> hold(el);
  host_view* hv = live_view(v);
  // The action is evaluated as the argument, so it runs before the focus is set, and its outcome
  // passes through unchanged.
  auto with_focus = [&](bool done) {
    if (hv) hv->set_focus(el, 0, false);
    return done;
  };
  if (argc == 0) {
    if (name == "doCut") result = tool::value(cut(v));
    else if (name == "doCopy") result = tool::value(copy(v));
    else if (name == "doPaste") result = tool::value(paste(v));
    else if (name == "doUndo") result = tool::value(undo(v));
    else if (name == "doRedo") result = tool::value(redo(v));
    else if (name == "doSelectAll") result = tool::value(select_all(v));
    else if (name == "canCut") result = tool::value(editable() && !collapsed());
    else if (name == "canCopy") result = tool::value(!collapsed());
    else if (name == "canPaste") result = tool::value(editable() && clipboard_has_text());
    else if (name == "canUndo") result = tool::value(editable() && can_undo());
    else if (name == "canRedo") result = tool::value(editable() && can_redo());
    else if (name == "canSelectAll") result = tool::value(text().length != 0);
    else if (name == "clearSelection") result = tool::value(set_selection(v, bookmark(), bookmark()));
    else if (name == "selectionStart") result = tool::value(selection_start());
    else if (name == "selectionEnd") result = tool::value(selection_end());
    else if (name == "selectionText") result = tool::value(selection_text());
    else return false;
    return true;
  }
  if (argc == 1) {
    bool go = argv[0].get_bool(false);
    if (name == "cut") result = tool::value(go ? with_focus(cut(v)) : editable() && !collapsed());
    else if (name == "copy") result = tool::value(go ? with_focus(copy(v)) : !collapsed());
    else if (name == "paste") result = tool::value(go ? with_focus(paste(v)) : editable() && clipboard_has_text());
    else if (name == "undo") result = tool::value(go ? with_focus(undo(v)) : editable() && can_undo());
    else if (name == "redo") result = tool::value(go ? with_focus(redo(v)) : editable() && can_redo());
    else if (name == "selectAll") result = tool::value(go ? select_all(v) : text().length != 0);
    else if (name == "insertText") insert_at_caret(v, tool::value_to_text(argv[0]));
    else if (name == "appendText") {
      // Same steps as m_append_text; like insertText, it leaves the result as the caller passed
      // it.
      int32_t n = int32_t(text().length);
      select_range(v, n, n);
      insert_at_caret(v, tool::value_to_text(argv[0]));
    } else return false;
    return true;
  }
  if (argc == 2 && name == "setSelection") {
    result = tool::value(select_range(v, argv[0].get_int(-1), argv[1].get_int(-1)));
    return true;
  }
  return false;
}

// ---- the single-line form ----------------------------------------------------------------------

tool::ustring& edit_ctl::text_buffer(view* v, element* el) {
  // Returns a reference into the element's first text node, making that node if the first child is
  // something else. The reference is good only while the node stays in place, so callers fetch it
  // again after changing children.
  auto& kids = el->children;
  if (!kids.length() || !kids[0]->is_text()) {
    // Collected before the children are removed, because the text lives in them.
    tool::ustring all = el->text_content();
    el->remove_children(0, kids.length(), v);
    el->append_child(new html::text(all), v);
    el->drop_layout(v);
    if (v) v->queue_element_update(el, UPDATE_MEASURE);
  }
  return static_cast<html::text*>(kids[0].ptr())->characters;
}

bool edit_ctl::attach(view* v, element* el) {
  if (!attach_common(v, el, behavior_name().start)) return false;
  // Set before text() and the change handler are used below, as script calls and handlers test
  // self_.
  self_ = el;
  owner_ = v;
  text_buffer(v, el);
  tool::ustring value;
  // Only a value attribute that is not empty replaces the text already in the element. It is
  // filtered before it is stored, so the buffer never holds the raw attribute.
  if (el->attributes.get(ATTR_VALUE, value) && value.length()) {
    filter_text(value);
    text_buffer(v, el) = value;
    on_text_changed(v, el);
  }
  // Read last, when the text is final, whichever source it came from.
  empty_ = text().length == 0;
  return true;
}

bool edit_ctl::intrinsic_width(view* v, element* el, int32_t& out) {
  int32_t size = el->attributes.get_int(tool::intern_symbol("size"), 18);
  // Three quarters of the font size per character: the default of 18 at 16 pixels gives 216.
  // Multiplying before dividing keeps the fraction until the end, and a size of 0 gives a fixed
  // 150.
  out = size == 0 ? 150 : size * font_px(v, el) * 3 / 4;
  return true;
}

bool edit_ctl::intrinsic_height(view* v, element* el, int32_t& out) {
  const style& s = style_of(v, el);
  // A set line height decides. Without one the font's ascent and descent are used, and if no font
  // is found, the font size.
  if (!s.line_height.is_undefined()) {
    out = to_px(v, el, s.line_height, {}, false);
    return true;
  }
  gool::font* f = tflow::font_of(v, el, s);
  out = f ? f->ascent + f->descent : font_px(v, el);
  return true;
}

bool edit_ctl::spellcheck_enabled(element* el) const {
  if (!el) return false;
  tool::ustring t;
  // Off unless the attribute is present; then any value other than the three below turns it on, an
  // empty one included.
  if (!el->attributes.get(tool::intern_symbol("spellcheck"), t)) return false;
  return !(t == u"false" || t == u"no" || t == u"off");
}

bool edit_ctl::on_focus(view* v, element* el, event_focus* e) {
  // "focusout" names the element taking the focus; it reaches the one losing it.
  if (self_ && !e->is_sinking() && e->type() == 0 && e->target != el) select_range(v, -1, -1);
  // The shared handling runs in either case; the selection change above is an addition, not a
  // replacement.
  return textarea_ctl::on_focus(v, el, e);
}

bool edit_ctl::on_mouse(view* v, element* el, event_mouse* e) {
  if (self_ && !e->is_sinking() && e->type() == 4 && e->button() == 1 && e->icon_element == el) {
    // Clears the field through the editing commands instead of writing the buffer. The delete acts
    // on the selection just made, so it is skipped if selecting fails.
    host_view* hv = live_view(v);
    if (!hv || !exec_command(hv, el, el, cmd_edit_selectall(), tool::value())) return false;
    return exec_command(hv, el, el, cmd_edit_delete_next(), tool::value());
  }
  return textarea_ctl::on_mouse(v, el, e);
}

// ---- the password form -------------------------------------------------------------------------

char16_t password_ctl::mask_char(element* el) const {
  // Only the first unit of the setting is used, so a longer string has no further effect. The
  // default is U+25CF, a filled circle.
  tool::ustring t = editor_text_value(el, "password-char");
  return t.length() ? t[0] : char16_t(0x25CF);
}

void password_ctl::rebuild_mask(view* v, element* el) {
  // The base version is named on purpose: it returns the visible text node's buffer, while the
  // override returns password_. The call makes sure that children[0] is a text node before the
  // cast below.
  edit_ctl::text_buffer(v, el);
  // One mark for each code point, so a character stored as a surrogate pair shows as a single
  // mark.
  int32_t n = code_points(password_());
  tool::array<char16_t> mask;
  fill_chars(mask, mask_char(el), n);
  static_cast<html::text*>(el->children[0].ptr())->characters = tool::ustring(tool::wchars(mask.head(), size_t(n)));
}

void password_ctl::fill_chars(tool::array<char16_t>& out, char16_t c, int32_t n) {
  int32_t at = out.length();
  // Appends to what out already holds. A negative count adds nothing, as the loop does not run
  // either.
  out.size(at + std::max(0, n));
  for (int32_t i = 0; i < n; ++i) out[at + i] = c;
}

tool::ustring& password_ctl::text_buffer(view* v, element* el) {
  // Called for its effect on the tree only. Editing works on password_, and the visible node
  // receives nothing but marks.
  edit_ctl::text_buffer(v, el);
  return password_;
}

void password_ctl::on_text_changed(view* v, element* el) {
  // The mask is rebuilt first, so the shared handling meets a display that already matches the new
  // text.
  rebuild_mask(v, el);
  textarea_ctl::on_text_changed(v, el);
}

bool password_ctl::attach(view* v, element* el) {
  if (!attach_common(v, el, "password")) return false;
  self_ = el;
  owner_ = v;
  // The text comes from the attribute alone: whatever the element contained is overwritten by the
  // mask.
  password_ = el->attributes.find(ATTR_VALUE);
  filter_text(password_);
  rebuild_mask(v, el);
  el->drop_layout(v);
  if (v) v->queue_element_update(el, UPDATE_MEASURE);
  empty_ = true;
  update_empty_state(v, el);
  return true;
}

bool password_ctl::get_value(view*, element*, tool::value& out) {
  // The value is the real text, whereas get_text_value below hands out marks in its place.
  out = tool::value(password_);
  return true;
}

bool password_ctl::get_text_value(view*, element* el, tool::ustring& out) {
  tool::array<char16_t> mask;
  fill_chars(mask, mask_char(el), int32_t(password_.length()));
  out = tool::ustring(tool::wchars(mask.head(), size_t(mask.length())));
  return true;
}

bool password_ctl::copy(view*) {
  // Returning false makes the script calls for copying report failure, with the beep as the only
  // visible effect; cut refuses in the same way and removes nothing.
  warning_beep();
  return false;
}

bool password_ctl::cut(view*) {
  warning_beep();
  return false;
}

// A display index counts marks, a storage index counts units of password_. The two part ways after
// the first surrogate pair: with a, a pair and b, display 2 is storage 3. Negative indices count
// as 0.
int32_t password_ctl::display_to_storage(int32_t index) const {
  return unit_of_code_point(password_(), std::max(0, index));
}

int32_t password_ctl::storage_to_display(int32_t index) const {
  tool::wchars t = password_();
  // The upper bound is the length itself, since a caret may stand after the last character.
  index = std::clamp(index, 0, int32_t(t.length));
  // An index inside a pair counts as after it.
  if (index > 0 && size_t(index) < t.length && high_surrogate(t[index - 1])) ++index;
  // For a, a pair and b, storage 2 lies inside the pair, moves to 3 and gives display 2, which
  // display_to_storage turns back into 3.
  return code_points(t.sub(0, size_t(index)));
}

// ---- registration ------------------------------------------------------------------------------

void register_text_input_behaviors() {
  // Each name is the one under which the registry can make that form; the factories are handed
  // over and not kept here.
  behavior_registry::register_factory(new control_factory<textarea_ctl>("textarea"));
  behavior_registry::register_factory(new control_factory<edit_ctl>("edit"));
  behavior_registry::register_factory(new control_factory<password_ctl>("password"));
}

}  // namespace behavior
}  // namespace html
