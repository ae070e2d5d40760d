// What the document core needs of the style subsystem: the computed style record and the
// declaration holders it keeps, reached through interfaces the style subsystem implements.
#pragma once
#include <cstdint>
#include "base/resource.h"

namespace html {

class element;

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

// A computed style record. Records are shared between elements and compared by identity.
class style : public tool::resource {
 public:
  virtual int32_t display() const = 0;
  // 0 normal, 1 nowrap, others preserve white space; UNDEFINED_VALUE while not set.
  virtual int32_t white_space() const = 0;
};

// Declaration lists: a tag's default declarations and an element's run-time styles.
class style_prop_list : public tool::resource {};
class style_prop_map : public tool::resource {};
// An element's binding to a style set.
class style_set_holder : public tool::resource {};

// An element's generated content: the boxes made before and after its children.
class css_content : public tool::resource {
 public:
  virtual element* before_box() const = 0;
  virtual element* after_box() const = 0;
};

// Entry points of the style subsystem, installed once at start-up.
class style_services {
 public:
  virtual ~style_services() = default;
  // The process-wide style every element holds until its style is resolved.
  virtual style* null_style() = 0;
  // Builds the per-tag default declarations once the tag table is filled.
  virtual void build_tag_defaults() = 0;
};

void install_style_services(style_services* services);
style_services* installed_style_services();

// The null style of the installed services; null while none are installed.
style* null_style();
inline bool is_null_style(const style* s) { return s == null_style(); }

}  // namespace html
