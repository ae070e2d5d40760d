// tool::dictionary: key/value entries in insertion order. Up to five entries it is searched
// linearly, with no hash work at all; from the sixth entry on, hash chains index the keyed
// entries. The chains start at CHAINS (rounded down to a power of two) and double whenever the
// entries outnumber them, so lookups stay constant-time however large the dictionary grows. Maps
// of values, argument lists of function values and small document tables use it.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <type_traits>
#include "base/array.h"
#include "base/hash.h"
#include "base/memory.h"

namespace tool {

class value;

template <typename K, typename V>
struct dictionary_entry {
  K key;
  V value;
};
template <typename K, typename V>
inline constexpr bool relocates_by_bytes<dictionary_entry<K, V>> =
    relocates_by_bytes<K>&& relocates_by_bytes<V>;

template <typename K, typename V, int CHAINS = 11>
class dictionary {
 public:
  using entry = dictionary_entry<K, V>;
  // Entry count at which the chains are built.
  static constexpr int chain_threshold = 6;
  // Entry count up to which a dictionary made whole from distinct entries (adopt_distinct) goes
  // without chains and is searched in order: a record read from a document is looked up a few
  // times at most, and chains would add an eighth to its memory and a twentieth to the time to
  // read it. The first entry added to it builds them, as adding the sixth entry does.
  static constexpr int adopted_scan_limit = 16;

  dictionary() = default;
  dictionary(const dictionary& other) { copy_from(other); }
  dictionary(dictionary&& other) noexcept : entries_(std::move(other.entries_)), chains_(other.chains_) {
    other.chains_ = nullptr;
    keep_chains_own();
  }
  dictionary& operator=(const dictionary& other) {
    if (this != &other) {
      clear();
      copy_from(other);
    }
    return *this;
  }
  dictionary& operator=(dictionary&& other) noexcept {
    if (this != &other) {
      free_chains();
      entries_ = std::move(other.entries_);
      chains_ = other.chains_;
      other.chains_ = nullptr;
      keep_chains_own();
    }
    return *this;
  }
  virtual ~dictionary() { free_chains(); }

  int size() const { return entries_.length(); }
  bool is_empty() const { return entries_.length() == 0; }
  bool has_chains() const { return chains_ != nullptr; }

  // Index of the key's entry; when absent and `add` is set, a new entry {key, empty value} is
  // appended and its index returned, otherwise -1. A positional key is never found; adding one
  // appends a positional entry.
  int get_index(const K& key, bool add) {
    if (!is_positional_key(key)) {
      int found = index_of(key);
      if (found >= 0 || !add) return found;
    } else if (!add) {
      return -1;
    }
    int index = entries_.push(entry{key, V()});
    if (index < 0) return -1;
    if (!chains_ && entries_.length() >= chain_threshold) {
      build_chains();  // links the new entry too
    } else if (chains_) {
      link(index);
    }
    return index;
  }
  int index_of(const K& key) const {
    if (is_positional_key(key)) return -1;
    if (chains_) {
      uint32_t h = hash_value(key);
      const chain_link* links = chains_->links();
      const entry* items = entries_.head();
      for (int32_t i = chains_->heads()[chains_->bucket(h)]; i >= 0; i = links[i].next)
        if (links[i].hash == h && items[i].key == key) return i;
      return -1;
    }
    const entry* items = entries_.head();
    for (int i = 0, n = entries_.length(); i < n; ++i) {
      const entry& e = items[i];
      if (!is_positional_key(e.key) && e.key == key) return i;
    }
    return -1;
  }
  bool exists(const K& key) const { return index_of(key) >= 0; }
  // Copies the key's value into `out`; false (out untouched) when the key is absent.
  bool find(const K& key, V& out) const {
    int i = index_of(key);
    if (i < 0) return false;
    out = entries_[i].value;
    return true;
  }

  // The key's value, added empty when the key is new. Entries live in one array: a reference is
  // valid until the next entry is added.
  V& operator[](const K& key) { return entries_[get_index(key, true)].value; }

  // Stores v under the key, appended when new, as operator[] does; h must be hash_value(key).
  // Readers that hash each key once anyway (the JSON reader's key sharing) save the second hash.
  int set_hashed(K&& key, uint32_t h, V&& v) {
    int i = -1;
    if (!is_positional_key(key)) {
      if (chains_) {
        const chain_link* links = chains_->links();
        entry* items = entries_.head();
        for (int32_t j = chains_->heads()[chains_->bucket(h)]; j >= 0; j = links[j].next)
          if (links[j].hash == h && items[j].key == key) {
            i = j;
            break;
          }
      } else {
        i = index_of(key);
      }
    }
    if (i >= 0) {
      entries_.head()[i].value = std::move(v);
      return i;
    }
    bool positional = is_positional_key(key);
    i = entries_.push(entry{std::move(key), std::move(v)});
    if (i < 0) return -1;
    if (!chains_) {
      if (entries_.length() >= chain_threshold) build_chains();
    } else if (uint32_t(i) >= chains_->capacity) {
      build_chains(i + 1);
    } else if (!positional) {
      link_entry(i, h);
    }
    return i;
  }

  // Fills an empty dictionary with n entries relocated from src (the source cells are dead storage
  // afterwards), hashes[i] being hash_value of entry i's key. The keys must be distinct and none
  // positional: readers that check this themselves (the JSON reader) skip the lookups of
  // set_hashed. False (nothing moved) when memory runs out.
  bool adopt_distinct(entry* src, const uint32_t* hashes,
                      int n) requires(relocates_by_bytes<K>&& relocates_by_bytes<V>) {
    if (n <= 0) return true;
    if (!entries_.is_empty()) return false;
    if (n > adopted_scan_limit && (!chains_ || chains_->capacity < uint32_t(n)))
      build_chains(n, true);  // empty chains: nothing to link yet
    if (!entries_.push_relocated(src, n)) return false;
    if (chains_)
      for (int i = 0; i < n; ++i) link_entry(i, hashes[i]);
    return true;
  }

  // Bytes that place_inner needs for n entries: the entry block, and the chains of n adopted
  // entries.
  static size_t inner_bytes(int n) {
    size_t bytes = array<entry>::inner_bytes(size_t(n));
    if (n > adopted_scan_limit) bytes += index_bytes(chain_shape(n).buckets, uint32_t(n));
    return bytes;
  }
  // Gives an empty dictionary room for n adopted entries, and their chains, in inner_bytes(n)
  // bytes at `at` (aligned for the entries), memory of its owner: a map made at its final size is
  // then a single heap block. The owner frees that memory after the dictionary is gone.
  void place_inner(void* at, int n) {
    entries_.place_inner(at, size_t(n));
    if (n <= adopted_scan_limit) return;
    shape sh = chain_shape(n);
    void* after_entries = static_cast<char*>(at) + array<entry>::inner_bytes(size_t(n));
    auto* index = static_cast<chain_index*>(after_entries);
    start_index(index, sh, uint32_t(n), true);
    chains_ = index;
  }

  // Appends a positional entry without looking anything up (value-keyed dictionaries).
  void set(const V& v) requires std::is_same_v<K, tool::value> { entries_.push(entry{K(), v}); }

  // Entry i; out of range: the shared default entry (reads) or a scratch entry (writes).
  const K& key(int i) const { return entries_[i].key; }
  const V& value(int i) const { return entries_[i].value; }
  V& value(int i) { return entries_[i].value; }
  slice<entry> entries() const { return entries_(); }

  // Prepares the dictionary for n entries: room in the entry array, and chains for n entries at
  // once when n reaches the chain threshold.
  void reserve(int n) {
    if (n <= 0) return;
    if (!entries_.reserve(n)) throw std::bad_alloc();
    if (n >= chain_threshold && (!chains_ || uint32_t(n) > chains_->capacity)) build_chains(n);
  }

  void clear() {
    free_chains();
    entries_.clear();
  }

  // Same entry count; a positional entry must match the other's entry at its position, a keyed
  // entry must find its key in the other with an equal value. Key order does not matter.
  bool equal(const dictionary& other) const {
    int n = size();
    if (n != other.size()) return false;
    for (int i = 0; i < n; ++i) {
      const entry& e = entries_[i];
      if (is_positional_key(e.key)) {
        const entry& o = other.entries_[i];
        if (!(o.key == e.key) || !(o.value == e.value)) return false;
      } else {
        int j = other.index_of(e.key);
        if (j < 0 || !(other.entries_[j].value == e.value)) return false;
      }
    }
    return true;
  }
  friend bool operator==(const dictionary& a, const dictionary& b) { return a.equal(b); }

  // Starts at the entry count; each entry with key hash k and value hash v mixes in with the count
  // n: h += 0x3C6EF372 + v + ((n + k - 1640529407) << 6) + ((k - 1640529407) >> 2), after an
  // initial n >> 2. Equal dictionaries hash alike, as the mixes are added up whatever the order of
  // the keys; a single entry hashes as folding it into the count would.
  uint32_t hash() const {
    uint32_t n = uint32_t(size());
    uint32_t h = n >> 2;
    for (const entry& e : entries_) {
      uint32_t k = hash_value(e.key), v = hash_value(e.value);
      h += 0x3C6EF372u + v + ((n + k - 1640529407u) << 6) + ((k - 1640529407u) >> 2);
    }
    return h;
  }

 private:
  // One block: the chain heads, then a link per entry (positional entries are never linked).
  // Each link keeps its key's hash, so growing never hashes a key again.
  struct chain_link {
    uint32_t hash;
    int32_t next;  // next entry in the chain, -1 at the end
  };
  struct chain_index {
    uint16_t shift;     // 32 - log2(bucket count)
    uint16_t inner;     // 1: placed in the owner's allocation, never freed here
    uint32_t capacity;  // entries the links have room for
    uint32_t buckets() const { return 1u << (32 - shift); }
    int32_t* heads() const { return reinterpret_cast<int32_t*>(const_cast<chain_index*>(this) + 1); }
    chain_link* links() const { return reinterpret_cast<chain_link*>(heads() + buckets()); }
    uint32_t bucket(uint32_t h) const { return (h * 0x9E3779B1u) >> shift; }  // the hash's top bits, mixed
  };
  // CHAINS rounded down to a power of two, at least 8. The chains grow with the entries, one per
  // chain on average at most.
  static constexpr uint32_t first_buckets = CHAINS < 16 ? 8 : CHAINS < 32 ? 16 : CHAINS < 64 ? 32 : 64;

  void link_entry(int index, uint32_t h) {
    chain_link& l = chains_->links()[index];
    int32_t& head = chains_->heads()[chains_->bucket(h)];
    l.hash = h;
    l.next = head;
    head = index;
  }
  void link(int index) {
    if (uint32_t(index) >= chains_->capacity) {
      build_chains(index + 1);  // links the new entry too
      return;
    }
    const K& k = entries_[index].key;
    if (!is_positional_key(k)) link_entry(index, hash_value(k));
  }
  struct shape {
    uint32_t buckets, shift;
  };
  // The chains for n entries: one entry per chain on average at most, so that a lookup mostly
  // reads a single link.
  static shape chain_shape(int n) {
    uint32_t buckets = first_buckets, shift = 32;
    for (uint32_t b = buckets; b > 1; b >>= 1) --shift;
    while (buckets < uint32_t(n)) {
      buckets <<= 1;
      --shift;
    }
    return {buckets, shift};
  }
  static void start_index(chain_index* index, shape sh, uint32_t capacity, bool inner) {
    index->shift = uint16_t(sh.shift);
    index->capacity = capacity;
    index->inner = inner;
    for (uint32_t b = 0; b < sh.buckets; ++b) index->heads()[b] = -1;
  }
  // Indexes the entries in chains for at least n entries: room for exactly n (a dictionary made
  // at its final size), or room to grow into. The hashes of the entries linked before are reused.
  void build_chains(int n = 0, bool exact = false) {
    int count = entries_.length();
    if (n < count) n = count;
    shape sh = chain_shape(n);
    uint32_t capacity = exact ? uint32_t(n) : sh.buckets;
    auto* next = static_cast<chain_index*>(mem::allocate(index_bytes(sh.buckets, capacity)));
    if (!next) throw std::bad_alloc();
    start_index(next, sh, capacity, false);
    chain_index* old = chains_;
    chains_ = next;
    for (int i = 0; i < count; ++i) {
      const K& k = entries_[i].key;
      if (is_positional_key(k)) continue;
      link_entry(i, old && uint32_t(i) < old->capacity ? old->links()[i].hash : hash_value(k));
    }
    if (old && !old->inner) mem::release(old, index_bytes(old->buckets(), old->capacity));
  }
  void free_chains() noexcept {
    if (chains_ && !chains_->inner) mem::release(chains_, index_bytes(chains_->buckets(), chains_->capacity));
    chains_ = nullptr;
  }
  // Chains taken over from a dictionary whose owner holds them are built anew in a block of ours.
  void keep_chains_own() noexcept {
    if (chains_ && chains_->inner) build_chains();
  }
  static size_t index_bytes(uint32_t buckets, uint32_t capacity) {
    return sizeof(chain_index) + buckets * sizeof(int32_t) + capacity * sizeof(chain_link);
  }
  void copy_from(const dictionary& other) {
    reserve(other.size());
    for (const entry& e : other.entries_) {
      if (is_positional_key(e.key))
        entries_.push(e);  // never chained
      else
        (*this)[e.key] = e.value;
    }
  }

  array<entry> entries_;
  chain_index* chains_ = nullptr;
};

}  // namespace tool
