/*
 * Turns the name of a script or module into the text it is loaded by. Module names that are built
 * in, or whose base is no URL, pass unchanged; the rest take the script path, which combines the
 * name with its base and normalises the path of file URLs. A "data:" name comes out of the script
 * path empty, and the module path then falls back to the name itself.
 */
#include "xdomjs/script_url.h"
#include "base/array.h"
#include "base/url.h"
#include "base/utf.h"

namespace qjs {

tool::ustring normalize_path(tool::wchars path) {
  tool::array<tool::wchars> segments;
  size_t start = 0;
  // The bound includes path.length so that the segment after the last "/" is handled too:
  // "a/./b/../c" gives "a/c".
  for (size_t i = 0; i <= path.length; ++i) {
    if (i < path.length && path[i] != u'/') continue;
    tool::wchars seg(path.start + start, i - start);
    start = i + 1;
    if (seg == tool::wchars(u".")) continue;
    if (seg == tool::wchars(u"..") && segments.length() && segments.last() != tool::wchars(u"..")) {
      segments.remove(segments.length() - 1, 1);
      continue;
    }
    segments.push(seg);
  }
  tool::ustring out;
  for (int i = 0; i < segments.length(); ++i) {
    if (i) out += u'/';
    out += segments[i];
  }
  return out;
}

namespace {
bool starts_with_ascii(tool::chars s, const char* prefix) {
  size_t n = strlen(prefix);
  if (s.length < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}
}  // namespace

tool::string resolve_script_url(tool::chars document_url, tool::chars url) {
  if (starts_with_ascii(url, "data:")) return tool::string();
  tool::string resolved = tool::combine_url(document_url, url);
  if (starts_with_ascii(resolved(), "file://")) {
    tool::chars rest = resolved().sub(7);
    tool::ustring path = normalize_path(tool::utf8_to_ustring(rest)());
    tool::string out("file://");
    out += tool::ustring_to_utf8(path());
    return out;
  }
  return resolved;
}

tool::string resolve_module_name(tool::chars base, tool::chars name) {
  if (name.length && name[0] == '@') return tool::string(name);
  if (!base.length || base[0] == '<') return tool::string(name);
  tool::string resolved = resolve_script_url(base, name);
  return resolved.length() ? resolved : tool::string(name);
}

}  // namespace qjs
