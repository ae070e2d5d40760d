// html::behavior::htmlarea_ctl, the behavior "selectable": makes the text of an element's subtree
// selectable and copyable without making it editable. It keeps the selection, moves the caret on
// keys and "navigate:" commands, selects words, lines and blocks with the mouse, paints the
// selection and a caret that fades out, copies the selection as text and "HTML Format", and lets
// the user drag the selected fragment out. It is also the base of the rich-text editors, which
// reach it through the editing context.
#pragma once
#include <climits>
#include <cstdint>
#include "base/string.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "editing/editing_ctx.h"
#include "layout/selection_ctx.h"

namespace html {

class event_key;
class event_mouse;
class event_focus;
class event_command;
class event_behavior;

namespace behavior {

// The caret fade: one tick every 20 ms, 5 alpha steps each, on view timer 0 of kind 1.
constexpr uint32_t CARET_FADE_MS = 20;
constexpr uint64_t CARET_FADE_TIMER = 0;

class htmlarea_ctl : public ctl, public editing_ctx {
 public:
  htmlarea_ctl();
  ~htmlarea_ctl() override;

  // ---- control interface ----------------------------------------------------------------------
  tool::chars behavior_name() const override { return tool::chars("selectable"); }
  int type_code() const override { return CTL_HTMLAREA; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;
  bool on_method_call(view* v, element* el, call_record& rec) override;
  bool draw_content(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool wants_focus(const element* el) const override;
  bool is_focusable(const element* el) const override { return wants_focus(el); }
  bool is_read_only(const element*) const override { return true; }
  selection_ctx* selection_context() override { return sel_.ptr(); }

  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;

  // ---- editing context ------------------------------------------------------------------------
  element* root() override { return self_; }
  bool set_selection(view* v, const bookmark& caret, const bookmark& anchor) override;
  bookmark caret() override { return sel_->caret; }
  bookmark anchor() override { return sel_->anchor; }

  // ---- the area's own operations ----------------------------------------------------------------
  virtual bool on_key_down(view* v, element* el, event_key* e);
  virtual bool on_char(view*, element*, event_key*) { return false; }
  virtual bool on_composition_start(view*, element*, event_key*) { return false; }
  virtual bool on_composition_end(view*, element*, event_key*) { return false; }
  virtual bool select_all(view* v);
  virtual bool has_selection() const;
  virtual bool copy_selection(view* v, element* el);
  virtual void show_caret(view* v, bool on);
  virtual void invalidate_caret(view* v);
  virtual bool move_caret(view* v, uint32_t code, bool extend);
  virtual bool scroll_caret_into_view(view* v, const bookmark& pos);
  virtual bool drag_selection(view* v, element* el, event_mouse* e);

  // The selection colours of the element's style (32-bit, alpha on top): the fill, the overlay
  // laid over selected boxes, the selected text, and the caret (with the caret alpha).
  uint32_t selection_fill_color(view* v) const;
  uint32_t selection_overlay_color(view* v) const;
  uint32_t selection_text_color(view* v) const;
  uint32_t caret_color(view* v) const;
  // The node lies in the area and not in a part excluded from selection (internal flag 0x80).
  bool node_belongs(const node* n) const;
  // The caret rectangle of a position in the element's coordinates, enlarged by 3 pixels; empty
  // for a position that is not valid or not inside the element.
  gool::rect caret_area(view* v, const bookmark& pos) const;
  // The current selection kind, computed when not known.
  int32_t selection_kind(view* v) { return sel_->update_type(v); }

  int32_t caret_alpha() const { return caret_alpha_; }
  int32_t press_state() const { return press_state_; }
  element* self() const { return self_; }

 protected:
  // The command names the key bindings send, by key and modifiers; null for other keys.
  static const char16_t* navigation_command(uint32_t key, uint32_t key_state);
  // Runs a "navigate:" command; false when the name is not one or nothing moved.
  bool navigate(view* v, const tool::ustring& name, bool extend);
  // Selects an element as a whole: from before its first child to after its last.
  void select_element(view* v, element* x);
  bool point_inside(const bookmark& p) const;
  // The position under a point of the area's coordinates. Where the hit test lands between
  // blocks (a margin, the space beside or below the content), the nearest line of the nearest
  // block below it answers, so a click anywhere in the area places a caret.
  bookmark position_near_point(view* v, element* el, gool::point p);

  tool::handle<selection_ctx> sel_;
  element* self_ = nullptr;  // not owned: the control lives no longer than its attachment
  bookmark drop_marker_, composition_start_, composition_end_;
  int32_t caret_state_ = int32_t(0x80000000);
  int32_t caret_alpha_ = 0;
  int32_t press_state_ = 255;
  // Where the last press or double click was: a move that stays there is no drag.
  gool::point press_point_{INT32_MIN, INT32_MIN};
};

}  // namespace behavior
}  // namespace html
