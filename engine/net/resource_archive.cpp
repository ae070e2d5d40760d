/*
 * Reads a packed archive in place and finds its items by path or by number. Construction checks
 * the table counts and each item's bounds once, through read, so item can slice the caller's bytes
 * without testing offsets again. Node links are not checked there; lookup tests them as it walks
 * the tree. lookup hands the number it finds to item, which returns a slice of the caller's bytes
 * or a buffer the archive unpacks once and keeps.
 */
#include "net/resource_archive.h"
#include "base/char_table.h"
#include "base/debug_output.h"
#include "base/lzf.h"

namespace html {

namespace {

constexpr uint16_t no_node = 0xFFFF;
// One LZF back reference of 3 bytes yields at most 264 bytes: an item claiming more is damaged.
constexpr uint64_t max_lzf_expansion = 88;

uint32_t read32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

bool is_blank(char16_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// "#n" with n a decimal number (leading space allowed, nothing after it).
bool item_number(tool::wchars path, uint32_t& n) {
  if (path.length < 2 || path[0] != '#') return false;
  size_t i = 1;
  while (i < path.length && is_blank(path[i])) ++i;
  if (i == path.length) return false;
  uint64_t v = 0;
  for (; i < path.length; ++i) {
    if (path[i] < '0' || path[i] > '9') return false;
    v = v * 10 + uint32_t(path[i] - '0');
    // Tested at each digit, so v cannot wrap in 64 bits; "#4294967296" is no item number and is
    // looked up as a path.
    if (v > 0xFFFFFFFFu) return false;
  }
  n = uint32_t(v);
  return true;
}

}  // namespace

resource_archive::resource_archive(tool::bytes data) {
  if (data.length < 4 || data[0] != 'H' || data[1] != 'v' || data[2] != 'r' || data[3] != 0) return;
  if (!read(data)) {
    nodes_.clear();
    items_.clear();
    debug_printf(9, 2, "resource archive: damaged header, tree or item table; opened as empty\n");
  }
}

bool resource_archive::read(tool::bytes data) {
  const uint64_t length = data.length;
  if (length < 8) return false;
  const uint8_t* p = data.start;
  // Counts are widened to 64 bits so that the sums below cannot overflow. Both tables are known to
  // fit in the block before the arrays are sized from n and m.
  uint64_t n = read32(p + 4);
  uint64_t items_at = 8 + 8 * n;
  if (items_at + 4 > length) return false;
  uint64_t m = read32(p + items_at);
  uint64_t bytes_at = items_at + 4 + 12 * m;
  if (bytes_at > length) return false;
  nodes_.size(int(n));
  for (uint64_t i = 0; i < n; ++i) {
    const uint8_t* q = p + 8 + 8 * i;
    nodes_[int(i)] = node{read16(q), read16(q + 2), read16(q + 4), read16(q + 6)};
  }
  items_.size(int(m));
  for (uint64_t i = 0; i < m; ++i) {
    const uint8_t* q = p + items_at + 4 + 12 * i;
    item_record r{read32(q), read32(q + 4), read32(q + 8)};
    if (uint64_t(r.offset) + r.size > length) return false;
    // A stored size of 10 allows at most 880 unpacked bytes, which bounds what item allocates
    // later.
    if (r.unpacked && uint64_t(r.unpacked) > uint64_t(r.size) * max_lzf_expansion) return false;
    items_[int(i)] = r;
  }
  unpacked_.size(int(m));
  data_ = data;
  return true;
}

tool::ustring resource_archive::normalize_path(tool::wchars path) {
  tool::array<tool::wchars> kept;
  size_t start = 0;
  // i runs one past the end, so the last segment is closed as if a "/" followed. "a/./b/../c"
  // keeps a and b, drops b at "..", then adds c: "a/c".
  for (size_t i = 0; i <= path.length; ++i) {
    if (i < path.length && path[i] != '/') continue;
    tool::wchars segment = path.sub(start, i);
    start = i + 1;
    if (segment == tool::wchars(u".")) continue;
    if (segment == tool::wchars(u"..") && kept.length() && !(kept.last() == tool::wchars(u".."))) {
      kept.pop();
      continue;
    }
    kept.push(segment);
  }
  tool::ustring out;
  for (int i = 0; i < kept.length(); ++i) {
    if (i) out += u'/';
    out += kept[i];
  }
  return out;
}

tool::bytes resource_archive::lookup(tool::wchars path) {
  tool::ustring normal = normalize_path(path);
  tool::wchars p = normal();
  uint32_t number = 0;
  if (item_number(p, number)) return number < uint32_t(items_.length()) ? item(int(number)) : tool::bytes();
  int count = nodes_.length();
  if (count == 0) return tool::bytes();
  // A sound tree never visits a node twice on one walk: more steps than nodes means a loop.
  uint32_t index = 0;
  size_t at = 0;
  for (int steps = 0; steps <= count; ++steps) {
    if (index >= uint32_t(count)) return tool::bytes();
    const node& n = nodes_[int(index)];
    // The end of the path counts as character 0. less and greater try another node for the same
    // character; only equal moves on to the next one.
    char16_t c = at < p.length ? char16_t(tool::char_table::to_lower(p[at])) : 0;
    if (c < n.character) {
      index = n.less;
    } else if (c > n.character) {
      index = n.greater;
    } else if (c == 0) {
      if (n.equal == 0 || n.equal == no_node || n.equal > items_.length()) return tool::bytes();
      // Item numbers in the tree start at 1: equal 3 gives item 2.
      return item(int(n.equal) - 1);
    } else {
      index = n.equal;
      ++at;
    }
  }
  return tool::bytes();
}

tool::bytes resource_archive::item(int index) {
  if (index < 0 || index >= items_.length()) return tool::bytes();
  const item_record& r = items_[index];
  tool::bytes stored(data_.start + r.offset, r.size);
  if (r.unpacked == 0) return stored;
  tool::array<uint8_t>& cache = unpacked_[index];
  // An empty buffer means not unpacked yet. unpacked is not 0 here, so the buffer is sized once
  // and slices given out stay valid while the archive lives.
  if (cache.length() == 0) {
    cache.size(int(r.unpacked));
    // Bytes a damaged block could not produce stay zero.
    tool::lzf_decompress(stored.start, stored.length, cache.head(), size_t(cache.length()));
  }
  return tool::bytes(cache.head(), size_t(cache.length()));
}

tool::handle<resource_archive> open_resource_archive(tool::bytes data) { return new resource_archive(data); }

}  // namespace html
