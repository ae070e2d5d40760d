// The masked input ("masked-edit"): a fixed-format field made of literal runs and typed groups
// (text, letters, integers, zero-padded integers, enumerations), edited one group at a time. The
// control rebuilds its element's content into text nodes for the literal runs and one span per
// group, so ordinary layout and painting show it. masked_edit.cpp: the mask, the groups and the
// value; masked_edit_input.cpp: keys, mouse, focus, clipboard, commands, named calls and the
// script class "masked".
#pragma once
#include <cstdint>
#include <vector>
#include "base/string.h"
#include "base/value.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/control.h"

namespace html {
namespace behavior {

enum mask_group_kind : int32_t { GROUP_NONE = 0, GROUP_TEXT = 1, GROUP_LETTERS = 2, GROUP_INTEGER = 3, GROUP_ZERO_PADDED = 4, GROUP_ENUM = 5 };
inline constexpr int32_t NO_BOUND = int32_t(0x80000000);
// No group is wider than this: a span holds at most this many characters.
inline constexpr int32_t MAX_GROUP_WIDTH = 100;
// The step request a masked input sends before stepping a group itself (no script name).
inline constexpr uint32_t STEP_REQUEST = 20;
// Reasons of "input": typed or stepped, pasted, a character deleted, the value cleared.
enum masked_reason : int32_t { MASKED_TYPED = 0, MASKED_PASTED = 1, MASKED_DELETED = 2, MASKED_CLEARED = 3 };

struct mask_group {
  int32_t position = 0;
  int32_t width = 1;
  int32_t kind = GROUP_NONE;
  tool::ustring filter;
  int32_t max = NO_BOUND;
  int32_t min = NO_BOUND;
  std::vector<tool::ustring> items;
  int32_t selected = -1;
  tool::weak_handle<element> span;

  int32_t upper_bound() const;
  int32_t lower_bound() const { return min != NO_BOUND ? min : 0; }
};

class masked_edit_ctl : public ctl {
 public:
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("masked-edit"); }
  int type_code() const override { return CTL_EDIT; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool intrinsic_width(view*, element*, int32_t& out) override {
    out = 100;
    return true;
  }
  bool is_focusable(const element* el) const override;
  bool wants_focus(const element* el) const override { return is_focusable(el); }
  bool wants_text_input(element*) override { return true; }
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;

  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_key(view* v, element* el, event_key* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_command(view* v, element* el, event_command* e) override;

  // ---- mask and groups (masked_edit.cpp) --------------------------------------------------------
  // The mask template, built from the "mask" attribute the first time it is asked for.
  const tool::ustring& mask_template(view* v, element* el);
  // A mask given by script: literal strings, arrays (enumerations) and maps (group definitions).
  bool apply_script_mask(view* v, element* el, const tool::value& mask);
  // The group at the index; a shared empty record outside the groups.
  mask_group& group(int32_t index);
  int32_t group_count() const { return int32_t(groups_.size()); }
  int32_t current_group() const { return current_; }
  tool::ustring group_text(const mask_group& g) const;
  tool::ustring trimmed_text(const mask_group& g) const;
  void set_group_text(view* v, mask_group& g, tool::ustring slice);
  bool accepts(const mask_group& g, char16_t c) const;
  bool group_valid(const mask_group& g) const;
  void enter_group(view* v, mask_group& g);
  void leave_group(view* v, mask_group& g);
  void correct_group(view* v, mask_group& g);
  bool type_into(view* v, int32_t index, char16_t c);
  void select_group(view* v, element* el, int32_t index);
  // Fills the groups from a text, skipping what is neither letter nor digit.
  bool set_text(view* v, element* el, tool::wchars text) override;
  // The literal runs and group texts as shown; undefined while no mask is known.
  tool::value displayed_text(view* v, element* el);
  bool structured() const { return structured_; }
  const tool::value& script_mask() const { return script_mask_; }
  bool set_mask_property(view* v, element* el, const tool::value& mask);

  // ---- input (masked_edit_input.cpp) -----------------------------------------------------------
  bool copy(view* v, element* el);
  bool cut(view* v, element* el);
  bool paste(view* v, element* el);
  bool step(view* v, element* el, uint32_t key, bool ctrl, bool shift);
  bool step_group(view* v, mask_group& g, int32_t step);
  bool backspace(view* v, element* el);
  void notify(view* v, element* el, int32_t reason);
  bool changing(view* v, element* el, int32_t reason, tool::ustring& text);
  bool editable(const element* el) const { return el && !el->is_read_only() && !el->is_disabled(); }
  element* self() const { return self_; }
  tool::handle<view> owner() const { return owner_.lock(); }

 private:
  void refresh_group(view* v, mask_group& g);
  void write_group_text(mask_group& g, const tool::ustring& t);
  element* append_group_span(view* v, element* el, const tool::ustring& cls, int32_t width);

  element* self_ = nullptr;  // the element owns the control
  tool::weak_handle<view> owner_;
  std::vector<mask_group> groups_;
  tool::ustring template_;
  tool::value script_mask_;
  char16_t placeholder_ = u' ';
  bool structured_ = false;
  int32_t current_ = -1;
};

// Parses a decimal integer (leading white space and one sign allowed), saturating to 32 bits.
bool parse_group_number(tool::wchars text, int32_t& out);

void register_masked_edit_behavior();

}  // namespace behavior
}  // namespace html
