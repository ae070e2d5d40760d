/*
 * Keeps 4096-byte pages of a file in one fixed block of memory and hands out pinned pointers to
 * them. get finds a page by hash or takes a frame for it; release drops the pin, and a frame that
 * loses its last pin joins the list from which the oldest is reused. Frame 0 holds no page: it
 * heads that list, and index 0 means "none" in the hash chains and the free list. Frames got for
 * writing are listed in dirty_, which flush sorts and writes. The handles on top choose between a
 * pinned frame and a heap copy.
 */
#include "storage/page_buffer.h"

#include <algorithm>
#include <cstring>

#include "storage/format.h"
#include "storage/object_store.h"
#include "sys/kernel/virtual_memory.h"

namespace storage {

bool dbPageBuffer::open(dbFile* file, uint32_t file_end, dbObjectStore* store) {
  close();
  memory_ = static_cast<uint8_t*>(VirtualAlloc(nullptr, size_t(frame_count) * 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (!memory_) return false;
  file_ = file;
  store_ = store;
  file_end_ = file_end;
  // The extra slot is the list head. Its default links of 0 point back to itself, which is how an
  // empty list looks.
  frames_.assign(frame_count + 1, frame{});
  uint32_t buckets = 16384;
  while (buckets < uint32_t(frame_count)) buckets *= 2;
  buckets_.assign(buckets, 0);
  // Works as a mask because the bucket count is a power of two: position 8192 is page 2 and lands
  // in bucket 2.
  mask_ = buckets - 1;
  free_head_ = 0;
  used_ = 0;
  dirty_.clear();
  dirty_.reserve(frame_count);
  return true;
}

void dbPageBuffer::close() {
  if (memory_) VirtualFree(memory_, 0, MEM_RELEASE);
  memory_ = nullptr;
  frames_.clear();
  buckets_.clear();
  dirty_.clear();
}

// The list is a ring through frame 0, so its first and last frames need no special case. The frame
// must be on the list, which means it has no pins.
void dbPageBuffer::unlink(int f) {
  frame& fr = frames_[f];
  frames_[fr.prev].next = fr.next;
  frames_[fr.next].prev = fr.prev;
  fr.next = fr.prev = 0;
}

void dbPageBuffer::push_front(int f) {
  frame& head = frames_[0];
  frames_[f].next = head.next;
  frames_[f].prev = 0;
  frames_[head.next].prev = f;
  head.next = f;
}

void dbPageBuffer::unhash(int f) {
  int32_t* link = &buckets_[(frames_[f].position / 4096) & mask_];
  while (*link && *link != f) link = &frames_[*link].hash_next;
  if (*link) *link = frames_[f].hash_next;
  frames_[f].hash_next = 0;
}

void dbPageBuffer::write_frame(int f) {
  if (file_->write(frames_[f].position, data(f), 4096) != 0) store_->raise_error(3, "Failed to write page");
  // Cleared only after the write call, so a throw on a failed write leaves the frame marked as
  // changed.
  frames_[f].flags &= ~changed;
  if (frames_[f].position + uint64_t(4096) > file_end_) file_end_ = frames_[f].position + uint64_t(4096);
}

uint8_t* dbPageBuffer::get(uint32_t position, bool for_write) {
  position &= ~4095u;
  uint32_t bucket = (position / 4096) & mask_;
  for (int32_t f = buckets_[bucket]; f; f = frames_[f].hash_next) {
    frame& fr = frames_[f];
    if (fr.position != position) continue;
    // The first pin takes the frame off the reuse list, so it cannot be given to another page
    // while in use.
    if (fr.pins++ == 0) unlink(f);
    // Listed only when it turns from clean to changed, so that a frame stands in dirty_ once.
    if (for_write && !(fr.flags & changed)) {
      fr.dirty_index = int32_t(dirty_.size());
      dirty_.push_back(f);
    }
    if (for_write) fr.flags |= changed;
    return data(f);
  }
  int32_t f;
  // Frames come from the free list first, then from those never used, and only then by evicting an
  // unpinned page.
  if (free_head_) {
    f = free_head_;
    free_head_ = frames_[f].next;
  } else if (used_ < frame_count) {
    f = ++used_;
  } else {
    f = frames_[0].prev;  // least recently released
    if (!f) store_->raise_error(3, "Page pool has no free frame");
    if (frames_[f].flags & changed) {
      write_frame(f);
      if (!flushing_) {
        // Swap the last dirty entry into its place.
        int32_t at = frames_[f].dirty_index;
        // With dirty_ holding 5, 9, 7 and frame 5 taken, 7 moves to index 0 and the list becomes
        // 7, 9.
        if (at >= 0 && at < int32_t(dirty_.size()) && dirty_[at] == f) {
          dirty_[at] = dirty_.back();
          frames_[dirty_[at]].dirty_index = at;
          dirty_.pop_back();
        }
      }
    }
    // Must run before position is overwritten below, because unhash finds the bucket from it.
    unhash(f);
    unlink(f);
  }
  frame& fr = frames_[f];
  fr.flags = 0;
  fr.pins = 1;
  fr.position = position;
  fr.dirty_index = -1;
  fr.hash_next = buckets_[bucket];
  fr.next = fr.prev = 0;
  buckets_[bucket] = f;
  if (for_write) {
    fr.dirty_index = int32_t(dirty_.size());
    dirty_.push_back(f);
    fr.flags |= changed;
  }
  // A page that starts at or past the known file end has nothing to read and begins as zeros.
  if (position < file_end_) {
    fr.flags |= being_read;
    int rc = file_->read(position, data(f), 4096);
    fr.flags &= ~being_read;
    if (rc == -1) {
      memset(data(f), 0, 4096);
    } else if (rc != 0) {
      // Give the frame back before failing.
      unhash(f);
      // This call appended the frame last, so popping the back removes exactly its entry.
      if (for_write) {
        dirty_.pop_back();
        fr.flags = 0;
      }
      fr.pins = 0;
      fr.next = free_head_;
      free_head_ = f;
      store_->raise_error(3, "Failed to read page");
    }
  } else {
    memset(data(f), 0, 4096);
  }
  return data(f);
}

void dbPageBuffer::release(const void* pointer) {
  if (!pointer || !memory_) return;
  // The pointer may lie anywhere inside the page: 4100 bytes into the pool gives 4100 / 4096 + 1,
  // frame 2.
  int f = int((static_cast<const uint8_t*>(pointer) - memory_) / 4096) + 1;
  if (f < 1 || f > frame_count || frames_[f].pins <= 0) return;
  if (--frames_[f].pins == 0) push_front(f);
}

void dbPageBuffer::flush() {
  if (!dirty_.empty()) {
    flushing_ = true;
    std::sort(dirty_.begin(), dirty_.end(), [&](int a, int b) { return frames_[a].position < frames_[b].position; });
    try {
      for (int32_t f : dirty_) {
        if (frames_[f].flags & changed) write_frame(f);
        frames_[f].dirty_index = -1;
      }
    } catch (...) {
      flushing_ = false;
      // The frames not yet written stay listed for the next flush.
      std::vector<int32_t> left;
      for (int32_t f : dirty_)
        if (frames_[f].flags & changed) left.push_back(f);
      dirty_ = left;
      // Sorting moved the entries, so each index is set again; get relies on it to remove an
      // evicted frame.
      for (size_t i = 0; i < dirty_.size(); ++i) frames_[dirty_[i]].dirty_index = int32_t(i);
      throw;
    }
    dirty_.clear();
    flushing_ = false;
  }
  if (file_->flush() != 0) store_->raise_error(3, "Failed to flush pages pool");
}

void dbPageBuffer::copy(uint32_t destination, uint32_t source, uint32_t length) {
  length = round_up(length, 4);
  while (length) {
    uint32_t s_off = source % 4096, d_off = destination % 4096;
    // Each step stops at the nearer page end: 200 bytes from 4000 to 8192 move as 96, then 104.
    uint32_t n = std::min({length, 4096 - s_off, 4096 - d_off});
    uint8_t* from = get(source, false);
    uint8_t* to;
    try {
      to = get(destination, true);
    } catch (...) {
      release(from);
      throw;
    }
    // Both ranges may lie in the same frame, hence memmove.
    memmove(to + d_off, from + s_off, n);
    release(to);
    release(from);
    source += n;
    destination += n;
    length -= n;
  }
}

void dbPageBuffer::write(uint32_t position, const void* bytes, uint32_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  while (length) {
    uint32_t off = position % 4096, n = std::min(length, 4096 - off);
    uint8_t* to = get(position, true);
    memcpy(to + off, p, n);
    release(to);
    p += n;
    position += n;
    length -= n;
  }
}

void dbPageBuffer::read(uint32_t position, void* bytes, uint32_t length) {
  uint8_t* p = static_cast<uint8_t*>(bytes);
  while (length) {
    uint32_t off = position % 4096, n = std::min(length, 4096 - off);
    const uint8_t* from = get(position, false);
    memcpy(p, from + off, n);
    release(from);
    p += n;
    position += n;
    length -= n;
  }
}

// ---- handles ----

const uint8_t* dbReadHandle::open(dbPageBuffer* pool, uint32_t position, uint32_t limit, bool whole_page) {
  release();
  pool_ = pool;
  uint32_t off = position % 4096;
  if (whole_page) {
    if (off) return nullptr;
    pointer_ = pool->get(position, false);
    pinned_ = true;
    length_ = 4096;
    return pointer_;
  }
  // The 8 header bytes must lie in one page for the length to be read here; 4088 is the last
  // offset accepted.
  if (off > 4096 - 8) return nullptr;
  const uint8_t* page = pool->get(position, false);
  uint32_t length = load32(page + off + 4);
  if (length < 8 || length > limit || uint64_t(position) + length > 0xFFFFFFFFull) {
    pool->release(page);
    return nullptr;
  }
  length_ = length;
  if (off + length <= 4096) {
    pointer_ = page + off;
    pinned_ = true;
    return pointer_;
  }
  // pinned_ stays false on this path, so release only drops the copy.
  pool->release(page);
  copy_.resize(length);
  pool->read(position, copy_.data(), length);
  pointer_ = copy_.data();
  return pointer_;
}

void dbReadHandle::release() {
  if (pinned_ && pool_) pool_->release(pointer_);
  pinned_ = false;
  pointer_ = nullptr;
  copy_.clear();
}

uint8_t* dbWriteHandle::open(dbPageBuffer* pool, uint32_t id, uint32_t position, uint32_t length) {
  release();
  pool_ = pool;
  id_ = id;
  position_ = position;
  uint32_t off = position % 4096;
  if (off + length <= 4096) {
    pointer_ = pool->get(position, true) + off;
    pinned_ = true;
    return pointer_;
  }
  // A record that crosses pages is edited in copy_; no page is marked changed until release writes
  // it back.
  copy_.resize(length);
  pool->read(position, copy_.data(), length);
  pointer_ = copy_.data();
  return pointer_;
}

void dbWriteHandle::release() {
  if (pinned_ && pool_) pool_->release(pointer_);
  else if (!copy_.empty() && pool_) {
    // The copy leaves the handle before the write, so if the write throws, a second release from
    // the destructor finds nothing to write again.
    std::vector<uint8_t> bytes;
    bytes.swap(copy_);
    pointer_ = nullptr;
    pool_->write(position_, bytes.data(), uint32_t(bytes.size()));
  }
  pinned_ = false;
  pointer_ = nullptr;
  copy_.clear();
}

}  // namespace storage
