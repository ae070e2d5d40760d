// The text layout of script drawing over a detached "TEXT" element laid out as a text block:
// the application makes one that belongs to no view (it reads as empty and draws nothing until a
// view's document styles it); a view makes one bound to its document. The element is laid out on
// the first read or drawing after each change and drawn without clipping.
#pragma once
#include "dom/element.h"
#include "graphics/text_layout.h"
#include "layout/text/text_flow.h"

namespace html {

class style;

class script_text_layout : public gool::text_layout {
 public:
  HALVIR_TYPE_TOKEN(script_text_layout, gool::text_layout)

  script_text_layout();
  ~script_text_layout() override;

  void set_text(tool::wchars text) override;
  tool::ustring text() const override;
  // The element's parent and layout owner (so that it is styled and laid out under it), and its
  // class when the text is not empty.
  void set_class(element* parent, tool::wchars class_text);
  void change_class(tool::wchars class_text) override;
  void set_style(tool::wchars style_text) override;
  // The computed style becomes the element's style (text drawn with a graphics object's style).
  void set_styles(style* s);
  void set_width(float width) override;
  bool ensure_layout() override;
  gool::sizef box_size() override;
  float layout_metric() override;
  float min_content_width() override;
  float max_content_width() override;
  void set_height(float height) override;
  float first_baseline() override;
  int32_t line_count() override;
  gool::text_line_metrics line_metrics(int32_t index) override;
  void draw(gool::graphics* g, gool::pointf at, uint32_t argb) override;

  element* text_element() const { return element_; }

 private:
  view* view_of() const;
  // The flow when the element is laid out, else null.
  tflow::text_flow* flow() const;

  tool::handle<element> element_;
  int32_t width_ = int32_t(0x80000000);   // undefined: the max-content width
  int32_t height_ = int32_t(0x80000000);  // undefined: the content's height
  int32_t min_content_ = 0, max_content_ = 0;
  bool laid_out_ = false;
};

// A text layout holding the text that belongs to no view (the application's).
tool::handle<gool::text_layout> make_text_layout(tool::wchars text);
// A text layout holding the text, styled in the view's document.
tool::handle<gool::text_layout> make_view_text_layout(view* v, tool::wchars text);

}  // namespace html
