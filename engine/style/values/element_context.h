// The context a style value is evaluated in: the document and view, the element (counted) and,
// while a style is being computed, that style. Conversions to pixels read the resolution from the
// context's provider and the font sizes and zoom from its font basis.
#pragma once
#include <cmath>
#include <cstdint>
#include "base/resource.h"
#include "base/value.h"
#include "dom/element.h"
#include "dom/ports/view.h"
#include "graphics/resolution.h"

namespace html {

class view;
class style;

// What the element's computed style says about fonts and zoom, in the units the conversions use.
// Callers fill it from the computed style; zero sizes and infinite zooms mean "not set".
struct font_basis {
  int32_t font_size = 0;          // the element's computed font size, thousandths of a point
  int32_t root_font_size = 0;     // the same for its document's root
  float zero_advance = INFINITY;  // advance of the digit "0" in the element's font, device pixels
  float zoom = INFINITY;          // the element's own zoom
  float parent_zoom = INFINITY;   // its parent's zoom
  bool has_parent = false;
  // The style's colour, for currentcolor; the null colour while the context carries no style.
  uint64_t color = 0x8000000000000000ull;
  bool has_style = false;
};

// Custom variables as an element sees them: its own run-time variables, then its style's, then its
// ancestors', the nearest first. The cascade implements it over the element tree.
class variable_scope {
 public:
  virtual ~variable_scope() = default;
  virtual bool lookup_variable(const tool::string& name, tool::value& out) = 0;
};

class context {
 public:
  virtual ~context() = default;
  virtual element* document() const = 0;
  virtual html::view* view() const = 0;
};

class document_context : public context {
 public:
  document_context(element* doc, html::view* v) : doc_(doc), view_(v) {}
  element* document() const override { return doc_; }
  html::view* view() const override { return view_; }

 private:
  element* doc_;
  html::view* view_;
};

class element_context : public document_context {
 public:
  // The document is the element's document. Without a provider of its own the context converts
  // with the view's (its resolution and viewport), and viewport-relative lengths set the view's flag.
  element_context(html::view* v, element* el, gool::resolution_provider* provider = nullptr)
      : document_context(el ? el->get_document() : nullptr, v),
        uses_viewport_units(v ? v->viewport_units_flag() : nullptr),
        element_(el),
        provider_(provider ? provider
                  : v      ? v->resolution_source()
                           : nullptr) {}

  virtual element* elem() const { return element_.ptr(); }
  virtual html::style* style() const { return style_; }
  void set_style(html::style* s) { style_ = s; }

  // The view's provider when one was given, else the process default.
  // The given provider, else the view's (its resolution and logical-pixels flag), else the
  // process default.
  gool::resolution_provider& provider() const {
    if (provider_) return *provider_;
    if (html::view* v = view())
      if (gool::resolution_provider* p = v->resolution_source()) return *p;
    return gool::default_resolution_provider();
  }

  // Where variables are looked up; none found while no scope is set.
  bool lookup_variable(const tool::string& name, tool::value& out) const {
    return variables && variables->lookup_variable(name, out);
  }

  font_basis basis;
  variable_scope* variables = nullptr;
  // The view's flag that viewport units set; none when null.
  int32_t* uses_viewport_units = nullptr;

 private:
  tool::handle<element> element_;
  html::style* style_ = nullptr;
  gool::resolution_provider* provider_;
};

}  // namespace html
