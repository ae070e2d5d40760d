// A temporary database for the storage tests, with the errors the store reports collected.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "storage/btree.h"
#include "storage/object_store.h"
#include "storage/store_api.h"
#include "support/temp_dir.h"

namespace storage_test {

using namespace storage;

class StoreTest : public ::testing::Test {
 protected:
  test_support::temp_dir dir;
  std::string path = dir / "db.hdb";
  std::vector<std::string> errors;

  dbObjectStore* open(bool writable = true, const std::string& at = "") {
    return db_open((at.empty() ? path : at).c_str(), writable,
                   [this](int code, const char* message) { errors.push_back(std::to_string(code) + " " + message); });
  }
  std::string last_error() const { return errors.empty() ? "" : errors.back(); }

  static std::string read_file(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write_file(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  }
  static uint32_t word(const std::string& bytes, size_t at) { return load32(bytes.data() + at); }


 public:
  // Stores a plain record {"v": value} under a new id.
  static uint32_t store_int(dbObjectStore* s, int32_t value, uint32_t id = 0) {
    if (!id) id = db_new_id(s);
    dbObjectWriter* w = db_begin_object(s, id, "");
    db_write_header(w, type_object_header, 1);
    db_write_value(w, type_string, "v", 1);
    db_write_value(w, type_int, &value, 0);
    EXPECT_TRUE(db_store_object(w));
    return id;
  }
  // The int stored by store_int, or INT32_MIN when the object cannot be read.
  static int32_t load_int(dbObjectStore* s, uint32_t id) {
    dbObjectReader* r = db_load_object(s, id);
    if (!r) return INT32_MIN;
    int32_t v = INT32_MIN;
    if (db_read_value(r) && db_read_value(r) && db_read_value(r) && r->value.type == type_int) v = r->value.i32;
    db_free_reader(r);
    return v;
  }
};

}  // namespace storage_test
