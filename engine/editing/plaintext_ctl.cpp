/*
 * Keeps plain text as a column of line elements directly under the edited element, each made with
 * one text node. Loaded text is split into lines by append_lines. Typing and pasting go through
 * replace_range_with_text and Enter through insert_break, and both record into the open
 * transaction or into an action of their own. Positions are also expressed as character offsets in
 * which a line break counts as two, matching the CR LF put between lines when the text is read or
 * saved. Replacing the whole content drops the selection first and the undo history afterwards.
 */
#include "editing/plaintext_ctl.h"
#include <cstdio>
#include <cwctype>
#include "base/url.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/attribute_names.h"
#include "dom/bookmark.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/ports/request.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_events.h"
#include "editing/range_ops.h"
#include "editing/structure_changes.h"
#include "editing/text_changes.h"
#include "view/clipboard.h"
#include "view/event.h"
#include "view/host_view.h"
#include "view/update_queue.h"

namespace html::behavior {

namespace {

constexpr element_state PLAIN_CONTENT_EDITABLE = element_state(1) << 58;
constexpr element_state PLAIN_CONTENT_NON_EDITABLE = element_state(1) << 57;
enum plain_key : uint32_t {
  PLAIN_KEY_ENTER = 257,
  PLAIN_KEY_BACKSPACE = 259,
  PLAIN_KEY_DELETE = 261,
  PLAIN_KEY_NUMPAD_ENTER = 335,
  PLAIN_KEY_A = 65,
  PLAIN_KEY_C = 67,
  PLAIN_KEY_V = 86,
  PLAIN_KEY_X = 88,
  PLAIN_KEY_Y = 89,
  PLAIN_KEY_Z = 90,
};

text* plain_text_of(node* n) { return n && n->is_text() ? static_cast<text*>(n) : nullptr; }

// The first child of a line when it is a text.
text* line_text(const element* line) {
  // Children after the first are not looked at, so a line that starts with an element gives null.
  return line && line->children.length() ? plain_text_of(line->children[0]) : nullptr;
}

bool has_line_break(tool::wchars s) {
  for (char16_t c : s)
    if (c == u'\r' || c == u'\n') return true;
  return false;
}

// Null for a view of another kind; the clipboard copy and document loading then refuse.
host_view* plain_view(view* v) { return dynamic_cast<host_view*>(v); }

}  // namespace

plaintext_ctl::plaintext_ctl() = default;
plaintext_ctl::~plaintext_ctl() = default;

// Even an empty line gets a text node, so that a caret has a text position to stand in.
tool::handle<element> plaintext_ctl::make_line(tool::wchars chars) {
  tool::handle<element> line(new element(TAG_TEXT));
  line->append_child(new text(chars), nullptr);
  return line;
}

// The two edit functions do not ask this themselves: the key and paste handlers have to check it
// before calling them.
bool plaintext_ctl::editable() const { return self_ && !is_read_only(self_) && !is_disabled(self_); }

// ---- attaching and values ------------------------------------------------------------------------

bool plaintext_ctl::attach(view* v, element* el) {
  // The rich editor's own attach loads "src" as HTML and places a caret in its content: a
  // plain-text editor does neither, its lines are set up below.
  htmlarea_ctl::attach(v, el);
  owner_ = v;
  el->state |= PLAIN_CONTENT_EDITABLE;
  el->state &= ~PLAIN_CONTENT_NON_EDITABLE;
  // Markup may hand the element its text as it stands (the tag's content is raw text): that text
  // becomes the lines.
  bool lines_only = true;
  // One child that is not a line, such as a bare text node, is enough to have the whole content
  // flattened and split again.
  for (const tool::handle<node>& c : el->children) {
    const element* e = as_element(c);
    if (!e || e->tag != TAG_TEXT) lines_only = false;
  }
  // Attaching happens while the view styles the element: the lines are put in place without
  // bringing the view up to date or placing a selection.
  bookmark none_a, none_c;
  if (!lines_only) {
    // The text has to be read before the children holding it are removed.
    tool::ustring all = el->text_content();
    el->remove_children(0, el->children.length(), v);
    append_lines(all(), UNDEFINED_POS, UNDEFINED_POS, none_a, none_c);
  }
  tool::ustring value;
  if (el->attributes.get(ATTR_VALUE, value) && value.length()) {
    append_lines(value(), UNDEFINED_POS, UNDEFINED_POS, none_a, none_c);
  } else if (all_lines_empty()) {
    // Content of white space alone is replaced by a single empty line, so the editor starts with a
    // place for the caret.
    el->remove_children(0, el->children.length(), v);
    el->append_child(make_line(tool::wchars()), nullptr);
  }
  el->drop_layout(v);
  if (v) v->queue_element_update(el, UPDATE_MEASURE);
  return true;
}

void plaintext_ctl::detach(view* v, element* el) {
  // Data that still arrives for this request no longer matches and is turned away by
  // on_data_arrived.
  pending_request_ = nullptr;
  // The steps hold the element they changed: kept past the attachment they would keep it alive.
  undo_stack.clear();
  undo_position = 0;
  open_transaction = nullptr;
  richtext_ctl::detach(v, el);
}

// White space counts as empty, and so does an element with no children at all. Text nodes lying
// between the lines are examined too.
bool plaintext_ctl::all_lines_empty() const {
  if (!self_) return true;
  for (const tool::handle<node>& c : self_->children) {
    if (const element* e = as_element(c)) {
      tool::ustring t = e->text_content();
      for (char16_t ch : t())
        if (!std::iswspace(wint_t(ch))) return false;
    } else if (c->is_text()) {
      for (char16_t ch : c->chars())
        if (!std::iswspace(wint_t(ch))) return false;
    }
  }
  return true;
}

void plaintext_ctl::remove_lines(view* v) {
  if (!self_) return;
  // The selection points into the nodes about to go, so it is emptied before they are removed.
  set_selection(v, bookmark(), bookmark());
  self_->remove_children(0, self_->children.length(), v);
}

bool plaintext_ctl::set_value(view* v, element* el, const tool::value& val) {
  if (!self_ || el != self_) return false;
  // Undefined and null stand for empty text and are not converted to words.
  tool::ustring t = val.is_undefined() || val.is_null() ? tool::ustring() : tool::value_to_text(val);
  remove_lines(v);
  return load_text(v, t(), UNDEFINED_POS, UNDEFINED_POS);
}

bool plaintext_ctl::get_value(view*, element* el, tool::value& out) {
  if (!el) return false;
  tool::ustring all;
  bool first = true;
  for (const tool::handle<node>& c : el->children) {
    const element* e = as_element(c);
    if (!e) continue;
    // The break goes between lines and not after the last: lines "a" and "b" give four characters,
    // "a", CR, LF, "b".
    if (!first) all += tool::ustring(u"\r\n");
    all += e->text_content();
    first = false;
  }
  out = tool::value(all);
  return true;
}

bool plaintext_ctl::is_empty(const element* el, bool& empty) const {
  empty = true;
  int lines = 0;
  for (const tool::handle<node>& c : el->children) {
    const element* e = as_element(c);
    if (!e || e->children.is_empty()) continue;
    ++lines;
    const text* t = line_text(e);
    // Two empty lines are already content, since there is a line break between them. One line with
    // an empty text is not, and elements without children are not counted.
    if (!t || t->characters.length() || lines > 1) {
      empty = false;
      break;
    }
  }
  return true;
}

// Reads just the leading text of a line, where get_value takes all the text below it, and skips
// lines that do not begin with a text.
tool::ustring plaintext_ctl::content_text() const {
  tool::ustring all;
  if (!self_) return all;
  element* first = self_->first_element_child();
  for (const tool::handle<node>& c : self_->children) {
    const element* e = as_element(c);
    const text* t = line_text(e);
    if (!t) continue;
    if (e != first) all += tool::ustring(u"\r\n");
    all += t->characters;
  }
  return all;
}

// Climbs to the direct child of the edited element that holds the node. The result is null for the
// edited element itself and for nodes outside it.
element* plaintext_ctl::line_of(node* n) const {
  for (node* p = n; p && self_; p = p->parent_ptr())
    if (p->parent_ptr() == self_) return as_element(p);
  return nullptr;
}

int32_t plaintext_ctl::offset_of(const bookmark& pos) const {
  if (!self_ || !pos.valid()) return -1;
  text* t = plain_text_of(pos.node);
  element* line = t ? line_of(t) : nullptr;
  // Only a position in the leading text of a line has an offset; others give -1.
  if (!line || line_text(line) != t) return -1;
  int32_t at = 0;
  for (const tool::handle<node>& c : self_->children) {
    if (c == line) break;
    if (const element* e = as_element(c)) at += int32_t(e->text_content().length()) + 2;
  }
  // A position names a character and the side of it. With lines "ab" and "cd", the caret behind
  // "c" has index 0 and the after flag: 2 for "ab", 2 for the break, 0 and 1 make 5.
  return at + pos.index() + int32_t(pos.after);
}

// ---- loading -------------------------------------------------------------------------------------

void plaintext_ctl::append_lines(tool::wchars chars, int32_t anchor_offset, int32_t caret_offset, bookmark& anchor,
                                 bookmark& caret) {
  tool::array<tool::ustring> lines = split_text_lines(chars);
  // Offsets count from the start of the loaded text.
  int32_t start = 0;
  auto place = [&](text* t, int32_t off, bookmark& out) {
    int32_t len = int32_t(t->characters.length());
    // The first line that fits keeps the position. An offset in the middle of a line break fits
    // none: with "ab" and "cd" the lines cover 0 to 2 and 4 to 6, so 3 leaves the bookmark empty.
    if (off == UNDEFINED_POS || out.node || off < start || off > start + len) return;
    int32_t p = off - start;
    bool after = len > 0 && p == len;
    // The end of a line is expressed as the far side of its last character: offset 2 in "ab"
    // becomes index 1 with the after flag. An empty line has no such character and uses index 0
    // without the flag.
    if (after) p = len - 1;
    out = bookmark(t, p, after);
  };
  for (const tool::ustring& l : lines) {
    tool::handle<element> line = make_line(l());
    self_->append_child(line, nullptr);
    text* t = line_text(line);
    place(t, anchor_offset, anchor);
    place(t, caret_offset, caret);
    start += int32_t(l.length()) + 2;
  }
}

// Adds lines behind those already present, so callers replacing the content run remove_lines
// first.
bool plaintext_ctl::load_text(view* v, tool::wchars chars, int32_t anchor_offset, int32_t caret_offset) {
  if (!self_) return false;
  bookmark anchor, caret;
  append_lines(chars, anchor_offset, caret_offset, anchor, caret);
  self_->drop_layout(v);
  if (v) {
    v->queue_element_update(self_, UPDATE_MEASURE);
    // The new lines are brought up to date before a selection is placed in them.
    v->update_now(false);
  }
  // Both ends must have been found; if either is missing, the caret goes to the first text
  // position.
  if (anchor.valid() && caret.valid()) {
    set_selection(v, caret, anchor);
  } else {
    bookmark first = first_text_position(self_);
    set_selection(v, first, first);
  }
  // The recorded steps belong to the content before the load and cannot be applied to the new
  // lines.
  undo_stack.clear();
  undo_position = 0;
  return true;
}

// ---- the two edits -------------------------------------------------------------------------------

bool plaintext_ctl::replace_range_with_text(view* v, bookmark s, bookmark e, tool::wchars chars) {
  if (!self_ || !s.valid() || !e.valid() || !s.node->is_inside(self_, true) || !e.node->is_inside(self_, true))
    return false;
  // Text without a line break, put in at a plain caret, first tries to extend the insert step on
  // top of the history, so a run of typing is undone together. If there is no such step or it
  // declines, a new step is made below.
  if (!differs(s, e) && s.node->is_text() && !has_line_break(chars)) {
    action* top = mergeable_action();
    auto* typed = top ? dynamic_cast<insert_text*>(top->head.ptr()) : nullptr;
    bookmark at = s;
    if (typed) {
      try {
        if (typed->append(v, *this, *top, at, chars)) {
          drop_redo_tail();
          set_selection(v, bookmark(), bookmark());
          if (v) v->update_now(true);
          set_selection(v, at, bookmark());
          post_editing_event(v, self_, self_, INPUT_EVENT, INPUT_TYPING_CONTINUED);
          return true;
        }
      } catch (const tool::error&) {
        return false;
      }
    }
  }
  tool::handle<action> own;
  action* a = open_transaction.ptr();
  // Inside an open transaction own stays empty, and pushing or undoing is left to the code that
  // opened it.
  if (!a) {
    own = new action(*this, tool::ustring(u"insert text"));
    own->event_reason = has_line_break(chars) ? INPUT_TEXT_INSERTED : INPUT_CHAR_INSERTED;
    a = own;
  }
  // No selection is held while nodes are deleted and split, since its ends could be left pointing
  // into removed ones.
  set_selection(v, bookmark(), bookmark());
  bookmark j = s;
  try {
    if (differs(s, e)) {
      // The ends come in as anchor and caret, which are reversed after selecting backwards.
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
    }
    require(j.valid(), "pos.valid()");
    tool::array<tool::ustring> lines = split_text_lines(chars);
    // Each piece is inserted at j, and the line is split there before the next piece. Putting "a",
    // a break and "b" between the letters of "xy" gives "xa" and "y" after the split, then "xa"
    // and "by".
    for (int i = 0; i < lines.length(); ++i) {
      if (lines[i].length()) do_insert_text(v, *this, *a, j, lines[i]());
      if (i + 1 == lines.length()) break;
      element* line = line_of(j.node);
      require(line != nullptr, "line");
      bool made = false;
      bookmark none, at = j;
      tool::handle<node> right = split_up_to_ancestor(v, *this, *a, at, self_, 0, made, none, true);
      element* next = made ? as_element(right) : nullptr;
      if (next && next->parent_ptr() == self_) {
        j = first_text_position(next);
        // The part split off may have no text to start with; an empty one is added so the next
        // piece has a node to go into.
        if (!j.node->is_text()) {
          tool::handle<text> fresh(new text(tool::wchars()));
          do_insert_node(v, *this, *a, next, 0, fresh);
          j = bookmark(fresh, 0, false);
        }
      } else {
        // When the split made no new line, an empty one is added right after the current line.
        tool::handle<element> fresh = make_line(tool::wchars());
        do_insert_node(v, *this, *a, self_, line->index + 1, fresh);
        j = bookmark(fresh->children[0], 0, false);
      }
    }
  } catch (const tool::error&) {
    // Takes back the pieces already inserted, so a failed edit leaves no partial text of its own
    // step.
    if (own) own->undo(v, *this);
    return false;
  }
  if (v) v->update_now(true);
  set_selection(v, j, bookmark());
  if (own) push_undo_action(v, own);
  return true;
}

bool plaintext_ctl::insert_break(view* v, bookmark s, bookmark e) {
  if (!self_ || !s.valid() || !e.valid() || !s.node->is_inside(self_, true) || !e.node->is_inside(self_, true))
    return false;
  tool::handle<action> own;
  action* a = open_transaction.ptr();
  if (!a) {
    own = new action(*this, tool::ustring(u"insert break"));
    a = own;
  }
  bookmark j = s;
  bookmark caret;
  try {
    if (differs(s, e)) {
      if (is_after(s, e)) std::swap(s, e);
      j = delete_range_content(v, *a, s, e, false);
    }
    require(j.valid(), "pos.valid()");
    element* line = line_of(j.node);
    require(line != nullptr, "line");
    // The end of a line shows in two forms: a position on the line element past its last child, or
    // the end of its last text.
    bool at_end = (j.node == line && j.index() + int(j.after) >= line->children.length()) ||
                  (j.node->is_text() && j.node->is_at_end(j) && j.node == line->children.last());
    if (at_end) {
      // At the end of a line nothing needs splitting: an empty line with the same tag and
      // attributes is added after it.
      tool::handle<element> copy(new element(line->tag));
      copy->attributes = line->attributes;
      tool::handle<text> fresh(new text(tool::wchars()));
      copy->append_child(fresh, nullptr);
      do_insert_node(v, *this, *a, self_, line->index + 1, copy);
      caret = bookmark(fresh, 0, false);
    } else {
      bool made = false;
      bookmark none, at = j;
      tool::handle<node> right = split_up_to_ancestor(v, *this, *a, at, self_, 0, made, none, true);
      element* next = made ? as_element(right) : nullptr;
      // Without a new line there is nowhere to put the caret, so the error path below undoes the
      // step.
      require(next != nullptr, "split");
      caret = first_text_position(next);
      if (!caret.node->is_text()) {
        tool::handle<text> fresh(new text(tool::wchars()));
        do_insert_node(v, *this, *a, next, 0, fresh);
        caret = bookmark(fresh, 0, false);
      }
    }
  } catch (const tool::error&) {
    if (own) own->undo(v, *this);
    return false;
  }
  if (v) v->update_now(false);
  set_selection(v, caret, bookmark());
  if (own) push_undo_action(v, own);
  return true;
}

bool plaintext_ctl::can_paste(view*) {
  if (!sel_->caret.valid() || !editable()) return false;
  bool has_text = false;
  clipboard::clipboard_enum_formats([&](uint32_t kind) {
    if (kind == clipboard::CF_KIND_TEXT) has_text = true;
    // Asks for no further formats once text has been seen.
    return !has_text;
  });
  return has_text;
}

bool plaintext_ctl::paste(view* v) {
  tool::ustring t;
  if (!editable() || !clipboard::clipboard_get_text(t) || t.is_empty()) return false;
  // Replaces the selection, if there is one; line breaks in the clipboard text become lines of the
  // editor.
  return replace_range_with_text(v, sel_->anchor, sel_->caret, t());
}

bool plaintext_ctl::copy_selection(view* v, element*) {
  // Nothing selected reports false and leaves the clipboard as it is.
  if (!differs(sel_->caret, sel_->anchor)) return false;
  host_view* hv = plain_view(v);
  if (!hv) return false;
  clipboard::selection s;
  // The range is put in document order, whichever way the user selected.
  position_pair r = sel_->normalized_range();
  s.start = r.start;
  s.end = r.end;
  s.root = self_;
  tool::ustring t;
  clipboard::selection_to_text(hv, s, t);
  tool::handle<clipboard::data> d(new clipboard::data());
  d->set_item(new clipboard::text_item(t));
  d->put();
  return true;
}

bool plaintext_ctl::on_focus(view* v, element* el, event_focus* e) {
  // A focused editor always has a caret: at the start of the first line until the user moves it.
  if (self_ && !e->is_sinking() && e->target == el && (e->type() == 1 || e->type() == 2) && !sel_->caret.valid()) {
    bookmark start = self_->first_caret_position(v);
    // Falls back to the first text position when the element offers no valid caret position.
    if (!start.valid()) start = first_text_position(self_);
    if (start.valid()) set_selection(v, start, bookmark());
  }
  return richtext_ctl::on_focus(v, el, e);
}

// ---- keys ----------------------------------------------------------------------------------------

bool plaintext_ctl::on_char(view* v, element*, event_key* e) {
  char16_t c = char16_t(e->key);
  // Control characters such as Tab (9) and characters typed with Ctrl or Alt held are not text;
  // Enter is handled in on_key_down.
  if (!editable() || c < 0x20 || c == 0x7F || (e->key_state & (CONTROL_KEY_PRESSED | ALT_KEY_PRESSED))) return false;
  return replace_range_with_text(v, sel_->anchor, sel_->caret, tool::wchars(&c, 1));
}

bool plaintext_ctl::on_key_down(view* v, element* el, event_key* e) {
  uint32_t ks = e->key_state;
  bool ctrl = ks & CONTROL_KEY_PRESSED, shift = ks & SHIFT_KEY_PRESSED;
  // Keys not handled here go straight to htmlarea_ctl, passing over the rich-text editor's own
  // handling.
  if (ks & ALT_KEY_PRESSED) return htmlarea_ctl::on_key_down(v, el, e);
  if (ctrl) {
    switch (e->key) {
      case PLAIN_KEY_A:
        return select_all(v);
      case PLAIN_KEY_C:
        return copy_selection(v, el);
      case PLAIN_KEY_X:
        // The selection is deleted only after the copy succeeded, so a failed copy loses no text.
        return editable() && copy_selection(v, el) && delete_selection(v);
      case PLAIN_KEY_V:
        return paste(v);
      case PLAIN_KEY_Z:
        return editable() && (shift ? redo(v) : undo(v));
      case PLAIN_KEY_Y:
        return editable() && redo(v);
      default:
        break;
    }
    return htmlarea_ctl::on_key_down(v, el, e);
  }
  switch (e->key) {
    case PLAIN_KEY_ENTER:
    case PLAIN_KEY_NUMPAD_ENTER:
      return editable() && insert_break(v, sel_->anchor, sel_->caret);
    case PLAIN_KEY_BACKSPACE:
    case PLAIN_KEY_DELETE: {
      if (!editable()) return false;
      // With a selection both keys do the same; the direction matters only at a plain caret.
      if (differs(sel_->caret, sel_->anchor)) return delete_selection(v);
      bookmark at = delete_character(v, sel_->caret, e->key == PLAIN_KEY_DELETE);
      if (at.valid()) set_selection(v, at, bookmark());
      // The key counts as handled even when there was no character to delete.
      return true;
    }
    default:
      return htmlarea_ctl::on_key_down(v, el, e);
  }
}

// ---- documents -----------------------------------------------------------------------------------

namespace {

tool::string plain_resolve(element* el, tool::wchars url) {
  tool::string u = tool::ustring_to_utf8(url);
  document* d = el ? dynamic_cast<document*>(el->get_document()) : nullptr;
  // A relative address is resolved against the document's own; without a document it is used as
  // given.
  return d ? tool::combine_url(d->document_url()(), u()) : u;
}

}  // namespace

bool plaintext_ctl::load_document(view* v, tool::wchars url) {
  host_view* hv = plain_view(v);
  if (!self_ || !hv) return false;
  tool::handle<request> rq(new request(plain_resolve(self_, url), DATA_RAW));
  rq->for_element = self_;
  // Set before the request is sent, so data delivered during that call is already recognised.
  pending_request_ = rq;
  if (!hv->request(rq)) return false;
  // A request that is already complete is handed over by a posted call, after this function has
  // returned. The functor keeps the request alive but holds the view weakly, so a view that is
  // gone by then is skipped.
  if (rq->is_complete() && !rq->is_consumed()) {
    tool::weak_handle<view> weak(hv);
    hv->post_functor(
        [weak, rq] {
          if (tool::handle<view> alive = weak.lock()) static_cast<host_view*>(alive.ptr())->request_done(rq);
          return true;
        },
        false);
  }
  return true;
}

bool plaintext_ctl::on_data_arrived(view* v, element* el, tool::resource* r) {
  auto* rq = dynamic_cast<request*>(r);
  if (!rq || !self_ || el != self_) return false;
  // The view hears of the delivery even when the data turns out to be outdated.
  if (host_view* hv = plain_view(v)) hv->request_delivered(el, rq);
  // Only the latest request counts: a second load_document replaces the first, whose data is then
  // ignored.
  if (rq != pending_request_.ptr() || rq->is_consumed()) return false;
  pending_request_ = nullptr;
  // The bytes are read as UTF-8 with an explicit length, so no terminating zero is needed.
  tool::ustring t = tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(rq->data.head()), size_t(rq->data.length())));
  remove_lines(v);
  load_text(v, t(), UNDEFINED_POS, UNDEFINED_POS);
  return true;
}

tool::value plaintext_ctl::save_document(view*, tool::wchars path) {
  tool::value failed = tool::value::make_error("failed to save document");
  if (!self_) return failed;
  tool::string url = plain_resolve(self_, path);
  tool::ustring local = tool::url::file_url_to_path(url());
  // An address that yields no local file path cannot be saved to.
  if (local.is_empty()) return failed;
  tool::string file = tool::ustring_to_utf8(local());
  // Binary mode keeps the C library from translating line ends; in text mode on Windows the LF of
  // each CR LF would gain another CR.
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return failed;
  bool ok = true;
  bool first = true;
  for (const tool::handle<node>& c : self_->children) {
    const text* t = line_text(as_element(c));
    if (!t) continue;
    // Written ahead of every line but the first, so the file does not end in an added break. Once
    // a write has failed, ok stays false and no later write is tried.
    if (!first) ok = ok && std::fwrite("\r\n", 1, 2, f) == 2;
    first = false;
    tool::string bytes = tool::ustring_to_utf8(t->characters());
    if (bytes.length()) ok = ok && std::fwrite(bytes.c_str(), 1, size_t(bytes.length()), f) == size_t(bytes.length());
  }
  // A full disk or a failing device shows when the buffered bytes go out.
  ok = std::fflush(f) == 0 && ok;
  // The call stands before the ok test so that the file is closed after a failed write too.
  ok = std::fclose(f) == 0 && ok;
  return ok ? tool::value(true) : failed;
}

}  // namespace html::behavior
