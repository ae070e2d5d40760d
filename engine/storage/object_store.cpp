/*
 * Keeps objects under numeric ids and commits changes by copy on write. An id leads through an
 * index entry to a position, and the page pool supplies the bytes there. Updates touch only the
 * working root's index and copies flagged entry_written, so the committed root keeps describing
 * the previous state until commit() switches roots. Two in-memory facts must stay in step with the
 * index: the dirty bits, which tell commit() which index pages to compare and copy, and
 * working_used_, which bounds valid ids. open() must succeed before any object call, and errors
 * inside travel as dbException after they have been reported.
 */
#include "storage/object_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "sys/kernel/virtual_memory.h"

namespace storage {

namespace {

constexpr size_t dirty_bits_bytes = 0x80004;  // one bit per 1024 ids, for every possible id

// Zeroed, page-aligned memory for direct file writes: the file is opened with file_no_buffering,
// and unbuffered I/O needs aligned buffers. p is null when the allocation fails, so check it
// before use.
struct aligned_block {
  uint8_t* p;
  explicit aligned_block(size_t n) : p(static_cast<uint8_t*>(VirtualAlloc(nullptr, n, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))) {}
  ~aligned_block() {
    if (p) VirtualFree(p, 0, MEM_RELEASE);
  }
};

}  // namespace

// A failed header allocation is not reported here; open() tests header_ and refuses to go on.
dbObjectStore::dbObjectStore(bool writable) : writable_(writable) {
  header_ = static_cast<file_header*>(VirtualAlloc(nullptr, page_size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  dirty_index_pages_.assign(dirty_bits_bytes, 0);
  hints_.assign(last_bitmap_id + 1, INT_MAX);
  InitializeCriticalSection(&lock_);
}

// Does not commit: a transaction still pending here never gets its root switched in. Call close()
// to keep it. The pool closes before the file it was opened on.
dbObjectStore::~dbObjectStore() {
  pool_.close();
  if (file_) file_->close();
  if (header_) VirtualFree(header_, 0, MEM_RELEASE);
  DeleteCriticalSection(&lock_);
}

void dbObjectStore::report(int code, const char* message) {
  if (handler_)
    handler_(code, message);
  else
    fprintf(stderr, "Error %d: %s\n", code, message);
}

// Reports before throwing, so code that catches dbException must not report it a second time.
void dbObjectStore::raise_error(int code, const char* message) {
  report(code, message);
  throw dbException{message, code};
}

// Clears what a previous open left behind. The raw pointers in by_id_ and by_content_ point into
// descriptors_, so the three are always emptied together.
void dbObjectStore::reset_transaction() {
  opened_ = false;
  modified_ = false;
  std::fill(dirty_index_pages_.begin(), dirty_index_pages_.end(), 0);
  std::fill(hints_.begin(), hints_.end(), INT_MAX);
  small_cursor_ = page_cursor_ = {first_bitmap_id, 0};
  in_progress_ = nullptr;
  descriptors_.clear();
  by_id_.clear();
  by_content_.clear();
  collected_ = false;
}

// Returns false so that open() and create_file() can report, release the file and leave in one
// statement.
bool dbObjectStore::fail_open(const char* message) {
  report(2, message);
  pool_.close();
  if (file_) file_->close();
  file_.reset();
  return false;
}

bool dbObjectStore::open(const char* path) {
  store_lock hold(this);
  reset_transaction();
  if (!header_) return fail_open("Failed to allocate page pool");
  int flags = writable_ ? file_no_buffering : file_no_buffering | file_read_only;
  if (path[0] == '@') {
    std::string error;
    file_ = open_segment_list(path, flags, error);
    if (!file_) return fail_open(error.c_str());
  } else {
    file_ = std::make_unique<dbFile>();
    if (file_->open(path, flags) != 0) return fail_open("Failed to create database file");
  }
  // Zeroed before the read so that a new, empty file shows initialized == 0 and can reach
  // create_file().
  memset(header_, 0, header_bytes);
  int rc = file_->read(0, header_, page_size);
  if (rc > 0) return fail_open("Failed to read file header");
  // A result of -1 is let through because a file still to be created has no full page. It is
  // refused further down if the header turns out to be sound.
  bool short_read = rc == -1;
  if (header_->current_root >= 2) return fail_open("Database file was corrupted: invalid root index");
  try {
    if (header_sound(*header_)) {
      // committed() and working() both depend on committed_root_, so it is set before either is
      // called.
      committed_root_ = header_->current_root;
      const root_record& c = committed();
      if (c.index_size != c.shadow_index_size) return fail_open("Header of database file is corrupted");
      // Beyond the checks above: the bitmap ends within its reserved ids, the index areas are
      // page-aligned and inside the address space, so nothing later runs off them.
      if (c.bitmap_end > last_bitmap_id + 1 || c.index_offset % page_size || c.shadow_index_offset % page_size ||
          uint64_t(c.index_offset) + uint64_t(c.index_size) * 4 > c.size ||
          uint64_t(c.shadow_index_offset) + uint64_t(c.shadow_index_size) * 4 > c.size)
        return fail_open("Header of database file is corrupted");
      if (short_read) return fail_open("Failed to read object index");
      if (!pool_.open(file_.get(), c.size, this)) return fail_open("Failed to allocate page pool");
      if (header_->dirty) {
        if (!writable_) return fail_open("Can not open dirty file in read only mode");
        recover();
      }
      // Must precede load_descriptors(): its get_object() calls go through check_id(), which
      // rejects ids at or above working_used_.
      committed_used_ = working_used_ = working().used;
      load_descriptors();
      opened_ = true;
      return true;
    }
    if (!writable_) return fail_open("Can not open uninitialized file in read only mode");
    // Only a file whose set-up never completed is made afresh; one that was set up and is damaged
    // now, or is no database at all, is refused rather than overwritten.
    if (header_->initialized != 0) return fail_open("Header of database file is corrupted");
    if (!create_file()) return false;
    opened_ = true;
    return true;
  } catch (const dbException& e) {
    pool_.close();
    if (file_) file_->close();
    file_.reset();
    return false;
  }
}

// Rebuilds the working root from the committed one after a session that did not close cleanly,
// since it may hold parts of an unfinished transaction. The two index areas trade roles: the
// committed root's shadow area becomes the working index and receives the committed entries. With
// 4099 ids in use, 16396 bytes round up to 20480 copied.
void dbObjectStore::recover() {
  uint32_t c = committed_root_;
  root_record& C = header_->root[c];
  root_record& W = header_->root[1 - c];
  W = C;
  W.index_offset = C.shadow_index_offset;
  W.index_size = C.shadow_index_size;
  W.shadow_index_offset = C.index_offset;
  W.shadow_index_size = C.index_size;
  pool_.copy(W.index_offset, C.index_offset, round_up(C.used * 4, page_size));
}

bool dbObjectStore::create_file() {
  uint32_t I = std::max(initial_index_capacity_, first_data_id);
  I = round_up(I, ids_per_index_page);
  uint32_t m = page_size + 8 * I;
  // A bitmap page covers 1 MiB but takes 4096 bytes of the space itself, which leaves 1044480 for
  // other data. Dividing by that, rounded up, gives enough pages to cover themselves too.
  uint32_t n = (m + 1044479) / 1044480;
  uint32_t size = m + page_size * n;
  *header_ = file_header{};
  for (int r = 0; r < 2; ++r) {
    root_record& R = header_->root[r];
    // The areas are crossed: each root's index is the other root's shadow. recover() and commit()
    // rely on this pairing.
    R.index_offset = r == 0 ? page_size : page_size + 4 * I;
    R.shadow_index_offset = r == 0 ? page_size + 4 * I : page_size;
    R.index_size = R.shadow_index_size = I;
    R.used = first_data_id;
    R.bitmap_end = n + first_bitmap_id;
    R.size = size;
  }
  // The bitmap: everything up to the end of its own pages is in use.
  {
    aligned_block page(page_size);
    if (!page.p) return fail_open("Failed to write to the file");
    // One bitmap byte stands for 8 quanta of 32 bytes. For a size of 90112 that is 352 bytes, and
    // size is a whole number of pages, so no partial byte remains.
    uint32_t full = size / 256;  // bytes of 0xFF
    for (uint32_t j = 0; j < n; ++j) {
      memset(page.p, 0, page_size);
      uint32_t from = j * page_size;
      if (full > from) memset(page.p, 0xFF, std::min(page_size, full - from));
      if (file_->write(m + page_size * j, page.p, page_size) != 0) return fail_open("Failed to write to the file");
    }
  }
  {
    constexpr uint32_t image_bytes = 20480;
    aligned_block image(image_bytes);
    if (!image.p) return fail_open("Failed to write index to the file");
    uint32_t* e = reinterpret_cast<uint32_t*>(image.p);
    memset(e, 0, image_bytes);
    e[0] = entry_free;
    // Bitmap pages have ids like any other page, so they too are copied on write. With the default
    // layout entry 3 is 86016 | 1 = 86017.
    for (uint32_t j = 0; j < n; ++j) e[first_bitmap_id + j] = (m + page_size * j) | entry_page;
    // Reserved ids without a page yet are marked free but stay off the free list, whose head is 0;
    // new_id() hands out only ids from first_data_id up.
    for (uint32_t id = n + first_bitmap_id; id <= last_bitmap_id; ++id) e[id] = entry_free;
    if (file_->write(header_->root[1].index_offset, image.p, image_bytes) != 0)
      return fail_open("Failed to write index to the file");
  }
  if (!pool_.open(file_.get(), size, this)) return fail_open("Failed to allocate page pool");
  try {
    // The image was written to root 1's area, the working one; this gives committed root 0 the
    // same entries.
    pool_.copy(header_->root[0].index_offset, header_->root[1].index_offset, first_data_id * 4);
    header_->dirty = 1;
    if (file_->write(0, header_, page_size) != 0) return fail_open("Failed to write to the file");
    pool_.flush();
  } catch (const dbException&) {
    return fail_open("Failed to complete file initialization");
  }
  // Set only after the index and bitmap have been written and the pool flushed, so an interrupted
  // set-up leaves initialized at 0.
  header_->initialized = 1;
  if (file_->write(0, header_, page_size) != 0 || file_->flush() != 0)
    return fail_open("Failed to complete file initialization");
  committed_root_ = 0;
  committed_used_ = working_used_ = first_data_id;
  return true;
}

// Splits the record, whose first 12 bytes are kind, size and the id of the next descriptor. The
// content "Point\0x\0y\0" yields class Point with fields x and y; a last name without its zero is
// taken to the end. The size must be at least 12. Pass front for a newly created descriptor, to
// keep the list newest first.
void dbObjectStore::add_descriptor(uint32_t id, const uint8_t* record, uint32_t size, bool front) {
  auto d = std::make_unique<dbDescriptor>();
  d->id = id;
  d->record.assign(reinterpret_cast<const char*>(record), size);
  d->content = d->record.substr(12);
  size_t at = d->content.find('\0');
  d->class_name = d->content.substr(0, at);
  while (at != std::string::npos && at + 1 < d->content.size()) {
    size_t next = d->content.find('\0', at + 1);
    d->fields.push_back(d->content.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  by_id_[id] = d.get();
  // emplace keeps an existing entry, so if two descriptors share the same content, the one added
  // first goes on being used.
  by_content_.emplace(d->content, d.get());
  if (front)
    descriptors_.insert(descriptors_.begin(), std::move(d));
  else
    descriptors_.push_back(std::move(d));
}

// Follows the chain from the newest descriptor through the next id at byte 8, ending at id 0. The
// set of seen ids stops a damaged chain from looping forever.
void dbObjectStore::load_descriptors() {
  std::unordered_set<uint32_t> seen;
  for (uint32_t id = working().descriptor_head; id;) {
    if (!seen.insert(id).second) raise_error(2, "Database file was corrupted: descriptor chain loops");
    dbReadHandle h;
    const uint8_t* rec = get_object(h, id);
    uint32_t size = h.length();
    if (load32(rec) != kind_descriptor || size < 12) raise_error(4, "Bad object descriptor");
    add_descriptor(id, rec, size, false);
    id = load32(rec + 8);
  }
}

// Null for an unknown id. The pointer is owned by descriptors_ and ends with close() or the next
// open().
const dbDescriptor* dbObjectStore::descriptor(uint32_t id) const {
  auto it = by_id_.find(id);
  return it == by_id_.end() ? nullptr : it->second;
}

// Writes page 0 straight to the file, bypassing the pool, so its order relative to pool_.flush()
// is decided by the caller.
void dbObjectStore::write_header(int code, const char* message) {
  if (file_->write(0, header_, page_size) != 0) raise_error(code, message);
}

// Call before changing anything. The dirty flag goes to the file ahead of the first change, so
// that a crash afterwards makes the next open run recover(). It stays set across commits until
// close() clears it, so later transactions skip the write.
void dbObjectStore::mark_modified() {
  modified_ = true;
  if (header_->dirty == 0) {
    header_->dirty = 1;
    write_header(3, "Failed to write header to the file");
    pool_.flush();
  }
}

void dbObjectStore::extend(uint32_t end) {
  if (end > working().size) working().size = end;
}

// ---- ids and entries ----

void dbObjectStore::check_id(uint32_t id) const {
  // Id 0 means "none" in the free list, the descriptor chain and the root links, so it is never a
  // valid object.
  if (id == 0 || id >= working_used_ || id >= working().index_size)
    const_cast<dbObjectStore*>(this)->raise_error(4, "Invalid object id");
}

uint32_t dbObjectStore::get_entry(uint32_t id) {
  if (id >= working().index_size) raise_error(4, "Invalid object id");
  uint32_t e;
  pool_.read(working().index_offset + 4 * id, &e, 4);
  return e;
}

// Marks the index page as well as writing the entry. commit() skips unmarked full pages, so a
// change made without the mark would miss the freeing of old copies and the sync of the two
// indexes.
void dbObjectStore::set_entry(uint32_t id, uint32_t entry) {
  if (id >= working().index_size) raise_error(4, "Invalid object id");
  mark_index_page(id);
  pool_.write(working().index_offset + 4 * id, &entry, 4);
}

uint32_t dbObjectStore::committed_entry(uint32_t id) {
  // An id beyond the committed index did not exist at the last commit, so it reads as free instead
  // of raising.
  if (id >= committed().index_size) return entry_free;
  uint32_t e;
  pool_.read(committed().index_offset + 4 * id, &e, 4);
  return e;
}

// Takes the head of the free list, or else the next unused number. The id comes back with entry 0,
// which means it exists but has no record: get_object() rejects it until store_record() or
// set_entry() gives it a position.
uint32_t dbObjectStore::new_id() {
  mark_modified();
  root_record& W = working();
  uint32_t id;
  if (W.free_head) {
    id = W.free_head;
    check_id(id);
    uint32_t e = get_entry(id);
    if (!(e & entry_free) || id < first_data_id) raise_error(2, "Database file was corrupted: bad free list");
    // The shift undoes the packing in free_id(): a next id of 4200 is stored as 33604, and 33604
    // >> 3 is 4200 again.
    W.free_head = e >> 3;
    mark_index_page(id);
  } else {
    // The index is full, so it moves to an area of twice the size, for example from 10240 to 20480
    // entries. Only the working root changes here; commit() supplies the matching shadow area.
    if (W.index_size < working_used_ + 1) {
      uint64_t capacity = uint64_t(W.index_size) * 2;
      if (capacity * 4 > 0x80000000ull) raise_error(5, "Out of memory");
      uint32_t old_offset = W.index_offset, old_size = W.index_size;
      uint32_t at = allocate(uint32_t(capacity * 4));
      pool_.copy(at, old_offset, working_used_ * 4);
      W.index_offset = at;
      W.index_size = uint32_t(capacity);
      // The old area is the committed root's shadow, which the committed state never reads.
      free_space(old_offset, old_size * 4);
    }
    id = working_used_++;
    W.used = working_used_;
  }
  set_entry(id, 0);
  return id;
}

// Releases the id only. The space of its record must be dealt with first, as free_page_object()
// does, because the position is overwritten by the free-list link.
void dbObjectStore::free_id(uint32_t id) {
  mark_modified();
  root_record& W = working();
  set_entry(id, (W.free_head << 3) | entry_free);
  W.free_head = id;
}

// Pages have no header, so their size is implied. Every other record, whatever its kind, keeps its
// size at byte 4.
uint32_t dbObjectStore::record_size_at(uint32_t entry) {
  if (entry & entry_page) return page_size;
  uint32_t size;
  pool_.read(entry_position(entry) + 4, &size, 4);
  return size;
}

// Works for pages and records. A record's length is not known in advance, so the handle gets the
// rest of the address space as its limit, or 0 when the position lies beyond the end.
const uint8_t* dbObjectStore::get_object(dbReadHandle& handle, uint32_t id) {
  check_id(id);
  uint32_t e = get_entry(id);
  if (e == 0 || (e & entry_free)) raise_error(4, "Object does not exist");
  uint32_t pos = entry_position(e);
  const uint8_t* p = (e & entry_page) ? handle.open(&pool_, pos, page_size, true)
                                      : handle.open(&pool_, pos, working().size > pos ? working().size - pos : 0);
  if (!p) raise_error(3, "Database file is corrupted: bad record");
  return p;
}

const uint8_t* dbObjectStore::get_page(dbReadHandle& handle, uint32_t id) {
  check_id(id);
  uint32_t e = get_entry(id);
  if (!(e & entry_page) || (e & entry_free)) raise_error(3, "Database file is corrupted: bad page");
  return get_object(handle, id);
}

// The first update in a transaction copies the record to new space and leaves the committed bytes
// untouched; later updates find entry_written and work in place. The old space is only prepared
// here, since commit() frees it after comparing entries.
uint8_t* dbObjectStore::get_object_for_update(dbWriteHandle& handle, uint32_t id) {
  check_id(id);
  uint32_t e = get_entry(id);
  if (e == 0 || (e & entry_free)) raise_error(4, "Object does not exist");
  uint32_t size;
  {
    dbReadHandle r;
    get_object(r, id);
    size = r.length();
  }
  if (!(e & entry_written)) {
    mark_index_page(id);
    prepare_free(entry_position(e), size);
    allocate(size, id);
    // Read again because the copy lives at a new position; the old value of e still names the
    // committed bytes.
    e = get_entry(id);
  }
  return handle.open(&pool_, id, entry_position(e), size);
}

uint8_t* dbObjectStore::get_page_for_update(dbWriteHandle& handle, uint32_t id) {
  check_id(id);
  uint32_t e = get_entry(id);
  if (!(e & entry_page) || (e & entry_free) || entry_position(e) % page_size)
    raise_error(3, "Database file is corrupted: bad page");
  if (!(e & entry_written)) {
    mark_index_page(id);
    prepare_free(entry_position(e), page_size);
    // A bitmap page whose own place it covers was copied by that already.
    e = get_entry(id);
    if (!(e & entry_written)) {
      allocate(page_size, id);
      e = get_entry(id);
    }
  }
  return handle.open(&pool_, id, entry_position(e), page_size);
}

// The record must already carry its kind and this same size in its first eight bytes, since
// record_size_at() later reads the size from there.
uint32_t dbObjectStore::create_object(const void* record, uint32_t size) {
  uint32_t id = new_id();
  uint32_t pos = allocate(size);
  // Positions are multiples of 32, which leaves the low three bits free for flags.
  set_entry(id, pos | entry_written);
  pool_.write(pos, record, size);
  return id;
}

// Finds or creates the class descriptor by exact content, stamps its id and the size over the
// first eight bytes of body, then places the record. The body must therefore reserve those eight
// bytes. An id whose entry is a page or free is rejected.
void dbObjectStore::store_record(uint32_t id, std::string& body, const std::string& content) {
  auto found = by_content_.find(content);
  dbDescriptor* d;
  if (found != by_content_.end()) {
    d = found->second;
  } else {
    std::string record(12, '\0');
    store32(&record[0], kind_descriptor);
    store32(&record[4], uint32_t(12 + content.size()));
    // The new descriptor links to the former head and then becomes the head itself.
    store32(&record[8], working().descriptor_head);
    record += content;
    uint32_t did = create_object(record.data(), uint32_t(record.size()));
    working().descriptor_head = did;
    add_descriptor(did, reinterpret_cast<const uint8_t*>(record.data()), uint32_t(record.size()), true);
    d = by_id_[did];
  }
  uint32_t size = uint32_t(body.size());
  store32(&body[0], d->id);
  store32(&body[4], size);
  check_id(id);
  uint32_t e = get_entry(id);
  if (e & (entry_free | entry_page)) raise_error(4, "Invalid object id");
  uint32_t pos;
  if (e == 0) {
    pos = allocate(size);
    set_entry(id, pos | entry_written);
  } else if (e & entry_written) {
    uint32_t old = record_size_at(e);
    pos = entry_position(e);
    // Space is given out in 32-byte quanta, so going from 40 to 60 bytes stays within 64 and
    // overwrites in place, while 60 to 70 needs 96 and moves. The old place belongs to this
    // transaction alone and can be freed at once.
    if (round_up(old, quantum) != round_up(size, quantum)) {
      uint32_t old_pos = pos;
      pos = allocate(size);
      prepare_free(old_pos, old);
      free_space(old_pos, old);
      set_entry(id, pos | entry_written);
    }
  } else {
    // The committed state still uses this record, so its space is left for commit() to free.
    mark_index_page(id);
    prepare_free(entry_position(e), record_size_at(e));
    pos = allocate(size);
    set_entry(id, pos | entry_written);
  }
  pool_.write(pos, body.data(), size);
}

// Does not fill the page; the caller writes its contents through get_page_for_update().
uint32_t dbObjectStore::new_page() {
  uint32_t id = new_id();
  uint32_t pos = allocate(page_size);
  set_entry(id, pos | entry_page | entry_written);
  return id;
}

void dbObjectStore::free_page_object(uint32_t id) {
  check_id(id);
  uint32_t e = get_entry(id);
  if (!(e & entry_page) || (e & entry_free)) raise_error(3, "Database file is corrupted: bad page");
  // A page made or copied in this transaction is unknown to the committed root and is freed right
  // away. A committed page must survive until commit(), which sees that its entry has changed.
  if (e & entry_written)
    free_space(entry_position(e), page_size);
  else
    prepare_free(entry_position(e), page_size);
  free_id(id);
}

void dbObjectStore::set_root_object(uint32_t id) {
  mark_modified();
  working().root_object = id;
}

// ---- commit and close ----

void dbObjectStore::commit() {
  // Makes the working root the committed one. The order protects the old state: new root and pages
  // are written while current_root still names the old root, and only then is it switched. Raises
  // dbException on failure and takes no lock itself.
  if (!modified_) return;
  uint32_t c = committed_root_, w = 1 - c;
  root_record& C = header_->root[c];
  root_record& W = header_->root[w];
  uint32_t a = committed_used_, b = working_used_;
  bool grew = W.index_size > C.index_size;

  // 1. A grown index needs a shadow area of its size; the committed index area goes.
  if (grew) {
    uint32_t at = allocate(W.index_size * 4);
    W.shadow_index_offset = at;
    W.shadow_index_size = W.index_size;
    prepare_free(C.index_offset, C.index_size * 4);
    free_space(C.index_offset, C.index_size * 4);
  }

  // 2. Free the committed copies of what changed.
  uint32_t pages_a = (a + ids_per_index_page - 1) / ids_per_index_page;
  uint32_t pages_b = (b + ids_per_index_page - 1) / ids_per_index_page;
  std::vector<uint32_t> old_entries(ids_per_index_page), new_entries(ids_per_index_page);
  for (uint32_t p = 0; p < pages_a; ++p) {
    // The last page may be only partly filled, so it is compared even when unmarked.
    if (!index_page_dirty(p) && p + 1 != pages_a) continue;
    uint32_t first = p * ids_per_index_page, count = std::min(ids_per_index_page, a - first);
    pool_.read(C.index_offset + first * 4, old_entries.data(), count * 4);
    pool_.read(W.index_offset + first * 4, new_entries.data(), count * 4);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t ce = old_entries[i];
      // An unchanged entry still uses its space, and a free or zero entry never had any. Copied
      // bitmap pages have entries too, so their old copies are freed here as well.
      if (ce == new_entries[i] || (ce & entry_free) || ce == 0) continue;
      uint32_t size = record_size_at(ce);
      if (size) free_space(entry_position(ce), size);
    }
  }

  // 3. Nothing in the working index counts as written in this transaction any more.
  for (uint32_t p = 0; p < pages_b; ++p) {
    uint32_t first = p * ids_per_index_page;
    // Skips a page only if it is unmarked and lies wholly within the ids that existed at the last
    // commit.
    if (!index_page_dirty(p) && first + ids_per_index_page <= a) continue;
    uint32_t count = std::min(ids_per_index_page, b - first);
    uint32_t* e = reinterpret_cast<uint32_t*>(pool_.get(W.index_offset + first * 4, true));
    // Clearing the flag forces the next transaction to copy before it writes. Free entries are
    // unaffected, because their low three bits are just 4.
    for (uint32_t i = 0; i < count; ++i) e[i] &= ~entry_written;
    pool_.release(e);
  }

  hook(commit_before_header);
  write_header(3, "Failed to write header");
  hook(commit_before_flush);
  pool_.flush();
  hook(commit_before_switch);
  // The switch itself. If writing or flushing it fails, memory returns to the old root before
  // raising.
  header_->current_root = w;
  if (file_->write(0, header_, page_size) != 0 || file_->flush() != 0) {
    header_->current_root = c;
    raise_error(3, "Failed to flush changes to the disk");
  }

  // 7. The old committed root becomes the working root, a copy of the new committed state.
  root_record& N = C;
  N.size = W.size;
  N.used = b;
  N.free_head = W.free_head;
  N.bitmap_end = W.bitmap_end;
  N.root_object = W.root_object;
  N.descriptor_head = W.descriptor_head;
  if (!grew) {
    // Without growth N keeps its own index area, and only pages that may differ are copied over;
    // the skipped ones are equal in both indexes.
    for (uint32_t p = 0; p < pages_b; ++p) {
      uint32_t first = p * ids_per_index_page;
      if (!index_page_dirty(p) && first + ids_per_index_page <= a) continue;
      pool_.copy(N.index_offset + first * 4, W.index_offset + first * 4, page_size);
    }
  } else {
    // The old index areas were given up when the index grew, so N takes the new shadow area and
    // needs every entry, not just the marked pages.
    N.index_offset = W.shadow_index_offset;
    N.index_size = W.index_size;
    N.shadow_index_offset = W.index_offset;
    N.shadow_index_size = W.index_size;
    pool_.copy(N.index_offset, W.index_offset, b * 4);
  }
  // One bit per index page: 11 pages need 11 / 8 + 1 = 2 bytes, so there is no need to clear the
  // whole table.
  memset(dirty_index_pages_.data(), 0, std::min<size_t>(dirty_index_pages_.size(), pages_b / 8 + 1));
  committed_root_ = w;
  committed_used_ = b;
  modified_ = false;
  collected_ = false;
}

// Commits pending changes, then marks the file as cleanly closed. The file is released even when a
// step fails, and the result tells whether everything was written.
bool dbObjectStore::close() {
  store_lock hold(this);
  bool ok = true, committed_ok = true;
  try {
    if (opened_ && modified_) commit();
  } catch (const dbException&) {
    ok = committed_ok = false;
  }
  descriptors_.clear();
  by_id_.clear();
  by_content_.clear();
  bool was_open = opened_;
  opened_ = false;
  // After a failed commit the file stays dirty, so the next writable open recovers the last commit.
  if (was_open && committed_ok && header_->dirty) {
    try {
      // The commit left the synced working root only in memory. It and the pages must be written
      // before the dirty flag is cleared, because a file with dirty at 0 is opened without
      // recover().
      write_header(3, "Failed to write header to the disk");
      pool_.flush();
      header_->dirty = 0;
      write_header(3, "Failed to write header to the disk");
    } catch (const dbException&) {
      ok = false;
    }
  }
  pool_.close();
  if (file_) file_->close();
  file_.reset();
  return ok;
}

// Reads one quantum's allocation bit from either state. Quantum 32778 is bit 10 of the second
// bitmap page: id 4, byte 1, bit 2. Space beyond the last bitmap page counts as unused.
bool dbObjectStore::bitmap_bit(uint32_t q, bool committed_state) {
  uint32_t page = q / 32768 + first_bitmap_id;
  const root_record& r = committed_state ? committed() : working();
  if (page >= r.bitmap_end) return false;
  uint32_t e = committed_state ? committed_entry(page) : get_entry(page);
  uint8_t byte;
  pool_.read(entry_position(e) + (q % 32768) / 8, &byte, 1);
  return byte >> (q % 8) & 1;
}

}  // namespace storage
