// Lengths written as calc() run as scripts of the expression language: the conversion to pixels
// evaluates the compiled expression for the element it converts for, in an environment made for
// that element (calc_env). The environment answers the script's names (the sheet's constants, then
// the media variables), the element's attributes and states, a few functions over related elements
// and sizes, and turns lengths into device pixels through the conversion that asked, so that
// percentages resolve against that conversion's bases. Related elements reach the script as
// element objects (element_1) whose attributes, styles and states it may read and whose
// attributes and styles it may change.
#pragma once
#include "base/eval/conduit.h"
#include "base/object.h"
#include "base/value.h"
#include "dom/element.h"
#include "style/values/element_context.h"
#include "style/values/pixels.h"

namespace html {

namespace csss {

class calc_env : public tool::object {
 public:
  // `px` is the conversion that asked; null for a trial run, in which lengths and sizes read as 0
  // and nothing is laid out.
  calc_env(view* v, element* el, bool horizontal, pixels* px)
      : view_(v), el_(el), horizontal_(horizontal), px_(px) {}

  bool get_var(tool::wchars name, tool::value& out) override;
  bool get_attr(tool::wchars name, tool::value& out) override;
  bool get_state(tool::wchars name, tool::value& out) override;
  bool call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& out) override;
  bool to_pixels(const tool::value& v, int32_t& px) override;
  bool is_true() override { return bool(el_); }

  view* get_view() const { return view_; }

 private:
  view* view_;
  tool::handle<element> el_;
  bool horizontal_;
  pixels* px_;
};

// A related element as the script sees it; valid only while the evaluation that made it runs.
class element_1 : public tool::object {
 public:
  element_1(calc_env* env, element* el) : env_(env), el_(el) {}

  bool get_attr(tool::wchars name, tool::value& out) override;
  bool set_attr(tool::wchars name, const tool::value& v) override;
  bool get_prop(tool::wchars name, tool::value& out) override;
  bool set_prop(tool::wchars name, const tool::value& v) override;
  bool get_state(tool::wchars name, tool::value& out) override;
  bool call(tool::wchars, unsigned, const tool::value*, tool::value&) override { return true; }
  bool is_true() override { return bool(el_); }
  uintptr_t type_code() override { return 0xAFED0001u; }

 private:
  calc_env* env_;
  tool::handle<element> el_;
};

}  // namespace csss

// The expression evaluated for the element: undefined, an integer or a ppx length. Undefined
// while the element already evaluates this expression (a script that measures itself) or when
// evaluations nest too deep. A null `px` makes a trial run. Throws the language's run-time errors.
tool::value eval_expression(view* v, element* el, tool::eval::conduit* code, bool horizontal, pixels* px);

// Installs the evaluator of the pixel conversions and the cascade's check (install_style does).
void install_expression_evaluator();

}  // namespace html
