// A soundness check of a whole database as an open store sees it: every id's record inside the
// address space and apart from the others, the bitmap set exactly where something lives, the free
// list sound, every index tree ordered with leaves at one depth. Returns the problems found.
#pragma once

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "storage/btree.h"
#include "storage/object_store.h"

namespace storage_test {

using namespace storage;

// The check passes only while problems is empty. The text is cut at 20 problems, while problems
// itself may hold more.
struct check_result {
  std::vector<std::string> problems;
  std::map<uint32_t, uint64_t> index_counts;  // index id -> entries
  bool ok() const { return problems.empty(); }
  std::string text() const {
    std::string out;
    for (size_t i = 0; i < problems.size() && i < 20; ++i) out += problems[i] + "\n";
    return out;
  }
};

// Holds the store lock for the whole check and reads the working root, so changes not yet
// committed are checked too. Problems are collected rather than thrown; a dbException ends the
// check early and becomes the last problem.
inline check_result check_store(dbObjectStore* s) {
  check_result r;
  store_lock hold(s);
  auto problem = [&](std::string what) { r.problems.push_back(std::move(what)); };
  const root_record& w = s->working();
  std::vector<std::pair<uint32_t, uint32_t>> ranges;  // [position, end)
  // The header page and the two index areas belong to no id, so they are entered by hand. Index
  // sizes count 4-byte entries: 10240 entries take 40960 bytes.
  ranges.push_back({0, page_size});
  ranges.push_back({w.index_offset, w.index_offset + w.index_size * 4});
  ranges.push_back({w.shadow_index_offset, w.shadow_index_offset + w.shadow_index_size * 4});
  dbPageBuffer& pool = s->pool();
  auto entry = [&](uint32_t id) { return s->get_entry(id); };
  try {
    for (uint32_t id = first_bitmap_id; id < w.bitmap_end; ++id) {
      uint32_t e = entry(id);
      if ((e & 7) != entry_page) problem("bitmap page " + std::to_string(id) + " has entry " + std::to_string(e));
      ranges.push_back({entry_position(e), entry_position(e) + page_size});
    }
    std::set<uint32_t> free_ids;
    // A free entry keeps the next free id above its three low bits, and 0 ends the list. The
    // insert into free_ids fails on an id met before, so a looped list ends the walk too.
    for (uint32_t id = w.free_head; id; id = entry(id) >> 3) {
      if (id >= s->working_used() || !(entry(id) & entry_free) || !free_ids.insert(id).second) {
        problem("free list broken at " + std::to_string(id));
        break;
      }
    }
    std::vector<uint32_t> indexes;
    for (uint32_t id = first_data_id; id < s->working_used(); ++id) {
      uint32_t e = entry(id);
      if (e & entry_free) {
        if (!free_ids.count(id)) problem("free id " + std::to_string(id) + " off the free list");
        continue;
      }
      if (e & entry_written) problem("entry of " + std::to_string(id) + " marked written");
      // A zero entry is an id with no record behind it; it takes no space and is not a problem.
      if (e == 0) continue;
      // A page has a fixed size and no record header. Other records start with two words, the kind
      // and the size in bytes.
      uint32_t pos = entry_position(e), size = page_size;
      if (!(e & entry_page)) {
        uint32_t header[2];
        pool.read(pos, header, 8);
        size = header[1];
        if (header[0] == kind_index) indexes.push_back(id);
        if (size < 8) problem("record " + std::to_string(id) + " too small");
      }
      if (uint64_t(pos) + size > w.size) problem("record " + std::to_string(id) + " past the end");
      // Space is claimed in whole quanta, so a 26-byte record claims 32 bytes. The sum is made in
      // 64 bits and capped at the file size, so a damaged size cannot wrap around.
      ranges.push_back({pos, uint32_t(std::min<uint64_t>(uint64_t(pos) + round_up(size, quantum), w.size))});
    }
    std::sort(ranges.begin(), ranges.end());
    // Once sorted by start, two overlapping ranges mean that some neighbours overlap as well, so
    // comparing neighbours finds out whether there is an overlap.
    for (size_t i = 1; i < ranges.size(); ++i)
      if (ranges[i].first < ranges[i - 1].second)
        problem("overlap at " + std::to_string(ranges[i].first) + " with range from " + std::to_string(ranges[i - 1].first));
    // The bitmap must be set exactly on the ranges.
    std::vector<bool> used(size_t(w.size) / quantum + 1, false);
    for (auto [from, to] : ranges)
      for (uint32_t q = from / quantum; q < (to + quantum - 1) / quantum && q < used.size(); ++q) used[q] = true;
    for (uint32_t q = 0; q < w.size / quantum; ++q) {
      bool bit = s->bitmap_bit(q, false);
      // A set bit that no range covers is leaked space; a clear bit under a range marks space in
      // use as free.
      if (bit != used[q]) {
        problem(std::string(bit ? "leaked" : "unmarked") + " quantum at " + std::to_string(q * quantum));
        if (r.problems.size() > 20) break;
      }
    }
    // Every index tree.
    for (uint32_t id : indexes) {
      index_header h;
      if (!db_index_header(s, id, h)) {
        problem("index " + std::to_string(id) + " unreadable");
        continue;
      }
      uint64_t count = 0;
      std::set<uint32_t> seen;
      // Kept across leaves, so the last key of one leaf is also compared with the first key of the
      // next.
      std::string previous;
      bool have_previous = false;
      std::function<void(uint32_t, uint32_t)> walk = [&](uint32_t page, uint32_t depth) {
        if (!seen.insert(page).second) {
          problem("page " + std::to_string(page) + " reached twice");
          return;
        }
        // The root is at depth 1. With height 3, pages at depths 1 and 2 must be sound as inner
        // pages and those at depth 3 as leaves.
        bool leaf = depth == h.height;
        dbReadHandle rh;
        btree_page v(s->get_page(rh, page), int(h.key_type));
        if (!v.sound(!leaf)) {
          problem("page " + std::to_string(page) + " unsound");
          return;
        }
        uint32_t n = v.count();
        if (leaf) {
          for (uint32_t i = 0; i < n; ++i) {
            std::string key(reinterpret_cast<const char*>(v.key(i)), v.key_length(i));
            if (have_previous) {
              int c = compare_keys(int(h.key_type), reinterpret_cast<const uint8_t*>(previous.data()),
                                   uint32_t(previous.size()), v.key(i), v.key_length(i));
              // Equal neighbours are allowed unless the index is unique.
              if (c > 0 || (c == 0 && h.unique)) problem("keys out of order in page " + std::to_string(page));
            }
            previous = key;
            have_previous = true;
            uint32_t ref = v.ref(i);
            if (ref < first_data_id || ref >= s->working_used() || (entry(ref) & entry_free))
              problem("leaf item names a missing object " + std::to_string(ref));
            ++count;
          }
          return;
        }
        // An inner page with n keys has n + 1 children. Their ids are copied out first because v
        // reads from the page that rh holds, and releasing it before the descent avoids holding
        // one page per level.
        std::vector<uint32_t> children;
        for (uint32_t i = 0; i <= n; ++i) children.push_back(v.ref(i));
        rh.release();
        for (uint32_t child : children) walk(child, depth + 1);
      };
      // A root page of 0 is an empty index, recorded with a count of 0.
      if (h.root_page) walk(h.root_page, 1);
      r.index_counts[id] = count;
    }
  } catch (const dbException& e) {
    problem("store error: " + e.message);
  }
  return r;
}

}  // namespace storage_test
