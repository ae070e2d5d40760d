// tool::url: a parsed URL, relative URL resolution, percent-encoding, and the mapping between
// local paths and "file://" and "home://" URLs. URLs are narrow text with any non-ASCII data
// percent-encoded as UTF-8.
#pragma once
#include "base/slice.h"
#include "base/string.h"

namespace tool {

class url {
 public:
  string href;        // the text as given, '\' turned into '/'
  string protocol;    // lower case, without ':'
  int authority = 0;  // 1 when "//" followed the scheme
  string hostname;    // lower case; IPv6 addresses without brackets
  int port = 0;       // -1 for a scheme without an authority (data)
  int default_port = 0;
  string path;
  string hash;                // without '#'
  string search;              // without '?'
  string extra1, extra2;      // the owner's, left alone by parsing and composing
  string username, password;  // percent-decoded, in the ANSI code page

  url() = default;
  // A text that does not parse leaves every field empty.
  explicit url(const char* text);

  // False for a malformed authority (an unclosed '[', a port that is not a decimal number up to
  // 65535); the fields then hold what was read.
  bool parse_url(chars text);
  void clear();

  string compose(bool without_fragment = false) const;
  string compose_origin() const;
  string path_and_query() const;
  bool is_absolute() const;
  bool is_local() const;
  // The path up to its last '/' included; empty when that '/' is the first character or missing.
  string dir() const;
  string filename() const;
  string extension() const;
  // Drops "." and empty segments and resolves "..".
  void normalize_path();
  // Resolves this (relative) URL against `base` in place.
  void combine(const url& base);

  // Percent-encoding, with upper-case hexadecimal digits.
  static string escape(chars text);  // keeps URL-safe characters and '+', turns '\' into '/'
  static string escape_ustring(wchars text);
  static string escape_component(chars text);  // keeps letters, digits and "-._~"
  static string escape_component(wchars text);
  static string escape_path(chars text);  // keeps letters, digits and "/:-._~()[]!,"
  static string escape_path(wchars text);
  static bool needs_escape(wchars text);

  // Percent-decoding: "%41" is 'A', "%%" and a lone '%' at the end are '%', any other '%' stays
  // as it is. The bytes as they come out:
  static string unescape_bytes(chars text);
  // The same bytes read as UTF-8 (the wide form reads its text in the ANSI code page first).
  static ustring unescape(chars text);
  static ustring unescape(wchars text);

  // A local path as a URL: relative paths stay relative, absolute ones get "file://"; both are
  // escaped. A "file://" URL is returned as it is.
  static string path_to_url(wchars path);
  // "file://" and "home://" URLs as local paths; any other text is returned unchanged. A
  // "home://" URL names a file under the executable's folder: one that would leave it (through
  // "..", a NUL or ill-formed escapes or UTF-8) gives an empty path.
  static ustring file_url_to_path(chars text);
  static ustring file_url_to_path(wchars text);
};

// Resolves a relative URL against a base URL. An absolute or "data:" URL, and any URL against an
// empty or "data:" base, is returned unchanged; a local base ("file:" or a path) is joined as a
// path.
string combine_url(chars base, chars relative);

}  // namespace tool
