// tool::cabinet: a ZIP archive unpacked once into memory, a table from item URL (the archive's
// base URL followed by the entry's name) to the entry's bytes, which then answers later requests
// for its items without touching the disk. Reading the ZIP format is minizip's, over memory.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/hash_table.h"
#include "base/resource.h"
#include "base/slice.h"
#include "base/string.h"

namespace tool {

class cabinet : public resource {
 public:
  class item : public resource {
   public:
    bool is_folder = false;
    string name;  // the item's URL
    array<uint8_t> bytes;
  };

  cabinet() : items(32) {}

  // Takes the bytes over (the caller's array is left empty); replaces an item stored under the URL.
  void add_item(const string& url, array<uint8_t>& bytes, bool is_folder);
  // The item stored under exactly that URL: false when there is none.
  bool get_item(const string& url, bytes& content, bool& is_folder) const;
  bool has_item(const string& url) const { return items.exists(url); }
  int size() const { return items.size(); }

  hash_table<string, handle<item>> items;
  string base_url;  // ends with "/"
};

// Lists a ZIP archive into the cabinet: one item per entry under `base_url` + the entry's name,
// the first entry of a name winning. The bytes are taken over. Listing stops at the first entry
// that cannot be read, and before the unpacked total would pass the engine's response limit;
// what was listed before stays. False when the archive could not be opened or listing stopped
// early.
bool cabinet_list_zip(cabinet& cab, array<uint8_t>& zip_bytes, const string& base_url);

}  // namespace tool
