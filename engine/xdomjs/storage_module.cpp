/*
 * Keeps graphs of script objects in a database file, loading them when a script first looks into
 * them. An object that enters a storage gets an id and a tag; the tag's state tells whether its
 * values are still in the file, loaded or changed. load_object fills placeholders, write_object
 * stores changed objects, and pack and unpack translate single values, with references as ids. The
 * cache maps ids to script objects without owning them, so an entry has to go when its object is
 * freed or moves. Iterators share a handle with their Storage object, and closing clears it.
 */
#include "xdomjs/storage_module.h"
#include <algorithm>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "storage/btree.h"
#include "storage/store_api.h"
#include "xdomjs/function_list.h"
#include "xdomjs/om_error.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

using namespace storage;

// One open Storage object. The object cache names (without references) every script object that
// carries a tag of this storage, so that each id has one script object at a time.
struct storage_handle;

// The tags of this storage's objects point here, so close_storage has to remove them before it
// deletes the record.
struct storage_record {
  dbObjectStore* store = nullptr;
  std::shared_ptr<storage_handle> handle;  // shared with the Storage object and its iterators
  JSContext* ctx = nullptr;
  // Borrowed values: an entry does not keep its object alive, and release_object removes it when
  // the object is freed.
  std::unordered_map<uint32_t, JSValue> cache;
  // A script object that maps class names to prototypes. It and `root` are references the record
  // owns; storage_mark reports them and close_storage frees them.
  JSValue class_cache = JS_UNDEFINED;
  JSValue root = JS_NULL;
  // Set while the storage lets go of its objects, so that release_object does not write them.
  bool closing = false;
};

// What an iterator or a closed Storage object sees of its storage: null once it is closed.
struct storage_handle {
  storage_record* record = nullptr;
};

struct iterator_record {
  std::shared_ptr<storage_handle> storage;
  dbCursor* cursor = nullptr;
};

// The opaque of a Storage object. It outlives the record: after closing, the handle remains with a
// null record, which is how members recognise a closed storage.
struct storage_object {
  std::shared_ptr<storage_handle> handle;
};

// The storages open on this thread, so that a context being torn down can close its own with
// their changes written (its scripts can no longer close them).
thread_local std::vector<storage_object*> open_storages;

void storage_finalizer(JSRuntime* rt, JSValue val);
void storage_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark);
void iterator_finalizer(JSRuntime* rt, JSValue val);

// Only Storage has a mark function, because only it holds script values that can be part of a
// reference cycle.
script_class storage_class{"Storage", &storage_finalizer, nullptr, &storage_mark};
script_class index_class{"Index"};
script_class iterator_class{"Storage.IndexIterator", &iterator_finalizer};

// Index objects carry this as their opaque, which tells them from other tagged objects.
int index_marker;

// Null when the object has no tag. `id` and `state` are written even then, so a caller has to
// compare the returned storage before relying on either.
storage_record* tagged_storage(JSContext* ctx, JSValueConst obj, uint32_t* id, int* state = nullptr) {
  void* st = nullptr;
  uint32_t tag_id = 0;
  int s = JS_GetStorageTag(JS_GetRuntime(ctx), obj, &st, &tag_id);
  if (state) *state = s;
  if (id) *id = tag_id;
  return s ? static_cast<storage_record*>(st) : nullptr;
}

// JS_GetOpaque gives null for objects of another class, so the marker's address is found on Index
// objects alone.
bool is_index(JSValueConst v) { return JS_GetOpaque(v, index_class.id) == &index_marker; }

// An ordinary object (not an array, index or other built-in): the engine lets only those, arrays
// and indexes carry a tag, which is the test used here.
bool is_plain_object(JSContext* ctx, JSValueConst v) {
  // Arrays and indexes can carry tags too, so they are ruled out before the tag test. An object
  // that is already tagged has passed; any other gets a trial tag without storage or id, removed
  // at once.
  if (!JS_IsObject(v) || JS_IsArray(ctx, v) > 0 || JS_IsFunction(ctx, v) || is_index(v)) return false;
  void* st;
  uint32_t id;
  if (JS_GetStorageTag(JS_GetRuntime(ctx), v, &st, &id)) return true;
  if (!JS_SetStorageTag(ctx, v, nullptr, 0, JS_STORAGE_TAG_CHANGED)) return false;
  JS_SetStorageTag(ctx, v, nullptr, 0, JS_STORAGE_TAG_NONE);
  return true;
}

void clear_exception(JSContext* ctx) { JS_FreeValue(ctx, JS_GetException(ctx)); }

// The milliseconds of a Date, or false for any other value.
bool date_value(JSContext* ctx, JSValueConst v, double& ms) {
  // Date.prototype.getTime throws for a `this` that is no Date, which makes the call itself the
  // test. It is taken from the prototype and not from the value, so an object with a getTime of
  // its own does not pass for a Date.
  if (!JS_IsObject(v)) return false;
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue date = JS_GetPropertyStr(ctx, global, "Date");
  JSValue proto = JS_GetPropertyStr(ctx, date, "prototype");
  JSValue get_time = JS_GetPropertyStr(ctx, proto, "getTime");
  JSValue t = JS_Call(ctx, get_time, v, 0, nullptr);
  bool ok = !JS_IsException(t) && JS_ToFloat64(ctx, &ms, t) == 0;
  if (JS_IsException(t)) clear_exception(ctx);
  JS_FreeValue(ctx, t);
  JS_FreeValue(ctx, get_time);
  JS_FreeValue(ctx, proto);
  JS_FreeValue(ctx, date);
  JS_FreeValue(ctx, global);
  return ok;
}

// Goes through the script's Date constructor and may return an exception, which load_object looks
// for.
JSValue new_date(JSContext* ctx, double ms) {
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue date = JS_GetPropertyStr(ctx, global, "Date");
  JSValue arg = JS_NewFloat64(ctx, ms);
  JSValue out = JS_CallConstructor(ctx, date, 1, &arg);
  JS_FreeValue(ctx, date);
  JS_FreeValue(ctx, global);
  return out;
}

// Declared ahead because the functions call each other: packing a member gives it an id, and
// giving an id to an object of another storage writes it there first.
void write_object(storage_record* rec, JSValueConst obj, bool empty_after, uint32_t freed_id = 0);

// Gives obj an id in rec, moving it from another storage first.
uint32_t give_id(storage_record* rec, JSValueConst obj) {
  JSContext* ctx = rec->ctx;
  uint32_t id;
  int state;
  storage_record* owner = tagged_storage(ctx, obj, &id, &state);
  // An object that already belongs here keeps its id, so every reference to it packs to the same
  // number.
  if (owner == rec && id) return id;
  if (owner) {
    if (state == JS_STORAGE_TAG_CHANGED) write_object(owner, obj, true);
    owner->cache.erase(id);
    JS_SetStorageTag(ctx, obj, nullptr, 0, JS_STORAGE_TAG_NONE);
  }
  id = db_new_id(rec->store);
  if (!id) throw om::error("the storage could not give the object an id");
  // Tagged as changed, so the next writing pass stores the object; this is how members of a stored
  // object get into the file. The cache entry follows the tag, so a failed tag leaves no entry
  // behind.
  if (!JS_SetStorageTag(ctx, obj, rec, id, JS_STORAGE_TAG_CHANGED)) throw std::bad_alloc();
  rec->cache[id] = obj;
  return id;
}

// A script value in its packed form.
struct packed {
  // A packed value left at its defaults, a string without bytes, is what unpack reads back as
  // null.
  int type = type_string;
  std::string bytes;  // strings, byte arrays and the scalar's own bytes
  void scalar(int t, const void* p, size_t n) {
    type = t;
    bytes.assign(static_cast<const char*>(p), n);
  }
};

void bigint_value(JSContext* ctx, JSValueConst v, int64_t& out) {
  // The engine's conversion wraps around; the decimal text tells whether the value fits.
  const char* text = JS_ToCString(ctx, v);
  if (!text) throw om::js_error();
  // strtoll reports overflow only through errno and does not reset it, so it is cleared first.
  // 9223372036854775807 fits; one more sets ERANGE and raises the range error.
  errno = 0;
  char* end = nullptr;
  long long n = strtoll(text, &end, 10);
  bool fits = errno != ERANGE && end && *end == 0;
  JS_FreeCString(ctx, text);
  if (!fits) throw om::range_error("BigInt value does not fit in 64 bits");
  out = n;
}

// Packs a value; values without a packed form come out as null.
packed pack(storage_record* rec, JSValueConst v) {
  JSContext* ctx = rec->ctx;
  packed p;
  // Goes by the engine's tag, without conversions: the number 5 held as an integer packs as 4
  // bytes, 5.5 as an 8-byte double.
  int tag = JS_VALUE_GET_TAG(v);
  if (tag == JS_TAG_INT) {
    int32_t i = JS_VALUE_GET_INT(v);
    p.scalar(type_int, &i, 4);
  } else if (tag == JS_TAG_BOOL) {
    char b = JS_ToBool(ctx, v) ? 1 : 0;
    p.scalar(type_bool, &b, 1);
  } else if (JS_TAG_IS_FLOAT64(tag)) {
    double d = JS_VALUE_GET_FLOAT64(v);
    p.scalar(type_float, &d, 8);
  } else if (tag == JS_TAG_STRING) {
    // Read with its length, so a string with a zero character inside is kept whole.
    size_t n;
    const char* s = JS_ToCStringLen(ctx, &n, v);
    if (!s) throw om::js_error();
    p.type = type_string;
    p.bytes.assign(s, n);
    JS_FreeCString(ctx, s);
  } else if (tag == JS_TAG_BIG_INT) {
    int64_t n;
    bigint_value(ctx, v, n);
    p.scalar(type_long, &n, 8);
  } else if (tag == JS_TAG_OBJECT) {
    // The order of the tests matters: indexes and arrays are recognised cheaply, the buffer test
    // raises an exception for anything else, and that must be cleared before the Date and plain
    // object tests run more engine calls.
    size_t n;
    double ms;
    if (is_index(v)) {
      uint32_t id;
      // Only an index of this storage can be referred to; one of another storage stays null, since
      // its id would mean something else here.
      if (tagged_storage(ctx, v, &id) == rec) p.scalar(type_index_ref, &id, 4);
    } else if (JS_IsArray(ctx, v) > 0) {
      // Only an id is given here; the array's contents are written by a later pass. Objects that
      // refer to each other therefore do not make packing recurse.
      uint32_t id = give_id(rec, v);
      p.scalar(type_array_ref, &id, 4);
    } else if (uint8_t* bytes = JS_GetArrayBuffer(ctx, &n, v)) {
      p.type = type_bytes;
      p.bytes.assign(reinterpret_cast<const char*>(bytes), n);
    } else {
      clear_exception(ctx);
      if (date_value(ctx, v, ms)) {
        int64_t stored = date_to_stored(ms);
        p.scalar(type_date, &stored, 8);
      } else if (is_plain_object(ctx, v)) {
        uint32_t id = give_id(rec, v);
        p.scalar(type_object_ref, &id, 4);
      }
    }
  }
  return p;
}

void write_packed(dbObjectWriter* w, const packed& p) {
  db_write_value(w, p.type, p.bytes.data(), uint32_t(p.bytes.size()));
}

// The class name of a plain object: its constructor's name when that is a script's own class.
std::string class_name_of(JSContext* ctx, JSValueConst obj) {
  std::string name;
  // Reading "constructor" can run a getter and throw. The error is dropped and the object is
  // stored without a class name.
  JSValue ctor = JS_GetPropertyStr(ctx, obj, "constructor");
  if (JS_IsException(ctor)) {
    clear_exception(ctx);
    return name;
  }
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue object_ctor = JS_GetPropertyStr(ctx, global, "Object");
  // Compared by identity with the global Object: `{}` is stored with an empty name, `new Note()`
  // with "Note".
  if (JS_IsFunction(ctx, ctor) && JS_VALUE_GET_PTR(ctor) != JS_VALUE_GET_PTR(object_ctor)) {
    JSValue n = JS_GetPropertyStr(ctx, ctor, "name");
    if (const char* s = JS_IsString(n) ? JS_ToCString(ctx, n) : nullptr) {
      name = s;
      JS_FreeCString(ctx, s);
    }
    JS_FreeValue(ctx, n);
  }
  JS_FreeValue(ctx, object_ctor);
  JS_FreeValue(ctx, global);
  JS_FreeValue(ctx, ctor);
  return name;
}

// Writes a changed object (state 3) and leaves it stored and not loaded (state 1). With
// `empty_after` its values become undefined, to be loaded again when next looked into.
// `freed_id`: the object is being freed and its tag, with this id, is already gone.
void write_object(storage_record* rec, JSValueConst obj, bool empty_after, uint32_t freed_id) {
  JSContext* ctx = rec->ctx;
  uint32_t id = freed_id;
  int state = JS_STORAGE_TAG_CHANGED;
  // Objects of another storage or without changes are left alone, so callers may pass any object.
  // An object being freed skips the test, since its tag is gone and the caller vouches for its
  // state.
  if (!freed_id && (tagged_storage(ctx, obj, &id, &state) != rec || state != JS_STORAGE_TAG_CHANGED)) return;
  if (JS_IsArray(ctx, obj) > 0) {
    JSValue len_v = JS_GetPropertyStr(ctx, obj, "length");
    uint32_t length = 0;
    JS_ToUint32(ctx, &length, len_v);
    JS_FreeValue(ctx, len_v);
    // Everything is packed before anything changes, so a value that cannot be stored leaves the
    // array as it was.
    std::vector<packed> values;
    for (uint32_t i = 0; i < length; ++i) {
      JSValue v = JS_GetPropertyUint32(ctx, obj, i);
      try {
        values.push_back(pack(rec, v));
      } catch (...) {
        JS_FreeValue(ctx, v);
        throw;
      }
      JS_FreeValue(ctx, v);
    }
    std::unique_ptr<dbObjectWriter> w(db_begin_object(rec->store, id, ""));
    db_write_header(w.get(), type_array_header, length);
    for (const packed& p : values) write_packed(w.get(), p);
    // release() hands the writer over; until then the unique_ptr disposes of it if a step throws.
    if (!db_store_object(w.release())) throw om::error("the storage could not write the object");
    if (empty_after)
      for (uint32_t i = 0; i < length; ++i) JS_SetPropertyUint32(ctx, obj, i, JS_UNDEFINED);
  } else if (freed_id || is_plain_object(ctx, obj)) {
    std::string cls = class_name_of(ctx, obj);
    JSPropertyEnum* props = nullptr;
    uint32_t count = 0;
    // Own enumerable properties with string names are stored; symbols, inherited and
    // non-enumerable ones are not.
    if (JS_GetOwnPropertyNames(ctx, &props, &count, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0)
      throw om::js_error();
    auto free_props = [&] {
      for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, props[i].atom);
      js_free(ctx, props);
    };
    std::unique_ptr<dbObjectWriter> w(db_begin_object(rec->store, id, cls.c_str()));
    // The record is the header with the count, then a name and a value for each property: `{a: 1}`
    // gives count 1, the string "a" and the integer 1. load_object reads in the same order.
    db_write_header(w.get(), type_object_header, count);
    try {
      for (uint32_t i = 0; i < count; ++i) {
        // Names are written whole, however long.
        const char* name = JS_AtomToCString(ctx, props[i].atom);
        std::string n = name ? name : "";
        if (name) JS_FreeCString(ctx, name);
        db_write_value(w.get(), type_string, n.data(), uint32_t(n.size()));
        JSValue v = JS_GetProperty(ctx, obj, props[i].atom);
        packed p;
        // The property value is an owned reference, so it is freed on the failing path too before
        // the error goes on. The writer has not been stored by then.
        try {
          p = pack(rec, v);
        } catch (...) {
          JS_FreeValue(ctx, v);
          throw;
        }
        JS_FreeValue(ctx, v);
        write_packed(w.get(), p);
      }
      if (!db_store_object(w.release())) throw om::error("the storage could not write the object");
      // Emptied only once written: a value that cannot be stored leaves the object as it was.
      if (empty_after)
        for (uint32_t i = 0; i < count; ++i) JS_SetProperty(ctx, obj, props[i].atom, JS_UNDEFINED);
    } catch (...) {
      free_props();
      throw;
    }
    free_props();
  } else {
    return;
  }
  // Comes after the emptying above, so the state chosen here stands whatever those property writes
  // did to the tag. Stored makes the engine load the object again on the next look; loaded means
  // its values are still in place. An object being freed has no tag left to set.
  if (!freed_id) JS_SetStorageTag(ctx, obj, rec, id, empty_after ? JS_STORAGE_TAG_STORED : JS_STORAGE_TAG_LOADED);
}

// Tagged as loaded from the start, because its entries live in the storage and there are no
// properties to fill in. The caller owns the returned reference, the cache only borrows it.
JSValue new_index_object(JSContext* ctx, storage_record* rec, uint32_t id) {
  JSValue obj = JS_NewObjectClass(ctx, int(index_class.id));
  if (JS_IsException(obj)) throw om::js_error();
  JS_SetOpaque(obj, &index_marker);
  if (!JS_SetStorageTag(ctx, obj, rec, id, JS_STORAGE_TAG_LOADED)) {
    JS_FreeValue(ctx, obj);
    throw std::bad_alloc();
  }
  rec->cache[id] = obj;
  return obj;
}

// The script object of a stored id: the cached one, or a new placeholder loaded on first look.
JSValue object_for(storage_record* rec, uint32_t id, int type) {
  JSContext* ctx = rec->ctx;
  auto found = rec->cache.find(id);
  // The same id gives the same script object while that object lives, so two reads of one
  // reference compare equal with `===`. The duplicate makes the caller own a reference in both
  // cases.
  if (found != rec->cache.end()) return JS_DupValue(ctx, found->second);
  if (type == type_index_ref) return new_index_object(ctx, rec, id);
  // The placeholder is empty, but its kind must be right from the start: an object cannot become
  // an array when it is loaded.
  JSValue obj = type == type_array_ref ? JS_NewArray(ctx) : JS_NewObject(ctx);
  if (JS_IsException(obj)) throw om::js_error();
  if (!JS_SetStorageTag(ctx, obj, rec, id, JS_STORAGE_TAG_STORED)) {
    JS_FreeValue(ctx, obj);
    throw std::bad_alloc();
  }
  rec->cache[id] = obj;
  return obj;
}

// Returns a value the caller owns. Failures come in two ways, as a returned exception value or as
// a thrown error from object_for, and callers have to handle both.
JSValue unpack(storage_record* rec, const packed_value& v) {
  JSContext* ctx = rec->ctx;
  switch (v.type) {
    case type_object_ref:
    case type_array_ref:
    case type_index_ref:
      return object_for(rec, uint32_t(v.i32), v.type);
    case type_bool:
      return JS_NewBool(ctx, v.i32 != 0);
    case type_int:
      return JS_NewInt32(ctx, v.i32);
    case type_date:
      return new_date(ctx, stored_to_date(v.i64));
    case type_float:
      return JS_NewFloat64(ctx, v.f64);
    case type_string:
      return v.count ? JS_NewStringLen(ctx, reinterpret_cast<const char*>(v.bytes), v.count) : JS_NULL;
    case type_long:
      return JS_NewBigInt64(ctx, v.i64);
    case type_bytes:
      return v.count ? JS_NewArrayBufferCopy(ctx, v.bytes, v.count) : JS_NULL;
    default:
      return JS_ThrowTypeError(ctx, "bad stored value");
  }
}

// Lets a stored class name reach the evaluation in class_prototype only when it is a single plain
// name: "Note" passes, while "a.b", "1x" and an empty name do not.
bool identifier(const std::string& s) {
  if (s.empty() || isdigit(static_cast<unsigned char>(s[0]))) return false;
  for (char c : s)
    if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$') return false;
  return true;
}

// The prototype for a stored class name, from the class cache or the running script.
JSValue class_prototype(storage_record* rec, const std::string& name) {
  // Returns an owned prototype, or undefined when the class is not found; load_object then keeps
  // the default prototype. A miss is not cached, so a class that is declared later is found by the
  // next load.
  JSContext* ctx = rec->ctx;
  if (!JS_IsObject(rec->class_cache)) rec->class_cache = JS_NewObject(ctx);
  JSValue cached = JS_GetPropertyStr(ctx, rec->class_cache, name.c_str());
  if (JS_IsObject(cached)) return cached;
  JS_FreeValue(ctx, cached);
  JSAtom atom = JS_NewAtom(ctx, name.c_str());
  // The scopes of the running script come first, which finds classes that are local to a function
  // or module.
  JSValue ctor = JS_LookupStackVariable(ctx, atom);
  JS_FreeAtom(ctx, atom);
  if (!JS_IsConstructor(ctx, ctor) && identifier(name)) {
    // Classes declared at the top level of a classic script live in the global scope.
    JS_FreeValue(ctx, ctor);
    ctor = JS_Eval(ctx, name.c_str(), name.size(), "<storage>", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(ctor)) {
      clear_exception(ctx);
      ctor = JS_UNDEFINED;
    }
  }
  JSValue proto = JS_UNDEFINED;
  if (JS_IsConstructor(ctx, ctor)) {
    proto = JS_GetPropertyStr(ctx, ctor, "prototype");
    // Setting the property consumes the value passed, hence the duplicate: one reference for the
    // cache, one for the caller.
    if (JS_IsObject(proto)) JS_SetPropertyStr(ctx, rec->class_cache, name.c_str(), JS_DupValue(ctx, proto));
  }
  JS_FreeValue(ctx, ctor);
  return proto;
}

// Fills a placeholder from its record (the engine calls this before a script looks into it).
int load_object(JSContext* ctx, JSValueConst obj, void* storage, uint32_t id) {
  auto* rec = static_cast<storage_record*>(storage);
  // Returning 0 lets the engine go on; -1 says that an exception is pending.
  if (!rec->store) return 0;
  dbObjectReader* r = db_load_object(rec->store, id);
  if (!r) {
    JS_ThrowTypeError(ctx, "stored object %u cannot be read", id);
    return -1;
  }
  bool array = JS_IsArray(ctx, obj) > 0;
  // Arrays keep their own prototype; a class name matters for plain objects only.
  if (!array && !db_class_name(r).empty()) {
    JSValue proto = class_prototype(rec, db_class_name(r));
    if (JS_IsObject(proto)) JS_SetPrototype(ctx, obj, proto);
    JS_FreeValue(ctx, proto);
  }
  int result = 0;
  if (db_next_field(r)) {
    uint32_t count = r->value.count;
    bool object_header = r->value.type == type_object_header;
    for (uint32_t i = 0; i < count; ++i) {
      std::string name;
      if (object_header) {
        // A record that ends early stops the loop without an error, and the object keeps the
        // fields read so far.
        if (!db_read_value(r)) break;
        if (r->value.type == type_string)
          name.assign(reinterpret_cast<const char*>(r->value.bytes), r->value.count);
      }
      if (!db_read_value(r)) break;
      JSValue v;
      // The engine calls this function, so an om::error is turned into a pending script exception
      // here instead of passing through it.
      try {
        v = unpack(rec, r->value);
      } catch (const om::error& e) {
        e.raise(ctx);
        result = -1;
        break;
      }
      if (JS_IsException(v)) {
        result = -1;
        break;
      }
      if (object_header) {
        // Setting a property consumes the value. A field without a name is not set, so its value
        // has to be freed by hand.
        if (name.empty())
          JS_FreeValue(ctx, v);
        else
          JS_SetPropertyStr(ctx, obj, name.c_str(), v);
      } else {
        JS_SetPropertyUint32(ctx, obj, i, v);
      }
    }
    db_free_reader(r);
  }
  return result;
}

// The engine frees a tagged object: a changed one is written first, then it leaves the cache.
void release_object(JSRuntime*, JSValueConst obj, void* storage, uint32_t id, int state) {
  auto* rec = static_cast<storage_record*>(storage);
  if (!rec) return;
  // The id goes along as `freed_id` because the tag is already gone. Errors end here: the object
  // is being freed and there is no script call to report them to.
  if (state == JS_STORAGE_TAG_CHANGED && rec->store && !rec->closing) {
    try {
      write_object(rec, obj, false, id);
    } catch (const om::error&) {
      clear_exception(rec->ctx);
    } catch (...) {
    }
  }
  auto it = rec->cache.find(id);
  // Compared by identity, so that an entry which names another object under this id stays.
  if (it != rec->cache.end() && JS_VALUE_GET_PTR(it->second) == JS_VALUE_GET_PTR(obj)) rec->cache.erase(it);
}

const JSStorageTagHooks hooks = {&load_object, &release_object};

// Writes every changed object of the cache, also those that get ids while it runs.
void write_changed(storage_record* rec) {
  // Writing an object can give ids to its members and so add to the cache, hence the copied list
  // and the repeated passes. If a changed root holds a new child, the first pass writes the root
  // and tags the child, the second writes the child and the third finds nothing. The duplicates
  // keep the objects alive while others are emptied.
  for (bool wrote = true; wrote;) {
    wrote = false;
    std::vector<JSValue> held;
    for (auto& [id, v] : rec->cache) held.push_back(JS_DupValue(rec->ctx, v));
    try {
      for (JSValue v : held) {
        int state;
        uint32_t id;
        if (tagged_storage(rec->ctx, v, &id, &state) == rec && state == JS_STORAGE_TAG_CHANGED) {
          write_object(rec, v, true);
          wrote = true;
        }
      }
    } catch (...) {
      for (JSValue v : held) JS_FreeValue(rec->ctx, v);
      throw;
    }
    for (JSValue v : held) JS_FreeValue(rec->ctx, v);
  }
}

// Closes the storage: every changed object is written (unless `write` is false) and every tag
// removed, then the file is committed and closed.
void close_storage(storage_object* so, bool write = true) {
  // Closing twice does nothing: the handle lost its record the first time.
  storage_record* rec = so->handle->record;
  if (!rec) return;
  JSContext* ctx = rec->ctx;
  if (!write) {
    // Collected with its context: no script may run any more, so only the tags go.
    rec->closing = true;
    for (auto& [id, v] : rec->cache) JS_SetStorageTag(ctx, v, nullptr, 0, JS_STORAGE_TAG_NONE);
    rec->cache.clear();
  }
  for (bool wrote = write; wrote;) {
    wrote = false;
    std::unordered_map<uint32_t, JSValue> taken;
    // The cache is swapped out before writing, so objects that get ids meanwhile go into a fresh
    // map and make up the next round.
    taken.swap(rec->cache);
    std::vector<JSValue> held;
    for (auto& [id, v] : taken) held.push_back(JS_DupValue(ctx, v));
    for (JSValue v : held) {
      int state;
      uint32_t id;
      if (tagged_storage(ctx, v, &id, &state) == rec) {
        if (state == JS_STORAGE_TAG_CHANGED) {
          try {
            // Not emptied, unlike in write_changed: the tag goes next, so nothing could load the
            // values again, and scripts may still hold the object.
            write_object(rec, v, false);
          } catch (const om::error&) {
            // An object that cannot be written is passed over, so that the others are still stored
            // and the file gets closed.
            clear_exception(ctx);
          }
          wrote = true;
        }
        JS_SetStorageTag(ctx, v, nullptr, 0, JS_STORAGE_TAG_NONE);
      }
    }
    rec->closing = true;  // objects freed now are untagged already
    for (JSValue v : held) JS_FreeValue(ctx, v);
    rec->closing = false;
  }
  rec->closing = true;
  // The root and the class cache go while `closing` is set, and while the record still exists for
  // the hooks. Only then is the file committed and closed. The handle is cleared before the record
  // is deleted, so iterators that share it see a closed storage and not a dangling pointer.
  JS_FreeValueRT(JS_GetRuntime(ctx), rec->root);
  rec->root = JS_NULL;
  JS_FreeValueRT(JS_GetRuntime(ctx), rec->class_cache);
  rec->class_cache = JS_UNDEFINED;
  db_commit(rec->store);
  db_close(rec->store);
  rec->store = nullptr;
  so->handle->record = nullptr;
  rec->handle.reset();
  delete rec;
  open_storages.erase(std::remove(open_storages.begin(), open_storages.end(), so), open_storages.end());
}

storage_object* storage_of(JSValueConst this_val) {
  return static_cast<storage_object*>(JS_GetOpaque(this_val, storage_class.id));
}

// For members that make no sense on a closed storage: they throw a script error instead of
// returning null.
storage_record* open_record(JSValueConst this_val) {
  storage_object* so = storage_of(this_val);
  if (!so || !so->handle->record) throw om::type_error("Storage is closed");
  return so->handle->record;
}

void storage_finalizer(JSRuntime*, JSValue val) {
  storage_object* so = storage_of(val);
  if (!so) return;
  // Runs during collection, where writing objects could run script code, so their changes are not
  // packed. The file itself is still committed and closed. After an explicit close this does
  // nothing, and just the wrapper is deleted.
  close_storage(so, false);
  delete so;
}

void storage_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark) {
  storage_object* so = storage_of(val);
  if (!so || !so->handle->record) return;
  // Just the two owned references are reported. The cache holds none, and reporting its values
  // would upset the collector's counting of cycles.
  JS_MarkValue(rt, so->handle->record->root, mark);
  JS_MarkValue(rt, so->handle->record->class_cache, mark);
}

void iterator_finalizer(JSRuntime*, JSValue val) {
  auto* it = static_cast<iterator_record*>(JS_GetOpaque(val, iterator_class.id));
  if (!it) return;
  db_cursor_free(it->cursor);
  delete it;
}

// ---- Storage ----

JSValue storage_close(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&]() -> JSValue {
    storage_object* so = storage_of(this_val);
    // A second close answers undefined, the first one true.
    if (!so || !so->handle->record) return JS_UNDEFINED;
    close_storage(so);
    return JS_TRUE;
  });
}

JSValue storage_commit(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&]() -> JSValue {
    storage_record* rec = open_record(this_val);
    // The changed objects have to be written before the commit. They are emptied by that and load
    // again when a script next looks into them.
    write_changed(rec);
    db_commit(rec->store);
    return JS_UNDEFINED;
  });
}

JSValue storage_create_index(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    storage_record* rec = open_record(this_val);
    const char* t = argc > 0 && JS_IsString(argv[0]) ? JS_ToCString(ctx, argv[0]) : nullptr;
    std::string type = t ? t : "";
    if (t) JS_FreeCString(ctx, t);
    // The names accepted here are the ones index_type gives back. A missing or non-string argument
    // ends up as an error, not as a default.
    int key_type = type == "string"    ? type_string
                   : type == "integer" ? type_int
                   : type == "long"    ? type_long
                   : type == "float"   ? type_float
                   : type == "date"    ? type_date
                                       : -1;
    if (key_type < 0) throw om::type_error("invalid Index type");
    // Unique unless the script passes a false value.
    bool unique = argc < 2 ? true : JS_ToBool(ctx, argv[1]) != 0;
    uint32_t id = db_create_index(rec->store, key_type, unique);
    if (!id) return JS_NULL;
    return new_index_object(ctx, rec, id);
  });
}

JSValue storage_get_root(JSContext* ctx, JSValueConst this_val) {
  storage_object* so = storage_of(this_val);
  // Reading the root of a closed storage gives null, while setting it throws.
  if (!so || !so->handle->record) return JS_NULL;
  return JS_DupValue(ctx, so->handle->record->root);
}

JSValue storage_set_root(JSContext* ctx, JSValueConst this_val, JSValueConst value) {
  return om::guarded(ctx, [&]() -> JSValue {
    storage_record* rec = open_record(this_val);
    if (!(JS_IsArray(ctx, value) > 0) && !is_plain_object(ctx, value))
      throw om::type_error("the root can be only a plain object or an array");
    uint32_t id = give_id(rec, value);
    // The caller's argument keeps the new value alive, so setting the current root again is fine.
    // Freeing the old root may run release_object, which writes its changes if this was the last
    // reference.
    JS_FreeValue(ctx, rec->root);
    rec->root = JS_DupValue(ctx, value);
    db_set_root(rec->store, id);
    // Stored at once, so the id registered as root has a record behind it. The values are emptied
    // and come back on the next look.
    write_object(rec, value, true);
    return JS_UNDEFINED;
  });
}

// ---- Index ----

struct index_ref {
  storage_record* rec;
  uint32_t id;
};

index_ref index_of(JSContext* ctx, JSValueConst this_val) {
  uint32_t id;
  // `id` is set only when the value is an Index, but the throw below covers every other path, so
  // it is not used unset.
  storage_record* rec = is_index(this_val) ? tagged_storage(ctx, this_val, &id) : nullptr;
  if (!rec || !rec->store) throw om::type_error("Index of an open Storage expected");
  return {rec, id};
}

// A key for the index: null for no bound; numbers follow the index's own numeric type.
bool index_key(index_ref ix, JSValueConst v, packed& key) {
  // False means "no bound" and leaves the key at its defaults, which is why index_get and
  // index_select test the result before using the bytes.
  if (JS_IsNull(v) || JS_IsUndefined(v)) return false;
  key = pack(ix.rec, v);
  int type = db_index_type(ix.rec->store, ix.id);
  // Scripts do not tell 5 from 5.0, but the stored keys do. A 5 for a float index therefore
  // becomes the double 5.0, and for a long index the 64-bit 5.
  if (type == type_float && key.type == type_int) {
    double d = double(int32_t(load32(key.bytes.data())));
    key.scalar(type_float, &d, 8);
  } else if (type == type_long && (key.type == type_int || key.type == type_float)) {
    double d;
    if (key.type == type_int)
      d = double(int32_t(load32(key.bytes.data())));
    else
      memcpy(&d, key.bytes.data(), 8);
    // The range test has to come before the cast, which is undefined for doubles beyond int64_t.
    // 2.5 fails the whole number test and stays a float key.
    if (d >= -9.2e18 && d <= 9.2e18 && d == double(int64_t(d))) {
      int64_t n = int64_t(d);
      key.scalar(type_long, &n, 8);
    }
  }
  return true;
}

JSValue index_get(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    packed key;
    bool bound = argc > 0 && index_key(ix, argv[0], key);
    std::vector<uint32_t> ids;
    const void* k = bound ? key.bytes.data() : nullptr;
    uint32_t n = uint32_t(key.bytes.size());
    // The key is passed as both bounds, which selects exact matches. Without a key both are null
    // and the search is unbounded.
    db_index_find(ix.rec->store, ix.id, key.type, k, n, ids, k, n);
    // A unique index gives one object or undefined, any other an array, empty when nothing
    // matches.
    if (db_index_unique(ix.rec->store, ix.id))
      return ids.empty() ? JS_UNDEFINED : object_for(ix.rec, ids[0], type_object_ref);
    JSValue out = JS_NewArray(ctx);
    for (uint32_t i = 0; i < ids.size(); ++i)
      JS_SetPropertyUint32(ctx, out, i, object_for(ix.rec, ids[i], type_object_ref));
    return out;
  });
}

JSValue index_set(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    if (argc < 2 || !is_plain_object(ctx, argv[1])) throw om::type_error("index can contain only plain objects");
    // The object is given an id and written before it enters the index, so the entry refers to a
    // stored record. An object without changes is not written again.
    uint32_t id = give_id(ix.rec, argv[1]);
    write_object(ix.rec, argv[1], true);
    packed key;
    index_key(ix, argv[0], key);
    bool replace = argc > 2 && JS_ToBool(ctx, argv[2]);
    return JS_NewBool(ctx, db_index_insert(ix.rec->store, ix.id, key.bytes.data(), key.type,
                                           uint32_t(key.bytes.size()), id, replace));
  });
}

JSValue index_delete(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    if (argc < 1) throw om::type_error("no key to delete");
    packed key;
    index_key(ix, argv[0], key);
    uint32_t object = 0;
    // The second argument names one object among those under the key. One that does not belong to
    // this storage passes 0, as if none had been given.
    if (argc > 1 && tagged_storage(ctx, argv[1], &object) != ix.rec) object = 0;
    return JS_NewBool(ctx, db_index_remove(ix.rec->store, ix.id, key.bytes.data(), key.type,
                                           uint32_t(key.bytes.size()), object));
  });
}

JSValue index_clear(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    db_index_clear(ix.rec->store, ix.id);
    return JS_UNDEFINED;
  });
}

JSValue new_iterator(JSContext* ctx, storage_record* rec, dbCursor* cursor) {
  // Takes over the cursor: it is freed here when the object cannot be made, else by the iterator's
  // finalizer.
  if (!cursor) throw om::error("the index cannot be walked");
  JSValue obj = JS_NewObjectClass(ctx, int(iterator_class.id));
  if (JS_IsException(obj)) {
    db_cursor_free(cursor);
    throw om::js_error();
  }
  // Iterators share the Storage object's handle, which tells them when it was closed.
  auto* it = new iterator_record;
  it->cursor = cursor;
  it->storage = rec->handle;
  JS_SetOpaque(obj, it);
  return obj;
}

JSValue index_select(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    packed from, till;
    bool has_from = argc > 0 && index_key(ix, argv[0], from);
    bool has_till = argc > 1 && index_key(ix, argv[1], till);
    // The flags are true when missing or undefined, so select() without arguments walks the whole
    // index.
    auto flag = [&](int i) { return argc > i && !JS_IsUndefined(argv[i]) ? JS_ToBool(ctx, argv[i]) != 0 : true; };
    int type = has_from ? from.type : type_string;
    if (!has_from && !has_till) type = db_index_type(ix.rec->store, ix.id);
    dbCursor* c = db_select(ix.rec->store, ix.id, type, has_from ? from.bytes.data() : nullptr,
                            uint32_t(from.bytes.size()), flag(3), has_till ? till.bytes.data() : nullptr,
                            uint32_t(till.bytes.size()), flag(4), flag(2));
    return new_iterator(ctx, ix.rec, c);
  });
}

JSValue index_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    int type = db_index_type(ix.rec->store, ix.id);
    // The same walk as select() without arguments; this is what a `for...of` loop over an Index
    // uses.
    dbCursor* c = db_select(ix.rec->store, ix.id, type, nullptr, 0, true, nullptr, 0, true, true);
    return new_iterator(ctx, ix.rec, c);
  });
}

JSValue index_length(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    std::vector<uint32_t> ids;
    // An unbounded search, used for its count only; a negative result reads as 0.
    int64_t n = db_index_find(ix.rec->store, ix.id, 0, nullptr, 0, ids, nullptr, 0);
    return JS_NewInt64(ctx, n < 0 ? 0 : n);
  });
}

JSValue index_unique(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    return JS_NewBool(ctx, db_index_unique(ix.rec->store, ix.id));
  });
}

JSValue index_type(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&]() -> JSValue {
    index_ref ix = index_of(ctx, this_val);
    switch (db_index_type(ix.rec->store, ix.id)) {
      case type_int: return JS_NewString(ctx, "integer");
      case type_date: return JS_NewString(ctx, "date");
      case type_float: return JS_NewString(ctx, "float");
      case type_string: return JS_NewString(ctx, "string");
      case type_long: return JS_NewString(ctx, "long");
      default: return JS_NULL;
    }
  });
}

// ---- IndexIterator ----

JSValue iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, BOOL* done, int) {
  return om::guarded(ctx, [&]() -> JSValue {
    auto* it = static_cast<iterator_record*>(JS_GetOpaque2(ctx, this_val, iterator_class.id));
    // JS_GetOpaque2 has already raised the script error, so js_error merely passes it on.
    if (!it) throw om::js_error();
    storage_record* rec = it->storage->record;
    // Once the storage is closed the cursor is not touched any more: the id is 0 and the iteration
    // ends as if the index were exhausted.
    uint32_t id = rec && rec->store ? db_cursor_next(it->cursor) : 0;
    *done = id == 0;
    return id ? object_for(rec, id, type_object_ref) : JS_UNDEFINED;
  });
}

// An iterator that returns itself can be used in `for...of`, so the result of select() can be
// looped over directly.
JSValue iterator_self(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) { return JS_DupValue(ctx, this_val); }

JSCFunctionListEntry tag_entry(const char* text) {
  JSCFunctionListEntry e{};
  e.name = "[Symbol.toStringTag]";
  e.prop_flags = JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_PROP_STRING;
  e.u.str = text;
  return e;
}

// Built by hand for the engine's iterator_next calling form: the function returns the bare value
// and sets `done`, and the engine makes the result object from both.
JSCFunctionListEntry iterator_next_entry() {
  JSCFunctionListEntry e{};
  e.name = "next";
  e.prop_flags = JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE;
  e.def_type = JS_DEF_CFUNC;
  e.u.func.length = 0;
  e.u.func.cproto = JS_CFUNC_iterator_next;
  e.u.func.cfunc.iterator_next = &iterator_next;
  return e;
}

const JSCFunctionListEntry storage_functions[] = {
    function_entry("close", 0, storage_close),
    function_entry("commit", 0, storage_commit),
    function_entry("createIndex", 0, storage_create_index),
    getset_entry("root", storage_get_root, storage_set_root),
    tag_entry("Storage"),
};

const JSCFunctionListEntry index_functions[] = {
    function_entry("delete", 1, index_delete),
    function_entry("clear", 0, index_clear),
    function_entry("get", 1, index_get),
    function_entry("set", 2, index_set),
    function_entry("select", 5, index_select),
    getset_entry("length", index_length, nullptr),
    getset_entry("unique", index_unique, nullptr),
    getset_entry("type", index_type, nullptr),
    function_entry("[Symbol.iterator]", 0, index_iterator),
    tag_entry("Storage.Index"),
};

const JSCFunctionListEntry iterator_functions[] = {
    iterator_next_entry(),
    function_entry("[Symbol.iterator]", 0, iterator_self),
    tag_entry("Storage.IndexIterator"),
};

// open(path, writable = true)
JSValue storage_open(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&]() -> JSValue {
    const char* p = argc > 0 ? JS_ToCString(ctx, argv[0]) : nullptr;
    if (!p) throw om::type_error("a path to open expected");
    std::string path = p;
    JS_FreeCString(ctx, p);
    bool writable = argc < 2 || JS_IsUndefined(argv[1]) ? true : JS_ToBool(ctx, argv[1]) != 0;
    dbObjectStore* store = db_open(path.c_str(), writable);
    if (!store) throw om::error(("cannot open the storage " + path).c_str());
    // Garbage is collected right after opening, before any script object has an id from this file,
    // and only when the file may be written.
    if (writable) db_collect_garbage(store);
    JSValue obj = JS_NewObjectClass(ctx, int(storage_class.id));
    if (JS_IsException(obj)) {
      db_close(store);
      throw om::js_error();
    }
    auto* rec = new storage_record;
    rec->store = store;
    rec->ctx = ctx;
    auto* so = new storage_object{std::make_shared<storage_handle>()};
    so->handle->record = rec;
    rec->handle = so->handle;
    // From here on the object owns the store through its finalizer. Before this point a failure
    // has to close the store by hand, as above.
    JS_SetOpaque(obj, so);
    open_storages.push_back(so);
    if (uint32_t root = db_get_root(store)) {
      // The root is stored as a bare id, so the first value of its record is read to learn whether
      // the placeholder must be an array or an object.
      int type = type_object_ref;
      if (dbObjectReader* r = db_load_object(store, root)) {
        if (db_read_value(r) && r->value.type == type_array_header) type = type_array_ref;
        db_free_reader(r);
      }
      try {
        rec->root = object_for(rec, root, type);
      } catch (...) {
        // Freeing the object runs its finalizer, which closes the store and deletes the record.
        JS_FreeValue(ctx, obj);
        throw;
      }
    }
    return obj;
  });
}

const JSCFunctionListEntry module_exports[] = {
    function_entry("open", 2, storage_open),
};

int storage_module_init(JSContext* ctx, JSModuleDef* m) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  JSValue hidden = JS_NewObject(ctx);  // the classes have no constructors scripts can reach
  bool ok = define_class(ctx, storage_class, storage_functions, int(std::size(storage_functions)), nullptr, 0, hidden) &&
            define_class(ctx, index_class, index_functions, int(std::size(index_functions)), nullptr, 0, hidden) &&
            define_class(ctx, iterator_class, iterator_functions, int(std::size(iterator_functions)), nullptr, 0,
                         hidden);
  JS_FreeValue(ctx, hidden);
  if (!ok) return -1;
  // The hooks belong to the runtime and not to the context. They are set after the classes are
  // defined, because index_class.id has to exist when it is announced as the class whose objects
  // may carry tags.
  JS_SetStorageTagHooks(rt, &hooks);
  JS_SetStorageTagClass(rt, index_class.id);
  return JS_SetModuleExportList(ctx, m, module_exports, int(std::size(module_exports)));
}

}  // namespace

void close_open_storages(JSContext* ctx) {
  // Collected into a list of its own first, because close_storage erases from open_storages and
  // would upset a loop over it.
  std::vector<storage_object*> own;
  for (storage_object* so : open_storages)
    if (so->handle->record && so->handle->record->ctx == ctx) own.push_back(so);
  for (storage_object* so : own) close_storage(so);
}

JSModuleDef* make_storage_module(JSContext* ctx, const char* name) {
  JSModuleDef* m = JS_NewCModule(ctx, name, &storage_module_init);
  // The export names are declared here, before the module is linked; storage_module_init supplies
  // their values later from the same table, so the two cannot differ.
  if (m) JS_AddModuleExportList(ctx, m, module_exports, int(std::size(module_exports)));
  return m;
}

}  // namespace qjs
