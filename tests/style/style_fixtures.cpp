#include "style_fixtures.h"
#include <gtest/gtest.h>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include "base/debug_output.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "dom/attribute_names.h"
#include "dom/name_tables.h"
#include "dom/tag_table.h"
#include "dom/text.h"

namespace style_test {

namespace {

// The name tables are filled before any test interns a symbol, as the application does at start.
class style_environment : public ::testing::Environment {
 public:
  void SetUp() override { html::build_name_tables(true); }
};

const auto* environment = ::testing::AddGlobalTestEnvironment(new style_environment);

class markup_reader {
 public:
  explicit markup_reader(const char* text) : s_(text) {}

  void children(html::element* parent) {
    while (p_ < s_.size()) {
      if (s_.compare(p_, 4, "<!--") == 0) {
        size_t end = s_.find("-->", p_);
        if (end == std::string::npos) throw std::runtime_error("open comment");
        add(parent, new html::comment(wide(s_.substr(p_ + 4, end - p_ - 4))));
        p_ = end + 3;
      } else if (s_.compare(p_, 2, "</") == 0) {
        p_ = s_.find('>', p_) + 1;
        return;
      } else if (s_[p_] == '<') {
        element(parent);
      } else {
        size_t end = s_.find('<', p_);
        if (end == std::string::npos) end = s_.size();
        add(parent, new html::text(wide(s_.substr(p_, end - p_))));
        p_ = end;
      }
    }
  }

 private:
  std::string s_;
  size_t p_ = 0;

  static tool::ustring wide(const std::string& s) { return tool::utf8_to_ustring(tool::chars(s.data(), s.size())); }
  static void add(html::element* parent, html::node* n) { parent->append_child(n, nullptr); }

  std::string name() {
    size_t start = p_;
    while (p_ < s_.size() && (std::isalnum(uint8_t(s_[p_])) || strchr("-_@:", s_[p_]))) ++p_;
    return s_.substr(start, p_ - start);
  }
  void space() {
    while (p_ < s_.size() && std::isspace(uint8_t(s_[p_]))) ++p_;
  }

  void element(html::element* parent) {
    ++p_;
    std::string tag = name();
    tool::handle<html::element> e(new test_element(uint32_t(html::tag::symbol(tool::string(tag.c_str()), true))));
    for (;;) {
      space();
      if (s_[p_] == '>' || s_[p_] == '/') break;
      std::string attr = name();
      std::string value;
      if (s_[p_] == '=') {
        ++p_;
        if (s_[p_] == '"') {
          size_t end = s_.find('"', p_ + 1);
          value = s_.substr(p_ + 1, end - p_ - 1);
          p_ = end + 1;
        } else {
          size_t start = p_;
          while (p_ < s_.size() && !std::isspace(uint8_t(s_[p_])) && s_[p_] != '>' && s_[p_] != '/') ++p_;
          value = s_.substr(start, p_ - start);
        }
      }
      e->attributes.set(tool::intern_symbol(attr.c_str()), wide(value));
    }
    add(parent, e);
    if (s_[p_] == '/') {
      p_ += 2;
      return;
    }
    ++p_;
    children(e);
  }
};

std::string name_of(html::element* e) {
  if (!e) return "null";
  std::string out = e->tag_name().c_str();
  tool::ustring id = e->attributes.find(html::ATTR_ID);
  if (!id.is_empty()) out += "#" + std::string(tool::ustring_to_utf8(id()).c_str());
  return out;
}

void capture_output(void* param, unsigned, unsigned, const char16_t* text, unsigned length) {
  static_cast<debug_capture*>(param)->text += tool::ustring_to_utf8(tool::wchars(text, length)).c_str();
}

}  // namespace

std::string name(html::element* e) { return name_of(e); }

html::element_state test_element::get_state(bool full) const {
  html::element_state w = state;
  if (is_document()) w |= html::state_bits::ROOT;
  if (full)
    for (html::element* p = parent_ptr(); p; p = p->parent_ptr())
      w |= p->state & (html::state_bits::DISABLED | html::state_bits::READ_ONLY);
  return w;
}

test_document::test_document() : test_element(html::TAG_HTML) {}

tool::handle<html::element> make_document(const char* markup) {
  tool::handle<html::element> doc(new test_document());
  markup_reader(markup).children(doc);
  return doc;
}

html::element* by_id(html::element* root, const char* id) {
  return root->find_by_id(tool::utf8_to_ustring(tool::chars(id))(), true, false);
}

std::string names(const std::vector<html::element*>& elements) {
  std::string out;
  for (html::element* e : elements) {
    if (!out.empty()) out += ' ';
    out += name_of(e);
  }
  return out;
}

std::string names(const tool::array<tool::handle<html::element>>& elements) {
  std::vector<html::element*> v;
  for (const auto& e : elements) v.push_back(e.ptr());
  return names(v);
}

debug_capture::debug_capture() { tool::set_debug_output(capture_output, this); }
debug_capture::~debug_capture() { tool::set_debug_output(tool::default_debug_output, nullptr); }

}  // namespace style_test
