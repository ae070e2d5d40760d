// How scripts reach the plain-text editor: the class "plaintext" (selection, line insertion and
// removal, the whole content), indexed access to the lines (`editor[i]`, iteration), and the calls
// by name that load, save, set and read the content. Line changes made here keep no undo record.
#include <cstdlib>
#include <iterator>
#include "base/value_text.h"
#include "dom/bookmark.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/plaintext_ctl.h"
#include "editing/range_ops.h"
#include "view/clipboard.h"
#include "view/host_view.h"
#include "view/update_queue.h"

namespace html::behavior {

namespace {

// Null when the asset belongs to some other behavior, because the cast is checked at run time; the
// script entry points below test for that and return false.
plaintext_ctl* plain_editor_of(hom_asset_t* a) { return dynamic_cast<plaintext_ctl*>(ctl::from_asset(a)); }

// Looks at the first child alone: a node that is not an element, an element without children, and
// one that starts with something other than a text all give null.
text* first_line_text(const node* n) {
  const element* e = as_element(n);
  if (!e || e->children.is_empty() || !e->children[0]->is_text()) return nullptr;
  return static_cast<text*>(e->children[0].ptr());
}

// A line's text, for a TEXT line whose first child is a text.
text* script_line_text(const plaintext_ctl* c, int index) {
  // The index counts the children of the editor's element from 0, so with three children an index
  // of 3 is already out of range.
  element* el = c->self();
  if (!el || index < 0 || index >= el->children.length()) return nullptr;
  const element* line = as_element(el->children[index]);
  return line && line->tag == TAG_TEXT ? first_line_text(line) : nullptr;
}

// Parses an item name such as "12"; false for anything that is not a plain decimal index.
bool line_index_of(const char* name, int& out) {
  if (!name || !*name) return false;
  char* end = nullptr;
  long n = std::strtol(name, &end, 10);
  // strtol leaves end at the first character it could not use, so "12" passes while "12a" and
  // "content" stop early and are refused. The range is tested on the long, before it is narrowed
  // to int.
  if (*end || n < 0 || n > 0x7FFFFFFF) return false;
  out = int(n);
  return true;
}

// The texts a value gives as lines: one for a text, one per item for an array; none otherwise.
bool lines_of_value(const tool::value& val, tool::array<tool::ustring>& out) {
  if (val.is_string()) {
    out.push(val.get_string());
    return true;
  }
  if (val.is_array() || val.is_object()) {
    int n = val.size();
    // Items are converted to text, so numbers in an array become lines too. An empty array yields
    // no lines but still counts as success.
    for (int i = 0; i < n; ++i) out.push(tool::value_to_text(val.get_item(i)));
    return true;
  }
  return false;
}

// Inserts one line per text of the value and queues a new measure of the whole editor. A string
// becomes a single line even when it holds line breaks, as nothing here splits it.
bool insert_lines_at(plaintext_ctl* c, view* v, int index, const tool::value& val) {
  element* el = c->self();
  tool::array<tool::ustring> texts;
  if (!el || !lines_of_value(val, texts)) return false;
  // An index outside the children means append, which m_plain_append_line relies on by passing -1.
  // With 3 lines, 3 and 7 both append.
  if (index < 0 || index > el->children.length()) index = el->children.length();
  // Adding i keeps the order of the texts: two texts at index 1 become children 1 and 2, and the
  // old child 1 moves to 3.
  for (int i = 0; i < texts.length(); ++i) el->insert_child(index + i, plaintext_ctl::make_line(texts[i]()), v);
  el->drop_layout(v);
  if (v) v->queue_element_update(el, UPDATE_MEASURE);
  return true;
}

// Gives [line, column], or an empty array when the position is unset or lies in no line. A
// position after a character counts one further, so "after index 4" is column 5.
tool::value position_pair_value(const plaintext_ctl* c, const bookmark& p) {
  if (!p.valid() || !c->line_of(p.node)) return tool::value::make_array(0);
  tool::value items[2] = {tool::value(int(c->line_of(p.node)->element_index())),
                          tool::value(p.index() + int(p.after))};
  return tool::value::make_array(tool::slice<tool::value>(items, 2));
}

// The position of column c in line l: a negative column is the start, one past the text its end.
bookmark line_position(plaintext_ctl* c, int l, int col) {
  text* t = script_line_text(c, l);
  if (!t) return bookmark();
  int len = int(t->characters.length());
  if (col < 0) col = 0;
  if (col < len) return bookmark(t, col, false);
  // The end of a line is expressed as the place after its last character: in a five-letter line,
  // columns 5 and 9 both give index 4 with the after flag, which position_pair_value reads back as
  // 5. An empty text has no last character, so it gets index 0 without the flag.
  return len ? bookmark(t, len - 1, true) : bookmark(t, 0, false);
}

// Values other than int and float count as 0, so an undefined column or the string "3" means 0 and
// raises no error.
int int_argument(const tool::value& v) { return v.is_int() || v.is_float() ? v.get_int(0) : 0; }

// The result is true only when both caret moves succeed, and the second is not tried after the
// first fails. In this and the other methods a false return means the asset is not a plain-text
// editor; other failures are reported through r with a true return.
bool m_plain_select_all(hom_asset_t* a, unsigned, const tool::value*, tool::value& r) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  r = tool::value(bool(v) && c->self() && c->move_caret(v, 11, false) && c->move_caret(v, 10, true));
  return true;
}
bool m_plain_select_range(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  r = tool::value(false);
  element* el = c->self();
  if (!v || !el || argc < 4) return true;
  int lines = el->children.length();
  int l1 = int_argument(argv[0]), l2 = int_argument(argv[2]);
  // A line number out of range fails the call, whereas line_position clamps columns: from (0, -5)
  // to (0, 999) covers the whole first line.
  if (l1 < 0 || l1 >= lines || l2 < 0 || l2 >= lines) return true;
  bookmark s = line_position(c, l1, int_argument(argv[1])), e = line_position(c, l2, int_argument(argv[3]));
  if (!s.valid() || !e.valid()) return true;
  r = tool::value(c->set_selection(v, e, s));
  return true;
}
bool m_plain_insert_line(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  // The && chain checks argc before argv is read. A first argument that is not a number gives
  // index 0, which inserts at the top.
  r = tool::value(bool(v) && argc >= 2 && insert_lines_at(c, v, int_argument(argv[0]), argv[1]));
  return true;
}
bool m_plain_append_line(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  r = tool::value(bool(v) && argc >= 1 && insert_lines_at(c, v, -1, argv[0]));
  return true;
}
bool m_plain_remove_line(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& r) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  element* el = c->self();
  r = tool::value(false);
  if (!v || !el || argc < 1) return true;
  int from = int_argument(argv[0]);
  int count = argc > 1 ? int_argument(argv[1]) : 1;
  // A zero or negative count is raised to 1, the same as leaving the argument out.
  if (count < 1) count = 1;
  int n = el->children.length();
  if (from < 0 || from >= n) return true;
  // `to` is one past the last child removed, cut off at the end: with 5 lines, from 3 and count 10
  // give the range 3 to 5, so children 3 and 4 go.
  int to = from + count > n ? n : from + count;
  // The selection is cleared first, since its bookmarks may point at text nodes that are about to
  // be removed.
  c->set_selection(v, bookmark(), bookmark());
  el->remove_children(from, to, v);
  el->drop_layout(v);
  v->queue_element_update(el, UPDATE_MEASURE);
  r = tool::value(true);
  return true;
}

bool p_plain_content(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  out = tool::value(c->content_text());
  return true;
}
bool p_plain_set_content(hom_asset_t* a, const tool::value& val) {
  plaintext_ctl* c = plain_editor_of(a);
  tool::handle<view> v = c ? c->owner() : nullptr;
  if (!v || !c->self()) return false;
  // The old lines must go first because both ways of filling add to what is there: load_text
  // appends, and insert_lines_at inserts at 0.
  c->remove_lines(v);
  // A string is one text that load_text breaks into lines; an array gives one line per item and
  // sets no selection.
  if (val.is_string()) return c->load_text(v, val.get_chars(), UNDEFINED_POS, UNDEFINED_POS);
  if (val.is_array() || val.is_object()) return insert_lines_at(c, v, 0, val);
  return false;
}
bool p_plain_lines(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  out = tool::value(c->self() ? c->self()->element_child_count() : 0);
  return true;
}
// This is the anchor, not the earlier of the two ends: in a selection made backwards it lies later
// in the text than selectionEnd.
bool p_plain_selection_start(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  out = position_pair_value(c, c->anchor());
  return true;
}
bool p_plain_selection_end(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  out = position_pair_value(c, c->caret());
  return true;
}
bool p_plain_selection_text(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  tool::handle<view> v = c->owner();
  tool::ustring t;
  auto* hv = dynamic_cast<host_view*>(v.ptr());
  // Without a host view or with either end unset, the result is the empty text.
  if (hv && c->caret().valid() && c->anchor().valid()) {
    clipboard::selection s;
    // Puts the two ends in document order, so a backward selection gives the same text as a
    // forward one.
    bool reversed = is_after(c->anchor(), c->caret());
    s.start = reversed ? c->caret() : c->anchor();
    s.end = reversed ? c->anchor() : c->caret();
    s.root = c->self();
    clipboard::selection_to_text(hv, s, t);
  }
  out = tool::value(t);
  return true;
}
bool p_plain_is_modified(hom_asset_t* a, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  if (!c) return false;
  out = tool::value(c->is_modified());
  return true;
}

// Reads `editor[i]`. A name that is not an index, or an index without a text line, returns false
// and leaves out untouched.
bool plain_get_item(hom_asset_t* a, const char* name, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  int i = 0;
  if (!c || !line_index_of(name, i)) return false;
  text* t = script_line_text(c, i);
  if (!t) return false;
  out = tool::value(t->characters);
  return true;
}
bool plain_set_item(hom_asset_t* a, const char* name, const tool::value& val) {
  plaintext_ctl* c = plain_editor_of(a);
  int i = 0;
  if (!c || !line_index_of(name, i) || !c->self() || i >= c->self()->children.length()) return false;
  text* t = first_line_text(c->self()->children[i]);
  if (!t) return false;
  // The text node stays and only its characters are replaced, so line breaks in the new value do
  // not create further lines.
  t->characters = tool::value_to_text(val);
  // Only the changed line is laid out again. Without a view the text still changes, but no measure
  // is queued.
  if (tool::handle<view> v = c->owner()) {
    element* line = as_element(c->self()->children[i]);
    line->drop_layout(v);
    v->queue_element_update(line, UPDATE_MEASURE);
  }
  return true;
}
bool plain_iterate(hom_asset_t* a, tool::value& state, tool::value& out) {
  plaintext_ctl* c = plain_editor_of(a);
  int i = state.is_int() ? state.get_int(0) : 0;
  if (!c || !c->self() || i < 0) return false;
  text* t = script_line_text(c, i);
  if (!t) return false;
  out = tool::value(t->characters);
  state = tool::value(i + 1);
  return true;
}

const hom_method_entry plain_methods[] = {
    {nullptr, "selectAll", 0, m_plain_select_all},   {nullptr, "selectRange", 4, m_plain_select_range},
    {nullptr, "insertLine", 2, m_plain_insert_line}, {nullptr, "removeLine", 2, m_plain_remove_line},
    {nullptr, "appendLine", 1, m_plain_append_line},
};
// Only content has a setter; the other entries hold null in that place.
const hom_property_entry plain_properties[] = {
    {nullptr, "content", p_plain_content, p_plain_set_content},
    {nullptr, "lines", p_plain_lines, nullptr},
    {nullptr, "selectionStart", p_plain_selection_start, nullptr},
    {nullptr, "selectionEnd", p_plain_selection_end, nullptr},
    {nullptr, "selectionText", p_plain_selection_text, nullptr},
    {nullptr, "isModified", p_plain_is_modified, nullptr},
};

// The two tables serve the members with fixed names, while the three hooks set here serve indexed
// access and loops over the lines.
hom_class_record plain_class() {
  hom_class_record r = make_class_record("plaintext", plain_properties, plain_methods);
  r.get_property = plain_get_item;
  r.set_property = plain_set_item;
  r.iterate = plain_iterate;
  return r;
}

}  // namespace

// The record is built on the first call and shared by every plaintext_ctl; being static, it stays
// valid after the call returns.
const hom_class_record* plaintext_ctl::script_class() {
  static const hom_class_record record = plain_class();
  return &record;
}

// A name is matched together with its argument count, so setContent with two arguments is not
// handled here and goes on to richtext_ctl.
bool plaintext_ctl::on_script_call(view* v, element* el, const tool::string& name, unsigned argc,
                                   const tool::value* argv, tool::value& result) {
  if (!self_ || el != self_) return false;
  if (name == "loadDocument" && argc == 1) {
    // An undefined URL counts as handled: nothing is loaded and result keeps its value.
    if (argv[0].is_undefined()) return true;
    result = tool::value(load_document(v, tool::value_to_text(argv[0])()));
    return true;
  }
  if (name == "saveDocument" && argc == 1) {
    if (argv[0].is_undefined()) return false;
    result = save_document(v, tool::value_to_text(argv[0])());
    return true;
  }
  if (name == "setContent" && (argc == 1 || argc == 3)) {
    tool::ustring t = tool::value_to_text(argv[0]);
    // With one argument both offsets stay undefined, which makes load_text put the selection at
    // the start.
    int32_t anchor = UNDEFINED_POS, caret = UNDEFINED_POS;
    if (argc == 3) {
      anchor = int_argument(argv[1]);
      caret = int_argument(argv[2]);
    }
    remove_lines(v);
    result = tool::value(load_text(v, t(), anchor, caret));
    return true;
  }
  if (name == "getContent" && argc == 0) {
    // The answer is [text, anchor, caret] with offsets into the joined text, so for lines "ab" and
    // "cd" the start of "cd" is 4, the CR LF counting as two. An end outside the lines is
    // undefined; passed back to setContent, it becomes 0.
    int32_t a = offset_of(anchor()), c = offset_of(caret());
    tool::value items[3] = {tool::value(content_text()), a < 0 ? tool::value() : tool::value(int(a)),
                            c < 0 ? tool::value() : tool::value(int(c))};
    result = tool::value::make_array(tool::slice<tool::value>(items, 3));
    return true;
  }
  if (name == "emptyDocument" && argc == 0) {
    remove_lines(v);
    // One empty line is put back so that there is a text for the caret to stand in;
    // first_text_position must therefore come after it.
    el->append_child(make_line(tool::wchars()), v);
    el->drop_layout(v);
    if (v) v->queue_element_update(el, UPDATE_MEASURE);
    bookmark first = first_text_position(el);
    set_selection(v, first, first);
    result = tool::value(true);
    return true;
  }
  return richtext_ctl::on_script_call(v, el, name, argc, argv, result);
}

}  // namespace html::behavior
