// Generated content: the boxes an element's rules ask for around its children, the text its
// "content" value stands for, and the list of nodes layout sees for an element.
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/element.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace html {

namespace {

// The one string argument of a function value named `name`; false for other shapes.
bool single_string_argument(const tool::value& v, tool::wchars name, tool::ustring& arg) {
  // Accepts a single unnamed string argument, as in attr("title"). A named argument, a second one
  // or a non-string gives false and leaves arg alone.
  tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
  if (!f || !(f->name() == name) || f->args.size() != 1) return false;
  const auto& e = f->args.entries()[0];
  if (!e.key.is_undefined() || !e.value.is_string()) return false;
  arg = e.value.get_string();
  return true;
}

tool::ustring attribute_of(const element* e, const tool::ustring& name) {
  tool::ustring out;
  if (e && !name.is_empty())
    e->attributes.get(tool::intern_symbol(tool::ustring_to_utf8(name()).c_str()), out);
  return out;
}

// A "content" value that asks for text: none, normal and the undefined value do not.
bool gives_content(const tool::value& v) {
  // The keywords are recognised only in plain_narrow strings. A string of another kind that spells
  // none is real text and passes.
  if (v.is_undefined() || v.is_null()) return false;
  if (v.is_string() && v.units() == uint32_t(tool::string_kind::plain_narrow)) {
    tool::wchars w = v.get_chars();
    return !(w == tool::wchars(u"none")) && !(w == tool::wchars(u"normal"));
  }
  return true;
}

// Takes the box out of the view and forgets it.
void drop_box(tool::handle<element>& box, view* v) {
  // The slot is emptied before unbind runs, so code reached from there no longer finds the box,
  // while the local handle keeps it alive until the call returns.
  if (!box) return;
  tool::handle<element> gone = box;
  box.release();
  gone->unbind(v);
}

}  // namespace

// Strings other than plain_narrow are returned as they are. For a BEFORE box in a P, attr reads
// the P and parent-attr reads the P's parent; a shade box reads its own attributes. Other
// functions come back as their source text, and anything else as an empty string.
tool::ustring element::content_text(view*, const element* e, const tool::value& content) {
  if (content.is_string() && content.units() != uint32_t(tool::string_kind::plain_narrow))
    return content.get_string();
  // A generated box reads the attributes of the element it belongs to.
  const element* subject = e && e->pseudo_kind() && e->pseudo_kind() != TAG_SHADE ? e->parent_ptr() : e;
  tool::ustring name;
  if (single_string_argument(content, tool::wchars(u"attr"), name)) return attribute_of(subject, name);
  if (single_string_argument(content, tool::wchars(u"parent-attr"), name))
    return attribute_of(subject ? subject->parent_ptr() : nullptr, name);
  if (content.is_function())
    if (tool::function_value* f = content.get_function()) return tool::function_text(*f);
  return tool::ustring();
}

tool::handle<element> element::make_shade_box(element* owner) {
  tool::handle<element> box(new element(TAG_SHADE));
  box->set_parent(owner, -1);
  box->edit_extras().logical_owner = owner;
  return box;
}

// Brings the content text and the generated boxes in line with the computed style; a null style
// removes them. Whatever already matches is kept, so a restyle that changes nothing here does not
// cost a new layout.
void element::update_generated_content(view* v, style_port* computed) {
  tool::handle<element> hold(this);
  bool changed = false;
  tool::value value = computed ? computed->content_value() : tool::value();
  if (gives_content(value)) {
    tool::ustring t = content_text(v, this, value);
    if (!content) content = new css_content();
    node* old = content->content_text();
    // A new text node is made only when the characters differ, which keeps the old node and its
    // layout through repeated calls.
    if (!old || !(old->chars() == t())) {
      tool::handle<node> fresh(new text(t()));
      fresh->set_parent(this, -1);
      content->text = fresh;
      changed = true;
    }
  } else if (content && content->text) {
    content->text.release();
    changed = true;
  }

  // Elements flagged SYNTHETIC can have content text but get no boxes of their own, which keeps
  // generated boxes from nesting.
  if (!(flags & element_flags::SYNTHETIC)) {
    uint32_t wanted = computed ? computed->generated_boxes() : 0;
    struct slot {
      uint32_t bit;
      uint32_t tag;
      tool::handle<element> css_content::*box;
    };
    // Ties each style bit to its tag and to the member that holds the box, so one loop creates and
    // removes all four kinds.
    static const slot slots[] = {{css_content::AFTER, TAG_AFTER, &css_content::after},
                                 {css_content::BEFORE, TAG_BEFORE, &css_content::before},
                                 {css_content::MARKER, TAG_MARKER, &css_content::marker},
                                 {css_content::SHADE, TAG_SHADE, &css_content::shade}};
    for (const slot& s : slots) {
      if (wanted & s.bit) {
        if (!content) content = new css_content();
        tool::handle<element>& box = content.ptr()->*s.box;
        if (box && box->tag == s.tag) continue;
        box = s.tag == TAG_SHADE ? make_shade_box(this) : make_synthetic(s.tag);
        box->set_parent(this, -1);
        box->edit_extras().logical_owner = this;
        changed = true;
      } else if (content) {
        tool::handle<element>& box = content.ptr()->*s.box;
        if (!box) continue;
        drop_box(box, v);
        changed = true;
      }
    }
  }
  // Layout is dropped once, after all changes, and only for an element already measured.
  if (changed && (flags & element_flags::MEASURED)) drop_layout(v);
}

// The order is the before box, the content, the after box. Content text replaces the real children
// instead of joining them. The marker and shade boxes are not listed, so layout must fetch them
// separately.
void element::layout_children(view* v, tool::array<tool::handle<node>>& out) {
  if (content) {
    if (element* b = content->before_box()) out.push(tool::handle<node>(b));
    if (node* t = content->content_text())
      out.push(tool::handle<node>(t));
    else
      append_layout_nodes(v, children(), out);
    if (element* a = content->after_box()) out.push(tool::handle<node>(a));
    return;
  }
  append_layout_nodes(v, children(), out);
}

// An element with display contents is replaced by its own children in place: A, C(x, y), B gives
// A, x, y, B. From depth 64 on such an element is listed itself, and its style is not looked at.
// Null entries are skipped.
void element::append_layout_nodes(view* v, tool::slice<tool::handle<node>> nodes,
                                  tool::array<tool::handle<node>>& out, int depth) {
  for (const tool::handle<node>& n : nodes) {
    if (!n) continue;
    element* e = as_element(n.ptr());
    // Nesting of display contents is bounded so that a deep tree cannot exhaust the stack.
    if (e && depth < 64) {
      style_port* s = e->used_style_for(v);
      if (s && s->get_display() == DISPLAY_CONTENTS) {
        append_layout_nodes(v, e->children(), out, depth + 1);
        continue;
      }
    }
    out.push(n);
  }
}

}  // namespace html
