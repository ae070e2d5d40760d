// The contexts in which declarations are applied and media conditions evaluated: a document in the
// view that shows it, and an element of it with the record being computed for it.
#pragma once

namespace html {

class document;
class element;
class style;
class view;

class document_context {
 public:
  document_context(document* d, view* v) : doc_(d), view_(v) {}
  virtual ~document_context() = default;
  document* get_document() const { return doc_; }
  view* get_view() const { return view_; }

 private:
  document* doc_;
  view* view_;
};

class element_context : public document_context {
 public:
  element_context(document* d, view* v, element* e, style* target)
      : document_context(d, v), element_(e), style_(target) {}
  element* get_element() const { return element_; }
  style* get_style() const { return style_; }

 private:
  element* element_;
  style* style_;
};

}  // namespace html
