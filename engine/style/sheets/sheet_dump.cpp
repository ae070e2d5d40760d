#include "style/sheets/sheet_dump.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "style/sheets/style_bag.h"
#include "style/sheets/style_prop_list.h"

namespace html {

namespace {

// Nested style sets are shown at most this deep.
constexpr int max_dump_depth = 16;

tool::string text_of(const tool::value& v) {
  tool::ustring t = tool::value_to_text(v, u"?");
  return tool::ustring_to_utf8(t());
}

tool::string trimmed(tool::wchars w) {
  while (w.length && (w[0] == ' ' || w[0] == '\n' || w[0] == '\r' || w[0] == '\t')) w = w.sub(1);
  while (w.length && (w[w.length - 1] == ' ' || w[w.length - 1] == '\n' || w[w.length - 1] == '\r' ||
                      w[w.length - 1] == '\t'))
    w = w.sub(0, w.length - 1);
  return tool::ustring_to_utf8(w);
}

void line(tool::string& out, int indent, const tool::string& text) {
  for (int i = 0; i < indent; ++i) out += tool::chars("  ");
  out += text;
  out += '\n';
}

void dump_declarations(tool::string& out, int indent, const style_prop_list* list) {
  if (!list) return;
  for (const declaration& d : list->declarations)
    line(out, indent,
         tool::string::format("%s: %s", css_property::name(d.property).c_str(), text_of(d.value).c_str()));
  for (const declaration& d : list->important)
    line(out, indent,
         tool::string::format("%s: %s !important", css_property::name(d.property).c_str(),
                              text_of(d.value).c_str()));
  for (const auto& e : list->variables.entries())
    line(out, indent, tool::string::format("--%s: %s", e.key.c_str(), text_of(e.value).c_str()));
  for (const auto& e : list->custom_properties.entries())
    line(out, indent, tool::string::format("-%s: %s", e.key.c_str(), text_of(e.value).c_str()));
}

void dump_bag(tool::string& out, int indent, const style_bag& bag, int depth) {
  for (const tool::handle<style_def>& r : bag.rules) {
    line(out, indent,
         tool::string::format("rule \"%s\" origin \"%s\" seq %d level %d line %d%s",
                              trimmed(r->selector_text()).c_str(), r->origin.c_str(), int(r->sequence),
                              int(r->level), int(r->line), r->media ? " media" : ""));
    dump_declarations(out, indent + 1, r->declarations);
  }
  bag.constants.each([&](const tool::ustring&, const tool::handle<style_bag::const_def>& c) {
    if (c)
      line(out, indent,
           tool::string::format("const %s = %s origin \"%s\"", c->name.c_str(), text_of(c->value).c_str(),
                                c->origin.c_str()));
  });
  bag.mixins.each([&](const tool::ustring& name, const tool::handle<mixin>& m) {
    tool::string head = tool::string("mixin ") + tool::ustring_to_utf8(name())();
    if (m && m->parameters.length()) {
      head += '(';
      for (int i = 0; i < m->parameters.length(); ++i) {
        if (i) head += tool::chars(", ");
        head += tool::ustring_to_utf8(m->parameters[i]());
      }
      head += ')';
    }
    line(out, indent, head);
    if (m)
      for (const mixin::item& item : m->items) {
        tool::string values;
        for (int i = 0; i < item.values.length(); ++i) {
          if (i) values += ' ';
          values += text_of(item.values[i]);
        }
        line(out, indent + 1, tool::string::format("%s: %s", item.property.c_str(), values.c_str()));
      }
  });
  bag.keyframe_sets.each([&](const tool::ustring& name, const tool::handle<keyframes>& k) {
    line(out, indent, tool::string("keyframes ") + tool::ustring_to_utf8(name())());
    if (!k) return;
    for (const keyframes::frame& f : k->frames) {
      line(out, indent + 1, tool::string::format("at %g", double(f.position)));
      for (const keyframes::declaration& d : f.declarations) {
        tool::string values;
        for (int i = 0; i < d.values.length(); ++i) {
          if (i) values += ' ';
          values += text_of(d.values[i]);
        }
        line(out, indent + 2,
             tool::string::format("%s: %s", css_property::name(d.property).c_str(), values.c_str()));
      }
    }
  });
  bag.child_sets.each([&](const tool::string& name, const tool::handle<style_bag>& set) {
    line(out, indent, tool::string::format("set %s", name.c_str()));
    if (set && depth < max_dump_depth) dump_bag(out, indent + 1, *set, depth + 1);
  });
}

}  // namespace

tool::string dump_style_bag(const style_bag& bag) {
  tool::string out;
  dump_bag(out, 0, bag, 0);
  return out;
}

}  // namespace html
