// html::behavior::richtext_ctl, the rich-text editor: the selectable area made editable. This file
// holds the editor's undo state and the frame every editing operation shares: a finished action is
// pushed on the undo stack (dropping the redo tail, telling the page of the first change after a
// clean state and posting "input" with the action's reason), keystrokes extend the newest action,
// span commands on a collapsed caret wait in the pending formats for the next typed text, and the
// editor's own set selection keeps both ends inside the content root.
//
// richtext_ops.cpp: the editing operations (deletion, insertion, spans) built on that frame.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "dom/attribute_list.h"
#include "editing/htmlarea_ctl.h"
#include "editing/undo_action.h"
#include "base/spell/spell_checker.h"
#include "dom/ports/request.h"
#include "graphics/image/image.h"

namespace html::behavior {

// A new element for the block that follows B: DD and DT alternate, LI stays, the rest is P.
tool::handle<element> new_block_like(const element* b);

// The view timer after which the content's spelling is checked.
constexpr uint64_t SPELLCHECK_TIMER = 6;

// "input" reasons of the editors.
enum input_reason : int32_t {
  INPUT_CHAR_INSERTED = 0,
  INPUT_TEXT_INSERTED = 1,
  INPUT_CHAR_DELETED = 2,
  INPUT_RANGE_DELETED = 3,
  INPUT_UNDO_REDO = 4,
  INPUT_TYPING_CONTINUED = 5,
  INPUT_DELETION_CONTINUED = 6,
  INPUT_OTHER = 7,
};

class richtext_ctl : public htmlarea_ctl {
 public:
  richtext_ctl();
  ~richtext_ctl() override;

  tool::chars behavior_name() const override { return tool::chars("richtext"); }
  int type_code() const override { return CTL_RICHTEXT; }
  bool is_read_only(const element* el) const override;
  void detach(view* v, element* el) override;
  // ---- content (richtext_content.cpp) ----------------------------------------------------------
  bool attach(view* v, element* el) override;
  bool on_data_request(view* v, element* el, tool::resource* r) override;
  bool on_data_arrived(view* v, element* el, tool::resource* r) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool set_text(view* v, element* el, tool::wchars text) override;
  bool get_text(view* v, element* el, tool::ustring& out) override;
  const hom_class_record* script_class() override;
  // Replaces the content by the UTF-8 markup, empties the undo stack and declares it clean.
  bool set_html(view* v, element* el, tool::bytes utf8);
  // Puts a fresh content document made of the bytes into the element; the selection markers of
  // source text become the selection, else the caret goes to the content's start.
  bool load_content(view* v, element* el, const tool::string& url, tool::bytes bytes, const tool::string& encoding);
  // The first caret place of the content for an invalid P; an empty root gets an empty line to
  // hold the caret (true then).
  bool place_caret_at_start(view* v, bookmark& p);
  // [source, url, anchor offset, caret offset].
  tool::value content_to_source();
  bool source_to_content(view* v, tool::wchars source, tool::wchars url, int32_t a, int32_t b);
  tool::string content_url() const;
  tool::array<uint8_t> content_bytes(bool with_bom);
  // Writes the content with a byte-order mark; declared clean only when all of it was written.
  bool save(view* v, tool::wchars path);

  // The command table (command_executor.cpp).
  bool on_command(view* v, element* el, event_command* e) override;
  // The plain-text editor keeps only the text rows of the command table.
  virtual bool is_plain() const { return false; }
  bool can_cut() { return self_ && is_enabled(self_) && has_selection(); }

  // ---- editing context ------------------------------------------------------------------------
  element* root() override { return content_root ? content_root.ptr() : self_; }
  // The nearest isolating container of the node inside the root (a table cell), else the root:
  // what an edit may not reach across.
  element* block_of_node(view* v, node* n) override;
  // Clears the pending formats; an end outside the content root becomes empty.
  bool set_selection(view* v, const bookmark& caret, const bookmark& anchor) override;

  // ---- the undo stack ---------------------------------------------------------------------------
  // Records a finished action; an action without changes is dropped and posts nothing.
  void push_undo_action(view* v, action* a);
  // Removes the actions at and after the undo position.
  void drop_redo_tail();
  // The newest done action, or null.
  action* current_action() const;
  // The action keystrokes may extend: the newest done one, none while a transaction is open.
  action* mergeable_action() const { return open_transaction ? nullptr : current_action(); }
  // Steps back or forward; false with nothing to undo or redo.
  bool undo(view* v);
  bool redo(view* v);

  // ---- modification state ---------------------------------------------------------------------
  // The content differs from what was last declared clean.
  bool is_modified() const;
  // Declares the current content clean (after a load or a save); tells the page when that changes
  // the modified state.
  void mark_clean(view* v);
  // Repaints the element and posts "contentmodification" with the new state as reason.
  virtual void set_modified(view* v, bool modified);

  // ---- pending caret formats --------------------------------------------------------------------
  bool note_pending_apply(view* v, uint32_t tag);
  bool note_pending_remove(view* v, tool::slice<uint32_t> tags);

  // ---- editing operations (richtext_ops.cpp) ---------------------------------------------------
  // The content holds nothing: no child, or one blank text or element without content.
  virtual bool content_is_empty();
  // Deletes what lies between S and E into the action and answers a caret place (empty when
  // nothing could be deleted); F prefers the position after the seam.
  bookmark delete_range_content(view* v, action& a, bookmark s, bookmark e, bool prefer_next);
  // A caret place at or near H, after a deletion in the direction opposite to d.
  bookmark repair_caret(view* v, action& a, bookmark h, int d);
  // Deletes the range as its own "delete range" step; the caret position (empty on refusal).
  bookmark delete_range(view* v, bookmark s, bookmark e, bool forward);
  bool delete_selection(view* v);
  // Delete (forward) and Backspace on a collapsed selection at P.
  bookmark delete_character(view* v, bookmark p, bool forward);
  // Puts text (one line or several) in place of the range; typing continues the newest action.
  virtual bool replace_range_with_text(view* v, bookmark s, bookmark e, tool::wchars text);
  bool insert_element(view* v, bookmark s, bookmark e, element* n);
  bool insert_soft_break(view* v, bookmark s, bookmark e);
  // The formats of the span commands: on a collapsed caret they wait for the next typed text.
  bool apply_span(view* v, uint32_t tag, const attribute_list& attributes);
  bool remove_spans(view* v, tool::slice<uint32_t> tags, const attribute_list& attributes);
  bool pull_element(view* v, element* n);
  void apply_span_in_range(view* v, action& a, bookmark& s, bookmark& e, uint32_t tag,
                           const attribute_list& attributes);
  void remove_spans_in_range(view* v, action& a, bookmark& s, bookmark& e, tool::slice<uint32_t> tags,
                             const attribute_list& attributes);

  // One caret stop forward or backward from P; false when there is none.
  bool step(view* v, bookmark& p, bool forward) { return advance(v, p, forward ? 1 : 0, sel_->caret_point); }
  // Delete and Backspace: the selection when there is one, else one character.
  bool delete_forward(view* v);
  bool delete_backward(view* v);
  // ---- keys, input method, focus and caret (richtext_input.cpp) -------------------------------------
  bool on_key_down(view* v, element* el, event_key* e) override;
  bool on_char(view* v, element* el, event_key* e) override;
  bool on_composition_start(view* v, element* el, event_key* e) override;
  bool on_composition_end(view* v, element* el, event_key* e) override;
  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_timer(view* v, element* el, uint64_t key, int kind) override;
  void show_caret(view* v, bool on) override;
  // Sends the command to the editor's element: check, then run.
  bool run_command(view* v, const char16_t* name);
  bool ime_allowed(const element* el) const;
  // Shows the input method's provisional text at the caret (not recorded for undo).
  void set_composition(view* v, tool::wchars s);
  // Takes the provisional text out again; the caret goes where it began.
  void remove_composition(view* v);
  // Ends an input-method composition in progress before an edit.
  void end_composition(view* v);
  int32_t caret_state() const { return caret_state_; }

  // ---- breaks (break_ops.cpp) -------------------------------------------------------------------
  // Enter: a new block after the caret's (a new item in a list, "\n" in PRE); an empty list item
  // or quotation leaves its container.
  virtual bool insert_break(view* v, bookmark s, bookmark e);
  // The block break: inside a paragraph as Enter, elsewhere the text after the caret goes into a
  // new P inside the block.
  bool split_paragraph(view* v, bookmark s, bookmark e);
  // A new row before or after the row the position lies in (between its cells).
  bool insert_row_at_position(view* v, const bookmark& p);

  // ---- HTML and the clipboard (richtext_clipboard.cpp) -------------------------------------------
  // Puts the UTF-8 markup in place of the range (no position: the selection); with the clipboard
  // flag the page may take the paste over ("pastehtml").
  virtual bool insert_html(view* v, tool::bytes utf8, bookmark at, bool from_clipboard);
  // Puts the picture in as an IMG whose source is a "data:" URL of its bytes, one "insert html"
  // step; the page may take it over first ("pasteimage").
  virtual bool insert_image(view* v, gool::image* picture, bookmark at);
  bool cut(view* v);
  virtual bool can_paste(view* v);
  virtual bool paste(view* v);
  bool paste_text(view* v);

  // ---- spelling and the context menu (richtext_spelling.cpp) -----------------------------------
  // Off when the element's "spellcheck" is "false", "no" or "off".
  bool spellcheck_enabled() const;
  // (Re)starts the short timer after which the content's misspelled words are marked.
  bool schedule_spellcheck(view* v);
  bool spellcheck_now(view* v);
  // The run of marked characters around the caret.
  bool misspelled_word_at_caret(bookmark& start, bookmark& end);
  void setup_context_menu(view* v, event_behavior* e);
  bool on_event(view* v, element* el, event_behavior* e) override;
  tool::handle<tool::spell_checker> spell_checker;

  tool::handle<request> pending_request;

  // ---- undo state -------------------------------------------------------------------------------
  tool::handle<element> content_root;
  tool::array<tool::handle<action>> undo_stack;
  tool::handle<action> open_transaction;
  int32_t undo_position = 0;
  tool::array<uint32_t> pending_apply;
  tool::array<tool::array<uint32_t>> pending_removal;

 protected:
  void reset_content(view* v, element* el);
  void after_reset(view* v);
  // The identity the clean marker compares: the action's serial number, 0 for none. A serial is
  // never given twice, so an action made after the marked one was dropped never reads as clean.
  static uint64_t identity_of(const action* a) { return a ? a->serial : 0; }
  uint64_t clean_marker_ = 0;
};

// Sorts loaded content into a head with the document-level elements and a body with the rest;
// true when something moved.
bool normalise_head_and_body(element* editor);

// Moves U out of its container next to it (an item of a nested list to the outer list carrying
// the items after it) and gives it the tag it takes there; null when U has no grandparent.
element* lift_block(view* v, editing_ctx& x, action& a, element* u);
// The block commands' variant: U leaves its parent, retagged P when T is its parent's tag.
element* lift_block_as(view* v, editing_ctx& x, action& a, element* u, uint32_t t);
// Moves the inline run after J, up to the next block of M, into a new P at J; J goes into it.
tool::handle<element> wrap_run_in_paragraph(view* v, editing_ctx& x, action& a, element* m, bookmark& j);
// The position lies in text laid out by a PRE.
bool position_in_pre(view* v, const bookmark& j);

// The "input" reason of a pushed action: its own when set, else from its name.
int32_t input_reason_of(const action& a);

}  // namespace html::behavior
