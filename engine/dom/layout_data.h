// html::layout_data: the per-element state that layout computes and painting, hit testing and the
// box queries read. Each layout class has its own subclass; until one takes charge of an element
// the element shares the process-wide default record.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "dom/ports/layout_services.h"
#include "dom/scrollbar.h"

namespace html {

class element;
class node;
class view;

constexpr int32_t UNDEFINED_SIZE = int32_t(0x80000000);

class layout_data : public tool::resource {
 public:
  HALVIR_TYPE_TOKEN(layout_data, tool::resource)

  layout_data() = default;
  ~layout_data() override;
  tool::chars class_name() const override { return tool::chars("layout_data"); }

  // Forgets what layout computed: measured cleared, intrinsic sizes undefined, cache released.
  virtual void drop(view* v);
  virtual int32_t reset_intrinsic();
  // Intrinsic sizes known and the reported box size equal to the measured one.
  virtual bool is_laid_out() const;
  // Takes a child into a block's list of layout children (nothing in the base record).
  virtual void adopt(view* v, element* block, element* child);
  virtual element* next_layout_sibling(const element* child) const;
  virtual element* previous_layout_sibling(const element* child) const;
  // An attribute of the element was set or removed (geometry read from attributes is stale).
  virtual void attribute_changed() {}

  // The record every new element refers to; it lives for the whole process.
  static layout_data* default_instance();

  // A positioned element that takes this record's element as its positioning parent.
  struct dependant {
    tool::handle<element> el;
    int32_t x = 0;
    int32_t y = 0;
    // Layout placed the element at (x, y) since the entry was made; painting only reads entries.
    bool placed = false;
  };

  // The box the last passes gave: the content area plus the inner borders and paddings.
  int32_t width = 0, height = 0;
  // Top-left corner of the box (inside the outer borders and paddings) in the layout parent's box.
  int32_t x = 0, y = 0;
  int32_t content_offset_x = 0, content_offset_y = 0;
  // Intrinsic sizes: min-content width, content height as last laid out, max-content width, and
  // the content height if every child took its maximum height.
  int32_t min_width = UNDEFINED_SIZE, min_height = UNDEFINED_SIZE;
  int32_t max_width = UNDEFINED_SIZE, max_height = UNDEFINED_SIZE;
  // Extent of the content for scrolling.
  int32_t scroll_width = UNDEFINED_SIZE, scroll_height = UNDEFINED_SIZE;
  int32_t box_width = 0, box_height = 0;            // the client (content) area at the last passes
  int32_t reported_width = 0, reported_height = 0;  // as last reported to size listeners
  // Sides are left, top, right, bottom. Borders and paddings outside the box size; insets_a and
  // insets_b are the borders and paddings that box-sizing counts inside it.
  int16_t borders[4] = {};
  int16_t insets_a[4] = {};
  int32_t paddings[4] = {};
  int32_t insets_b[4] = {};
  int32_t margins[4] = {};
  int32_t area[4] = {};  // the icon rectangle in content coordinates
  tool::handle<floats_ctx> floats;
  // Ordered by element identity.
  tool::array<dependant> dependants;
  // The element's own scroll bars; the scroll position they show is the content offset.
  tool::handle<scrollbar> vertical_scrollbar, horizontal_scrollbar;
  // An object layout keeps for the element; released whenever the layout is dropped.
  tool::handle<tool::resource> cache;
  // The layout class in charge; null while no layout class took the element.
  const layout_class* flow = nullptr;
  uint8_t measured = 0;
  uint8_t scrollbars_laid_out = 0;  // 0: the bars get their rectangles before they are painted
  // Pages on which the box begins and ends when the document is cut into pages; 0: not placed.
  int16_t first_page = 0, last_page = 0;
  // The scroll position kept without the bars (x, y) while the element's second flag word says so.
  int32_t kept_scroll_x = 0, kept_scroll_y = 0;
  // The layout epoch at which layout last placed the positioned dependants.
  uint32_t placed_epoch = 0;
};

// A count that moves on whenever an element's layout is dropped or its intrinsic sizes reset, or a
// positioned element joins or leaves a positioning parent's list: places computed under an older
// count may be stale, places computed under the current one still stand.
uint32_t layout_epoch();
void advance_layout_epoch();

// A count that moves on whenever an element's style may have changed what it draws beyond its
// box (a transform, a shadow, a filter, positioning): the painters' record of where each child's
// subtree draws stands while neither this count nor the layout epoch moves.
uint32_t ink_epoch();
void advance_ink_epoch();

// The record of blocks and documents: the boxes the block lays out, which may include elements
// that are not its DOM children.
class block_layout_data : public layout_data {
 public:
  HALVIR_TYPE_TOKEN(block_layout_data, layout_data)

  block_layout_data() = default;
  ~block_layout_data() override;

  void drop(view* v) override;
  void adopt(view* v, element* block, element* child) override;
  element* next_layout_sibling(const element* child) const override;
  element* previous_layout_sibling(const element* child) const override;

  tool::array<tool::handle<element>> layout_children;
  // Nodes of inline content a text block lays out; they may include a layout-only placeholder
  // that is no child of any element.
  tool::array<tool::handle<node>> text_run;
  int32_t baseline = UNDEFINED_SIZE;
  uint8_t mode = 0;  // 1: the height pass distributes heights among flexible children
  // Where each layout child's subtree draws, kept by painting and hit testing to find the
  // children that meet an area without visiting the others; released with the layout.
  tool::handle<tool::resource> children_ink;
};

// The viewport of an SVG root: its size in device-independent pixels, the viewBox (x, y, width,
// height in user units) and the preserveAspectRatio flags (svg_aspect_bits).
struct svg_root_data {
  uint8_t dirty = 1;  // an attribute changed: refreshed on the next use
  float width = 0, height = 0;
  float view_box[4] = {};
  int32_t aspect = 0x24;
  // The style the record was last refreshed with; only compared.
  const void* used_style = nullptr;
};

enum svg_aspect_bits : int32_t {
  SVG_X_MIN = 0x01,
  SVG_X_MAX = 0x02,
  SVG_X_MID = 0x04,
  SVG_Y_MIN = 0x08,
  SVG_Y_MAX = 0x10,
  SVG_Y_MID = 0x20,
  SVG_ASPECT_NONE = 0x40,
  SVG_SLICE = 0x80,
};

// The record of an SVG root inside a document: a block record with the viewport.
class svg_root_layout_data : public block_layout_data, public svg_root_data {
 public:
  HALVIR_TYPE_TOKEN(svg_root_layout_data, block_layout_data)
  void attribute_changed() override { dirty = 1; }
};

// The record of an SVG document: always laid out.
class svg_document_layout_data : public svg_root_layout_data {
 public:
  HALVIR_TYPE_TOKEN(svg_document_layout_data, svg_root_layout_data)

  bool is_laid_out() const override { return true; }
  virtual int flow_kind() const { return 16; }
};

}  // namespace html
