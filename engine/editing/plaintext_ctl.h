// html::behavior::plaintext_ctl, the behavior "plaintext": the rich-text editor's machinery (undo
// stack, deletion, caret and selection) over a list of lines without formatting. Each line is one
// TEXT element child of the editor's element holding one text node; the text form of the content
// joins the lines with CR LF. Typing and pasting put text (several lines split the line at the
// caret), Enter splits a line, the clipboard carries plain text only, and documents are loaded
// from and saved to UTF-8 text files.
//
// plaintext_script.cpp: the script class "plaintext", its indexed line access and the calls by name.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "base/value.h"
#include "editing/richtext_ctl.h"

namespace html {

class request;

namespace behavior {

class plaintext_ctl : public richtext_ctl {
 public:
  plaintext_ctl();
  ~plaintext_ctl() override;

  tool::chars behavior_name() const override { return tool::chars("plaintext"); }
  int type_code() const override { return CTL_PLAINTEXT; }
  const hom_class_record* script_class() override;
  bool is_plain() const override { return true; }

  bool attach(view* v, element* el) override;
  void detach(view* v, element* el) override;
  bool set_value(view* v, element* el, const tool::value& val) override;
  bool get_value(view* v, element* el, tool::value& out) override;
  bool is_empty(const element* el, bool& empty) const override;
  bool on_data_arrived(view* v, element* el, tool::resource* r) override;
  bool on_script_call(view* v, element* el, const tool::string& name, unsigned argc, const tool::value* argv,
                      tool::value& result) override;

  bool on_focus(view* v, element* el, event_focus* e) override;
  bool on_key_down(view* v, element* el, event_key* e) override;
  bool on_char(view* v, element* el, event_key* e) override;
  bool copy_selection(view* v, element* el) override;

  // ---- the two edits -----------------------------------------------------------------------------
  // Puts the text in place of the range (a line break in it splits the line); typing at the end of
  // the newest "insert text" step continues it.
  bool replace_range_with_text(view* v, bookmark s, bookmark e, tool::wchars chars) override;
  // Enter: the range goes, and the line is split at the place (a new empty line at a line's end).
  bool insert_break(view* v, bookmark s, bookmark e) override;
  bool paste(view* v) override;
  bool can_paste(view* v) override;
  // Every line is empty or white space only.
  bool all_lines_empty() const;
  // The element is editable: neither read-only nor disabled.
  bool editable() const;

  // ---- the line model ----------------------------------------------------------------------------
  // Appends the text as lines and puts the selection at two offsets of the text form (undefined:
  // at the start); the undo history is emptied.
  bool load_text(view* v, tool::wchars text, int32_t anchor_offset, int32_t caret_offset);
  // Appends the text as lines (no layout, no selection); the positions of the two offsets.
  void append_lines(tool::wchars text, int32_t anchor_offset, int32_t caret_offset, bookmark& anchor,
                    bookmark& caret);
  // Removes every line.
  void remove_lines(view* v);
  // Makes a line holding the text.
  static tool::handle<element> make_line(tool::wchars text);
  // The lines joined with CR LF (lines whose first child is not a text left out).
  tool::ustring content_text() const;
  // The offset of a position in the text form; -1 when it does not lie in a line's text.
  int32_t offset_of(const bookmark& pos) const;
  // The line that holds the node (a child of the element), or null.
  element* line_of(node* n) const;

  // ---- documents ----------------------------------------------------------------------------------
  // Starts loading a text document from the URL (relative to the page).
  bool load_document(view* v, tool::wchars url);
  // Writes the lines as a UTF-8 file with CR LF breaks; true, or the error value "failed to save
  // document" when the file cannot be created or written.
  tool::value save_document(view* v, tool::wchars path);

  tool::handle<view> owner() const { return owner_.lock(); }

 private:
  tool::weak_handle<view> owner_;
  tool::handle<html::request> pending_request_;
};

}  // namespace behavior
}  // namespace html
