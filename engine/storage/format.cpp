/*
 * Checks file headers and converts values between their in-memory and stored forms. append_packed
 * and decode_packed are two halves of one tagged encoding and must change together, while key_size
 * tells index code how wide a key is.
 */
#include "storage/format.h"

#include <cmath>

namespace storage {

bool header_sound(const file_header& h) {
  // The range check on current_root has to come first, because the next line uses it as an array
  // index.
  if (h.current_root >= 2 || h.initialized != 1 || h.dirty >= 2) return false;
  const root_record& r = h.root[h.current_root];
  // The sum is widened to 64 bits: two index sizes of 0x80000000 would add up to 0 in 32 bits and
  // pass.
  return r.size > r.index_offset && r.size > r.shadow_index_offset &&
         uint64_t(r.size) > (uint64_t(r.index_size) + r.shadow_index_size) * 4 && r.index_size >= r.used &&
         r.used >= first_data_id && r.bitmap_end >= 4 && r.index_size == r.shadow_index_size;
}

int64_t date_to_stored(double milliseconds) {
  double product = std::trunc(milliseconds * 10000.0);
  // Written as a negated range so that NaN, which fails both comparisons, also becomes 0 instead
  // of reaching the integer cast.
  if (!(product > -9.2e18 && product < 9.2e18)) product = 0;
  return int64_t(product) + date_epoch_shift * 10000;
}

// The integer division drops anything finer than a millisecond, so 1.25 ms, stored as 12500 units
// plus the shift, loses its fraction.
double stored_to_date(int64_t stored) { return double(stored / 10000 - date_epoch_shift); }

void append_packed(std::string& out, int type, const void* data, uint32_t count) {
  switch (type) {
    case type_object_ref:
    case type_array_ref:
    case type_index_ref:
    case type_int:
      out += char(type);
      out.append(static_cast<const char*>(data), 4);
      break;
    case type_bool:
      out += char(type);
      out += *static_cast<const char*>(data);
      break;
    case type_date:
    case type_float:
    case type_long:
      out += char(type);
      out.append(static_cast<const char*>(data), 8);
      break;
    case type_string:
    case type_bytes:
    case type_array_header:
    case type_object_header:
      // Counts 1 to 15 share the tag byte, so 5 gives a high half of 5. A zero high half announces
      // a separate 4-byte count, which is why 0 takes the long form, as 300 does.
      if (count >= 1 && count <= 15) {
        out += char(count << 4 | uint32_t(type));
      } else {
        out += char(type);
        char n[4];
        store32(n, count);
        out.append(n, 4);
      }
      // For arrays and objects only the count is written here; the caller appends the members
      // after it.
      if (type == type_string || type == type_bytes) out.append(static_cast<const char*>(data), count);
      break;
    default:
      break;
  }
}

// Advances `at` only on success, though `v` is reset once a tag has been read. Strings and bytes
// are not copied: v.bytes points into the input, which must outlive it.
bool decode_packed(const uint8_t*& at, const uint8_t* end, packed_value& v) {
  const uint8_t* p = at;
  if (p >= end) return false;
  uint8_t tag = *p++;
  v = packed_value{};
  v.type = tag & 15;
  // Compares against the bytes left rather than forming p + n, which a huge count could push past
  // the buffer.
  auto need = [&](uint64_t n) { return uint64_t(end - p) >= n; };
  switch (v.type) {
    case type_object_ref:
    case type_array_ref:
    case type_index_ref:
    case type_int:
      if (!need(4)) return false;
      v.i32 = int32_t(load32(p));
      p += 4;
      break;
    case type_bool:
      if (!need(1)) return false;
      v.i32 = *p++ != 0;
      break;
    case type_date:
    case type_long:
      if (!need(8)) return false;
      memcpy(&v.i64, p, 8);
      p += 8;
      break;
    case type_float:
      if (!need(8)) return false;
      memcpy(&v.f64, p, 8);
      p += 8;
      break;
    case type_string:
    case type_bytes:
    case type_array_header:
    case type_object_header:
      if (tag >> 4) {
        v.count = tag >> 4;
      } else {
        if (!need(4)) return false;
        v.count = load32(p);
        p += 4;
      }
      if (v.type == type_string || v.type == type_bytes) {
        if (!need(v.count)) return false;
        v.bytes = p;
        p += v.count;
      } else if (!need(v.count)) {
        return false;  // every member takes at least one byte
      }
      break;
    default:
      return false;
  }
  at = p;
  return true;
}

// 0 means variable length and -1 means not a key type. btree_page treats any nonzero size as the
// fixed layout, so -1 must be turned away before a page is read.
int key_size(int key_type) {
  switch (key_type) {
    case type_object_ref:
    case type_array_ref:
    case type_index_ref:
    case type_int:
      return 4;
    case type_bool:
      return 1;
    case type_date:
    case type_float:
    case type_long:
      return 8;
    case type_string:
    case type_bytes:
      return 0;
    default:
      return -1;
  }
}

}  // namespace storage
