#include "dom/css_property.h"
#include "base/global_lock.h"
#include "base/scope.h"

namespace html::css_property {

namespace {

constexpr uint16_t none = 0xFFFF;

struct builtin {
  const char* name;
  int32_t change_class;
};

const builtin builtin_properties[] = {
    {"direction", 4},
    {"display", 4},
    {"visibility", 4},
    {"clear", 4},
    {"float", 4},
    {"color", 1},
    {"font", 4},
    {"font-family", 4},
    {"font-size", 4},
    {"font-style", 4},
    {"font-variant", 4},
    {"font-variant-ligatures", 4},
    {"font-variant-caps", 4},
    {"font-weight", 4},
    {"font-rendering-mode", 4},
    {"letter-spacing", 3},
    {"line-height", 3},
    {"text-align", 4},
    {"text-decoration", 1},
    {"text-decoration-style", 1},
    {"text-decoration-line", 1},
    {"text-decoration-color", 1},
    {"text-decoration-thickness", 1},
    {"text-indent", 4},
    {"text-overflow", 4},
    {"text-shadow", 1},
    {"text-transform", 4},
    {"white-space", 4},
    {"text-wrap", 4},
    {"word-wrap", 4},
    {"word-break", 4},
    {"tab-size", 4},
    {"text-selection-color", 1},
    {"text-selection-background-color", 1},
    {"text-selection-caret-color", 1},
    {"text-selection", 1},
    {"min-height", 4},
    {"min-width", 4},
    {"max-height", 4},
    {"max-width", 4},
    {"height", 4},
    {"width", 4},
    {"size", 4},
    {"box-sizing", 4},
    {"clip-box", 1},
    {"vertical-align", 4},
    {"content-vertical-align", 4},
    {"horizontal-align", 4},
    {"content-horizontal-align", 4},
    {"background", 1},
    {"background-attachment", 1},
    {"background-color", 1},
    {"background-image", 1},
    {"background-position", 1},
    {"background-position-top", 1},
    {"background-position-left", 1},
    {"background-position-right", 1},
    {"background-position-bottom", 1},
    {"background-repeat", 1},
    {"background-offset", 1},
    {"background-offset-top", 1},
    {"background-offset-left", 1},
    {"background-offset-right", 1},
    {"background-offset-bottom", 1},
    {"background-size", 1},
    {"background-width", 1},
    {"background-height", 1},
    {"background-clip", 1},
    {"background-image-frame", 1},
    {"background-blend-mode", 1},
    {"border", 3},
    {"border-bottom", 3},
    {"border-bottom-color", 1},
    {"border-bottom-style", 1},
    {"border-bottom-width", 4},
    {"border-collapse", 4},
    {"border-color", 1},
    {"border-left", 3},
    {"border-left-color", 1},
    {"border-left-style", 1},
    {"border-left-width", 3},
    {"border-right", 3},
    {"border-right-color", 1},
    {"border-right-style", 1},
    {"border-right-width", 3},
    {"border-style", 1},
    {"border-top", 3},
    {"border-top-color", 1},
    {"border-top-style", 1},
    {"border-top-width", 3},
    {"border-width", 3},
    {"margin", 3},
    {"margin-bottom", 3},
    {"margin-left", 3},
    {"margin-right", 3},
    {"margin-top", 3},
    {"padding", 3},
    {"padding-bottom", 3},
    {"padding-left", 3},
    {"padding-right", 3},
    {"padding-top", 3},
    {"list-style", 1},
    {"list-style-image", 1},
    {"list-style-position", 1},
    {"list-style-type", 1},
    {"list-marker-color", 1},
    {"list-marker-size", 1},
    {"list-marker-style", 1},
    {"overflow", 3},
    {"overflow-x", 3},
    {"overflow-y", 3},
    {"cursor", 1},
    {"outline-color", 1},
    {"outline-width", 1},
    {"outline-style", 1},
    {"outline-offset", 1},
    {"outline", 1},
    {"image-rendering", 1},
    {"z-index", 1},
    {"position", 3},
    {"left", 3},
    {"right", 3},
    {"top", 3},
    {"bottom", 3},
    {"content", 4},
    {"border-spacing", 3},
    {"border-spacing-x", 3},
    {"border-spacing-y", 3},
    {"opacity", 1},
    {"outline-shift", 1},
    {"outline-shift-x", 1},
    {"outline-shift-y", 1},
    {"border-radius", 1},
    {"border-top-right-radius", 1},
    {"border-bottom-right-radius", 1},
    {"border-bottom-left-radius", 1},
    {"border-top-left-radius", 1},
    {"border-top-right-radius-x", 1},
    {"border-top-right-radius-y", 1},
    {"border-bottom-right-radius-x", 1},
    {"border-bottom-right-radius-y", 1},
    {"border-bottom-left-radius-x", 1},
    {"border-bottom-left-radius-y", 1},
    {"border-top-left-radius-x", 1},
    {"border-top-left-radius-y", 1},
    {"filter", 1},
    {"backdrop-filter", 1},
    {"transform-origin", 1},
    {"transform-origin-x", 1},
    {"transform-origin-y", 1},
    {"transform", 1},
    {"page-break-before", 4},
    {"page-break-after", 4},
    {"page-break-inside", 4},
    {"box-shadow", 1},
    {"fill", 1},
    {"fill-opacity", 1},
    {"fill-rule", 1},
    {"stroke", 1},
    {"stroke-width", 1},
    {"stroke-linecap", 1},
    {"stroke-linejoin", 1},
    {"stroke-miterlimit", 1},
    {"stroke-dasharray", 1},
    {"stroke-dashoffset", 1},
    {"stroke-opacity", 1},
    {"stop-color", 1},
    {"stop-opacity", 1},
    {"marker", 1},
    {"marker-start", 1},
    {"marker-mid", 1},
    {"marker-end", 1},
    {"flow", 4},
    {"scroll-manner", 1},
    {"scroll-manner-x", 1},
    {"scroll-manner-y", 1},
    {"behavior", 4},
    {"foreground", 1},
    {"foreground-attachment", 1},
    {"foreground-color", 1},
    {"foreground-image", 1},
    {"foreground-position", 1},
    {"foreground-position-top", 1},
    {"foreground-position-left", 1},
    {"foreground-position-right", 1},
    {"foreground-position-bottom", 1},
    {"foreground-repeat", 1},
    {"foreground-size", 1},
    {"foreground-width", 1},
    {"foreground-height", 1},
    {"foreground-clip", 1},
    {"foreground-image-frame", 1},
    {"foreground-image-cursor", 1},
    {"foreground-blend-mode", 1},
    {"role", 1},
    {"transition", 1},
    {"transition-delay", 1},
    {"transition-duration", 1},
    {"transition-property", 1},
    {"transition-timing-function", 1},
    {"animation", 1},
    {"animation-name", 1},
    {"animation-duration", 1},
    {"animation-delay", 1},
    {"animation-iteration-count", 1},
    {"animation-direction", 1},
    {"animation-timing-function", 1},
    {"animation-fill-mode", 1},
    {"animation-play-state", 1},
    {"prototype", 4},
    {"aspect", 4},
    {"background-image-transformation", 1},
    {"foreground-image-transformation", 1},
    {"vertical-scrollbar", 1},
    {"horizontal-scrollbar", 1},
    {"context-menu", 1},
    {"style-set", 4},
    {"style-set-base", 1},
    {"appearance", 4},
    {"hit-margin", 1},
    {"accept-drop", 1},
    {"draggable", 1},
    {"drop", 1},
    {"hover-on!", 1},
    {"hover-off!", 1},
    {"active-on!", 1},
    {"active-off!", 1},
    {"focus-on!", 1},
    {"focus-off!", 1},
    {"click!", 1},
    {"value-changed!", 1},
    {"size-changed!", 1},
    {"assigned!", 1},
    {"validate!", 1},
    {"key-on!", 1},
    {"key-off!", 1},
    {"double-click!", 1},
    {"timer!", 1},
    {"animation-step!", 1},
    {"animation-end!", 1},
    {"animation-start!", 1},
    {"background-gradient", 1},
    {"foreground-gradient", 1},
    {"mapping", 1},
    {"popup-position", 1},
    {"popup-anchor-reference-point", 1},
    {"popup-reference-point", 1},
    {"popup-attachment", 1},
    {"zoom", 4},};

// The name up to its first 0 byte.
tool::chars until_zero(tool::chars name) {
  size_t n = 0;
  while (n < name.length && name[n]) ++n;
  return tool::chars(name.start, n);
}

}  // namespace

registry::registry(int node_limit)
    : node_limit_(node_limit < 0 ? 0 : node_limit > max_nodes ? max_nodes : node_limit) {}

// Characters are compared byte for byte; the name's terminating 0 ends the walk at the node whose
// equal link holds the 1-based entry number.
int registry::lookup(tool::chars text) const {
  tool::chars name = until_zero(text);
  if (nodes_.is_empty()) return -1;
  size_t at = 0;
  uint16_t n = 0;
  while (n != none) {
    const node& nd = nodes_[n];
    uint8_t c = at < name.length ? uint8_t(name[at]) : 0;
    if (c < nd.ch)
      n = nd.low;
    else if (c > nd.ch)
      n = nd.high;
    else if (c == 0)
      return nd.equal == none ? -1 : int(nd.equal) - 1;
    else {
      ++at;
      n = nd.equal;
    }
  }
  return -1;
}

int registry::intern(tool::chars text) {
  tool::chars name = until_zero(text);
  size_t at = 0;
  // where the search fell off: the node and which of its links gets the first new node
  int from = -1;
  uint16_t node::*link = nullptr;
  for (uint16_t n = nodes_.is_empty() ? none : 0; n != none;) {
    const node& nd = nodes_[n];
    uint8_t c = at < name.length ? uint8_t(name[at]) : 0;
    if (c == nd.ch && c == 0) return int(nd.equal) - 1;
    link = c < nd.ch ? &node::low : c > nd.ch ? &node::high : &node::equal;
    if (c == nd.ch) ++at;
    from = n;
    n = nd.*link;
  }
  // the rest of the name, its terminating node, and the entry number in a 16-bit link
  size_t needed = name.length - at + 1;
  if (size_t(nodes_.length()) + needed > size_t(node_limit_) || entries_.length() + 1 >= int(none)) return -1;
  int first = nodes_.length();
  int id = entries_.push(entry{tool::string(name), 0});
  if (id < 0) return -1;
  if (!nodes_.size(first + int(needed))) {
    entries_.size(id);
    return -1;
  }
  for (size_t i = at, k = size_t(first); i <= name.length; ++i, ++k) {
    bool last = i == name.length;
    uint8_t c = last ? 0 : uint8_t(name[i]);
    nodes_[int(k)] = node{c, none, last ? uint16_t(id + 1) : uint16_t(k + 1), none};
  }
  if (from >= 0) nodes_[from].*link = uint16_t(first);
  return id;
}

int registry::set(tool::chars name, int32_t change_class) {
  int id = intern(name);
  if (id >= 0) entries_[id].change_class = change_class;
  return id;
}

tool::string registry::name(int id) const {
  if (id == -1) return tool::string();
  if (id < 0 || id >= entries_.length()) id = 0;
  return entries_[id].name;
}

int32_t registry::change_class(int id) const {
  if (id < 0 || id >= entries_.length()) return CHANGE_NONE;
  return entries_[id].change_class;
}

registry& process_registry() {
  static registry* r = new registry();  // lives until the process ends
  return *r;
}

int register_property(tool::chars name, int32_t change_class) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_registry().set(name, change_class);
}

int symbol(tool::chars name) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_registry().intern(name);
}

int lookup(tool::chars name) { return process_registry().lookup(name); }
tool::string name(int id) { return process_registry().name(id); }
int32_t change_class(int id) { return process_registry().change_class(id); }

void register_builtin_properties() {
  for (const builtin& b : builtin_properties) register_property(tool::chars(b.name), b.change_class);
}

}  // namespace html::css_property
