// Optional data an element carries in its holder list: the source line it came from, a
// sequential id, a held value and held HTML text. Holders are found by class.
#pragma once
#include <cstdint>
#include "base/resource.h"
#include "base/string.h"
#include "base/value.h"

namespace html {

class element;

// A holder class answers only for its own token, not for tool::resource's.
#define HALVIR_HOLDER_TOKEN(CLASS)                                       \
  static const void* class_type_token() {                                \
    static const char token = 0;                                         \
    return &token;                                                       \
  }                                                                      \
  const void* type_token() const override { return class_type_token(); } \
  bool is_of_type(const void* t) const override { return t == class_type_token(); }

class line_no_holder : public tool::resource {
 public:
  HALVIR_HOLDER_TOKEN(line_no_holder)
  explicit line_no_holder(int32_t l) : line(l) {}
  int32_t line;
};

class sequential_id_holder : public tool::resource {
 public:
  HALVIR_HOLDER_TOKEN(sequential_id_holder)
  explicit sequential_id_holder(const tool::string& i) : id(i) {}
  tool::string id;
};

class value_holder : public tool::resource {
 public:
  HALVIR_HOLDER_TOKEN(value_holder)
  explicit value_holder(const tool::value& v) : val(v) {}
  tool::value val;
};

class html_holder : public tool::resource {
 public:
  HALVIR_HOLDER_TOKEN(html_holder)
  explicit html_holder(const tool::ustring& t) : text(t) {}
  tool::ustring text;
};

void add_line_number(element& e, int32_t line);
void add_sequential_id(element& e, const tool::string& id);
void add_value(element& e, const tool::value& v);
void add_html(element& e, const tool::ustring& text);

// The first holder's line; 0x80000000 without one.
int32_t source_line_number(const element& e);
// The first holder's id, from the ANSI code page; empty without one.
tool::ustring sequential_id(const element& e);
// The first holder's value; undefined without one.
tool::value held_value(const element& e);
html_holder* held_html(const element& e);
// Removes every value holder; the others keep their order.
void remove_value_holders(element& e);

}  // namespace html
