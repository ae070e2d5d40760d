/*
 * Wraps the object store in plain functions. A writer gathers a descriptor and a body in memory
 * without touching the store, and db_store_object hands both over in one step. Loading goes the
 * other way: the record is copied out under the lock, and values are then decoded from that copy
 * without it.
 */
#include "storage/store_api.h"

#include <cstdio>

namespace storage {

namespace {

// Runs f with the store locked, after testing under the same lock that the store is open. Only
// dbException becomes the failure value; other exceptions pass through to the caller.
template <typename R, typename F>
R locked(dbObjectStore* s, R failure, F f) {
  if (!s) return failure;
  store_lock hold(s);
  if (!s->opened()) {
    s->report(1, "Database not opened");
    return failure;
  }
  try {
    return f();
  } catch (const dbException&) {
    return failure;
  }
}

void print_error(int code, const char* message) { fprintf(stderr, "Storage error: %d - '%s'\n", code, message); }

}  // namespace

dbObjectStore* db_open(const char* path, bool writable, dbObjectStore::error_handler handler) {
  if (!path) return nullptr;
  auto* s = new dbObjectStore(writable);
  // Set before open, so errors raised while opening already reach the handler.
  s->set_error_handler(handler ? std::move(handler) : dbObjectStore::error_handler(print_error));
  if (!s->open(path)) {
    delete s;
    return nullptr;
  }
  return s;
}

bool db_close(dbObjectStore* s) {
  if (!s) return false;
  bool ok = s->close();
  delete s;
  return ok;
}

bool db_commit(dbObjectStore* s) {
  return locked<bool>(s, false, [&] {
    s->commit();
    return true;
  });
}

void db_set_root(dbObjectStore* s, uint32_t id) {
  locked<bool>(s, false, [&] {
    s->set_root_object(id);
    return true;
  });
}

uint32_t db_get_root(dbObjectStore* s) {
  return locked<uint32_t>(s, 0, [&] { return s->root_object(); });
}

uint32_t db_new_id(dbObjectStore* s) {
  return locked<uint32_t>(s, 0, [&] { return s->new_id(); });
}

bool db_collect_garbage(dbObjectStore* s) {
  return locked<bool>(s, false, [&] {
    if (!s->collected()) s->collect_garbage();
    return true;
  });
}

dbObjectWriter* db_begin_object(dbObjectStore* s, uint32_t id, const char* class_name) {
  // The body starts with 8 zero bytes, room for the two header words: the descriptor id, then the
  // record length.
  auto* w = new dbObjectWriter{s, id, {}, std::string(8, '\0')};
  w->descriptor.reserve(256);
  w->body.reserve(128);
  w->descriptor.append(class_name ? class_name : "");
  w->descriptor += '\0';
  return w;
}

void db_write_header(dbObjectWriter* w, int type, uint32_t count) {
  // Copies two bytes, the dot and its terminating zero, as names in the descriptor are
  // zero-terminated.
  w->descriptor.append(".", 2);
  append_packed(w->body, type == type_array_header ? type_array_header : type_object_header, nullptr, count);
}

void db_write_value(dbObjectWriter* w, int type, const void* data, uint32_t count) {
  // Header types and types out of range are dropped silently, leaving the body as it was.
  if (type < 0 || type > type_bytes || type == type_array_header || type == type_object_header) return;
  append_packed(w->body, type, data, count);
}

bool db_store_object(dbObjectWriter* w) {
  // Takes ownership first, so the writer is freed on failure too and the caller must not use it
  // again.
  std::unique_ptr<dbObjectWriter> owned(w);
  return locked<bool>(w->store, false, [&] {
    w->store->store_record(w->id, w->body, w->descriptor);
    return true;
  });
}

dbObjectReader* db_load_object(dbObjectStore* s, uint32_t id) {
  return locked<dbObjectReader*>(s, nullptr, [&]() -> dbObjectReader* {
    // Local to the lambda, so its pin is given back while the store is still locked.
    dbReadHandle h;
    const uint8_t* rec = s->get_object(h, id);
    const dbDescriptor* d = s->descriptor(load32(rec));
    if (!d || load32(rec) <= last_bitmap_id) s->raise_error(4, "Bad object descriptor");
    auto* r = new dbObjectReader;
    r->record.assign(reinterpret_cast<const char*>(rec), h.length());
    r->descriptor = d;
    return r;
  });
}

const std::string& db_class_name(const dbObjectReader* r) { return r->descriptor->class_name; }

bool db_read_value(dbObjectReader* r) {
  const uint8_t* begin = reinterpret_cast<const uint8_t*>(r->record.data());
  const uint8_t* at = begin + r->at;
  if (!decode_packed(at, begin + r->record.size(), r->value)) return false;
  // The offset moves only after a successful decode, so a failed read leaves the reader where it
  // was.
  r->at = size_t(at - begin);
  return true;
}

const char* db_next_field(dbObjectReader* r) {
  if (!db_read_value(r)) {
    // The reader is gone once null is returned; the caller must not free it again.
    db_free_reader(r);
    return nullptr;
  }
  // field starts at -1, so the first value gets name 0. Values beyond the name list are reported
  // as ".".
  ++r->field;
  const auto& fields = r->descriptor->fields;
  return size_t(r->field) < fields.size() ? fields[size_t(r->field)].c_str() : ".";
}

void db_free_reader(dbObjectReader* r) { delete r; }

}  // namespace storage
