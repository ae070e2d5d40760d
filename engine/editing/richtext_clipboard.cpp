// The rich-text editor's HTML insertion and clipboard: markup put in place of a range, cut, paste
// of text and of HTML.
#include "dom/bookmark.h"
#include "dom/document.h"
#include "editing/editing_events.h"
#include "editing/range_ops.h"
#include "editing/richtext_ctl.h"
#include "editing/table_ops.h"
#include "editing/structure_changes.h"
#include "view/clipboard.h"
#include "view/host_view.h"

namespace html::behavior {

bool richtext_ctl::delete_forward(view* v) {
  // Delete over selected cells takes whole rows or columns out, or merges the rectangle.
  if (selection_spans_cells(v, *this)) return delete_table_cell_range(v, *this);
  if (differs(sel_->caret, sel_->anchor)) return delete_selection(v);
  return sel_->caret.valid() && delete_character(v, sel_->caret, true).valid();
}

bool richtext_ctl::delete_backward(view* v) {
  if (differs(sel_->caret, sel_->anchor)) return delete_selection(v);
  return sel_->caret.valid() && delete_character(v, sel_->caret, false).valid();
}

bool richtext_ctl::insert_html(view* v, tool::bytes utf8, bookmark at, bool) {
  if (!self_) return false;
  bookmark s = at.valid() ? at : sel_->anchor, e = at.valid() ? at : sel_->caret;
  if (!s.valid() || !e.valid()) return false;
  end_composition(v);
  tool::handle<action> a(new action(*this, tool::ustring(u"insert html")));
  try {
    bookmark j = s;
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
    }
    require(j.valid(), "pos.valid()");
    if (!j.node->is_element()) {
      bool made = false;
      bookmark none;
      split_up_to_ancestor(v, *this, *a, j, container_of(j), 0, made, none, false);
    }
    tool::string base;
    if (auto* d = dynamic_cast<document*>(self_->get_document())) base = d->document_url();
    insert_html_fragment(v, *this, *a, j, base(), utf8);
    if (v) v->update_now(true);
    set_selection(v, j, bookmark());
  } catch (const tool::error&) {
    a->undo(v, *this);
    return false;
  }
  push_undo_action(v, a);
  return true;
}

bool richtext_ctl::cut(view* v) {
  if (!can_cut() || !copy_selection(v, self_)) return false;
  return delete_selection(v);
}

bool richtext_ctl::can_paste(view*) {
  if (!self_ || !is_enabled(self_)) return false;
  bool any = false;
  clipboard::clipboard_enum_formats([&any](uint32_t kind) {
    any = any || kind == clipboard::CF_KIND_TEXT || kind == clipboard::CF_KIND_HTML ||
          kind == clipboard::CF_KIND_PICTURE;
    return !any;
  });
  return any;
}

bool richtext_ctl::paste_text(view* v) {
  tool::ustring text;
  if (!clipboard::clipboard_get_text(text)) return false;
  return replace_range_with_text(v, sel_->caret, sel_->anchor, text());
}

bool richtext_ctl::paste(view* v) { return paste_text(v); }

}  // namespace html::behavior
