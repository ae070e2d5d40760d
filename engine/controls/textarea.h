// The plain-text editor behind "textarea", "edit" and "password": the text lives in the element's
// own text nodes (so the element's text layout measures, wraps and paints it) and the control owns
// the caret, the selection, the undo history, what may be typed, and the "changing" and "input"
// notifications. textarea.cpp: storage, value, sizing, attach; text_filter.cpp: the character
// filter and the length limit; textarea_caret.cpp: caret, selection, blink and painting;
// textarea_editing.cpp: insertion, deletion and undo; textarea_input.cpp: keys, mouse, focus,
// commands, clipboard, drops, input method and spelling; edit_forms.cpp: the single-line and
// password forms, the factories and the script interface.
#pragma once
#include <cstdint>
#include "base/spell/spell_checker.h"
#include "base/string.h"
#include "base/weak.h"
#include "dom/element.h"
#include "dom/ports/control.h"
#include "layout/selection_ctx.h"

namespace html {

class event_key;
class event_mouse;
class event_focus;
class event_command;
class event_behavior;
class event_exchange;

namespace behavior {

// Behavior event codes of the editors.
enum editor_event_code : uint32_t { EDIT_CHANGING = 3, EDIT_INPUT = 4, MENU_ITEM_CLICK = 11, CONTEXT_MENU_SETUP = 15 };
// Reasons carried by "changing" and "input".
enum edit_reason : int32_t {
  REASON_TYPING = 0,
  REASON_IME_RESULT = 1,
  REASON_DELETE_CHAR = 2,
  REASON_DELETE_SELECTION = 3,
  REASON_UNDO = 4,
};
// Caret moves (the element's caret movement kinds).
enum caret_move : uint32_t {
  MOVE_PREV_CHAR = 0,
  MOVE_NEXT_CHAR = 1,
  MOVE_FORWARD = 2,
  MOVE_LINE_UP = 4,
  MOVE_LINE_DOWN = 5,
  MOVE_WORD_START = 6,
  MOVE_WORD_END = 7,
  MOVE_LINE_START = 8,
  MOVE_LINE_END = 9,
  MOVE_TEXT_START = 10,
  MOVE_TEXT_END = 11,
};
// View timers of the editor (kind 1).
enum editor_timer : uint64_t { TIMER_CARET_BLINK = 0, TIMER_SPELLCHECK = 6 };
constexpr uint32_t CARET_BLINK_MS = 500;
constexpr uint32_t SPELLCHECK_DELAY_MS = 400;
// The length limit when neither the attribute nor the style gives one.
constexpr int32_t DEFAULT_MAX_LENGTH = 4096;

class textarea_ctl : public ctl {
 public:
  // One change in the undo history: the characters inserted or deleted at a place.
  class e_state : public tool::resource {
   public:
    enum kind_t : int32_t { INSERTION = 0, DELETION = 1 };
    tool::ustring text;
    int32_t start = 0;   // text index where the change begins
    int32_t end = -1;    // text index of the caret after the change; -1 until known
    int32_t kind = INSERTION;
    tool::handle<e_state> companion;  // undone together with this one (a replace)
    tool::handle<e_state> previous;
  };

  textarea_ctl();
  ~textarea_ctl() override;

  // ---- control interface ----------------------------------------------------------------------
  const hom_class_record* script_class() override;
  tool::chars behavior_name() const override { return tool::chars("textarea"); }
  int type_code() const override { return CTL_TEXTAREA; }
  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;
  bool intrinsic_width(view* v, element* el, int32_t& out) override;
  bool intrinsic_height(view* v, element* el, int32_t& out) override;
  // "cols", "rows" and "size" size the element: it is measured again.
  void on_attribute_change(view* v, element* el, uint32_t attribute) override;
  // The content changed behind the editor: measured again, the selection collapsed at the caret.
  void on_subtree_notify(view* v, element* el) override;
  bool draw_content(view* v, element* el, gool::graphics* g, gool::point at) override;
  bool wants_focus(const element* el) const override;
  bool is_focusable(const element* el) const override { return wants_focus(el); }
  bool wants_text_input(element*) override { return true; }
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_text(view* v, element* el, tool::ustring& out) override;
  bool set_text(view* v, element* el, tool::wchars text) override;
  bool caret_rect(view* v, element* el, gool::rect& out) override;
  bool is_empty(const element* el, bool& empty) const override;
  selection_ctx* selection_context() override { return sel_.ptr(); }

  bool on_key(view* v, element* el, event_key* e) override;
  bool on_mouse(view* v, element* el, event_mouse* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_command(view* v, element* el, event_command* e) override;
  bool on_event(view* v, element* el, event_behavior* e) override;
  bool on_exchange(view* v, element* el, event_exchange* e) override;

  // ---- storage (textarea.cpp) ----------------------------------------------------------------
  virtual bool ime_allowed(element* el);
  // The first text child of the element, or null.
  virtual node* text_node() const;
  // The edited characters.
  virtual tool::wchars text() const;
  // Repairs the element's children to the form's storage shape; the text editing changes.
  virtual tool::ustring& text_buffer(view* v, element* el);
  // After the text changed: the mask (password form), then a new measure and repaint.
  virtual void on_text_changed(view* v, element* el);
  void update_empty_state(view* v, element* el);
  bool caret_allowed(view* v, element* el);
  virtual bool is_multiline() const { return true; }
  // Indices of the shown text and of the edited text (they differ in the password form, whose
  // mask shows one character for a surrogate pair).
  virtual int32_t display_to_storage(int32_t index) const { return index; }
  virtual int32_t storage_to_display(int32_t index) const { return index; }
  // Replaces the whole text (a value set): no notifications, history emptied, caret at the start.
  void set_text_value(view* v, tool::ustring text);

  // ---- filter and limit (text_filter.cpp) ------------------------------------------------------
  int32_t max_length(element* el) const;
  bool accepts_char(char16_t c, bool beep) const;
  // Removes what may not be in the text; false when nothing is left.
  bool filter_text(tool::ustring& text) const;
  // The first n units of a text, one fewer when the n-th would split a surrogate pair.
  static tool::wchars units_within(tool::wchars text, int32_t n);

  // ---- caret and selection (textarea_caret.cpp) ------------------------------------------------
  // Text index of a position: offset, plus one after a character; undefined counts as 0.
  static int32_t index_of(const bookmark& pos);
  // The position before the character at a text index in the editor's text node.
  bookmark position_at(int32_t index) const;
  bool set_caret(view* v, const bookmark& pos, bool extend);
  bool set_caret_index(view* v, int32_t index, bool extend) { return set_caret(v, position_at(index), extend); }
  void after_caret_move(view* v);
  void scroll_caret_into_view(view* v);
  void show_caret(view* v, bool on);
  virtual bool move_caret(view* v, uint32_t code, bool extend);
  bool select_range(view* v, int32_t start, int32_t end);
  bool set_selection(view* v, const bookmark& caret, const bookmark& anchor);
  bool select_all(view* v);
  bool collapsed() const;
  int32_t selection_start() const;
  int32_t selection_end() const;
  tool::ustring selection_text() const;
  uint64_t caret_color(view* v) const;
  static uint32_t contrast_color(uint32_t bgra);

  // ---- editing and undo (textarea_editing.cpp) -------------------------------------------------
  bool insert_text_at(view* v, int32_t& index, tool::wchars text, bool record);
  int32_t delete_range(view* v, int32_t start, int32_t end, bool record);
  bool type_char(view* v, char16_t c);
  virtual bool can_insert_char(char16_t, int32_t) { return true; }
  bool insert_text(view* v, tool::ustring text, int32_t position, bool replace_selection);
  bool insert_at_caret(view* v, const tool::ustring& text);
  bool delete_char_or_selection(view* v, int direction);
  bool undo(view* v);
  bool revert_record(view* v, e_state* record);
  bool can_undo() const { return bool(undo_top_); }
  bool can_redo() const { return bool(redo_top_); }
  void notify_changed(view* v, int32_t reason);
  bool notify_changing(view* v, int32_t reason);
  bool notify_changing_text(view* v, int32_t reason, tool::ustring& text);
  bool can_merge_record(int32_t kind, int32_t position, int32_t other) const;
  // Two records pushed inside one scope undo as one step.
  class undo_group {
   public:
    explicit undo_group(textarea_ctl& c) : c_(c), held_(c.undo_top_) {}
    ~undo_group();
    undo_group(const undo_group&) = delete;
    undo_group& operator=(const undo_group&) = delete;

   private:
    textarea_ctl& c_;
    tool::handle<e_state> held_;
  };

  // ---- input (textarea_input.cpp) -------------------------------------------------------------
  virtual bool copy(view* v);
  virtual bool cut(view* v);
  virtual bool can_copy() const { return !collapsed(); }
  virtual bool can_cut() const { return editable() && !collapsed(); }
  bool paste(view* v);
  bool can_paste() const { return editable(); }
  static bool clipboard_has_text();
  bool set_composition(view* v, tool::wchars text, int32_t cursor);
  bool remove_composition(view* v);
  virtual bool spellcheck_enabled(element* el) const;
  void schedule_spellcheck(view* v);
  void spellcheck_now(view* v);
  void caret_to_point(view* v, gool::point p, bool extend);
  virtual bool may_drag_text() const { return true; }
  void set_drop_marker(view* v, const bookmark& pos);
  // Fills the context menu with the suggestions for a misspelled word at the caret.
  void setup_context_menu(view* v, event_behavior* e);
  bool redo(view*) { return true; }

  bool editable() const { return self_ && !self_->is_read_only() && !self_->is_disabled(); }
  bool read_only() const { return !self_ || self_->is_read_only(); }
  element* self() const { return self_; }
  tool::handle<view> owner() const { return owner_.lock(); }

  // The warning sound for refused input.
  static void warning_beep();

 protected:
  // Attach of the textarea form (the single-line forms have their own).
  bool attach_common(view* v, element* el, const char* behavior);
  bool key_targets_us(element* el, event* e) const;
  bool handle_key_down(view* v, element* el, event_key* e);

  element* self_ = nullptr;  // the element owns the control: no count back
  tool::weak_handle<view> owner_;
  tool::handle<selection_ctx> sel_;  // anchor and caret, read by scripts' Selection
  bookmark drop_marker_;
  int32_t composition_start_ = -1, composition_end_ = -1;
  int32_t caret_x_ = 0, caret_y_ = 0;
  int32_t drag_state_ = 255;
  int32_t caret_state_ = 0;  // 0 no caret, 1 hidden, 2 shown
  tool::handle<e_state> undo_top_;
  tool::handle<e_state> redo_top_;
  bool empty_ = true;
  tool::handle<tool::spell_checker> spell_checker_;
  tool::ustring shadow_;  // scratch of the text during an edit

  friend class undo_group;
};

void register_text_input_behaviors();

}  // namespace behavior
}  // namespace html
