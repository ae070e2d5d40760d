// What a database file holds on disk: the header with its two root records, index entries, record
// kinds, packed values and the B-tree key types. Every integer is little-endian; positions are
// unsigned 32-bit byte offsets into the database's address space.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace storage {

inline constexpr uint32_t page_size = 4096;
inline constexpr uint32_t quantum = 32;                // allocation unit; records start on it
inline constexpr uint32_t header_bytes = 92;           // the part of page 0 that carries data
inline constexpr uint32_t first_bitmap_id = 3;         // ids 3..4098 name the allocation bitmap pages
inline constexpr uint32_t last_bitmap_id = 4098;
inline constexpr uint32_t first_data_id = 4099;
inline constexpr uint32_t ids_per_index_page = page_size / 4;
inline constexpr uint32_t bitmap_page_span = 1u << 20;  // address space one bitmap page covers
inline constexpr uint32_t default_index_capacity = 10240;
inline constexpr uint32_t max_key_length = 2040;

// Index entry flags, in the low three bits of a position.
inline constexpr uint32_t entry_page = 1;     // a whole page without a record header
inline constexpr uint32_t entry_written = 2;  // copied in this transaction; never set when committed
inline constexpr uint32_t entry_free = 4;     // unused id: (next free id << 3) | 4
inline constexpr uint32_t entry_position(uint32_t entry) { return entry & ~7u; }

// Record kind words (above last_bitmap_id: the id of the record's class descriptor).
inline constexpr uint32_t kind_descriptor = 1;
inline constexpr uint32_t kind_index = 2;

struct root_record {
  uint32_t size;  // end of the address space in use
  uint32_t index_offset;
  uint32_t shadow_index_offset;
  uint32_t index_size;  // entries
  uint32_t shadow_index_size;
  uint32_t used;  // ids 0..used-1 exist
  uint32_t free_head;
  uint32_t bitmap_end;  // the id after the last bitmap page
  uint32_t root_object;
  uint32_t descriptor_head;
};
static_assert(sizeof(root_record) == 40);

struct file_header {
  uint32_t current_root;
  uint32_t dirty;
  uint32_t initialized;
  root_record root[2];
};
static_assert(sizeof(file_header) == header_bytes);

// The checks a header passes before its committed root is trusted.
bool header_sound(const file_header& header);

// Index header record (kind 2).
struct index_header {
  uint32_t kind;  // 2
  uint32_t size;  // 28
  uint32_t root_page;
  uint32_t height;  // 0 empty, 1 the root is a leaf
  uint32_t key_type;
  uint32_t reserved;
  uint32_t unique;
};
static_assert(sizeof(index_header) == 28);

// Packed value types (the low four bits of a tag byte); key types use the same codes.
enum value_type : int {
  type_object_ref = 0,
  type_array_ref = 1,
  type_index_ref = 2,
  type_bool = 3,
  type_int = 4,
  type_date = 5,
  type_float = 6,
  type_string = 7,
  type_array_header = 8,
  type_object_header = 9,
  type_long = 10,
  type_bytes = 11,
};

// Dates: (milliseconds since 1970 + 11,644,473,600) x 10,000, the product truncated toward zero.
// Stored files depend on exactly this formula.
inline constexpr int64_t date_epoch_shift = 11644473600LL;
int64_t date_to_stored(double milliseconds);
double stored_to_date(int64_t stored);

// Appends one packed value: the int32 at data for types 0, 1, 2 and 4; the byte for 3; eight
// bytes for 5, 6 and 10; `count` bytes in the short or long count form for 7 and 11; a header
// (8, 9) takes only its count. Other types append nothing.
void append_packed(std::string& out, int type, const void* data, uint32_t count);

// One decoded value. For strings and bytes `bytes` points into the record and `count` is their
// length; for headers `count` is the member count; scalars sit in the fields below.
struct packed_value {
  int type = -1;
  uint32_t count = 0;
  const uint8_t* bytes = nullptr;
  int32_t i32 = 0;
  int64_t i64 = 0;
  double f64 = 0;
};

// Decodes the value at *at, never reading at or past end; false on an unknown type or a value that
// does not fit (the cursor is then left where it was).
bool decode_packed(const uint8_t*& at, const uint8_t* end, packed_value& out);

// Key sizes in a scalar B-tree page: 0 for the variable-length types (7, 11), -1 for types that
// are no key.
int key_size(int key_type);
inline bool string_key(int key_type) { return key_type == type_string || key_type == type_bytes; }

inline uint32_t load32(const void* p) {
  uint32_t v;
  memcpy(&v, p, 4);
  return v;
}
inline void store32(void* p, uint32_t v) { memcpy(p, &v, 4); }
inline uint16_t load16(const void* p) {
  uint16_t v;
  memcpy(&v, p, 2);
  return v;
}
inline void store16(void* p, uint16_t v) { memcpy(p, &v, 2); }

inline uint32_t round_up(uint32_t n, uint32_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace storage
