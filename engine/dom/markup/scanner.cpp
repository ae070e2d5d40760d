/*
 * Cuts a character stream into markup tokens, one per call, resuming where the last call stopped.
 * The state tells next_token() whether content, the head of a tag or the "<(" shorthand comes
 * next; raw text is read by a separate call. All scans share one text buffer and two fixed name
 * buffers that later tokens overwrite, so a caller must take what it needs before it asks again. A
 * character read too far is held and comes back as the first one of the next read. An error inside
 * a tag leaves the state alone, so the caller can simply go on.
 */
#include "dom/markup/scanner.h"
#include <cstring>
#include "base/char_ref.h"
#include "base/char_table.h"
#include "base/string.h"
#include "base/utf.h"

namespace html::markup {

namespace ct = tool::char_table;
using tool::operator""_cs;
using tool::operator""_ws;

namespace {

// get() in the header tests for the same two numbers before it calls get_special(), so they must
// change together.
constexpr char16_t start_marker = 0x86;
constexpr char16_t end_marker = 0x87;

// The scanner's white space is exactly these four.
bool is_space(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool is_reference_char(char16_t c) {
  return ct::is_alnum(c) || c == '#' || c == '-' || c == '.' || c == ':' || c == '_';
}

// Appends a character to a name as UTF-8 while it fits in 255 bytes; once one does not, none
// after it does either. Keeping whole characters, rather than their low bytes, keeps names such
// as U+016F "nclick" apart from "onclick". Answers whether the character was appended.
bool append_name(char (&name)[256], int32_t& length, char16_t c, bool& full) {
  // The caller keeps the flag for the whole name. Without it a short character could still fit
  // after a longer one was refused, and the name would have a gap.
  if (full) return false;
  char u[4];
  int n;
  int32_t at = length;
  if (c < 0x80) {
    u[0] = char(c);
    n = 1;
  } else if (c < 0x800) {
    u[0] = char(0xC0 | c >> 6);
    u[1] = char(0x80 | (c & 0x3F));
    n = 2;
  } else if (c >= 0xDC00 && c <= 0xDFFF && length >= 3 && uint8_t(name[length - 3]) == 0xED &&
             (uint8_t(name[length - 2]) & 0xF0) == 0xA0) {
    // The low half of a pair whose high half went in just before: one four-byte character.
    uint32_t high = 0xD000 | uint32_t(name[length - 2] & 0x3F) << 6 | uint32_t(name[length - 1] & 0x3F);
    // U+1F600 arrives as D83D, stored as ED A0 BD, then DE00. The three bytes give back D83D, the
    // sum is 0x1F600, and F0 9F 98 80 overwrites them from length - 3.
    uint32_t cp = 0x10000 + ((high - 0xD800) << 10) + (c - 0xDC00u);
    u[0] = char(0xF0 | cp >> 18);
    u[1] = char(0x80 | (cp >> 12 & 0x3F));
    u[2] = char(0x80 | (cp >> 6 & 0x3F));
    u[3] = char(0x80 | (cp & 0x3F));
    n = 4;
    at = length - 3;
  } else {
    u[0] = char(0xE0 | c >> 12);
    u[1] = char(0x80 | (c >> 6 & 0x3F));
    u[2] = char(0x80 | (c & 0x3F));
    n = 3;
  }
  // Byte 255 is kept for the closing zero: at length 254 a two-byte character would end at 256 and
  // is refused.
  if (at + n > 255) {
    full = true;
    return false;
  }
  std::memcpy(name + at, u, size_t(n));
  length = at + n;
  name[length] = 0;
  return true;
}

// The length is not checked against the buffer, so this is only for short literals.
void set_name(char (&name)[256], int32_t& length, const char* value) {
  length = int32_t(std::strlen(value));
  std::memcpy(name, value, size_t(length) + 1);
}

void append(tool::array<char16_t>& out, const char16_t* z) { out.push(tool::wchars(z)); }

}  // namespace

scanner::scanner(istream& input, reference_resolver resolver, entity_definer definer)
    : input_(input), resolver_(std::move(resolver)), definer_(std::move(definer)) {}

// Markers and the end of the input, which get() leaves to this.
char16_t scanner::get_special(char16_t c) {
  // A run of markers is swallowed in one call, and the caller gets the first ordinary character
  // after it.
  for (;; c = input_.get_char()) {
    if (c == start_marker) {
      start_marker_pending = true;
    } else if (c == end_marker) {
      end_marker_pending = true;
    } else {
      // A 0 ends the input for good, even when the stream has bytes after a zero byte.
      if (c == 0) ended_ = true;
      return c;
    }
  }
}

// Takes a character already read and returns the first that is not white space, which is 0 at the
// end of input.
char16_t scanner::skip_space(char16_t c) {
  while (is_space(c)) c = get();
  return c;
}

// Must run before the next character is appended, so that the text length is the marker's offset.
// In "ab", start marker, "c", the marker is taken while c is read and the offset becomes 2.
void scanner::record_markers() {
  if (start_marker_pending) {
    start_marker_offset = text_.length();
    start_marker_pending = false;
  }
  if (end_marker_pending) {
    end_marker_offset = text_.length();
    end_marker_pending = false;
  }
}

int scanner::next_token() {
  switch (state_) {
    case state::attributes:
      return scan_attribute();
    case state::output:
      return scan_output_shorthand();
    case state::data:
      break;
  }
  return scan_data();
}

int scanner::scan_data() {
  text_.clear();
  char16_t c = get();
  if (c == 0) return tk_end;
  if (c == '<') return scan_tag_open();
  for (;;) {
    record_markers();
    if (c == '&')
      scan_reference(text_);
    else
      text_.push(c);
    c = get();
    // Text read so far is still delivered; the next call meets the 0 again and answers tk_end.
    if (c == 0) break;
    if (c == '<') {
      // A marker right before the "<" belongs to the end of this text, so it is recorded before
      // the token is returned.
      record_markers();
      hold(c);
      break;
    }
  }
  return tk_text;
}

int scanner::scan_tag_open() {
  tag_name_length_ = 0;
  tag_name_[0] = 0;
  if (token_start_hook) token_start_hook(-1);
  char16_t c = get();
  if (c == '?') return scan_until(u"?>", 2, tk_pi);
  // "<(total)>" reads as an output element with the attribute name="total". The tag start is
  // answered now, and the state makes the next call read the parenthesis.
  if (c == '(') {
    set_name(tag_name_, tag_name_length_, "output");
    state_ = state::output;
    return tk_tag_start;
  }
  bool end_tag = c == '/';
  if (end_tag) {
    c = get();
  } else if (!ct::is_alpha(c) && c != '!') {
    // A "<" that opens nothing is a text token by itself: "a < b" gives "a ", "<" and " b".
    text_.push('<');
    hold(c);
    return tk_text;
  }

  bool directive = c == '!';
  bool full = false;
  for (size_t count = 0; c != 0 && !is_space(c) && c != '/' && c != '>'; ++count) {
    bool accepted =
        ct::is_alnum(c) || (count == 0 ? c == '!' || c == '-' || c == '_'
                                       : c == ':' || c == '-' || c == '_' || (directive && c == '['));
    if (!accepted) break;
    // Compared after each character, since these constructs need no space after their opening: in
    // "<!--x" the name must be recognised before x is read.
    if (append_name(tag_name_, tag_name_length_, c, full) && !end_tag) {
      tool::chars name = tag_name();
      if (name == "!--"_cs) return scan_until(u"-->", 3, tk_comment);
      // Without a definer the declaration is scanned as an ordinary start tag named "!ENTITY".
      if (definer_ && tool::eq_ci(name, "!ENTITY"_cs)) return scan_entity();
      if (name == "![CDATA["_cs) return scan_until(u"]]>", 3, tk_cdata);
      if (tool::eq_ci(name, "!DOCTYPE"_cs)) return scan_doctype();
    }
    c = get();
  }
  if (c == 0) return tk_error;
  if (end_tag) return c == '>' ? tk_tag_end : tk_error;
  // The stop character may already mean something to scan_attribute(): in "<div#main>" the "#"
  // ends the name and then starts the id shorthand.
  hold(c);
  state_ = state::attributes;
  return tk_tag_start;
}

// The terminator is matched against the end of the collected text and then cut off, so it has to
// lie wholly after the opening: "<!-->" does not close a comment.
int scanner::scan_until(const char16_t* terminator, size_t length, int kind) {
  tool::wchars end(terminator, length);
  for (;;) {
    char16_t c = get();
    if (c == 0) return tk_end;
    text_.push(c);
    if (c == end.last() && text_().ends_with(end)) {
      text_.size(text_.length() - int(length));
      state_ = state::data;
      return kind;
    }
  }
}

int scanner::scan_doctype() {
  for (;;) {
    char16_t c = get();
    if (c == 0) return tk_end;
    if (c == '>') {
      state_ = state::data;
      return tk_doctype;
    }
    text_.push(c);
  }
}

// A declaration that breaks the form comes back as text rebuilt from the pieces read, and scanning
// goes on behind them as content.
int scanner::scan_entity() {
  static const char16_t prefix[] = u"<!ENTITY ";
  char16_t c = skip_space(get());
  tool::array<char16_t> name;
  while (ct::is_alnum(c) || c == '-' || c == '.' || c == ':' || c == '_') {
    name.push(c);
    c = get();
  }
  if (c == 0) return tk_end;
  if (name.is_empty()) {
    append(text_, prefix);
    text_.push(c);
    return tk_text;
  }
  c = skip_space(c);
  if (c == 0) return tk_end;
  if (c != '"' && c != '\'') {
    append(text_, prefix);
    text_.push(name());
    text_.push(c);
    return tk_text;
  }
  char16_t quote = c;
  tool::array<char16_t> value;
  for (;;) {
    c = get();
    if (c == 0) return tk_end;
    if (c == quote) break;
    // A ">" inside the quotes is taken as a sign that the closing quote is missing.
    if (c == '>') {
      append(text_, prefix);
      text_.push(name());
      text_.push(' ');
      text_.push(quote);
      text_.push(value());
      text_.push('>');
      return tk_text;
    }
    // References are replaced at definition time, so a value can only build on entities the
    // resolver already knows.
    if (c == '&')
      scan_reference(value);
    else
      value.push(c);
  }
  c = skip_space(get());
  if (c == 0) return tk_end;
  if (c != '>') {
    append(text_, prefix);
    text_.push(name());
    text_.push(' ');
    text_.push(value());
    text_.push(c);
    return tk_text;
  }
  definer_(tool::u8::from_utf16(name())(), value());
  return tk_entity;
}

int scanner::scan_attribute() {
  char16_t c = skip_space(get());
  attribute_name_length_ = 0;
  attribute_name_[0] = 0;
  text_.clear();
  if (token_start_hook) token_start_hook(-1);
  switch (c) {
    case 0:
      return tk_end;
    case '>':
      state_ = state::data;
      return tk_head_end;
    case '/': {
      // A lone "/" is an error token, but the character after it is held and the attributes go on
      // from there.
      char16_t d = get();
      if (d == '>') {
        state_ = state::data;
        return tk_empty_end;
      }
      hold(d);
      return tk_error;
    }
    case '#':
      set_name(attribute_name_, attribute_name_length_, "id");
      return scan_shorthand_value();
    case '.':
      set_name(attribute_name_, attribute_name_length_, "class");
      return scan_shorthand_value();
    case '|':
    case '!':
      set_name(attribute_name_, attribute_name_length_, "type");
      return scan_shorthand_value();
    case '(':
      set_name(attribute_name_, attribute_name_length_, "name");
      return scan_parenthesised_value();
    // A value with no name before it is still consumed, as an attribute with an empty name.
    case '=':
      return scan_value();
    default:
      break;
  }
  bool full = false;
  for (;;) {
    if (c == '=') return scan_value();
    if (is_space(c)) {
      // White space may stand before the "=", so "a = 1" is one attribute. In "a b" the b is held
      // for the next call and a has an empty value.
      c = skip_space(get());
      if (c == '=') return scan_value();
      hold(c);
      return tk_attribute;
    }
    if (c == '>' || c == '/') {
      hold(c);
      return tk_attribute;
    }
    // A shorthand may follow a name directly: <div a.b> is a, then class b.
    if (attribute_name_length_ > 0 && (c == '!' || c == '#' || c == '(' || c == '.')) {
      hold(c);
      return tk_attribute;
    }
    if (c == '<') return tk_error;
    if (c == 0) return tk_end;
    // The answer is not needed: characters beyond the limit are read and dropped, which cuts the
    // name short.
    append_name(attribute_name_, attribute_name_length_, c, full);
    c = get();
  }
}

int scanner::scan_output_shorthand() {
  set_name(attribute_name_, attribute_name_length_, "name");
  text_.clear();
  if (token_start_hook) token_start_hook(-1);
  // Set before the scan, so that an error in the parenthesis also continues with attributes.
  state_ = state::attributes;
  return scan_parenthesised_value();
}

int scanner::scan_value() {
  char16_t c = skip_space(get());
  if (c == '"' || c == '\'') {
    char16_t quote = c;
    for (;;) {
      c = get();
      if (c == 0) return tk_error;
      if (c == quote) return tk_attribute;
      if (c == '&')
        scan_reference(text_);
      else
        text_.push(c);
    }
  }
  if (c == '>') {
    hold(c);
    return tk_attribute;
  }
  for (;;) {
    if (is_space(c)) return tk_attribute;
    // The "/" is held as well, so that "class=x/>" still ends in tk_empty_end.
    if (c == '/' || c == '>') {
      hold(c);
      return tk_attribute;
    }
    if (c == 0) return tk_error;
    if (c == '&')
      scan_reference(text_);
    else
      text_.push(c);
    c = get();
  }
}

// White space is used up, but a character that opens another shorthand is held: ".a.b" gives two
// class attributes.
int scanner::scan_shorthand_value() {
  for (;;) {
    char16_t c = get();
    if (is_space(c)) return tk_attribute;
    switch (c) {
      case '!':
      case '#':
      case '(':
      case '.':
      case '/':
      case '>':
      case '|':
        hold(c);
        return tk_attribute;
      case 0:
        return tk_error;
      default:
        break;
    }
    if (c == '&')
      scan_reference(text_);
    else
      text_.push(c);
    if (text_.length() >= 256) return tk_error;
  }
}

int scanner::scan_parenthesised_value() {
  // The caller has read the opening parenthesis. Inner pairs stay in the value: "(f(x))" gives
  // "f(x)".
  int depth = 1;
  for (;;) {
    char16_t c = get();
    if (c == 0) return tk_end;
    if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return tk_attribute;
    }
    text_.push(c);
    if (text_.length() > 255) return tk_error;
  }
}

void scanner::scan_reference(tool::array<char16_t>& out) {
  char16_t name[511];
  size_t n = 0;
  char16_t c = get();
  while (n < 511 && is_reference_char(c)) {
    name[n++] = c;
    c = get();
  }
  if (c == 0) return;  // the input ended inside it: nothing of it is kept
  tool::wchars ref(name, n);
  if (c != ';') {
    // Without its ';' it is no reference: the text stays as written, the stop character with it.
    out.push('&');
    out.push(ref);
    out.push(c);
    return;
  }
  // The built-in references go first, so the resolver cannot redefine them; 0 means the name is
  // not among them.
  if (uint32_t cp = tool::html_character_reference(ref)) {
    tool::u16::putc(cp, out);
    return;
  }
  if (resolver_) {
    tool::mem_stream_o<char16_t> sink(out);
    // The sink writes straight into out, so an accepted reference needs no copying here.
    if (resolver_(tool::u8::from_utf16(ref)(), sink)) return;
  }
  out.push('&');
  out.push(ref);
  out.push(';');
}

// Does not look at the state, so it has to be called in place of next_token() once the start tag
// is closed. An empty end tag matches nothing and reads to the end of input.
int scanner::read_raw_text(tool::wchars end_tag) {
  static const tool::wchars cdata_open = u"<![CDATA["_ws;
  static const tool::wchars cdata_close = u"]]>"_ws;
  text_.clear();
  bool in_cdata = false;
  for (;;) {
    char16_t c = get();
    if (c == 0) return tk_end;
    text_.push(c);
    tool::wchars t = text_();
    if (in_cdata) {
      // Inside a section only its close is looked for, so an end tag there is plain content:
      // "a<![CDATA[</script>]]>b</script>" gives "a</script>b".
      if (c == '>' && t.ends_with(cdata_close)) {
        text_.size(int(t.length - cdata_close.length));
        in_cdata = false;
      }
    } else if (c == '[' && t.ends_with(cdata_open)) {
      text_.size(int(t.length - cdata_open.length));
      in_cdata = true;
    } else if (end_tag.length && ct::to_lower(c) == ct::to_lower(end_tag.last()) &&
               t.length >= end_tag.length && tool::eq_ci(t.sub(t.length - end_tag.length), end_tag)) {
      text_.size(int(t.length - end_tag.length));
      state_ = state::data;
      return tk_cdata;
    }
  }
}

}  // namespace html::markup
