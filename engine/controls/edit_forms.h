// The single-line ("edit") and password forms of the plain-text editor. The single-line form keeps
// its text in one text node and refuses line breaks; the password form keeps its text in the
// control and shows one mask character for each character of it.
#pragma once
#include "controls/textarea.h"

namespace html {
namespace behavior {

class edit_ctl : public textarea_ctl {
 public:
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("edit"); }
  int type_code() const override { return CTL_EDIT; }
  bool attach(view* v, element* el) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool intrinsic_height(view* v, element* el, int32_t& out) override;
  tool::ustring& text_buffer(view* v, element* el) override;
  bool is_multiline() const override { return false; }
  bool spellcheck_enabled(element* el) const override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
};

class password_ctl : public edit_ctl {
 public:
  tool::chars behavior_name() const override { return tool::chars("password"); }
  int type_code() const override { return CTL_PASSWORD; }
  bool attach(view* v, element* el) override;
  tool::ustring& text_buffer(view* v, element* el) override;
  void on_text_changed(view* v, element* el) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool get_text_value(view* v, element* el, tool::ustring& out) override;
  bool copy(view* v) override;
  bool cut(view* v) override;
  bool can_copy() const override { return false; }
  bool can_cut() const override { return false; }
  bool spellcheck_enabled(element*) const override { return false; }
  bool may_drag_text() const override { return false; }
  int32_t display_to_storage(int32_t index) const override;
  int32_t storage_to_display(int32_t index) const override;

  // The mask character: the first unit of "password-char", else a black circle.
  char16_t mask_char(element* el) const;
  // Appends n copies of a unit, growing the array once.
  static void fill_chars(tool::array<char16_t>& out, char16_t c, int32_t n);

 private:
  void rebuild_mask(view* v, element* el);
  tool::ustring password_;
};

}  // namespace behavior
}  // namespace html
