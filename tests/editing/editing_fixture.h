// Documents for the editing tests written as markup with the selection in it: '|' marks the caret
// and '^' the anchor (no '^': the anchor is at the caret), both inside text. A recording view keeps
// the behavior events posted; a small editing context stands for the control that edits the body.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "dom/element.h"
#include "dom/element_state.h"
#include "dom/markup/html_ostream.h"
#include "dom/markup/html_parse.h"
#include "dom/markup/istream.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "editing/editing_ctx.h"
#include "view/event.h"
#include "view/host_view.h"

namespace editing_test {

// The comma expression runs both registrations during static initialization, before gtest starts a
// test. Being `inline`, the variable is one object for the whole program, so several test files
// can include this header and the names are still registered once.
inline const bool names_registered = (html::tag::register_builtin_tags(), html::intern_attribute_names(), true);

class recording_view : public html::host_view {
 public:
  // The event is reduced to a string such as "26/0", type before reason, and goes no further.
  // Nothing holds on to the event object.
  void post_event(html::event_behavior* e, bool) override {
    posted.push_back(std::to_string(e->type()) + "/" + std::to_string(e->reason()));
  }
  // The swap empties the record, so a call gives the events since the previous call.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(posted);
    return out;
  }
  std::vector<std::string> posted;
};

// Edits the root; the selection is only remembered.
class test_context : public html::behavior::editing_ctx {
 public:
  html::element* root() override { return root_; }
  bool set_selection(html::view*, const html::bookmark& c, const html::bookmark& a) override {
    caret_ = c;
    // An invalid anchor collapses the selection onto the caret, which is how callers that pass an
    // empty bookmark set a plain caret.
    anchor_ = a.valid() ? a : c;
    ++selections_set;
    return true;
  }
  html::bookmark caret() override { return caret_; }
  html::bookmark anchor() override { return anchor_; }

  // A plain pointer into the tree that `EditingTest::doc` keeps alive; `load` sets it anew for
  // each document.
  html::element* root_ = nullptr;
  html::bookmark caret_, anchor_;
  int selections_set = 0;
};

// Private-use characters, which ordinary test text does not contain. `load` writes them as the
// UTF-8 bytes EE 80 80 and EE 80 81, so the values here and the bytes there must change together.
constexpr char16_t CARET_MARK = 0xE000;
constexpr char16_t ANCHOR_MARK = 0xE001;

// The node reached by child indices from the root; null off the tree.
inline html::node* node_at(html::element* root, std::initializer_list<int> path) {
  // An empty path gives the root itself. A path that tries to go below a text ends in null, since
  // a text is not an element.
  html::node* n = root;
  for (int i : path) {
    html::element* e = html::as_element(n);
    if (!e || i < 0 || i >= e->children.length()) return nullptr;
    n = e->children[i];
  }
  return n;
}
inline html::text* text_node_at(html::element* root, std::initializer_list<int> path) {
  html::node* n = node_at(root, path);
  return n && n->is_text() ? static_cast<html::text*>(n) : nullptr;
}
inline html::element* element_node_at(html::element* root, std::initializer_list<int> path) {
  return html::as_element(node_at(root, path));
}

class EditingTest : public ::testing::Test {
 protected:
  void SetUp() override { v = new recording_view(); }
  void TearDown() override { v->on_destroy(); }

  // Loads the markup as the body of a new document, the marks taken out of the text.
  void load(const std::string& markup) {
    // The leading three bytes are the UTF-8 byte order mark, which tells that the input, marks
    // included, is UTF-8.
    std::string bytes = "\xEF\xBB\xBF<html><body>";
    // Every '|' and '^' is replaced, even inside a tag, but `take_marks` looks only in texts. A
    // mark in an attribute would therefore stay in the document.
    for (char c : markup) {
      if (c == '|')
        bytes += "\xEE\x80\x80";
      else if (c == '^')
        bytes += "\xEE\x80\x81";
      else
        bytes += c;
    }
    bytes += "</body></html>";
    doc = new html::document(tool::chars("file:///edit.html"), html::TAG_HTML);
    html::istream in(tool::bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), doc->document_url());
    html::parse_html(nullptr, in, doc, doc.ptr());
    ctx.root_ = doc->body();
    ASSERT_NE(ctx.root_, nullptr);
    // One test may load many documents. Without the reset, markup without marks would keep a
    // selection in the previous document.
    ctx.caret_ = ctx.anchor_ = html::bookmark();
    take_marks(ctx.root_);
    if (!ctx.anchor_.node) ctx.anchor_ = ctx.caret_;
  }

  // The root's content as markup with the selection marked.
  std::string markup() { return markup_of(ctx.root_, ctx.caret_, ctx.anchor_); }

 public:
  static std::string markup_of(html::element* root, const html::bookmark& caret, const html::bookmark& anchor) {
    html::ostream_8 os;
    // For a collapsed selection an empty anchor is passed on, which matches no node, so only '|'
    // is written.
    bool collapsed = !differs(caret, anchor);
    write_children(os, root, caret, collapsed ? html::bookmark() : anchor);
    return std::string(reinterpret_cast<const char*>(os.output.head()), size_t(os.output.length()));
  }


 protected:
  // The root's content as the engine's writer writes it.
  std::string html() {
    html::ostream_8 os;
    ctx.root_->emit_content(os, nullptr);
    return std::string(reinterpret_cast<const char*>(os.output.head()), size_t(os.output.length()));
  }

  tool::handle<recording_view> v;
  tool::handle<html::document> doc;
  test_context ctx;

 private:
  void take_marks(html::node* n) {
    if (n->is_text()) {
      html::text* t = static_cast<html::text*>(n);
      // After a mark is cut out `i` stays, because the next character has moved to that index.
      // Offsets thus count the text without marks: "a^bc|d" gives anchor 1 and caret 3. The anchor
      // stays right when the caret mark behind it is removed.
      for (int i = 0; i < int(t->characters.length());) {
        char16_t c = t->characters[size_t(i)];
        if (c != CARET_MARK && c != ANCHOR_MARK) {
          ++i;
          continue;
        }
        (c == CARET_MARK ? ctx.caret_ : ctx.anchor_) = html::bookmark(t, i, false);
        tool::ustring rest(t->characters(0, size_t(i)));
        rest += tool::ustring(t->characters(size_t(i) + 1));
        t->characters = rest;
      }
      return;
    }
    if (html::element* e = html::as_element(n))
      for (int i = 0; i < e->children.length(); ++i) take_marks(e->children[i]);
  }
  static void marks_at(html::ostream& os, const html::node* n, int index, const html::bookmark& caret,
                       const html::bookmark& anchor) {
    // `after` adds one to the index, so "behind child 0" and "before child 1" print alike. The end
    // of a text and the position right behind it in its parent also print at the same spot; a test
    // that must tell them apart has to check the bookmark.
    if (caret.node == n && caret.index() + int(caret.after) == index) os.write_ascii(tool::chars("|"));
    if (anchor.node == n && anchor.index() + int(anchor.after) == index) os.write_ascii(tool::chars("^"));
  }
  static void write_children(html::ostream& os, const html::element* e, const html::bookmark& caret,
                             const html::bookmark& anchor) {
    for (int i = 0; i < e->children.length(); ++i) {
      marks_at(os, e, i, caret, anchor);
      // Two texts side by side are shown apart.
      if (i > 0 && e->children[i]->is_text() && e->children[i - 1]->is_text()) os.write_ascii(tool::chars("#"));
      write_node(os, e->children[i], caret, anchor);
    }
    // The loop covers the positions before each child; this one is behind the last child, or the
    // only one in an empty element.
    marks_at(os, e, e->children.length(), caret, anchor);
  }
  static void write_node(html::ostream& os, const html::node* n, const html::bookmark& caret,
                         const html::bookmark& anchor) {
    if (n->is_text()) {
      tool::wchars s = n->chars();
      for (int i = 0; i < int(s.length); ++i) {
        marks_at(os, n, i, caret, anchor);
        char16_t c = s[size_t(i)];
        // A no-break space is spelled out so that expected strings can tell it from a plain space.
        if (c == 0xA0)
          os.write_ascii(tool::chars("&nbsp;"));
        else
          os.write_escaped(tool::wchars(&s[size_t(i)], 1));
      }
      // An empty text reaches only this call, which is how "<p>|</p>" can come from a caret inside
      // one.
      marks_at(os, n, int(s.length), caret, anchor);
      return;
    }
    const html::element* e = html::as_element(n);
    if (!e) {
      n->emit(os, nullptr);
      return;
    }
    // Tags of synthetic elements are left out but their children are written. Index paths still
    // count such an element as a level, so the path to a node can be longer than the written
    // markup suggests.
    if ((e->state & html::state_bits::SYNTHETIC) || (e->flags & html::element_flags::SYNTHETIC)) {
      write_children(os, e, caret, anchor);
    } else if (e->emit_start_tag(os)) {
      write_children(os, e, caret, anchor);
      e->emit_end_tag(os);
    }
  }
};

}  // namespace editing_test
