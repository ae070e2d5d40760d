/*
 * Packs a folder's files and extra named ones into one archive. pack_resource_folder() reads the
 * files, make_item() folds each path to lower case and compresses the bytes if that helps, and
 * pack() sorts the items, builds a ternary search tree over the paths and writes tree, item table
 * and bytes. The numbers in the tree follow the sorted order, so the table must keep it.
 */
#include "net/packer/resource_archive_packer.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "base/char_table.h"
#include "base/lzf.h"
#include "base/utf.h"

namespace html {

namespace {

namespace fs = std::filesystem;

// Links are indexes into the node list, 0xFFFF meaning none. In a node whose character is 0, the
// end of a path, `equal` holds the item's number instead.
struct node {
  uint16_t character, less = 0xFFFF, equal = 0xFFFF, greater = 0xFFFF;
};

struct item {
  std::u16string path;
  std::vector<uint8_t> bytes;
  // 0 when the bytes are stored uncompressed, as for an empty file or one that LZF does not
  // shrink.
  uint32_t unpacked = 0;
};

// "ab" in an empty tree makes the nodes a, b and 0; "ac" then adds c as `greater` of b, with its
// own 0. Inserting a path again replaces its number.
bool insert(std::vector<node>& nodes, const std::u16string& path, uint16_t number) {
  std::u16string key = path + u'\0';
  if (nodes.empty()) nodes.push_back(node{uint16_t(key[0])});
  size_t at = 0, index = 0;
  for (;;) {
    // A turn adds at most one node, so indexes stay below 0xFFFF, the mark for no link.
    if (nodes.size() >= 0xFFFF) return false;
    char16_t c = key[at];
    uint16_t* next;
    if (c < nodes[index].character) {
      next = &nodes[index].less;
    } else if (c > nodes[index].character) {
      next = &nodes[index].greater;
    } else if (c == 0) {
      nodes[index].equal = number;
      return true;
    } else {
      ++at;
      c = key[at];
      next = &nodes[index].equal;
    }
    if (*next == 0xFFFF) {
      *next = uint16_t(nodes.size());
      index = *next;
      nodes.push_back(node{uint16_t(c)});  // moves the nodes: `next` is not used after this
    } else {
      index = *next;
    }
  }
}

// Taking the middle of the sorted items first keeps the less and greater chains short. Numbers
// start at 1: of 7 items, number 4 goes in first, then 2.
bool insert_balanced(std::vector<node>& nodes, const std::vector<item>& items, size_t lo, size_t hi) {
  if (lo >= hi) return true;
  size_t mid = lo + (hi - lo) / 2;
  return insert(nodes, items[mid].path, uint16_t(mid + 1)) && insert_balanced(nodes, items, lo, mid) &&
         insert_balanced(nodes, items, mid + 1, hi);
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

item make_item(const std::string& path, std::vector<uint8_t> raw) {
  tool::ustring wide = tool::utf8_to_ustring(tool::chars(path.data(), path.size()));
  item it;
  for (char16_t c : wide()) it.path += char16_t(tool::char_table::to_lower(c));
  std::vector<uint8_t> packed(raw.size() + 16);
  size_t n = raw.empty() ? 0 : tool::compress_lzf_block(raw.data(), raw.size(), packed.data(), packed.size());
  if (n && n < raw.size()) {
    packed.resize(n);
    it.bytes = std::move(packed);
    it.unpacked = uint32_t(raw.size());
  } else {
    it.bytes = std::move(raw);
  }
  return it;
}

bool pack(std::vector<item> items, std::vector<uint8_t>& out) {
  std::vector<node> nodes;
  std::sort(items.begin(), items.end(), [](const item& a, const item& b) { return a.path < b.path; });
  if (items.size() >= 0xFFFF) return false;
  if (!insert_balanced(nodes, items, 0, items.size())) return false;

  out = {'H', 'v', 'r', 0};
  put32(out, uint32_t(nodes.size()));
  for (const node& n : nodes) {
    put16(out, n.character);
    put16(out, n.less);
    put16(out, n.equal);
    put16(out, n.greater);
  }
  put32(out, uint32_t(items.size()));
  uint64_t total = out.size() + 12 * items.size();
  for (const item& it : items) total += it.bytes.size();
  if (total > UINT32_MAX) return false;  // offsets are 32-bit
  // Offsets count from the archive's start. With 5 nodes and 2 items, 4 + 4 + 40 + 4 bytes precede
  // a table of 24, so the first item lies at 76.
  uint32_t offset = uint32_t(out.size() + 12 * items.size());
  for (const item& it : items) {
    put32(out, offset);
    put32(out, uint32_t(it.bytes.size()));
    put32(out, it.unpacked);
    offset += uint32_t(it.bytes.size());
  }
  for (const item& it : items) out.insert(out.end(), it.bytes.begin(), it.bytes.end());
  return true;
}

}  // namespace

// One unreadable file fails the whole archive. Use `out` only on true, since pack() may fail after
// it has begun to fill it.
bool pack_resource_folder(const std::string& folder, std::vector<uint8_t>& out, const named_files& extra) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  std::vector<item> items;
  try {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream f(e.path(), std::ios::binary);
      if (!f.is_open()) return false;
      std::vector<uint8_t> raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
      if (f.bad()) return false;
      items.push_back(make_item(fs::relative(e.path(), folder).generic_string(), std::move(raw)));
    }
  } catch (const fs::filesystem_error&) {
    return false;  // a file or folder went away or cannot be read
  }
  for (const auto& [path, bytes] : extra) items.push_back(make_item(path, bytes));
  return pack(std::move(items), out);
}

}  // namespace html
