// Space allocation over the bitmap, and the collection of what the root object no longer reaches.
// Part of dbObjectStore (see object_store.h).
#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "storage/btree.h"
#include "storage/object_store.h"

namespace storage {

namespace {

// One bit stands for one quantum, so a bitmap page of 4096 bytes holds 32768 of them, and with
// 32-byte quanta it covers 1 MiB.
constexpr uint32_t quanta_per_page = 32768;  // of one bitmap page
constexpr uint32_t bitmap_page_data = 1044480;  // 1 MiB less the page the bitmap page itself takes

// Answers for each value of a bitmap byte, where a set bit is a taken quantum: how many are free
// at the low end, how many at the high end, and the longest free run with its start. For 0x18
// (bits 3 and 4 taken) these are 3, 3, 3 and 0.
struct byte_tables {
  uint8_t low_free[256], high_free[256], longest[256], run_start[256];
  byte_tables() {
    for (int b = 0; b < 256; ++b) {
      int low = 0;
      while (low < 8 && !(b >> low & 1)) ++low;
      int high = 0;
      while (high < 8 && !(b >> (7 - high) & 1)) ++high;
      int best = 0, best_start = 0, run = 0;
      for (int i = 0; i < 8; ++i) {
        if (b >> i & 1) {
          run = 0;
          continue;
        }
        // The strict comparison keeps the first of equally long runs, so allocation prefers the
        // lower address.
        if (++run > best) {
          best = run;
          best_start = i - run + 1;
        }
      }
      low_free[b] = uint8_t(low);
      high_free[b] = uint8_t(high);
      longest[b] = uint8_t(best);
      run_start[b] = uint8_t(best_start);
    }
  }
};
const byte_tables tables;

}  // namespace

// The list holds ranges that were chosen but whose bits may not be set yet. An allocation made in
// the meantime would see them as free in the bitmap, so it must ask here too. Ranges that merely
// touch do not overlap: 64 to 96 against 96 to 128 gives false.
bool dbObjectStore::overlaps_in_progress(uint32_t position, uint32_t size) const {
  for (const range_node* r = in_progress_; r; r = r->next)
    if (position < r->position + r->size && r->position < position + size) return true;
  return false;
}

void dbObjectStore::copy_into(uint32_t position, uint32_t size, uint32_t copy_from) {
  // The old entry gives both the source position and the three low flag bits to keep. Positions
  // are multiples of the quantum, which leaves those bits free. The entry is changed after the
  // copy, so it never points at bytes not yet filled.
  uint32_t e = get_entry(copy_from);
  pool_.copy(position, entry_position(e), size);
  set_entry(copy_from, position | (e & 7) | entry_written);
}

void dbObjectStore::set_bits(uint32_t position, uint32_t need, bool value) {
  uint32_t q = position / quantum, end = q + need / quantum;
  while (q < end) {
    uint32_t page = q / quanta_per_page + first_bitmap_id;
    if (page >= working().bitmap_end) raise_error(3, "Database file is corrupted: range past the bitmap");
    // The range is cut at bitmap page borders. With q at 32760 and end at 32780, the first round
    // sets 8 bits up to 32768 and the second sets 12 bits in the next page.
    uint32_t stop = std::min(end, (q / quanta_per_page + 1) * quanta_per_page);
    dbWriteHandle h;
    uint8_t* bits = get_page_for_update(h, page);
    for (uint32_t i = q % quanta_per_page, n = stop - q; n; ++i, --n) {
      // Whole bytes at once where the range covers them.
      if (i % 8 == 0 && n >= 8) {
        bits[i / 8] = value ? 0xFF : 0;
        // Seven here and one from the loop header make the eight bits just written.
        i += 7;
        n -= 7;
        continue;
      }
      if (value)
        bits[i / 8] |= uint8_t(1u << (i % 8));
      else
        bits[i / 8] &= uint8_t(~(1u << (i % 8)));
    }
    // A hint is the smallest run, in quanta, known not to fit in the page. A full page gets 0,
    // which makes allocate skip it for any size, while freed bits reset it to INT_MAX, meaning
    // that nothing is known.
    if (value) {
      bool full = true;
      for (uint32_t i = 0; i < page_size && full; i += 8) full = load32(bits + i) == 0xFFFFFFFFu && load32(bits + i + 4) == 0xFFFFFFFFu;
      if (full) hints_[page] = 0;
    } else {
      hints_[page] = INT_MAX;
    }
    h.release();
    q = stop;
  }
}

uint32_t dbObjectStore::take_range(uint32_t position, uint32_t need, uint32_t copy_from) {
  // The node lives in this stack frame, so it has to be unlinked on both the normal and the
  // throwing way out, or the list would point into a dead frame.
  range_node node{position, need, in_progress_};
  in_progress_ = &node;
  try {
    // The file must reach past the range before anything is copied into it.
    extend(position + need);
    if (copy_from) copy_into(position, need, copy_from);
    set_bits(position, need, true);
  } catch (...) {
    in_progress_ = node.next;
    throw;
  }
  in_progress_ = node.next;
  // The small cursor stays on the byte of the last quantum taken, which may still have free bits,
  // and the page cursor moves one byte on. A page taken at 4096 covers quanta 128 to 255, giving
  // bytes 31 and 32.
  uint32_t last = (position + need) / quantum - 1;
  small_cursor_ = {last / quanta_per_page + first_bitmap_id, (last % quanta_per_page) / 8};
  uint32_t after = small_cursor_.byte + 1;
  page_cursor_ = after == page_size ? cursor{small_cursor_.page_id + 1, 0} : cursor{small_cursor_.page_id, after};
  return position;
}

// Finds room by first fit from a moving cursor, then wraps round to the start of the bitmap, and
// adds bitmap pages when both passes fail. A non-zero copy_from names an entry whose contents and
// position are moved to the new place.
uint32_t dbObjectStore::allocate(uint32_t size, uint32_t copy_from) {
  mark_modified();
  uint32_t need = round_up(std::max(size, 1u), quantum);
  // A size of zero still takes one quantum, so zero here can only mean that the rounding wrapped
  // past 32 bits.
  if (need == 0 || need > 0x80000000u) raise_error(5, "Out of memory");
  uint32_t q = need / quantum;
  bool whole_pages = need % page_size == 0;
  cursor from = whole_pages ? page_cursor_ : small_cursor_;
  uint32_t end = working().bitmap_end;
  uint32_t end_carry = 0;

  // One pass over bitmap pages [first, last]; true with *found set when a run was found. `carry`
  // comes out as the free run at the end of the last page scanned.
  auto pass = [&](uint32_t first, uint32_t start_byte, uint32_t last, uint32_t& carry, uint32_t& found) {
    carry = 0;
    for (uint32_t page = first; page <= last && page < end; ++page) {
      uint32_t byte = page == first ? start_byte : 0;
      // Sixteen bitmap bytes stand for 128 quanta, which is one 4096-byte page, so whole-page
      // requests start on these borders to get page-aligned positions.
      if (whole_pages) byte = round_up(byte, 16);
      // What this page still has to supply after the run carried in from the page before. With q
      // at 40000 and a carry of 10000 it is 30000. A page skipped by its hint breaks the run, so
      // the carry drops to zero.
      uint32_t want = std::min(q - std::min(carry, q), quanta_per_page);
      if (int64_t(want) >= hints_[page]) {
        carry = 0;
        continue;
      }
      uint64_t base = uint64_t(page - first_bitmap_id) * quanta_per_page;
      dbReadHandle h;
      const uint8_t* bits = get_page(h, page);
      bool began_at_zero = byte == 0;
      uint32_t start_carry = carry;
      for (; byte < page_size; ++byte) {
        uint8_t b = bits[byte];
        uint64_t at = base + uint64_t(byte) * 8;  // first quantum of this byte
        uint64_t candidate = UINT64_MAX;
        if (whole_pages) {
          if (b == 0) {
            carry += 8;
            // The run ends with this byte, so its start lies carry quanta before the end. For one
            // page beginning at byte 16, byte 31 brings carry to 128, and 248 + 8 - 128 gives
            // quantum 128.
            if (carry >= q) candidate = at + 8 - carry;
          } else {
            carry = 0;
            // Goes to the last byte of this group of sixteen, and the loop's increment then enters
            // the next one: byte 20 becomes 31, then 32.
            byte = round_up(byte + 1, 16) - 1;
          }
        } else if (tables.low_free[b] + carry >= q) {
          // The run began in earlier bytes. With q at 6, a carry of 3 and the byte 0xF0, 3 + 4
          // free quanta are enough and the start is three quanta before this byte.
          candidate = at - carry;
        } else if (tables.longest[b] >= q) {
          candidate = at + tables.run_start[b];
        } else {
          // A byte with any taken bit ends the old run, and just the free quanta at its high end
          // can join the next byte.
          carry = b == 0 ? carry + 8 : tables.high_free[b];
        }
        if (candidate == UINT64_MAX) continue;
        uint64_t position = candidate * quantum;
        // A run that ends beyond 32-bit positions, or is already promised to an unfinished
        // allocation, is passed over as if it were taken.
        if (position + need > 0xFFFFFFFFull || overlaps_in_progress(uint32_t(position), need)) {
          carry = 0;
          if (whole_pages) byte = round_up(byte + 1, 16) - 1;
          continue;
        }
        found = uint32_t(position);
        return true;
      }
      // The failure says something about this page alone only if it was scanned from its first
      // byte and no free run touches either edge. Whole-page searches record nothing, since they
      // overlook unaligned runs.
      if (!whole_pages && began_at_zero && start_carry == 0 && carry == 0) {
        int32_t hint = int32_t(std::min(q, quanta_per_page));
        if (hint < hints_[page]) hints_[page] = hint;
      }
    }
    return false;
  };

  uint32_t found = 0, carry = 0;
  if (pass(from.page_id, from.byte, end - 1, carry, found)) return take_range(found, need, copy_from);
  // Kept aside because the second pass overwrites carry. This is the free run at the very end of
  // the covered space, which grow_bitmap can extend.
  end_carry = carry;
  // The second pass includes the cursor's own page again, because the bytes before the cursor were
  // not looked at.
  if ((from.page_id != first_bitmap_id || from.byte != 0) &&
      pass(first_bitmap_id, 0, std::min(from.page_id, end - 1), carry, found))
    return take_range(found, need, copy_from);
  return grow_bitmap(need, end_carry, copy_from);
}

// Places the object at the free run that ends the covered space, puts the new bitmap pages on the
// next page border behind it, and marks both as taken. With 1 MiB covered, no carry and a need of
// 128, the object goes to 1048576 and the first bitmap page to 1052672.
uint32_t dbObjectStore::grow_bitmap(uint32_t need, uint32_t carry, uint32_t copy_from) {
  root_record& W = working();
  uint32_t end = W.bitmap_end;
  if (end > last_bitmap_id) raise_error(5, "Out of memory");
  uint64_t covered = uint64_t(end - first_bitmap_id) * bitmap_page_span;
  carry = std::min<uint64_t>(carry, covered / quantum);
  uint64_t object = covered - uint64_t(carry) * quantum;
  auto layout_fits = [&](uint32_t pages, uint64_t& pages_at) {
    // The cap keeps the cast from wrapping, and the test below still rejects such a layout on its
    // full 64-bit sum.
    pages_at = round_up(uint32_t(std::min<uint64_t>(object + need, 0xFFFFF000ull)), page_size);
    uint64_t pages_end = pages_at + uint64_t(page_size) * pages;
    return object + need <= 0xFFFFF000ull && pages_end <= covered + uint64_t(pages) * bitmap_page_span &&
           end + pages - 1 <= last_bitmap_id && pages_end <= 0xFFFFF000ull;
  };
  // Rounds up, counting that each new page spends one page of its 1 MiB on itself. A need of
  // 2000000 gives 2 when the growth minimum is lower.
  uint32_t pages = (std::max(need, bitmap_growth_minimum_) + bitmap_page_data - 1) / bitmap_page_data;
  uint64_t pages_at = 0;
  // The growth minimum is given up when it would run out of bitmap ids, and the bare need is
  // tried.
  if (end + pages - 1 > last_bitmap_id) pages = (need + bitmap_page_data - 1) / bitmap_page_data;
  while (!layout_fits(pages, pages_at)) {
    if (end + pages - 1 >= last_bitmap_id || pages_at + uint64_t(page_size) * pages > 0xFFFFF000ull)
      raise_error(5, "Out of memory");
    ++pages;
  }
  uint64_t pages_end = pages_at + uint64_t(page_size) * pages;
  range_node node{uint32_t(object), need, in_progress_};
  in_progress_ = &node;
  try {
    extend(uint32_t(pages_end));
    std::vector<uint8_t> image(page_size);
    auto mark = [&](uint64_t from_byte, uint64_t to_byte, uint64_t page_base) {
      // Sets the bits of [from_byte, to_byte) that fall into the page covering page_base.
      uint64_t lo = std::max(from_byte, page_base), hi = std::min(to_byte, page_base + bitmap_page_span);
      for (uint64_t qq = lo / quantum; qq < (hi + quantum - 1) / quantum && lo < hi; ++qq) {
        uint64_t i = qq - page_base / quantum;
        image[i / 8] |= uint8_t(1u << (i % 8));
      }
    };
    for (uint32_t j = 0; j < pages; ++j) {
      uint64_t base = covered + uint64_t(j) * bitmap_page_span;
      std::fill(image.begin(), image.end(), 0);
      // Starts at covered and not at object, because the carried part belongs to an older bitmap
      // page and is set at the end.
      mark(covered, object + need, base);
      mark(pages_at, pages_end, base);
      uint32_t at = uint32_t(pages_at + uint64_t(page_size) * j);
      pool_.write(at, image.data(), page_size);
      set_entry(end + j, at | entry_page | entry_written);
      bool full = std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0xFF; });
      hints_[end + j] = full ? 0 : INT_MAX;
    }
    // Raised once the new pages are written and entered, since set_bits and the searches take each
    // page below this bound as usable.
    W.bitmap_end = end + pages;
    uint32_t first_open = end;
    while (first_open < end + pages && hints_[first_open] == 0) ++first_open;
    small_cursor_ = page_cursor_ = {first_open, 0};
    if (copy_from) copy_into(uint32_t(object), need, copy_from);
    if (carry) set_bits(uint32_t(object), carry * quantum, true);
  } catch (...) {
    in_progress_ = node.next;
    throw;
  }
  in_progress_ = node.next;
  return uint32_t(object);
}

void dbObjectStore::free_space(uint32_t position, uint32_t size) {
  uint32_t need = round_up(std::max(size, 1u), quantum);
  uint64_t limit = uint64_t(working().bitmap_end - first_bitmap_id) * bitmap_page_span;
  if (uint64_t(position) + need > limit) raise_error(3, "Database file is corrupted: range past the bitmap");
  set_bits(position, need, false);
  uint32_t q = position / quantum;
  cursor here{q / quanta_per_page + first_bitmap_id, (q % quanta_per_page) / 8};
  bool page_range = position % page_size == 0 && size >= page_size;
  cursor& c = page_range ? page_cursor_ : small_cursor_;
  // The cursor is pulled back within its own bitmap page only. Space freed on other pages is found
  // when allocate wraps round.
  if (c.page_id == here.page_id && here.byte < c.byte) c.byte = here.byte;
}

// Gives each bitmap page over the range a fresh copy that may be changed, but clears no bits of
// the range itself. The old place of such a copy needs the same treatment, hence the recursion,
// which ends because copied pages carry entry_written.
void dbObjectStore::prepare_free(uint32_t position, uint32_t size) {
  uint32_t need = round_up(std::max(size, 1u), quantum);
  uint32_t first = position / bitmap_page_span + first_bitmap_id;
  uint32_t last = uint32_t((uint64_t(position) + need - 1) / bitmap_page_span) + first_bitmap_id;
  for (uint32_t page = first; page <= last; ++page) {
    if (page >= working().bitmap_end) raise_error(3, "Database file is corrupted: range past the bitmap");
    uint32_t e = get_entry(page);
    if (e & entry_written) continue;
    if (!(e & entry_page) || (e & entry_free)) raise_error(3, "Database file is corrupted: bad bitmap page");
    // Copy first: the old copy's place may lie on this very page, which is then already written.
    mark_index_page(page);
    allocate(page_size, page);
    prepare_free(entry_position(e), page_size);
  }
}

// ---- garbage collection ----

void dbObjectStore::mark_value_refs(const uint8_t* at, const uint8_t* end, std::vector<uint32_t>& ids) {
  packed_value v;
  while (decode_packed(at, end, v))
    if (v.type <= type_index_ref) ids.push_back(uint32_t(v.i32));
}

void dbObjectStore::mark_tree(uint32_t page_id, uint32_t height, int key_type, std::vector<uint32_t>& ids,
                              std::vector<uint32_t>& seen_pages) {
  if (height == 0 || height > btree_max_height || page_id == 0 || page_id >= committed_used_) return;
  // Skipping pages already seen also ends the walk when page references form a loop.
  if (std::find(seen_pages.begin(), seen_pages.end(), page_id) != seen_pages.end()) return;
  seen_pages.push_back(page_id);
  uint32_t e = committed_entry(page_id);
  if (!(e & entry_page) || (e & entry_free)) return;
  std::vector<uint8_t> page(page_size);
  pool_.read(entry_position(e), page.data(), page_size);
  btree_page view(page.data(), key_type);
  uint32_t n = view.count();
  if (!view.sound(height > 1)) return;
  if (height == 1) {
    for (uint32_t i = 0; i < n; ++i) ids.push_back(view.ref(i));
    return;
  }
  for (uint32_t i = 0; i <= n; ++i) mark_tree(view.ref(i), height - 1, key_type, ids, seen_pages);
}

// Marks what the committed root object reaches, then frees the rest. Objects are tracked by the
// quantum they start at: visit_ holds those still to be read and visited_ those already read.
void dbObjectStore::collect_garbage() {
  const root_record& C = committed();
  // One 32-bit word covers 32 quanta of 32 bytes, which is 1024 bytes of file.
  size_t words = C.size / 1024 + 1;
  visit_.assign(words, 0);
  visited_.assign(words, 0);
  auto quantum_of = [&](uint32_t id, uint32_t& q) {
    if (id < first_data_id || id >= committed_used_) return false;
    uint32_t e = committed_entry(id);
    if (e == 0 || (e & (entry_free | entry_page))) return false;
    uint32_t pos = entry_position(e);
    if (pos >= C.size) return false;
    q = pos / quantum;
    return true;
  };
  auto bit = [](std::vector<uint32_t>& a, uint32_t q) -> bool { return a[q >> 5] >> (q & 31) & 1; };
  auto set = [](std::vector<uint32_t>& a, uint32_t q) { a[q >> 5] |= 1u << (q & 31); };
  std::vector<uint32_t> ids;
  if (C.root_object) ids.push_back(C.root_object);
  std::vector<uint32_t> seen_pages;
  for (;;) {
    for (uint32_t id : ids) {
      uint32_t q;
      if (quantum_of(id, q) && !bit(visited_, q)) set(visit_, q);
    }
    ids.clear();
    bool any = false;
    for (size_t w = 0; w < words; ++w) {
      // The word is read again each time, and its lowest set bit is taken and cleared: 1100 in
      // binary yields bit 2 and leaves 1000.
      while (uint32_t bits = visit_[w]) {
        uint32_t q = uint32_t(w * 32 + __builtin_ctz(bits));
        visit_[w] &= bits - 1;
        set(visited_, q);
        any = true;
        uint32_t pos = q * quantum;
        dbReadHandle h;
        const uint8_t* rec = h.open(&pool_, pos, C.size - pos);
        if (!rec) continue;
        uint32_t kind = load32(rec);
        if (kind == kind_index && h.length() >= sizeof(index_header)) {
          index_header header;
          memcpy(&header, rec, sizeof header);
          mark_tree(header.root_page, header.height, int(header.key_type), ids, seen_pages);
        } else if (kind > last_bitmap_id) {
          ids.push_back(kind);  // the class descriptor
          mark_value_refs(rec + 8, rec + h.length(), ids);
        }
      }
    }
    // A round that read no object can still have been handed ids, so both must be empty before the
    // marking is complete.
    if (!any && ids.empty()) break;
  }
  collected_ = true;
  for (uint32_t id = first_data_id; id < committed_used_; ++id) {
    uint32_t e = committed_entry(id);
    if (e == 0 || (e & (entry_free | entry_page))) continue;
    uint32_t pos = entry_position(e);
    if (pos >= C.size || bit(visited_, pos / quantum)) continue;
    // The first word is the object's kind or class descriptor id, and the second is its size.
    uint32_t word[2];
    pool_.read(pos, word, 8);
    if (word[0] == kind_index) {
      drop_index(id);
    } else if (word[0] > last_bitmap_id) {
      free_id(id);
      prepare_free(pos, word[1]);
    }
  }
  visit_.clear();
  visit_.shrink_to_fit();
  visited_.clear();
  visited_.shrink_to_fit();
}

}  // namespace storage
