#include "style/sheets/calc_env.h"

#include <algorithm>
#include <cmath>

#include "base/debug_output.h"
#include "base/eval/vm.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "style/cascade/style.h"
#include "style/selectors/selector.h"
#include "style/sheets/css_parser.h"
#include "style/sheets/element_cascade.h"
#include "style/sheets/style_bag.h"
#include "style/values/length_expression.h"
#include "style/values/value_eval.h"

namespace html {

namespace {

// The state bits a script may read: the element's own states (bits 0 to 43 and 56 to 58).
constexpr uint64_t readable_states = 0x070000FFFFFFFFFFull;
// Evaluations that may nest on one thread (lengths whose scripts convert lengths of other scripts).
constexpr int max_nesting = 16;

thread_local int nesting = 0;

bool is_length_function(const tool::value& v) {
  return v.is_function() && v.get_function()->name() == tool::wchars(u"length");
}

tool::string narrow(tool::wchars name) { return tool::ustring_to_ansi(name); }

// The attribute symbol of a name the script wrote.
uint32_t attribute_symbol(tool::wchars name) { return tool::intern_symbol(narrow(name).c_str()); }

// A state as scripts read it: "index" (the 1-based position among the parent's element children),
// else the bit of a state name in the word; false for other names.
bool state_of(element* el, element_state word, tool::wchars name, tool::value& out) {
  if (name == tool::wchars(u"index")) {
    out = tool::value(el->parent_element() ? el->element_index() + 1 : 1);
    return true;
  }
  uint64_t mask = 0;
  tool::string n = narrow(name);
  if (!state_flag_by_name(tool::chars(n.c_str(), n.length()), mask)) return false;
  out = tool::value((uint64_t(word) & mask & readable_states) != 0);
  return true;
}

// The text read as a number with an optional unit, else as a literal (a word stays a string).
tool::value typed_text(const tool::ustring& text) {
  tool::value v = tool::parse_number(text());
  return v.is_undefined() ? tool::parse(text) : v;
}

// A call's argument as a 1-based index: enumeration values and floats give their whole number.
int index_argument(const tool::value& v) {
  if (v.is_float()) return int(std::clamp(v.get_double(), -1e9, 1e9));
  return v.get_int();
}

// Ends the evaluation of a pair when the run ends, by error too.
struct evaluation_scope {
  evaluation_scope(document* d, element* el, tool::eval::conduit* code) : doc(d), el(el), code(code) {
    ++nesting;
  }
  ~evaluation_scope() {
    --nesting;
    if (doc) doc->end_evaluation(el, code);
  }
  tool::handle<document> doc;
  element* el;
  tool::eval::conduit* code;
};

// The run itself: the script's own result, undefined when it is not run.
tool::value run_expression(tool::handle<csss::calc_env>& env, view* v, element* el, tool::eval::conduit* code,
                           bool horizontal, pixels* px) {
  if (!el || !code || nesting >= max_nesting) return {};
  document* doc = as_document(el->get_document());
  if (doc && !doc->begin_evaluation(el, code)) return {};
  evaluation_scope scope(doc, el, code);
  env = new csss::calc_env(v, el, horizontal, px);
  tool::eval::vm run(code, env.ptr(), env.ptr());
  return run.run();
}

void report(const length_expression& e, const tool::eval::eval_runtime_error& err) {
  if (e.reported.exchange(true)) return;  // once per expression: layout converts it again and again
  tool::string text = tool::ustring_to_utf8(e.text());
  debug_printf(1, 2, "calc(%s): %s at (%s(%d))\n", text.c_str(), err.message.c_str(), err.source.c_str(),
               err.line);
}

float evaluate(pixels& px, const length_triple& l, bool horizontal) {
  auto* e = dynamic_cast<length_expression*>(l.value_part().expr());
  if (!e) return 0;
  try {
    tool::value r = eval_expression(px.ctx.view(), px.ctx.elem(), e->code, horizontal, &px);
    return float(r.is_length() ? r.thousandths() / 1000 : r.get_int());
  } catch (const tool::eval::eval_runtime_error& err) {
    report(*e, err);
    return 0;
  }
}

// A trial run in the element's context with every size read as 0: names, functions and the type
// of the result are checked, nothing is laid out.
bool evaluable(const element_context& ctx, const tool::value& v) {
  length_expression* e = value_length_expression(v);
  if (!e || !ctx.elem()) return true;
  try {
    tool::handle<csss::calc_env> env;
    tool::value r = run_expression(env, ctx.view(), ctx.elem(), e->code, true, nullptr);
    return r.is_undefined() || r.is_null() || r.is_int() || r.is_float() || r.is_length() ||
           is_length_function(r);
  } catch (const tool::eval::eval_runtime_error& err) {
    report(*e, err);
    return false;
  }
}

}  // namespace

namespace csss {

bool calc_env::get_var(tool::wchars name, tool::value& out) {
  document* doc = el_ ? as_document(el_->get_document()) : nullptr;
  if (!doc) return false;
  if (style_bag* bag = css_parser::document_bag(doc)) {
    out = bag->get_const(narrow(name));
    if (!out.is_undefined()) return true;
  }
  return doc->media_var_value(name, out);
}

bool calc_env::get_attr(tool::wchars name, tool::value& out) {
  out = tool::value();
  tool::ustring text;
  if (el_ && el_->attributes.get(attribute_symbol(name), text)) out = typed_text(text);
  return true;
}

bool calc_env::get_state(tool::wchars name, tool::value& out) {
  out = tool::value();
  return !el_ || state_of(el_, el_->state, name, out);
}

bool calc_env::call(tool::wchars name, unsigned argc, const tool::value* argv, tool::value& out) {
  out = tool::value();
  if (!el_) return true;
  auto object_of = [&](element* e) {
    if (e) {
      tool::handle<element_1> o = new element_1(this, e);
      out = tool::value::make_native(o.ptr());
    }
    return true;
  };
  if (name == tool::wchars(u"child")) {
    int n = argc ? index_argument(argv[0]) : 0;
    return object_of(n >= 1 && n <= el_->element_child_count() ? el_->nth_element_child(n - 1) : nullptr);
  }
  if (name == tool::wchars(u"parent")) return object_of(el_->parent_element());
  if (name == tool::wchars(u"next"))
    return object_of(el_->parent_element() ? el_->next_element_sibling() : nullptr);
  if (name == tool::wchars(u"previous") || name == tool::wchars(u"prev"))
    return object_of(el_->parent_element() ? el_->previous_element_sibling() : nullptr);
  if (name == tool::wchars(u"children")) {
    out = tool::value(el_->element_child_count());
    return true;
  }
  if (name == tool::wchars(u"text-width")) return true;
  static const struct {
    const char16_t* name;
    used_dimension which;
  } sizes[] = {{u"min-intrinsic-width", used_dimension::min_content_width},
               {u"max-intrinsic-width", used_dimension::max_content_width},
               {u"intrinsic-height", used_dimension::min_content_height},
               {u"min-intrinsic-height", used_dimension::min_content_height},
               {u"max-intrinsic-height", used_dimension::max_content_height}};
  for (const auto& s : sizes)
    if (name == tool::wchars(s.name)) {
      out = tool::value(px_ ? el_->dimension(view_, s.which) : 0);
      return true;
    }
  return false;
}

bool calc_env::to_pixels(const tool::value& v, int32_t& px) {
  px = 0;
  if (!v.is_length() && !is_length_function(v)) return false;
  if (!px_) return true;
  // The conversion that asked measures the length, so percentages take its bases; its own length
  // (this expression) is put back afterwards.
  length_triple asked = px_->length;
  px_->length = eval_length_value(px_->ctx, v);
  float f = horizontal_ ? px_->width_px() : px_->height_px();
  px_->length = asked;
  px = std::isfinite(f) ? int32_t(std::lround(std::clamp(double(f), -2e9, 2e9))) : 0;
  return true;
}

bool element_1::get_attr(tool::wchars name, tool::value& out) {
  out = tool::value();
  tool::ustring text;
  if (el_ && el_->attributes.get(attribute_symbol(name), text))
    out = tool::value::make_string(text, tool::string_kind::plain);
  return true;
}

bool element_1::set_attr(tool::wchars name, const tool::value& v) {
  if (!el_) return true;
  uint32_t id = attribute_symbol(name);
  view* vw = env_ ? env_->get_view() : nullptr;
  tool::ustring present;
  bool has = el_->attributes.get(id, present);
  if (v.is_undefined()) {
    if (has) el_->remove_attribute(id, vw);
    return true;
  }
  tool::ustring text = tool::value_to_text(v);
  if (!has || !(present == text)) el_->set_attribute(id, text, vw);
  return true;
}

bool element_1::get_prop(tool::wchars name, tool::value& out) {
  out = tool::value();
  if (!el_) return true;
  if (style* s = as_style_record(el_->used_style_for(env_ ? env_->get_view() : nullptr))) {
    tool::string n = narrow(name);
    out = s->get_property_by_name(tool::chars(n.c_str(), n.length()));
  }
  return true;
}

bool element_1::set_prop(tool::wchars name, const tool::value& v) {
  if (!el_) return true;
  tool::string n = narrow(name);
  el_->set_runtime_style(css_property::symbol(tool::chars(n.c_str(), n.length())), v);
  return true;
}

bool element_1::get_state(tool::wchars name, tool::value& out) {
  out = tool::value();
  return !el_ || state_of(el_, el_->get_state(true), name, out);
}

}  // namespace csss

tool::value eval_expression(view* v, element* el, tool::eval::conduit* code, bool horizontal, pixels* px) {
  tool::handle<csss::calc_env> env;
  tool::value r = run_expression(env, v, el, code, horizontal, px);
  if (env && (r.is_length() || is_length_function(r))) {
    int32_t p = 0;
    env->to_pixels(r, p);
    return tool::value::make_thousandths(
        int32_t(std::clamp<int64_t>(int64_t(p) * 1000, INT32_MIN, INT32_MAX)), tool::length_unit::ppx);
  }
  return r.is_undefined() ? r : tool::value(r.get_int());
}

void install_expression_evaluator() {
  pixels::expression_evaluator e;
  e.evaluate = &evaluate;
  e.evaluable = &evaluable;
  pixels::set_expression_evaluator(e);
}

}  // namespace html
