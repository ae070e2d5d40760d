// Implemented by: engine/style/
// What the document core needs of the style subsystem: the computed style record and the
// declaration sources it keeps, reached through interfaces the style subsystem implements.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"

namespace html {

class element;
class node;
class view;
// Defined by the style subsystem; the tree only passes them through.
class element_context;
class style;

// Values of the display field of a computed style.
enum display_value : int32_t {
  DISPLAY_NONE = 0,
  DISPLAY_INLINE = 1,
  DISPLAY_INLINE_BLOCK = 2,
  DISPLAY_BLOCK = 3,
  DISPLAY_CONTENTS = 4,
  DISPLAY_LIST_ITEM = 5,
  DISPLAY_TABLE = 6,
  DISPLAY_INLINE_TABLE = 7,
  DISPLAY_ROW_GROUP = 8,
  DISPLAY_TABLE_ROW = 9,
  DISPLAY_TABLE_CELL = 10,
};

// Integer style fields hold this while undefined, and the next value for "inherit".
constexpr int32_t UNDEFINED_VALUE = int32_t(0x80000000);
constexpr int32_t INHERIT_VALUE = int32_t(0x80000001);

enum visibility_value : int32_t {
  VISIBILITY_VISIBLE = 0,
  VISIBILITY_HIDDEN = 1,
  VISIBILITY_COLLAPSE = 2,
  VISIBILITY_NONE = 3,
};

enum position_value : int32_t {
  POSITION_STATIC = 0,
  POSITION_RELATIVE = 1,
  POSITION_ABSOLUTE = 2,
  POSITION_FIXED = 3,
  POSITION_POPUP = 4,
};

enum overflow_value : int32_t {
  OVERFLOW_VISIBLE = 0,
  OVERFLOW_HIDDEN = 1,
  OVERFLOW_SCROLL = 2,
  OVERFLOW_AUTO = 3,
  OVERFLOW_HIDDEN_SCROLL = 4,
  OVERFLOW_SCROLL_INDICATOR = 5,
};

enum flow_value : int32_t {
  FLOW_DEFAULT = 0,
  FLOW_VERTICAL = 1,
  FLOW_HORIZONTAL = 2,
  FLOW_HORIZONTAL_WRAP = 3,
  FLOW_VERTICAL_WRAP = 4,
  FLOW_GRID = 5,
  FLOW_TABLE = 7,
  FLOW_TABLE_FIXED = 8,
  FLOW_STACK = 9,
  FLOW_TEXT = 10,
  FLOW_TABLE_ROW = 11,
  FLOW_COLUMNS = 13,
  FLOW_NULL = 14,
  FLOW_SVG = 16,
  FLOW_SVG_ELEMENT = 17,
};

// Neither undefined nor inherit.
constexpr bool is_set(int32_t v) { return v != UNDEFINED_VALUE && v != INHERIT_VALUE; }

// Every source of declarations: declaration lists, runtime style maps, rules and computed styles.
// The tree holds tag defaults and runtime styles through it; the cascade applies them.
class style_prop_bag : public tool::resource {
 public:
  // Applies this source to the target in the normal pass (0) or the important pass (1); the key
  // says which parts a computed style used as a source contributes.
  virtual bool apply(element_context& ctx, style& target, uint32_t key, int pass) = 0;
  // Puts this source's variables into the target's.
  virtual void apply_variables(element_context& ctx, style& target) = 0;
  // The form used when styling marked text runs; only rules answer it.
  virtual bool apply_for_marks(element_context&, style&, uint32_t /*key*/, uint16_t /*marks*/) {
    return false;
  }
  // Store the style set (or base set) the source names into the string; nothing when none.
  virtual void style_set_name(tool::string& /*name*/) const {}
  virtual void style_set_base_name(tool::string& /*name*/) const {}
  // Stores the appearance code the source sets, if any, and returns it (UNDEFINED_VALUE: none).
  virtual int32_t appearance(int32_t& code) const = 0;
  virtual bool has_important() const { return false; }
  virtual bool is_reserved_kind() const { return false; }
  virtual bool is_prop_list() const { return false; }
  virtual bool is_runtime_map() const { return false; }
  // A runtime style map: sets (or, with the undefined value, removes) one property; true when the
  // map changed. Other sources refuse.
  virtual bool set_property(uint32_t /*property*/, const tool::value& /*v*/) { return false; }
  // A runtime style map: the largest change class of the properties set through it.
  virtual int32_t change_class() const { return 0; }
  virtual bool is_style() const { return false; }
  virtual bool is_rule() const { return false; }
  // What scripts see of the source when they inspect an element's styles.
  virtual tool::value to_value() const = 0;
};

// The computed style as the tree reads it. The style subsystem's record (html::style) implements
// it; records are shared between elements and compared by identity.
class style_port : public style_prop_bag {
 public:
  virtual int32_t get_display() const = 0;
  virtual int32_t get_visibility() const = 0;
  virtual int32_t get_position() const = 0;
  // The "float" entry when it holds a float keyword (0 none, 1 left, 2 right), else 0.
  virtual int32_t get_float() const = 0;
  virtual int32_t get_overflow_x() const = 0;
  virtual int32_t get_overflow_y() const = 0;
  virtual int32_t get_flow() const = 0;
  // The resolved direction code; 3 exchanges left and right.
  virtual int32_t get_direction() const = 0;
  virtual int32_t get_z_index() const = 0;
  virtual bool has_transform() const = 0;
  // The one-byte flag that makes a visible element paint a box of its own.
  virtual bool paints_box() const = 0;
  // Offset of side 0 to 3 (left, top, right, bottom): undefined when not given, the keyword
  // length "auto" for auto.
  virtual tool::value offset(int side) const = 0;
  // 0 normal, 1 nowrap, others preserve white space; UNDEFINED_VALUE while not set.
  virtual int32_t get_white_space() const = 0;
  // Which generated boxes the element's rules ask for: the bits of css_content's boxes.
  virtual uint32_t generated_boxes() const { return 0; }
  // The "content" value; undefined when none was given.
  virtual tool::value content_value() const { return tool::value(); }
};

// An element's binding to a style set.
class style_set_holder : public tool::resource {
 public:
  // An element keeps the holder it made itself when its styles are reset; a holder reached
  // through an ancestor is let go.
  virtual bool belongs_to(const element* e) const = 0;
};

// A document's style store: the rules of its sheets and the styles interned for its elements.
class style_bag_port : public tool::resource {
 public:
  virtual void clear() = 0;
  // Releases the shared render handles of the interned styles, the last style first.
  virtual void drop_render_handles() = 0;
  // Whether a selector of the store tests the attribute.
  virtual bool uses_attribute(uint32_t) const { return false; }
  // Re-evaluates the media conditions of the store's rules for the document in the view (after its
  // media generation moved on); true when one of them now holds differently.
  virtual bool media_results_changed(view*, element*) { return true; }
};

// An element's generated content: the boxes made before and after its children, its list marker
// and its shade, and the text of its "content" value, which stands in for its children in layout.
// Each is null when absent.
class css_content : public tool::resource {
 public:
  // The bits of generated_boxes().
  static constexpr uint32_t BEFORE = 0x10000;
  static constexpr uint32_t AFTER = 0x20000;
  static constexpr uint32_t MARKER = 0x40000;
  static constexpr uint32_t SHADE = 0x80000;

  css_content();
  ~css_content() override;
  element* before_box() const { return before.ptr(); }
  element* after_box() const { return after.ptr(); }
  element* marker_box() const { return marker.ptr(); }
  element* shade_box() const { return shade.ptr(); }
  node* content_text() const { return text.ptr(); }

  tool::handle<element> before, after, marker, shade;
  tool::handle<node> text;
};

// Entry points of the style subsystem, installed once at start-up.
class style_services {
 public:
  virtual ~style_services() = default;
  // The process-wide style every element holds until its style is resolved.
  virtual style_port* null_style() = 0;
  // Builds the per-tag default declarations once the tag table is filled.
  virtual void build_tag_defaults() = 0;
  // Resolves the element's used and computed styles for the view (the cascade); with force the
  // style is computed even when the element has one.
  virtual void resolve_style(element* el, view* v, bool force) = 0;
  // An empty style store without a parent store.
  virtual tool::handle<style_bag_port> make_style_bag() = 0;
  // An empty runtime style map for an element; null when the services have none.
  virtual tool::handle<style_prop_bag> make_runtime_styles() { return nullptr; }
  // Parses the text as the value of the property into the runtime style map; false when the
  // text gives no value.
  virtual bool parse_runtime_style(style_prop_bag& /*map*/, element* /*doc*/, int /*property*/,
                                   tool::wchars /*text*/) {
    return false;
  }
  // The runtime styles applied to the element's computed style in place (see element).
  virtual style_port* apply_runtime_styles(element* el, view* v, element* doc, bool apply_changes);
  // Carries a change of the element's computed style into the element and the view (see element).
  virtual void apply_style_change(element* /*el*/, view* /*v*/, element* /*doc*/) {}
  // The element's style for text carrying the marks: its rules for those marks applied over its
  // used style (the used style itself when none applies); null without services.
  virtual tool::handle<style_port> style_for_marks(element* /*el*/, view* /*v*/, uint16_t /*marks*/) {
    return nullptr;
  }
};

void install_style_services(style_services* services);
style_services* installed_style_services();

// The null style of the installed services; null while none are installed.
style_port* null_style();
inline bool is_null_style(const style_port* s) { return s == null_style(); }

}  // namespace html
