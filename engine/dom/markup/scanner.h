// HTML scanner: cuts the characters of an input stream into tags, attributes, text, comments and
// declarations, decoding character references and the engine's attribute shorthands on the way.
// It never rejects input: what it cannot make sense of comes back as text or as an error token
// that the reader skips.
#pragma once
#include <cstdint>
#include <functional>
#include "base/array.h"
#include "base/slice.h"
#include "dom/markup/istream.h"

namespace html::markup {

class scanner {
 public:
  enum : int {
    tk_error = -1,     // malformed construct
    tk_end = 0,        // end of input
    tk_tag_start = 1,  // tag_name(); attributes follow
    tk_tag_end = 2,    // tag_name() of an end tag
    tk_head_end = 3,   // ">" closing a start tag
    tk_empty_end = 4,  // "/>" closing a start tag
    tk_attribute = 5,  // attribute_name() and its value in token_text()
    tk_text = 6,
    tk_comment = 7,   // between "<!--" and "-->"
    tk_cdata = 8,     // a CDATA section, or raw text
    tk_pi = 9,        // between "<?" and "?>"
    tk_doctype = 12,  // after "<!DOCTYPE" up to ">"
    tk_entity = 13,   // "<!ENTITY name 'value'>", handed to the entity definer
  };

  static constexpr int32_t no_offset = INT32_MIN;

  // Names reach the callbacks as UTF-8. The resolver answers a reference the built-in table does
  // not know by writing its text to the sink; true when it knew the name.
  using reference_resolver = std::function<bool(tool::chars name, tool::stream_o<char16_t>& sink)>;
  using entity_definer = std::function<void(tool::chars name, tool::wchars value)>;
  using token_hook = std::function<void(int32_t)>;

  explicit scanner(istream& input, reference_resolver resolver = {}, entity_definer definer = {});

  int next_token();
  // The content of a raw-text element up to its end tag (such as "</script>", matched ignoring
  // case), CDATA sections unwrapped: tk_cdata with the content in token_text(), or tk_end when the
  // input ends first.
  int read_raw_text(tool::wchars end_tag);

  tool::wchars token_text() const { return text_(); }
  // At most 255 bytes of UTF-8, zero-terminated.
  tool::chars tag_name() const { return tool::chars(tag_name_, size_t(tag_name_length_)); }
  tool::chars attribute_name() const { return tool::chars(attribute_name_, size_t(attribute_name_length_)); }
  // A character read ahead waits for the next token (what the token-end hook reports).
  bool has_held_back() const { return held_ != 0; }
  istream& input() { return input_; }

  // Called with -1 when a tag or an attribute begins; the end hook is the reader's to call.
  token_hook token_start_hook;
  token_hook token_end_hook;

  // Selection markers U+0086 (start) and U+0087 (end) are taken out of the input. Each sets its
  // pending flag; text records where a pending marker stood as an offset into its token text and
  // clears the flag. Whoever consumes them clears the flags and resets the offsets.
  bool start_marker_pending = false;
  bool end_marker_pending = false;
  int32_t start_marker_offset = no_offset;
  int32_t end_marker_offset = no_offset;

 private:
  enum class state { data, attributes, output };

  istream& input_;
  reference_resolver resolver_;
  entity_definer definer_;
  state state_ = state::data;
  char16_t held_ = 0;
  bool ended_ = false;
  tool::array<char16_t> text_;
  char tag_name_[256] = {};
  int32_t tag_name_length_ = 0;
  char attribute_name_[256] = {};
  int32_t attribute_name_length_ = 0;

  char16_t get() {
    if (held_) {
      char16_t c = held_;
      held_ = 0;
      return c;
    }
    char16_t c = ended_ ? 0 : input_.get_char();
    return c == 0 || c == 0x86 || c == 0x87 ? get_special(c) : c;
  }
  char16_t get_special(char16_t c);
  void hold(char16_t c) { held_ = c; }
  char16_t skip_space(char16_t c);
  void record_markers();

  int scan_data();
  int scan_tag_open();
  int scan_attribute();
  int scan_output_shorthand();
  int scan_until(const char16_t* terminator, size_t length, int kind);
  int scan_doctype();
  int scan_entity();
  int scan_value();
  int scan_shorthand_value();
  int scan_parenthesised_value();
  // After "&": appends the reference's text to out.
  void scan_reference(tool::array<char16_t>& out);
};

}  // namespace html::markup
