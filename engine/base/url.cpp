/*
 * Takes URLs apart, resolves relative ones against a base, writes them out again and converts
 * between URL text and local paths. parse_url fills the fields from a text, combine completes a
 * relative URL from a base, and compose joins the fields; combine_url runs them in that order and
 * treats a plain local path as base by itself. The escape functions differ in the characters they
 * keep, and unescape turns escapes into bytes before it converts these to wide text.
 */
#include "base/url.h"
#include <cstdio>
#include "base/array.h"
#include "base/os.h"
#include "base/utf.h"
#include "sys/shell/path.h"

namespace tool {
namespace {

bool is_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// '%' is kept, so text that is already escaped is not escaped twice. A 0 byte is not kept by this
// or the two tests below and becomes "%00".
bool is_url_safe(char c) { return is_alnum(c) || (c && chars("/:$-_.!*';,?&=@#%[]").index_of(c) >= 0); }
bool is_unreserved(char c) { return is_alnum(c) || (c && chars("-._~").index_of(c) >= 0); }
// Leaves out '?', '#' and '%': they may be part of a file name but would mean something else in a
// URL.
bool is_path_safe(char c) { return is_alnum(c) || (c && chars("/:-._~()[]!,").index_of(c) >= 0); }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

template <typename Keep>
string percent_encode(chars text, Keep keep) {
  static const char digits[] = "0123456789ABCDEF";
  array<char> out;
  for (char c : text) {
    if (keep(c)) {
      out.push(c);
    } else {
      // Unsigned, because a negative char would give a negative index into the digits: byte 0xE9
      // becomes "%E9".
      uint8_t b = uint8_t(c);
      char escaped[3] = {'%', digits[b >> 4], digits[b & 15]};
      out.push(escaped, 3);
    }
  }
  return string(out());
}

// Percent-decoding that refuses what the lenient form lets through: a '%' without two
// hexadecimal digits.
bool unescape_strict(chars text, string& out) {
  // Collected apart, so that out stays as it was when an escape is refused.
  array<char> bytes;
  for (size_t i = 0; i < text.length; ++i) {
    char c = text[i];
    if (c == '%') {
      int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
      if (i + 2 >= text.length || hi < 0 || lo < 0) return false;
      c = char(hi * 16 + lo);
      i += 2;
    }
    bytes.push(c);
  }
  out = bytes();
  return true;
}

struct default_port_entry {
  const char* scheme;
  int port;
};
// The -1 of "data" marks a scheme without ports: is_absolute accepts a negative port, and compose
// writes none. A scheme that is not listed gets 0.
constexpr default_port_entry k_default_ports[] = {
    {"ftp", 21}, {"gopher", 70}, {"http", 80}, {"https", 443}, {"socks", 1080}, {"svn", 3690}, {"data", -1},
};

int default_port_of(const string& scheme) {
  for (const auto& e : k_default_ports)
    if (scheme == e.scheme) return e.port;
  return 0;
}

// A decimal port up to 65535; empty reads as 0.
bool read_port(chars text, int& port) {
  port = 0;
  // Five digits keep the number at 99999 or less, so it cannot overflow before the range test;
  // "000080" is refused for its length.
  if (text.length > 5) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

// Looks for '/' only, as parse_url has already turned the backslashes.
bool is_drive_path(chars text) {  // "?:/*"
  return text.length >= 3 && text[1] == ':' && text[2] == '/';
}

string from_user_info(chars text) { return ustring_to_ansi(url::unescape(text)()); }

// The folder of a local path: up to its last '/' included, also when that is the first.
chars local_dir(chars path) {
  int slash = path.last_index_of('/');
  return slash < 0 ? chars() : path.sub(0, size_t(slash) + 1);
}

// Cuts "#fragment" off the text, keeping the fragment without its '#'.
void split_fragment(chars& text, string& fragment) {
  int h = text.index_of('#');
  if (h < 0) return;
  fragment = text.sub(size_t(h) + 1);
  text = text.sub(0, size_t(h));
}

}  // namespace

url::url(const char* text) {
  // A failed parse returns with some fields already set, so they are cleared instead of leaving
  // half a URL.
  if (!parse_url(chars(text))) clear();
}

void url::clear() {
  href.clear();
  protocol.clear();
  authority = 0;
  hostname.clear();
  port = 0;
  default_port = 0;
  path.clear();
  hash.clear();
  search.clear();
  username.clear();
  password.clear();
}

// Cuts the recognized parts off the front of s, step by step, until the path is left. False comes
// only from a wrong bracketed host or a bad port; the fields set by then remain, and the caller
// has to discard them.
bool url::parse_url(chars text) {
  clear();
  href = text;
  href.replace_char('\\', '/');
  string copy = href;  // the slices below point into it
  chars s = copy();

  if (s.starts_with("urn:")) {
    protocol = "urn";
    path = s.sub(4);
    return true;
  }
  if (s.starts_with("url:")) s = s.sub(4);

  size_t run = 0;
  while (run < s.length && (is_alnum(s[run]) || s[run] == '+' || s[run] == '-' || s[run] == '.')) ++run;
  if (run > 0 && s[run] == ':') {
    // One character before the colon: "c:/x#top" gives protocol "file", path "c:/x" and hash
    // "top".
    if (run == 1) {  // a drive letter: the whole text is a local path
      protocol = "file";
      split_fragment(s, hash);
      path = s;
      return true;
    }
    protocol = s.sub(0, run);
    protocol.to_lower();
    // Both start out equal, so compose can tell an explicit port by its difference from the
    // default.
    port = default_port = default_port_of(protocol);
    s = s.sub(run + 1);
    // The data may itself contain '?', '#' or "//", so it is kept whole as the path.
    if (protocol == "data") {
      path = s;
      return true;
    }
  }

  if (s.starts_with("//")) {
    authority = 1;
    if (protocol == "file") {
      chars rest = s.sub(2);
      size_t slashes = 0;
      while (slashes < rest.length && rest[slashes] == '/') ++slashes;
      if (slashes == 0) {
        s = is_drive_path(rest) ? rest : s;
      } else if (slashes == 1) {
        // "file:///c:/x" is the drive path, "file:///home/x" the absolute path.
        s = is_drive_path(rest.sub(1)) ? rest.sub(1) : rest;
      } else if (slashes == 2) {
        s = rest;
      } else {
        s = rest.sub(1);
      }
      split_fragment(s, hash);
      path = s;
      return true;
    }
    s = s.sub(2);
    size_t end = 0;
    while (end < s.length && s[end] != '/' && s[end] != '?' && s[end] != '#') ++end;
    chars host = s.sub(0, end);
    s = s.sub(end);
    // The last '@' ends the user info, and the first ':' in it ends the name: "u:p@q@host" gives
    // user "u", password "p@q" and host "host".
    int at = host.last_index_of('@');
    if (at >= 0) {
      chars user = host.sub(0, size_t(at));
      host = host.sub(size_t(at) + 1);
      int colon = user.index_of(':');
      if (colon >= 0) {
        password = from_user_info(user.sub(size_t(colon) + 1));
        user = user.sub(0, size_t(colon));
      }
      username = from_user_info(user);
    }
    chars port_text;
    bool has_port = false;
    // Colons inside brackets belong to the address, so a port is looked for only after the ']':
    // "[::1]:80" has port 80.
    if (host.starts_with("[")) {
      int close = host.index_of(']');
      if (close < 0) return false;
      chars after = host.sub(size_t(close) + 1);
      if (after.length && after[0] != ':') return false;
      if (after.length) {
        has_port = true;
        port_text = after.sub(1);
      }
      host = host.sub(1, size_t(close));
    } else {
      int colon = host.index_of(':');
      if (colon >= 0) {
        has_port = true;
        port_text = host.sub(size_t(colon) + 1);
        host = host.sub(0, size_t(colon));
      }
    }
    hostname = host;
    if (has_port) {
      int number = 0;
      if (!read_port(port_text, number)) return false;
      port = number;
    }
  }

  int q = s.index_of('?');
  if (q >= 0) {
    search = s.sub(size_t(q) + 1);
    s = s.sub(0, size_t(q));
  }
  int h = s.index_of('#');
  if (h >= 0) {
    hash = s.sub(size_t(h) + 1);
    s = s.sub(0, size_t(h));
  }
  path = s;
  if (authority && path.is_empty() && (protocol == "http" || protocol == "https" || protocol == "ftp"))
    path = "/";

  hostname.to_lower();
  if (port == 0) port = default_port_of(protocol);
  return true;
}

// A file URL needs only a path and a data URL nothing more, while other schemes need a host;
// "mailto:x" is therefore not absolute.
bool url::is_absolute() const {
  if (protocol == "file" && !path.is_empty()) return true;
  if (protocol == "data" || port < 0) return true;
  return !protocol.is_empty() && !hostname.is_empty();
}

bool url::is_local() const { return !path.is_empty() && (protocol.is_empty() || protocol == "file"); }

string url::compose(bool without_fragment) const {
  string out;
  if (is_absolute()) {
    out = protocol + ':';
    if ((!hostname.is_empty() && port != 0) || authority) out += "//";
    out += hostname;
    // A scheme without a default port (ws, wss, custom) keeps an explicit port too.
    if (port > 0 && port != default_port) {
      char number[16];
      std::snprintf(number, sizeof number, ":%d", port);
      out += number;
    }
    // Without this a path with no leading '/' would run into the host or port. combine can leave
    // such a path, because dir gives an empty string for "/x".
    if (path[0] != '/' && !hostname.is_empty()) out += '/';
  } else if (is_local()) {
    out = "file://";
  } else if (!protocol.is_empty()) {
    out = protocol + ':';
  }
  out += path;
  if (!search.is_empty()) (out += '?') += search;
  if (!without_fragment && !hash.is_empty()) (out += '#') += hash;
  return out;
}

string url::compose_origin() const {
  if (is_absolute()) {
    string out = protocol + ':';
    if ((!hostname.is_empty() && port != 0) || authority) out += "//";
    out += hostname;
    char number[16];
    std::snprintf(number, sizeof number, ":%d", port);
    return out + number;
  }
  if (is_local()) return string("file://");
  return protocol.is_empty() ? string() : protocol + ':';
}

string url::path_and_query() const { return search.is_empty() ? path : path + '?' + search; }

string url::dir() const {
  if (path.is_empty()) return path;
  int slash = path().last_index_of('/');
  // A slash in first place alone gives the empty string, unlike local_dir: "/x" gives "", "/a/x"
  // gives "/a/".
  return slash <= 0 ? string() : string(path(0, size_t(slash) + 1));
}

string url::filename() const { return path().after_last('/'); }

string url::extension() const {
  // Only the last part of the path is searched, so the dot in "a.b/c" is no extension.
  chars name = path().after_last('/');
  int dot = name.last_index_of('.');
  return dot < 0 ? string() : string(name.sub(size_t(dot) + 1));
}

// Drops empty and "." parts and lets ".." remove the part before it: "/a/./b/../c/" becomes
// "/a/c/". A ".." with nothing left to remove is ignored.
void url::normalize_path() {
  chars p = path();
  bool leading = p.starts_with("/");
  bool trailing = p.length >= 2 && p.ends_with("/");
  // The parts point into path, so path may be replaced only once out is complete.
  array<chars> kept;
  atokens parts(p, "/");
  chars part;
  while (parts.next(part)) {
    if (part.empty() || part == chars(".")) continue;
    if (part == chars("..")) {
      if (kept.length()) kept.pop();
      continue;
    }
    kept.push(part);
  }
  array<char> out;
  if (leading) out.push('/');
  for (int i = 0; i < kept.length(); ++i) {
    if (i) out.push('/');
    out.push(kept[i]);
  }
  // With no part left, the leading slash is enough: "/a/../" becomes "/" and not "//".
  if (trailing && kept.length()) out.push('/');
  path = string(out());
}

void url::combine(const url& base) {
  // A URL that is complete, or has a scheme other than the base's, stays untouched.
  if (is_absolute() || (!protocol.is_empty() && protocol != base.protocol)) return;
  // A scheme-relative reference ("//host/path") names its own host: only the scheme comes from the base.
  bool own_host = authority && !hostname.is_empty();
  protocol = base.protocol;
  authority = base.authority || own_host;
  if (!base.is_absolute() || !base.authority) return;
  default_port = base.default_port;
  if (own_host) {
    // "//host/x" was parsed without a scheme, so its default port could not be known until now.
    if (port <= 0) port = default_port;
  } else {
    port = base.port;
    hostname = base.hostname;
  }
  if (path.is_empty())
    path = base.dir();
  else if (path[0] != '/')
    path = base.dir() + path;
  normalize_path();
}

string url::escape(chars text) {
  string slashed(text);
  slashed.replace_char('\\', '/');
  // '+' is kept here although is_url_safe lacks it, so needs_escape can answer true for text that
  // this leaves unchanged.
  return percent_encode(slashed(), [](char c) { return is_url_safe(c) || c == '+'; });
}

string url::escape_ustring(wchars text) { return escape(u8::from_utf16(text)()); }

// Encodes separators such as '/', '&' and '=' too, so the result can stand as one value inside a
// query.
string url::escape_component(chars text) { return percent_encode(text, is_unreserved); }
string url::escape_component(wchars text) { return escape_component(u8::from_utf16(text)()); }
string url::escape_path(chars text) { return percent_encode(text, is_path_safe); }
string url::escape_path(wchars text) { return escape_path(u8::from_utf16(text)()); }

bool url::needs_escape(wchars text) {
  if (text.length > 4 && text.starts_with(u"data:")) return false;
  // The range is tested before the cast to char, which would turn U+0141 into 'A'.
  for (char16_t c : text)
    if (c > 127 || !is_url_safe(char(c))) return true;
  return false;
}

// Lenient decoding: "%41" becomes 'A', "%%" becomes one '%', and a '%' without two hex digits
// stays as it is.
string url::unescape_bytes(chars text) {
  array<char> out;
  for (size_t i = 0; i < text.length; ++i) {
    char c = text[i];
    if (c == '%') {
      if (text[i + 1] == '%' && i + 1 < text.length) {
        ++i;
      } else if (i + 2 < text.length && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
        c = char(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
        i += 2;
      }
    }
    out.push(c);
  }
  return string(out());
}

// All escapes become bytes before the conversion, because one character may be spread over several
// of them, as in "%C3%A9".
ustring url::unescape(chars text) { return u8::to_ustring(unescape_bytes(text)()); }

ustring url::unescape(wchars text) { return unescape(ustring_to_ansi(text)()); }

string url::path_to_url(wchars path) {
  if (path.starts_with(u"file://")) return ustring_to_ansi(path);
  ustring slashed(path);
  slashed.replace_char(u'\\', u'/');
  if (PathIsRelativeW(slashed.c_str())) return escape_path(slashed());
  return string("file://") + escape_path(slashed());
}

// Text with neither scheme is taken as a path and only widened. A home URL names a file below the
// executable's folder; an empty result means the URL was refused.
ustring url::file_url_to_path(chars text) {
  if (text.starts_with("file://")) {
    // a NUL would cut the path short of what the URL names
    string bytes = unescape_bytes(text.sub(7));
    if (bytes().index_of('\0') >= 0) return ustring();
    return path::full(u8::to_ustring(bytes())());
  }
  if (!text.starts_with("home://")) return ansi_to_ustring(text);

  string bytes;
  if (!unescape_strict(text.sub(7), bytes) || bytes().index_of('\0') >= 0) return ustring();
  array<char16_t> wide;
  if (!u8::to_utf16(bytes(), wide, true)) return ustring();
  // Each ".." must climb out of a folder the path went into.
  int depth = 0;
  tokens parts(wide(), u"/\\");
  wchars part;
  while (parts.next(part)) {
    if (part.empty() || part == wchars(u".")) continue;
    if (part == wchars(u"..")) {
      if (--depth < 0) return ustring();
    } else {
      ++depth;
    }
  }
  return path::full(get_executable_folder(wide())());
}

ustring url::file_url_to_path(wchars text) {
  // Other text returns before the narrowing to bytes and so comes back unchanged.
  if (!text.starts_with(u"file://") && !text.starts_with(u"home://")) return ustring(text);
  return file_url_to_path(ustring_to_ansi(text)());
}

// Wherever the two cannot be joined, the answer is the relative text as given, also when either of
// them fails to parse.
string combine_url(chars base, chars relative) {
  if (base.empty() || base.starts_with("data:") || relative.starts_with("data:")) return string(relative);
  url r, b;
  if (!r.parse_url(relative) || r.is_absolute() || !b.parse_url(base)) return string(relative);
  if (!r.protocol.is_empty() && r.protocol != b.protocol) return string(relative);
  // combine leaves the path alone for such a base. local_dir is used because it keeps the root:
  // "/a.htm" with "b.htm" gives "/b.htm".
  if (b.is_local() && !b.authority) {
    // A local base without an authority is a path: join the paths.
    if (r.path.is_empty())
      r.path = local_dir(b.path());
    else if (r.path[0] != '/')
      r.path = local_dir(b.path()) + r.path;
    r.normalize_path();
    if (b.protocol.is_empty()) {
      string out = r.path;
      if (!r.search.is_empty()) (out += '?') += r.search;
      if (!r.hash.is_empty()) (out += '#') += r.hash;
      return out;
    }
    r.protocol = b.protocol;
    return r.compose();
  }
  r.combine(b);
  return r.compose();
}

}  // namespace tool
