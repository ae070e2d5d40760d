/*
 * Turns values into display text and bounded numbers into a published percentage. For an output,
 * set_value() stores the raw value, format_output() picks the format from the element's type, and
 * set_text() puts the result in the element; the flags it reports then drive the invalid state and
 * the "negative" attribute. For a progress bar, attaching, attribute changes and new values lead
 * either to the busy state or to update(), which clamps the number and publishes the share. Dates
 * that are not local are shifted by the element's time zone before formatting.
 */
#include "controls/output_progress.h"
#include <cmath>
#include <cstdio>
#include "base/datetime.h"
#include "base/locale.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/attribute_names.h"
#include "dom/text.h"
#include "style/values/filter_values.h"

namespace html {

int64_t calendar_timezone_of(const element* el) {
  tool::ustring text;
  if (!el || !el->attributes.get(tool::intern_symbol("timezone"), text) || !text.length())
    return tool::datetime::local_bias();
  // White space may follow the sign and the colon.
  std::string narrow;
  // Only blanks right after a sign or a colon are dropped, so "+ 5: 30" becomes "+5:30". Blanks
  // elsewhere are left for the parser to judge.
  for (char16_t c : text()) {
    if ((c == u' ' || c == u'\t') && !narrow.empty() &&
        (narrow.back() == '+' || narrow.back() == '-' || narrow.back() == ':'))
      continue;
    // Text outside ASCII cannot be narrowed to char, so it gives a zero offset, not the system's.
    if (c > 0x7F) return 0;
    narrow += char(c);
  }
  return tool::datetime::parse_offset(tool::chars(narrow.c_str(), narrow.size()));
}

namespace behavior {

namespace {

enum class output_kind { text, integer, decimal, currency, date, date_local, time, time_local };

// A missing or unknown type falls back to plain text.
output_kind kind_of(const element* el) {
  tool::ustring t = el->attributes.find(ATTR_TYPE);
  if (t == u"integer") return output_kind::integer;
  if (t == u"decimal") return output_kind::decimal;
  if (t == u"currency") return output_kind::currency;
  if (t == u"date") return output_kind::date;
  if (t == u"date-local") return output_kind::date_local;
  if (t == u"time") return output_kind::time;
  if (t == u"time-local") return output_kind::time_local;
  return output_kind::text;
}

// The "novalue" attribute comes first, and the placeholder is used only when it is absent.
tool::ustring no_value_text(const element* el) {
  tool::ustring text;
  if (el->attributes.get(ATTR_NOVALUE, text)) return text;
  return el->attributes.find(ATTR_PLACEHOLDER);
}

tool::ustring ascii(const char* s) {
  tool::array<char16_t> out;
  for (; *s; ++s) out.push(char16_t(*s));
  return tool::ustring(tool::wchars(out.head(), size_t(out.length())));
}

// The formatted text; `valid` and `negative` are set only by the kinds that report them.
tool::ustring format_output(const element* el, tool::value v, int& valid, int& negative) {
  // The value attribute arrives as a string, so it is parsed first to let "12.5" be formatted as a
  // number.
  if (v.is_string()) v = tool::parse(v.get_string());
  output_kind kind = kind_of(el);
  tool::ustring lang = el->language();
  tool::ustring format = el->attributes.find(tool::intern_symbol("format"));
  switch (kind) {
    case output_kind::integer: {
      if (!(v.is_int() || v.is_float() || v.is_big_int())) {
        valid = 0;
        return no_value_text(el);
      }
      long long n = v.is_big_int() ? (long long)v.big_int() : v.is_int() ? v.get_int() : (long long)std::trunc(v.get_double());
      if (v.is_float() && !std::isfinite(v.get_double())) {
        valid = 0;
        return no_value_text(el);
      }
      valid = 1;
      // The sign of a float is taken before truncation: -0.5 prints as "0" but is still reported
      // as negative.
      negative = v.is_float() ? v.get_double() < 0 : n < 0;
      char buf[32];
      std::snprintf(buf, sizeof buf, "%lld", n);
      return ascii(buf);
    }
    case output_kind::decimal:
    case output_kind::currency: {
      if (v.is_angle()) {
        valid = 0;
        return no_value_text(el);
      }
      double d = v.get_double(0);
      // Unlike the integer type, which marks such a number invalid, these types show an infinite
      // or NaN value as 0 and report it as valid.
      if (!std::isfinite(d)) d = 0;
      valid = 1;
      negative = d < 0;
      // The locale functions work on text, so the number is first written out with the precision
      // 6. A "format" that is missing or cannot be parsed passes null options.
      tool::ustring fixed = format_fixed_number(d, 6);
      tool::locale::number_format options;
      bool has_options = format.length() && tool::locale::parse_format_options(format(), options);
      return kind == output_kind::decimal
                 ? tool::locale::format_number(lang(), fixed(), has_options ? &options : nullptr)
                 : tool::locale::format_currency(lang(), fixed(), has_options ? &options : nullptr);
    }
    case output_kind::date:
    case output_kind::date_local:
    case output_kind::time:
    case output_kind::time_local: {
      // A value that is not a date is shown as plain text. Both flags stay unset, so set_value()
      // leaves the invalid state and the "negative" attribute as they were.
      if (!v.is_date()) return tool::value_to_text(v);
      tool::datetime dt(v.date_ticks());
      if (kind == output_kind::date_local || kind == output_kind::time_local)
        dt.to_local();
      else {
        // The offset is added to the UTC ticks and also handed to the new date. For +02:00 it is
        // 72,000,000,000 units of 100 nanoseconds, so 12:00 UTC is shown as 14:00.
        int64_t zone = calendar_timezone_of(el);
        dt = tool::datetime(dt.ticks + zone, zone);
      }
      bool date = kind == output_kind::date || kind == output_kind::date_local;
      return date ? tool::locale::format_date(lang(), dt, format()) : tool::locale::format_time(lang(), dt, format());
    }
    default:
      return tool::value_to_text(v);
  }
}

}  // namespace

// ---- output -------------------------------------------------------------------------------------

bool output_ctl::attach(view* v, element* el) {
  tool::ustring text;
  // Without a value the element keeps the content it came with.
  if (el->attributes.get(ATTR_VALUE, text) && text.length()) set_value(v, el, tool::value(text));
  return true;
}

bool output_ctl::set_value(view* v, element* el, const tool::value& val) {
  // The handle keeps the element alive until this function returns, across the changes of text,
  // state and attributes below.
  tool::handle<element> hold(el);
  // The value is kept unformatted, so get_value() returns what was set and not the text on
  // display.
  value = val;
  // -1 means that the type reports nothing, which is different from a reported 0: only 0 or 1
  // changes a state or the attribute.
  int valid = -1, negative = -1;
  tool::ustring text = format_output(el, val, valid, negative);
  set_text(v, el, text());
  if (valid == 1) clear_states(v, el, state_bits::INVALID);
  if (valid == 0) set_states(v, el, state_bits::INVALID);
  uint32_t negative_attr = tool::intern_symbol("negative");
  // The attribute is touched only when its presence has to change, so repeated negative values do
  // not set it again.
  if (negative == 1 && !el->attributes.exist(negative_attr)) el->set_attribute(negative_attr, tool::ustring(), v);
  if (negative == 0 && el->attributes.exist(negative_attr)) el->remove_attribute(negative_attr, v);
  return true;
}

bool output_ctl::get_value(view*, element*, tool::value& out) {
  out = value;
  return true;
}

// A lone text node is reused, and anything else is replaced with a new one. Equal text queues no
// update. The stored `value` is not changed, so text set directly here does not show up in
// get_value().
bool output_ctl::set_text(view* v, element* el, tool::wchars text) {
  bool changed = false;
  if (el->children.length() == 1 && el->children[0]->is_text()) {
    changed = el->children[0]->chars() != text;
    if (changed) el->children[0]->set_chars(text, v);
  } else {
    el->remove_all_children(v);
    el->append_child(new html::text(text), v);
    changed = true;
  }
  if (changed) el->queue_update(v);
  return true;
}

// ---- progress -----------------------------------------------------------------------------------

bool progress_ctl::attach(view* v, element* el) {
  // With neither attribute there is nothing to measure, so the bar is busy. A "max" alone is
  // enough to make it a measured bar standing at 0.
  if (!el->attributes.exist(ATTR_MAX) && !el->attributes.exist(ATTR_VALUE)) {
    set_states(v, el, state_bits::BUSY);
    return true;
  }
  clear_states(v, el, state_bits::BUSY);
  double x = 0;
  if (!element_number_param(el, tool::chars("value"), x)) x = 0;
  update(v, el, x);
  return true;
}

// Running attach() again lets the busy state and the clamped number follow the attributes.
void progress_ctl::on_attribute_change(view* v, element* el, uint32_t attribute) {
  if (attribute == ATTR_VALUE || attribute == ATTR_MAX) attach(v, el);
}

bool progress_ctl::set_value(view* v, element* el, const tool::value& val) {
  // Null or undefined makes the bar busy but keeps the last number, which get_value() still
  // returns.
  if (val.is_undefined() || val.is_null()) {
    set_states(v, el, state_bits::BUSY);
    return true;
  }
  clear_states(v, el, state_bits::BUSY);
  update(v, el, val.get_double(0));
  return true;
}

bool progress_ctl::get_value(view*, element*, tool::value& out) {
  out = tool::value(value);
  return true;
}

void progress_ctl::update(view* v, element* el, double x) {
  double max = 1;
  if (!element_number_param(el, tool::chars("max"), max) && !element_number_param(el, tool::chars("maxvalue"), max))
    max = 1;
  // The test is negated so that NaN fails it too. The small floor keeps the division below from
  // dividing by zero.
  if (!(max >= 1e-7)) max = 1e-7;
  // Infinity counts as 0 here, not as a full bar.
  if (!std::isfinite(x) || x < 0) x = 0;
  if (x > max) x = max;
  // The variable is checked as well because `value` starts at 0: a first update to 0 would
  // otherwise return before anything was published.
  if (x == value && el->variable(u"progress-percent")) return;
  value = x;
  // The share is cut to a whole percent: 2 of 3 gives 66.67, kept as 66 and published as 66000
  // thousandths.
  int32_t percent = int32_t(x / max * 100);
  publish_variable(v, el, u"progress-percent", tool::value::make_thousandths(percent * 1000, tool::percent));
  repaint(v, el);
}

void register_output_progress_behaviors() {
  behavior_registry::register_factory(new control_factory<progress_ctl>("progress"));
  behavior_registry::register_factory(new control_factory<output_ctl>("output"));
}

}  // namespace behavior
}  // namespace html
