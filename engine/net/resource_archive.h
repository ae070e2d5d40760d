// The engine's resource archive ("Hvr"): a ternary search tree of lower-cased UTF-16 paths, an item
// table and the item bytes, stored as they are or as one LZF block each. The reader works in place
// on bytes the caller keeps alive and unpacks a compressed item once, on first access.
//
// Layout (little-endian): "Hvr\0"; node count N; N nodes of 8 bytes {character, less, equal,
// greater} (0xFFFF or any index not below N: no node; at a node of character 0, `equal` is the
// 1-based item number); item count M; M records of 12 bytes {offset, stored size, unpacked size
// (0: stored as is)}; the item bytes.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"

namespace html {

class resource_archive : public tool::resource {
 public:
  struct node {
    uint16_t character = 0;
    uint16_t less = 0xFFFF;
    uint16_t equal = 0xFFFF;
    uint16_t greater = 0xFFFF;
  };
  struct item_record {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t unpacked = 0;
  };

  // Reads the header, nodes and item records. A block without the magic opens empty; so does a
  // damaged one (counts, offsets or sizes beyond the block), with a message on the debug output.
  explicit resource_archive(tool::bytes data);

  // The item at the path: "." and ".." segments are resolved, letter case is ignored, and "#n"
  // names the 0-based item n. Empty when there is none.
  tool::bytes lookup(tool::wchars path);
  // The item by 0-based number; empty out of range.
  tool::bytes item(int index);
  int item_count() const { return items_.length(); }
  int node_count() const { return nodes_.length(); }

  // Splits at "/", drops "." segments, lets ".." remove the segment before it (a leading ".."
  // stays), keeps empty segments.
  static tool::ustring normalize_path(tool::wchars path);

 private:
  bool read(tool::bytes data);

  tool::bytes data_;
  tool::array<node> nodes_;
  tool::array<item_record> items_;
  tool::array<tool::array<uint8_t>> unpacked_;
};

tool::handle<resource_archive> open_resource_archive(tool::bytes data);

}  // namespace html
