// The store's entry points for the script module: open and close, commits, ids, and the object
// writer and reader that turn records into packed values and back. Each entry point that reaches
// the store takes its lock, reports "Database not opened" on a closed store and turns engine
// errors into its failure value.
#pragma once

#include <cstdint>
#include <string>

#include "storage/format.h"
#include "storage/object_store.h"

namespace storage {

// Opens (or creates) the database at path; a path starting with "@" names a segment list. Errors
// go to `handler` (standard error as "Storage error: %d - '%s'" when none is given). Null on failure.
dbObjectStore* db_open(const char* path, bool writable, dbObjectStore::error_handler handler = nullptr);
// Closes and frees the store, even when the close fails; false then.
bool db_close(dbObjectStore* store);
bool db_commit(dbObjectStore* store);
void db_set_root(dbObjectStore* store, uint32_t id);
uint32_t db_get_root(dbObjectStore* store);
uint32_t db_new_id(dbObjectStore* store);
bool db_collect_garbage(dbObjectStore* store);

struct dbObjectWriter {
  dbObjectStore* store;
  uint32_t id;
  std::string descriptor;  // class name, then field names, each zero-terminated
  std::string body;        // record header space, then packed values
};

dbObjectWriter* db_begin_object(dbObjectStore* store, uint32_t id, const char* class_name);
void db_write_header(dbObjectWriter* writer, int type, uint32_t count);
void db_write_value(dbObjectWriter* writer, int type, const void* data, uint32_t count);
// Stores the record and frees the writer; false when the store failed (reported).
bool db_store_object(dbObjectWriter* writer);

struct dbObjectReader {
  std::string record;  // a copy of the whole record
  size_t at = 8;
  const dbDescriptor* descriptor = nullptr;
  int field = -1;
  packed_value value;
};

// A reader over the record of id, or null (reported) when there is none or it is damaged.
dbObjectReader* db_load_object(dbObjectStore* store, uint32_t id);
// The record's class name ("" for arrays and plain objects).
const std::string& db_class_name(const dbObjectReader* reader);
// Decodes the next value into reader->value; false at the end of the record or at a bad value.
bool db_read_value(dbObjectReader* reader);
// Decodes the next value and returns its field name ("." for the header); at the end frees the
// reader and returns null.
const char* db_next_field(dbObjectReader* reader);
void db_free_reader(dbObjectReader* reader);

}  // namespace storage
