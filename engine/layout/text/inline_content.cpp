/*
 * Turns a block's inline nodes into one character array and a list of segments. A walker goes
 * depth first through nested inline elements on an explicit stack; each text node is trimmed or
 * case-mapped under its level's style and handed to gather_collapsed or gather_preserved, while an
 * element that doesn't flow inline becomes one placeholder. Text is appended before the sink hears
 * of its segment, so the sink can read the characters it is told about.
 */
#include "layout/text/inline_content.h"
#include <string>
#include <vector>
#include "base/char_table.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "dom/text.h"
#include "layout/block_image.h"
#include "layout/layout_chooser.h"
#include "layout/layout_style.h"
#include "layout/text/text_run.h"

namespace html::tflow {

namespace {

bool is_white(char16_t c) {
  return is_collapsible_space(c) || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Shows a backslash as the yen sign for "ja" and the won sign for "ko". Just the first two letters
// of the language are compared, in either case, so "JA-jp" matches too.
char16_t by_language(char16_t c, tool::wchars lang) {
  if (c != u'\\' || lang.length < 2) return c;
  auto lower = [](char16_t x) { return char16_t(x >= 'A' && x <= 'Z' ? x + 32 : x); };
  if (lower(lang.start[0]) == 'j' && lower(lang.start[1]) == 'a') return 0xA5;
  if (lower(lang.start[0]) == 'k' && lower(lang.start[1]) == 'o') return 0x20A9;
  return c;
}

int32_t mark_at(const int32_t* marks, size_t i) { return marks ? marks[i] : 0; }

// A word of capitalize starts after these (below U+0080); digits continue a word.
bool separates_words(char16_t c) {
  return c < 0x80 && (c < 0x20 || c == 0x7F || (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x3F) ||
                      (c >= 0x5B && c <= 0x5E) || (c >= 0x7B && c <= 0x7D));
}

// Maps unit by unit, so the result is as long as the input and node offsets stay valid; a mapping
// beyond U+FFFF is dropped for the same reason. With how 1, "ab-cd 3d" becomes "Ab-Cd 3d": the
// digit takes the word start and the d after it stays small.
std::u16string transformed(tool::wchars s, int32_t how) {
  std::u16string out(s.start, s.length);
  bool word_start = true;
  for (char16_t& c : out) {
    bool starts = word_start;
    word_start = separates_words(c);
    // Surrogates keep their units; case mapping of the astral planes is left alone.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    uint32_t m = c;
    if (how == 2 || (how == 1 && starts))
      m = tool::char_table::to_upper(c);
    else if (how == 3)
      m = tool::char_table::to_lower(c);
    if (m < 0x10000) c = char16_t(m);
  }
  return out;
}

// The mark sets of the node's characters [a, b); empty when none carries a mark.
std::vector<int32_t> marks_of(node* n, size_t a, size_t b) {
  std::vector<int32_t> out;
  auto* t = tool::type_cast<html::text>(n);
  if (!t || t->char_marks.is_empty()) return out;
  bool any = false;
  out.resize(b - a);
  for (size_t i = a; i < b; ++i) {
    uint16_t m = i < size_t(t->char_marks.length()) ? t->char_marks[int(i)] : 0;
    out[i - a] = m;
    any |= m != 0;
  }
  // An empty result makes text_node pass null, which mark_at reads as 0 everywhere.
  if (!any) out.clear();
  return out;
}

// Anything that fails here, such as a float, a positioned element or an image, takes a single
// placeholder in the flow, and its own content is not walked.
bool flows_inline(view* v, element* e) {
  const style& s = style_of(v, e);
  return s.display == DISPLAY_INLINE && s.get_float() != 1 && s.get_float() != 2 && position_of(s) == 0 &&
         !is_replaced_image(s);
}

struct walker {
  view* v;
  tool::array<char16_t>& text;
  const segment_sink& sink;
  tool::ustring language;

  // One level of the walk: an inline element (or the block) with the nodes it lays out. Inline
  // nesting has no depth limit, so the levels are kept on a stack of their own.
  struct level {
    element* owner = nullptr;
    std::vector<tool::handle<node>> nodes;
    size_t next = 0;
    bool collapse = true;
    int32_t transform = 0;
    // Set by a BR among this level's nodes; the next text node that collapses and isn't
    // transformed loses its leading spaces and clears it.
    bool after_br = false;
  };

  // Reads white-space and text-transform from the owner's own style, so a nested element can
  // preserve its spaces inside a block that collapses them.
  static level open(view* v, element* owner, std::vector<tool::handle<node>> nodes) {
    level l;
    const style& os = style_of(v, owner);
    int32_t ws = kw_or(os.white_space, 0);
    l.owner = owner;
    l.nodes = std::move(nodes);
    l.collapse = ws == 0 || ws == 1;
    l.transform = kw_or(os.text_transform, 0);
    return l;
  }

  void walk(element* block, tool::slice<tool::handle<node>> top) {
    std::vector<level> stack;
    stack.push_back(open(v, block, std::vector<tool::handle<node>>(top.start, top.start + top.length)));
    while (!stack.empty()) {
      level& l = stack.back();
      if (l.next >= l.nodes.size()) {
        stack.pop_back();
        continue;
      }
      // Moved on before a child level is pushed, so that the walk resumes at the next sibling once
      // the child is popped.
      size_t i = l.next++;
      node* n = l.nodes[i];
      if (!n || n->is_comment()) continue;
      if (n->is_text()) {
        text_node(l, i, n, stack.size() == 1);
        continue;
      }
      element* e = as_element(n);
      if (!e) continue;
      const style& es = style_of(v, e);
      if (!displayed(es) || es.visibility == VISIBILITY_COLLAPSE) continue;
      if (e->state & state_bits::POPUP) {
        // Shown in a window of its own: no place in the line, but measured from this block.
        e->layout_parent = l.owner;
        continue;
      }
      if (flows_inline(v, e)) {
        std::vector<tool::handle<node>> kids;
        gather_layout_nodes(v, e, kids);
        for (auto& k : kids) k->layout_parent = l.owner;
        stack.push_back(open(v, e, std::move(kids)));  // `l` is not used past this point
        continue;
      }
      e->layout_parent = l.owner;
      flow_segment s;
      s.node = e;
      s.first_char = text.length();
      s.char_count = 1;
      s.placeholder = true;
      text.push(PLACEHOLDER_CHAR);
      sink(s);
      if (e->tag == TAG_BR) l.after_br = true;
    }
  }

  void text_node(level& l, size_t i, node* n, bool outermost) {
    tool::wchars chars = n->chars();
    // Blank text that opens a level or directly follows a BR gives no characters; elsewhere it
    // must stay, as it separates its neighbours.
    if (l.collapse && n->is_blank()) {
      node* prev = i > 0 ? l.nodes[i - 1].ptr() : nullptr;
      element* pe = prev ? as_element(prev) : nullptr;
      if (!prev || (pe && pe->tag == TAG_BR)) return;
    }
    if (l.transform >= 1 && l.transform <= 3) {
      std::u16string t = transformed(chars, l.transform);
      piece(tool::wchars(t.data(), t.size()), nullptr, n, 0, l.collapse);
      return;
    }
    size_t a = 0, b = chars.length;
    if (l.collapse) {
      if (l.after_br) {
        while (a < b && is_collapsible_space(chars.start[a])) ++a;
        l.after_br = false;
      } else if (i + 1 == l.nodes.size() && outermost) {
        // Only the end of the whole flow: a space ending an inline element separates it from
        // what follows.
        while (b > a && is_collapsible_space(chars.start[b - 1])) --b;
      }
    }
    std::vector<int32_t> marks = marks_of(n, a, b);
    piece(tool::wchars(chars.start + a, b - a), marks.empty() ? nullptr : marks.data(), n, int32_t(a),
          l.collapse);
  }

  void piece(tool::wchars chars, const int32_t* marks, node* n, int32_t offset, bool collapse) {
    if (collapse)
      gather_collapsed(chars, marks, n, offset, text, sink, language());
    else
      gather_preserved(chars, marks, n, offset, text, sink, language());
  }
};

}  // namespace

bool is_collapsible_space(char16_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85; }

// Cuts a piece wherever the kind of character or the mark set changes. "a  b" gives "a", one space
// and "b", with node offsets 0, 2 and 3: the space stands for the last one of its group. In each
// branch the first character passes the loop's test, so every round consumes at least one.
void gather_collapsed(tool::wchars chars, const int32_t* marks, node* n, int32_t offset,
                      tool::array<char16_t>& text, const segment_sink& sink, tool::wchars language) {
  size_t i = 0, len = chars.length;
  while (i < len) {
    int32_t m0 = mark_at(marks, i);
    flow_segment s;
    s.node = n;
    s.marks = m0;
    s.first_char = text.length();
    s.node_offset = offset + int32_t(i);
    char16_t c = chars.start[i];
    if (is_collapsible_space(c)) {
      size_t last = i;
      while (i < len && is_collapsible_space(chars.start[i]) && mark_at(marks, i) == m0) last = i++;
      if (text.is_empty()) continue;  // none at the very start of the flow
      text.push(u' ');
      s.node_offset = offset + int32_t(last);
    } else if (!is_white(c)) {
      while (i < len && !is_white(chars.start[i]) && mark_at(marks, i) == m0)
        text.push(by_language(chars.start[i++], language));
    } else {
      // Spaces that don't collapse, such as U+00A0 or U+3000, are copied one for one, in segments
      // apart from the words.
      while (i < len && is_white(chars.start[i]) && !is_collapsible_space(chars.start[i]) &&
             mark_at(marks, i) == m0)
        text.push(chars.start[i++]);
    }
    s.char_count = text.length() - s.first_char;
    if (s.char_count > 0) sink(s);
  }
}

// Keeps all spaces and ends a segment after each line feed, with CR and CR LF turned into LF.
// "a\r\nb" gives "a\n" at node offset 0 and "b" at 3. As the shortened pair can only end a
// segment, characters within one still map to node offsets by simple addition.
void gather_preserved(tool::wchars chars, const int32_t* marks, node* n, int32_t offset,
                      tool::array<char16_t>& text, const segment_sink& sink, tool::wchars language) {
  size_t i = 0, len = chars.length;
  while (i < len) {
    int32_t m0 = mark_at(marks, i);
    flow_segment s;
    s.node = n;
    s.marks = m0;
    s.first_char = text.length();
    s.node_offset = offset + int32_t(i);
    while (i < len && mark_at(marks, i) == m0) {
      char16_t c = chars.start[i++];
      if (c == u'\r') {
        if (i < len && chars.start[i] == u'\n') ++i;
        c = u'\n';
      }
      text.push(by_language(c, language));
      if (c == u'\n') break;
    }
    s.char_count = text.length() - s.first_char;
    if (s.char_count > 0) sink(s);
  }
}

void gather_inline_content(view* v, element* block, tool::slice<tool::handle<node>> nodes,
                           tool::array<char16_t>& text, const segment_sink& sink) {
  walker w{v, text, sink, block->language()};
  w.walk(block, nodes);
  // An empty text node yields no segment, and layout_lines makes no line without characters. Text
  // that was merely trimmed away doesn't qualify, since the node's own length must be 0.
  if (text.is_empty() && nodes.length == 1 && nodes.start[0] && nodes.start[0]->is_text() &&
      nodes.start[0]->chars().length == 0) {
    flow_segment s;
    s.node = nodes.start[0];
    s.first_char = 0;
    s.char_count = 1;
    text.push(EMPTY_BLOCK_CHAR);
    sink(s);
  }
}

}  // namespace html::tflow
