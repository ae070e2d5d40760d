// html::svg_document: a document whose root is SVG; it lays itself out through the SVG layout.
#pragma once
#include "dom/document.h"

namespace html {

class svg_document : public document {
 public:
  HALVIR_TYPE_TOKEN(svg_document, document)

  svg_document(tool::chars url_text, uint32_t tag_id);

  tool::chars class_name() const override { return tool::chars("svg_document"); }
  int flow_kind() const override { return FLOW_SVG; }
  bool is_svg_root() const override { return true; }
  // root_style when set; else the parent's used style; else the view's default.
  style_port* base_style(view* v) override;

  tool::handle<style_port> root_style;

 protected:
  svg_document(const svg_document& src, copy_of c) : document(src, c) {}
  tool::handle<document> make_copy() const override;
};

}  // namespace html
