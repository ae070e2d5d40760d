/*
 * Implements ordered indexes as B+trees on store pages: leaves pair keys with object ids, and
 * internal pages hold one more child than they have separator keys. The db_ functions run under
 * guarded, read the index header with open_tree and walk down from the root. Most changes decode a
 * page into a node, edit that copy and write it back, while splits and underflows are reported
 * upward for the parent to handle. The root page and the height live in the header object, and
 * set_header keeps the stored header and the in-memory one equal. Cursors remember page ids and
 * positions between calls, not open pages.
 */
#include "storage/btree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "storage/object_store.h"

namespace storage {

// ---- page access ----

bool btree_page::sound(bool internal) const {
  // Tests that the counts and offsets stay within the page, and must pass before keys or
  // references are read through the view. It does not check that the keys are in order.
  if (k_ < 0) return false;
  uint32_t n = count();
  // A page has 4088 bytes after its 8-byte header. With 4-byte keys an entry takes 8 bytes, so 511
  // fit, and an internal page needs one of them for its last child.
  if (k_) return n + (internal ? 1 : 0) <= 4088u / uint32_t(k_ + 4);
  uint64_t items = uint64_t(n) + (internal ? 1 : 0);
  if (items * 8 > 4088) return false;
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t len = load16(p_ + 8 + 8 * i + 4), off = load16(p_ + 8 + 8 * i + 6);
    // String offsets count from the end of the header, so a key's end is compared with 4088 and
    // not with the page size.
    if (len > max_key_length || off + len > 4088) return false;
  }
  return true;
}

// Returns exactly -1, 0 or 1. References compare as unsigned and integers as signed numbers. The
// lengths matter for the default case alone, and the other types read a fixed number of bytes, so
// callers must have checked the sizes.
int compare_keys(int type, const uint8_t* a, uint32_t al, const uint8_t* b, uint32_t bl) {
  auto three = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
  switch (type) {
    case type_object_ref:
    case type_array_ref:
    case type_index_ref:
      return three(load32(a), load32(b));
    case type_bool:
      return three(int8_t(*a), int8_t(*b));
    case type_int:
      return three(int32_t(load32(a)), int32_t(load32(b)));
    case type_date:
    case type_long: {
      int64_t x, y;
      memcpy(&x, a, 8);
      memcpy(&y, b, 8);
      return three(x, y);
    }
    case type_float: {
      double x, y;
      memcpy(&x, a, 8);
      memcpy(&y, b, 8);
      return three(x, y);
    }
    default: {
      int c = memcmp(a, b, std::min(al, bl));
      // Bytes decide first, as unsigned values, and a key that is a prefix of the other comes
      // before it: "ab" sorts before "abc".
      return c ? (c < 0 ? -1 : 1) : three(al, bl);
    }
  }
}

// Gives the first position whose key is not below the given one, or with after set, the first
// whose key is above it. For keys 10, 20, 20, 30 and a search for 20 that is 1, or 3 with after.
// The result equals the count when no key qualifies, which on an internal page names the last
// child.
uint32_t btree_page::lower_bound(const uint8_t* key, uint32_t length, bool after) const {
  uint32_t lo = 0, hi = count();
  while (lo < hi) {
    uint32_t mid = (lo + hi) / 2;
    int c = compare_keys(type_, this->key(mid), key_length(mid), key, length);
    if (c < 0 || (after && c == 0))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

namespace {

// Half of the 4088 bytes a page offers after its header.
constexpr uint32_t underflow_bytes = 2044;

// A page decoded for change. Internal pages hold one item per reference; the last item's key is
// the bound stored beyond the count (scalar pages) or absent (string pages).
struct node {
  bool leaf = true;
  int type = 0;
  int k = 0;
  // Items refer to their keys by offset, because bytes may move in memory as it grows.
  struct item {
    uint32_t off, len, ref;
  };
  // Grows only: keys that were replaced or erased leave their bytes behind, so sizes are summed
  // from the items and never taken from this vector.
  std::vector<uint8_t> bytes;
  std::vector<item> items;

  uint32_t keys() const { return uint32_t(items.size()) - (leaf ? 0 : 1); }
  const uint8_t* key(size_t i) const { return bytes.data() + items[i].off; }
  uint32_t key_bytes() const {
    uint32_t total = 0;
    for (uint32_t i = 0; i < keys(); ++i) total += items[i].len;
    return total;
  }
  uint32_t capacity() const { return 4088u / uint32_t(k + 4); }
  // For string pages each item costs 8 bytes besides its key. An internal page's last child costs
  // those 8 bytes but no key bytes, because encode does not store its key.
  bool fits() const {
    if (k) return items.size() <= capacity();
    return items.size() * 8 + key_bytes() <= 4088;
  }
  bool underflow() const {
    if (k) return items.size() * uint32_t(k + 4) < underflow_bytes;
    return (items.size() + 1) * 8 + key_bytes() < underflow_bytes;
  }
  // The key must not point into this node's own bytes, since the insertion can move them while
  // they are being read.
  item make(const uint8_t* key, uint32_t len, uint32_t ref) {
    item it{uint32_t(bytes.size()), len, ref};
    bytes.insert(bytes.end(), key, key + len);
    return it;
  }
  void add(size_t pos, const uint8_t* key, uint32_t len, uint32_t ref) {
    items.insert(items.begin() + ptrdiff_t(pos), make(key, len, ref));
  }
  // Gives the item a new key and keeps its reference.
  void set_key(size_t i, const uint8_t* key, uint32_t len) {
    item it = make(key, len, items[i].ref);
    items[i] = it;
  }
  uint32_t item_bytes(size_t i) const { return k ? uint32_t(k + 4) : 8 + items[i].len; }
};

// One index as opened for a single operation. The header is a copy of the stored one, and k is the
// fixed key size, or zero for string keys.
struct tree {
  dbObjectStore* s;
  uint32_t index;
  index_header header;
  int type;
  int k;
};

[[noreturn]] void corrupt(dbObjectStore* s) { s->raise_error(3, "Database file is corrupted: bad index page"); }

node decode(dbObjectStore* s, const uint8_t* p, int type, bool leaf) {
  btree_page v(p, type);
  if (!v.sound(!leaf)) corrupt(s);
  node nd;
  nd.leaf = leaf;
  nd.type = type;
  nd.k = key_size(type);
  uint32_t n = v.count();
  // Leaves room for an item to be added without the vector growing again.
  nd.items.reserve(n + 2);
  nd.bytes.reserve(nd.k ? (n + 2) * uint32_t(nd.k) : 4096);
  for (uint32_t i = 0; i < n; ++i) nd.items.push_back(nd.make(v.key(i), v.key_length(i), v.ref(i)));
  if (!leaf) {
    // The bound of the last child is stored past the count in scalar pages, so it is read at
    // position n. String pages store none, and an empty key stands in.
    if (nd.k)
      nd.items.push_back(nd.make(v.key(n), uint32_t(nd.k), v.ref(n)));
    else
      nd.items.push_back(nd.make(nullptr, 0, v.ref(n)));
  }
  return nd;
}

// The result is a full copy, so the page's handle ends here and the page may be rewritten while
// the node is still in use.
node read_node(tree& t, uint32_t page_id, bool leaf) {
  dbReadHandle h;
  const uint8_t* p = t.s->get_page(h, page_id);
  return decode(t.s, p, t.type, leaf);
}

void encode(const node& nd, uint8_t* p) {
  uint32_t n = nd.keys();
  store32(p, n);
  if (nd.k) {
    store32(p + 4, 0);
    uint32_t k = uint32_t(nd.k);
    // Keys grow upward from byte 8 and references downward from the end of the page, with
    // reference i at byte 4 * (1023 - i). The entry limit keeps the two from meeting.
    for (size_t i = 0; i < nd.items.size(); ++i) {
      if (nd.items[i].len == k) memcpy(p + 8 + i * k, nd.key(i), k);
      store32(p + 4 * (1023 - i), nd.items[i].ref);
    }
    return;
  }
  uint32_t u = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const node::item& it = nd.items[i];
    // String bytes are packed from the end of the page towards the front. A first key of 3 bytes
    // gets offset 4085, and a second of 5 bytes gets 4080.
    uint32_t off = 4088 - u - it.len;
    memcpy(p + 8 + off, nd.key(i), it.len);
    store32(p + 8 + 8 * i, it.ref);
    store16(p + 8 + 8 * i + 4, uint16_t(it.len));
    store16(p + 8 + 8 * i + 6, uint16_t(off));
    u += it.len;
  }
  store32(p + 4, u);
  // The last child has a reference but no key, so its length and offset are written as zero.
  if (!nd.leaf) {
    store32(p + 8 + 8 * n, nd.items[n].ref);
    store32(p + 8 + 8 * n + 4, 0);
  }
}

void write_node(tree& t, uint32_t page_id, const node& nd) {
  // encode checks no bounds of its own, so a node that is too large must be stopped here.
  if (!nd.fits()) corrupt(t.s);
  dbWriteHandle w;
  encode(nd, t.s->get_page_for_update(w, page_id));
}

// Copies items [from, to) of `src` into a new node of the same kind.
node slice(const node& src, size_t from, size_t to) {
  node out;
  out.leaf = src.leaf;
  out.type = src.type;
  out.k = src.k;
  for (size_t i = from; i < to; ++i) out.items.push_back(out.make(src.key(i), src.items[i].len, src.items[i].ref));
  return out;
}

// Where to cut a string page's items so that the two halves' byte sizes come closest.
size_t balanced_cut(const node& nd) {
  uint64_t total = 0;
  for (size_t i = 0; i < nd.items.size(); ++i) total += nd.item_bytes(i);
  uint64_t left = 0;
  size_t cut = 0;
  // Moves the cut forward as long as that brings the halves closer. Sizes 100, 100 and 300 give
  // differences of 500, 300 and 100, so the cut is 2. The loop condition leaves at least one item
  // on the right.
  while (cut + 1 < nd.items.size()) {
    uint64_t s = nd.item_bytes(cut);
    int64_t before = llabs(int64_t(left) - int64_t(total - left));
    int64_t after = llabs(int64_t(left + s) - int64_t(total - left - s));
    if (cut > 0 && after >= before) break;
    left += s;
    ++cut;
  }
  return std::max<size_t>(cut, 1);
}

// Tells a parent that its child was split: page is the new page with the lower part, and key is
// the largest key in it.
struct split_up {
  bool split = false;
  std::vector<uint8_t> key;
  uint32_t page = 0;
};

// Writes `nd` into page_id, splitting it when it does not fit: the lower part goes to a new page
// whose last key is handed up as the separator.
void place(tree& t, uint32_t page_id, node& nd, split_up& out) {
  out = split_up{};
  if (nd.fits()) {
    write_node(t, page_id, nd);
    return;
  }
  // The cut is by count for fixed-size keys and by bytes for strings. With 4-byte keys the
  // capacity is 511, so 512 items become 255 and 257.
  size_t cut = nd.k ? nd.capacity() / 2 : balanced_cut(nd);
  node left = slice(nd, 0, cut), right = slice(nd, cut, nd.items.size());
  out.split = true;
  // The separator also remains in the left half: in a leaf it is an ordinary key, and in an
  // internal page it is the last child's bound.
  out.key.assign(nd.key(cut - 1), nd.key(cut - 1) + nd.items[cut - 1].len);
  out.page = t.s->new_page();
  write_node(t, out.page, left);
  // The upper part keeps the old page id, so the parent's existing reference and its bound stay
  // right and the parent gains just one item in front.
  write_node(t, page_id, right);
}

void set_header(tree& t, uint32_t root, uint32_t height) {
  dbWriteHandle w;
  uint8_t* p = t.s->get_object_for_update(w, t.index);
  // Bytes 8 and 12 of the header object are root_page and height. The copy in t changes with them,
  // so later steps of the same operation see the new root.
  store32(p + 8, root);
  store32(p + 12, height);
  t.header.root_page = root;
  t.header.height = height;
}

// Puts a new root above a split one. The new page with the lower part comes first, with the
// separator, and the old root page follows as the last child.
void grow_root(tree& t, const split_up& up) {
  node root;
  root.leaf = false;
  root.type = t.type;
  root.k = t.k;
  root.add(0, up.key.data(), uint32_t(up.key.size()), up.page);
  // The last child has no upper bound, so its key is filled with zeros up to the key size, or left
  // empty for strings.
  std::vector<uint8_t> none(size_t(std::max(t.k, 0)), 0);
  root.add(1, none.data(), uint32_t(none.size()), t.header.root_page);
  uint32_t id = t.s->new_page();
  write_node(t, id, root);
  set_header(t, id, t.header.height + 1);
}

tree open_tree(dbObjectStore* s, uint32_t index) {
  dbReadHandle h;
  const uint8_t* p = s->get_object(h, index);
  index_header hd;
  if (h.length() < sizeof hd) s->raise_error(4, "Object is not an index");
  memcpy(&hd, p, sizeof hd);
  // Besides the kind and the key type, root page and height must be zero together. The rest of the
  // code takes a non-zero root to mean a height of at least one.
  if (hd.kind != kind_index || key_size(int(hd.key_type)) < 0 || hd.height > btree_max_height ||
      (hd.root_page == 0) != (hd.height == 0))
    s->raise_error(4, "Object is not an index");
  return tree{s, index, hd, int(hd.key_type), key_size(int(hd.key_type))};
}

void check_key(tree& t, int type, uint32_t length) {
  // The given type must match even when the sizes agree, since the comparison depends on the type.
  // String keys have an upper limit on their length, and other keys must have exactly the size of
  // their type.
  if (type != t.type) t.s->raise_error(4, "Type of the key doesn't match index type");
  if (t.k == 0 && length > max_key_length) t.s->raise_error(4, "Size of string key is too large");
  if (t.k && length != uint32_t(t.k)) t.s->raise_error(4, "Type of the key doesn't match index type");
}

// ---- insert ----

enum insert_result { inserted, duplicate };

// Walks down to the leaf and inserts there, and on the way back adds the separator of a split
// child to its parent. The result is duplicate just for an equal key in a unique index without
// replace, and then nothing has been changed.
insert_result insert_into(tree& t, uint32_t page_id, uint32_t height, const uint8_t* key, uint32_t len,
                          uint32_t object, bool replace, split_up& out) {
  bool leaf = height == 1;
  dbReadHandle h;
  const uint8_t* p = t.s->get_page(h, page_id);
  btree_page v(p, t.type);
  if (!v.sound(!leaf)) corrupt(t.s);
  uint32_t n = v.count();
  uint32_t pos = v.lower_bound(key, len);
  if (leaf) {
    // With several equal keys, replace changes the object of the first one in this leaf.
    if (pos < n && compare_keys(t.type, v.key(pos), v.key_length(pos), key, len) == 0) {
      if (replace) {
        h.release();
        dbWriteHandle w;
        uint8_t* q = t.s->get_page_for_update(w, page_id);
        if (t.k)
          store32(q + 4 * (1023 - pos), object);
        else
          store32(q + 8 + 8 * pos, object);
        return inserted;
      }
      if (t.header.unique) return duplicate;
    }
    // Below the entry limit one more scalar entry fits, so decoding and rewriting the whole page
    // can be avoided.
    if (t.k && n < 4088u / uint32_t(t.k + 4)) {
      // Room in a scalar leaf: shift in place.
      h.release();
      dbWriteHandle w;
      uint8_t* q = t.s->get_page_for_update(w, page_id);
      uint32_t k = uint32_t(t.k);
      memmove(q + 8 + (pos + 1) * k, q + 8 + pos * k, (n - pos) * k);
      memcpy(q + 8 + pos * k, key, k);
      // References run downward, so making room moves the later ones to lower addresses. With n at
      // 3 and pos at 1, the 8 bytes at 4084 move to 4080 and the new reference goes to 4088.
      memmove(q + 4 * (1023 - n), q + 4 * (1023 - n + 1), (n - pos) * 4);
      store32(q + 4 * (1023 - pos), object);
      store32(q, n + 1);
      return inserted;
    }
    // Decoded before the handle is released, because p is valid only while the page is held.
    node nd = decode(t.s, p, t.type, true);
    h.release();
    nd.add(pos, key, len, object);
    place(t, page_id, nd, out);
    return inserted;
  }
  uint32_t child = v.ref(pos);
  h.release();
  split_up below;
  insert_result r = insert_into(t, child, height - 1, key, len, object, replace, below);
  // Without a split the child kept its page id and its bound still holds, so this page needs no
  // write.
  if (!below.split) return r;
  node nd = read_node(t, page_id, false);
  // The new page holds the lower keys, so it goes directly in front of the child it was split
  // from.
  nd.add(pos, below.key.data(), uint32_t(below.key.size()), below.page);
  place(t, page_id, nd, out);
  return r;
}

// ---- remove ----

struct remove_out {
  bool underflow = false;
  split_up split;
};

// Rebalances the underflowing child at item c of `nd` with a sibling; true when the two merged.
bool rebalance(tree& t, node& nd, size_t c, bool child_leaf) {
  if (nd.items.size() < 2) return false;
  // s is the left one of the two neighbours. The child is paired with its right sibling, or with
  // its left one if it is the last.
  size_t s = c + 1 < nd.items.size() ? c : c - 1;
  uint32_t left_id = nd.items[s].ref, right_id = nd.items[s + 1].ref;
  node left = read_node(t, left_id, child_leaf), right = read_node(t, right_id, child_leaf);
  node all = slice(left, 0, left.items.size());
  // The left page's last child is about to get a right neighbour, so it needs a real bound, and
  // the parent's separator is that bound. String pages do not store one themselves.
  if (!child_leaf && !all.items.empty()) all.set_key(all.items.size() - 1, nd.key(s), nd.items[s].len);
  for (size_t i = 0; i < right.items.size(); ++i) all.add(all.items.size(), right.key(i), right.items[i].len, right.items[i].ref);
  if (all.fits()) {
    // The merged items go to the right page because its item in the parent already has the correct
    // upper bound. The left page and its separator can then go.
    write_node(t, right_id, all);
    t.s->free_page_object(left_id);
    nd.items.erase(nd.items.begin() + ptrdiff_t(s));
    return true;
  }
  size_t total = all.items.size(), cut;
  // With 301 items in all, an underflowing left child gets 151 and its right sibling 150. When the
  // child is on the right, the left sibling again keeps 150.
  if (all.k)
    cut = c == s ? total - total / 2 : total / 2;  // the sibling keeps half, rounded down
  else
    cut = balanced_cut(all);
  // Each side must keep at least one item, as the new separator is read from the last item on the
  // left.
  cut = std::clamp<size_t>(cut, 1, total - 1);
  node new_left = slice(all, 0, cut), new_right = slice(all, cut, total);
  write_node(t, left_id, new_left);
  write_node(t, right_id, new_right);
  // The boundary between the two pages has moved, so the parent's separator must follow it. The
  // caller writes the parent back.
  nd.set_key(s, all.key(cut - 1), all.items[cut - 1].len);
  return false;
}

// Removes one entry with the given key, and returns false if there is none. A zero object matches
// the first entry with that key.
bool remove_from(tree& t, uint32_t page_id, uint32_t height, const uint8_t* key, uint32_t len, uint32_t object,
                 remove_out& out) {
  bool leaf = height == 1;
  node nd = read_node(t, page_id, leaf);
  auto lower = [&]() {
    uint32_t lo = 0, hi = nd.keys();
    while (lo < hi) {
      uint32_t mid = (lo + hi) / 2;
      if (compare_keys(t.type, nd.key(mid), nd.items[mid].len, key, len) < 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  uint32_t pos = lower();
  if (leaf) {
    // Equal keys stand next to each other, so the scan stops at the first different key.
    for (uint32_t i = pos; i < nd.keys() && compare_keys(t.type, nd.key(i), nd.items[i].len, key, len) == 0; ++i) {
      if (object && nd.items[i].ref != object) continue;
      nd.items.erase(nd.items.begin() + i);
      write_node(t, page_id, nd);
      out.underflow = nd.underflow();
      return true;
    }
    return false;
  }
  // Equal keys can be spread over several children, so the search starts at the first child that
  // may hold the key and tries its neighbours in turn.
  for (uint32_t c = pos; c < nd.items.size(); ++c) {
    remove_out below;
    if (!remove_from(t, nd.items[c].ref, height - 1, key, len, object, below)) {
      // Equal keys may continue in the next child, never past a bound above the key.
      if (c < nd.keys() && compare_keys(t.type, nd.key(c), nd.items[c].len, key, len) > 0) return false;
      continue;
    }
    bool merged = false;
    // A child can come back split after its own separators grew longer, and its new page is then
    // entered as it is for an insert.
    if (below.split.split) {
      nd.add(c, below.split.key.data(), uint32_t(below.split.key.size()), below.split.page);
    } else if (below.underflow) {
      merged = rebalance(t, nd, c, height - 1 == 1);
    } else {
      // The separator above may now equal a key that is gone, but it still divides the two sides
      // correctly, so this page stays as it is.
      return true;
    }
    // Either branch above has changed the node. place is used because the new separator may be
    // longer than the old one and no longer fit.
    place(t, page_id, nd, out.split);
    if (!out.split.split && merged) out.underflow = nd.underflow();
    return true;
  }
  return false;
}

// ---- find ----

bool find_in(tree& t, uint32_t page_id, uint32_t height, const uint8_t* lo, uint32_t lo_len, const uint8_t* hi,
             uint32_t hi_len, std::vector<uint32_t>& out, std::unordered_set<uint32_t>& seen) {
  // Returns true once a key above the upper bound was met, which ends the search on all levels.
  // Meeting a page twice means that the references do not form a tree.
  if (!seen.insert(page_id).second) corrupt(t.s);
  bool leaf = height == 1;
  dbReadHandle h;
  const uint8_t* p = t.s->get_page(h, page_id);
  btree_page v(p, t.type);
  if (!v.sound(!leaf)) corrupt(t.s);
  uint32_t n = v.count();
  uint32_t start = lo ? v.lower_bound(lo, lo_len) : 0;
  if (leaf) {
    for (uint32_t i = start; i < n; ++i) {
      // Both bounds are inclusive: lower_bound starts at the first key equal to the lower one, and
      // only keys above the upper one end the scan.
      if (hi && compare_keys(t.type, v.key(i), v.key_length(i), hi, hi_len) > 0) return true;
      out.push_back(v.ref(i));
    }
    return false;
  }
  // A decoded copy is used so that the page is not held open during the recursion.
  node nd = decode(t.s, p, t.type, false);
  h.release();
  for (uint32_t c = start; c <= n; ++c) {
    if (find_in(t, nd.items[c].ref, height - 1, lo, lo_len, hi, hi_len, out, seen)) return true;
    // Later children hold no keys below this separator, so they are all above the upper bound.
    if (c < n && hi && compare_keys(t.type, nd.key(c), nd.items[c].len, hi, hi_len) > 0) return true;
  }
  return false;
}

void free_tree(tree& t, uint32_t page_id, uint32_t height, std::unordered_set<uint32_t>& seen) {
  if (!seen.insert(page_id).second) corrupt(t.s);
  if (height > 1) {
    node nd = read_node(t, page_id, false);
    // The children are freed before their parent. The references come from a decoded copy, so no
    // page is held open meanwhile.
    for (const auto& it : nd.items) free_tree(t, it.ref, height - 1, seen);
  }
  t.s->free_page_object(page_id);
}

// Frame of the entry points: takes the store's lock for the whole operation, including the test
// that the store is open, and turns a dbException into the caller's failure value. A null store
// fails before any lock is taken.
template <typename R, typename F>
R guarded(dbObjectStore* s, R failure, F f) {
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

// ---- cursor moves ----

int cursor_key_compare(dbCursor* c, const btree_page& v, uint32_t pos, const std::string& bound) {
  return compare_keys(c->key_type, v.key(pos), v.key_length(pos), reinterpret_cast<const uint8_t*>(bound.data()),
                      uint32_t(bound.size()));
}

// Descends from the level on top of the stack to the first (ascending) or last leaf item below it.
bool cursor_descend_edge(dbCursor* c) {
  for (;;) {
    // The stack has one entry for each level, with the root first, so a size equal to the height
    // means that the top is a leaf.
    if (c->stack.size() > c->height) return false;
    dbCursor::level& top = c->stack.back();
    bool leaf = c->stack.size() == c->height;
    dbReadHandle h;
    btree_page v(c->store->get_page(h, top.page), c->key_type);
    if (!v.sound(!leaf)) corrupt(c->store);
    uint32_t n = v.count();
    if (leaf) {
      if (c->leaves_left == 0) {  // more leaves than the file has pages: the pages loop
        c->stack.clear();
        return false;
      }
      --c->leaves_left;
      // db_cursor_next uses this count to tell whether the next position is still in the same
      // leaf.
      c->leaf_count = n;
      // An empty leaf gives false but leaves the stack in place, so the caller can go on to the
      // next leaf. An empty stack means the walk is over.
      return n > 0;
    }
    uint32_t child = v.ref(top.position);
    h.release();
    dbReadHandle ch;
    btree_page cv(c->store->get_page(ch, child), c->key_type);
    bool child_leaf = c->stack.size() + 1 == c->height;
    if (!cv.sound(!child_leaf)) corrupt(c->store);
    uint32_t cn = cv.count();
    // Going up, the start is position 0. Going down, it is the last key of a leaf, cn - 1, but cn
    // on an internal page, which has one more child than keys.
    uint32_t start = c->ascending ? 0 : (child_leaf ? (cn ? cn - 1 : 0) : cn);
    c->stack.push_back({child, start});
  }
}

// Moves the cursor to the next leaf in its direction; false when there is none.
bool cursor_next_leaf(dbCursor* c) {
  for (;;) {
    // Drops the finished leaf, then climbs until a level has another child in the cursor's
    // direction and descends from there along the near edge.
    c->stack.pop_back();
    bool moved = false;
    while (!c->stack.empty()) {
      dbCursor::level& top = c->stack.back();
      dbReadHandle h;
      btree_page v(c->store->get_page(h, top.page), c->key_type);
      uint32_t n = v.count();
      // Position n is still a valid child, so an internal level is used up once it stands there.
      if (c->ascending && top.position < n) {
        ++top.position;
        moved = true;
        break;
      }
      if (!c->ascending && top.position > 0 && top.position <= n) {
        --top.position;
        moved = true;
        break;
      }
      c->stack.pop_back();
    }
    if (!moved) return false;
    if (cursor_descend_edge(c)) return true;
    if (c->stack.empty()) return false;
  }
}

// After a move: the cursor stops when the item passes the far bound.
void cursor_check_bound(dbCursor* c) {
  // Clearing the stack is how a cursor is ended. Only the far bound is tested, since cursor_start
  // has already placed the cursor inside the near one.
  if (c->stack.empty()) return;
  const dbCursor::level& top = c->stack.back();
  dbReadHandle h;
  btree_page v(c->store->get_page(h, top.page), c->key_type);
  if (top.position >= v.count()) {
    c->stack.clear();
    return;
  }
  if (c->ascending && c->has_upper) {
    int cmp = cursor_key_compare(c, v, top.position, c->upper);
    if (cmp > 0 || (cmp == 0 && !c->upper_inclusive)) c->stack.clear();
  } else if (!c->ascending && c->has_lower) {
    int cmp = cursor_key_compare(c, v, top.position, c->lower);
    if (cmp < 0 || (cmp == 0 && !c->lower_inclusive)) c->stack.clear();
  }
}

void cursor_start(dbCursor* c, uint32_t root) {
  uint32_t page = root;
  for (uint32_t level = 1; level <= c->height; ++level) {
    bool leaf = level == c->height;
    dbReadHandle h;
    btree_page v(c->store->get_page(h, page), c->key_type);
    if (!v.sound(!leaf)) corrupt(c->store);
    uint32_t n = v.count();
    int64_t pos;
    if (c->ascending) {
      // An exclusive bound looks for the first key above it. For keys 10, 20, 20, 30 and a lower
      // bound of 20, the start is position 1 if inclusive and 3 if not.
      pos = c->has_lower ? v.lower_bound(reinterpret_cast<const uint8_t*>(c->lower.data()), uint32_t(c->lower.size()),
                                         !c->lower_inclusive)
                         : 0;
    } else {
      // Finds the position just after the last key wanted, and the leaf then steps back by one.
      // With the same keys and an upper bound of 20, inclusive gives 3 - 1 = 2, the second 20, and
      // exclusive gives 1 - 1 = 0, the key 10.
      pos = c->has_upper ? v.lower_bound(reinterpret_cast<const uint8_t*>(c->upper.data()), uint32_t(c->upper.size()),
                                         c->upper_inclusive)
                         : n;
      if (leaf) --pos;
    }
    if (leaf) {
      c->leaf_count = n;
      if (c->leaves_left) --c->leaves_left;
      // The start can lie just outside this leaf, at -1 or n. The entry pushed here is a
      // placeholder which cursor_next_leaf pops before it looks for the neighbour.
      if (pos < 0 || pos >= int64_t(n)) {
        c->stack.push_back({page, 0});
        if (!cursor_next_leaf(c)) {
          c->stack.clear();
          return;
        }
      } else {
        c->stack.push_back({page, uint32_t(pos)});
      }
      break;
    }
    c->stack.push_back({page, uint32_t(pos)});
    page = v.ref(uint32_t(pos));
  }
  // The first item found may already lie beyond the far bound, in which case the range is empty.
  cursor_check_bound(c);
}

}  // namespace

// ---- the store's tree operations ----

void dbObjectStore::clear_index_tree(uint32_t index_id) {
  tree t = open_tree(this, index_id);
  if (t.header.root_page) {
    std::unordered_set<uint32_t> seen;
    free_tree(t, t.header.root_page, t.header.height, seen);
  }
  // Zero for both marks an empty index, the one pairing with a zero root that open_tree accepts.
  set_header(t, 0, 0);
}

void dbObjectStore::drop_index(uint32_t index_id) {
  clear_index_tree(index_id);
  // The entry is read while the id is still in use, because it gives the position of the header to
  // be freed.
  uint32_t e = get_entry(index_id);
  free_space(entry_position(e), sizeof(index_header));
  free_id(index_id);
}

// ---- entry points ----

uint32_t db_create_index(dbObjectStore* s, int key_type, bool unique) {
  return guarded<uint32_t>(s, 0, [&] {
    if (key_size(key_type) < 0) s->raise_error(4, "Type of the key doesn't match index type");
    // A new index has no pages, and the first insert creates its root leaf.
    index_header h{kind_index, sizeof(index_header), 0, 0, uint32_t(key_type), 0, unique ? 1u : 0u};
    return s->create_object(&h, sizeof h);
  });
}

bool db_index_header(dbObjectStore* s, uint32_t index, index_header& out) {
  return guarded<bool>(s, false, [&] {
    out = open_tree(s, index).header;
    return true;
  });
}

bool db_index_insert(dbObjectStore* s, uint32_t index, const void* key, int key_type, uint32_t length,
                     uint32_t object, bool replace) {
  return guarded<bool>(s, false, [&] {
    tree t = open_tree(s, index);
    check_key(t, key_type, length);
    const uint8_t* k = static_cast<const uint8_t*>(key);
    // The first key makes a single leaf that is also the root, so the height becomes 1.
    if (!t.header.root_page) {
      node root;
      root.type = t.type;
      root.k = t.k;
      root.add(0, k, length, object);
      uint32_t id = s->new_page();
      write_node(t, id, root);
      set_header(t, id, 1);
      return true;
    }
    split_up up;
    insert_result r = insert_into(t, t.header.root_page, t.header.height, k, length, object, replace, up);
    // A split that reaches the root has no parent to take the separator, so the tree grows by one
    // level here.
    if (up.split) grow_root(t, up);
    return r == inserted;
  });
}

bool db_index_remove(dbObjectStore* s, uint32_t index, const void* key, int key_type, uint32_t length,
                     uint32_t object) {
  return guarded<bool>(s, false, [&] {
    tree t = open_tree(s, index);
    check_key(t, key_type, length);
    // A unique index has at most one entry for a key, so the object may be left out there.
    // Elsewhere zero would leave open which entry is meant.
    if (!object && !t.header.unique)
      s->raise_error(4, "Associated object should be specified to perform remove from non-unique index");
    if (!t.header.root_page) return false;
    remove_out out;
    if (!remove_from(t, t.header.root_page, t.header.height, static_cast<const uint8_t*>(key), length, object, out))
      return false;
    if (out.split.split) {
      grow_root(t, out.split);
      return true;
    }
    uint32_t root = t.header.root_page;
    node top = read_node(t, root, t.header.height == 1);
    // No keys in a root leaf means the tree is empty. An internal root without keys has one child
    // left, which becomes the root and makes the tree one level lower.
    if (top.keys() == 0) {
      if (t.header.height == 1)
        set_header(t, 0, 0);
      else
        set_header(t, top.items[0].ref, t.header.height - 1);
      s->free_page_object(root);
    }
    return true;
  });
}

// Appends the objects found to result and returns how many were added, or -1 on failure. A null
// bound leaves that side open, and the key type is not checked if both are null.
int64_t db_index_find(dbObjectStore* s, uint32_t index, int key_type, const void* lower, uint32_t lower_length,
                      std::vector<uint32_t>& result, const void* upper, uint32_t upper_length) {
  return guarded<int64_t>(s, -1, [&] {
    tree t = open_tree(s, index);
    if (lower || upper) {
      if (lower) check_key(t, key_type, lower_length);
      if (upper) check_key(t, key_type, upper_length);
    }
    size_t before = result.size();
    if (t.header.root_page) {
      std::unordered_set<uint32_t> seen;
      find_in(t, t.header.root_page, t.header.height, static_cast<const uint8_t*>(lower), lower_length,
              static_cast<const uint8_t*>(upper), upper_length, result, seen);
    }
    return int64_t(result.size() - before);
  });
}

bool db_index_unique(dbObjectStore* s, uint32_t index) {
  return guarded<bool>(s, false, [&] { return open_tree(s, index).header.unique != 0; });
}

int db_index_type(dbObjectStore* s, uint32_t index) {
  return guarded<int>(s, 0, [&] { return open_tree(s, index).type; });
}

bool db_index_clear(dbObjectStore* s, uint32_t index) {
  return guarded<bool>(s, false, [&] {
    s->clear_index_tree(index);
    return true;
  });
}

dbCursor* db_select(dbObjectStore* s, uint32_t index, int key_type, const void* lower, uint32_t lower_length,
                    bool lower_inclusive, const void* upper, uint32_t upper_length, bool upper_inclusive,
                    bool ascending) {
  return guarded<dbCursor*>(s, nullptr, [&]() -> dbCursor* {
    tree t = open_tree(s, index);
    if (lower || upper) {
      if (key_type != t.type) s->raise_error(4, "Type of the key doesn't match index type");
      if (lower) check_key(t, key_type, lower_length);
      if (upper) check_key(t, key_type, upper_length);
    }
    // Owned here until the end, so a cursor is freed if positioning it throws.
    auto c = std::make_unique<dbCursor>();
    c->store = s;
    c->height = t.header.height;
    c->key_type = t.type;
    c->has_lower = lower != nullptr;
    c->has_upper = upper != nullptr;
    // The cursor keeps its own copy of the bounds, because it compares against them long after the
    // caller's buffers may be gone.
    if (lower) c->lower.assign(static_cast<const char*>(lower), lower_length);
    if (upper) c->upper.assign(static_cast<const char*>(upper), upper_length);
    c->lower_inclusive = lower_inclusive;
    c->upper_inclusive = upper_inclusive;
    c->ascending = ascending;
    // A file cannot hold more leaves than pages, so running out of this budget shows that the walk
    // is going in circles.
    c->leaves_left = s->working().size / page_size + 1;
    if (t.header.root_page) cursor_start(c.get(), t.header.root_page);
    // An empty range still gives a cursor, one with an empty stack, and null means failure. The
    // caller releases the cursor with db_cursor_free.
    return c.release();
  });
}

// Returns the object under the cursor and then moves on, so the next position is already checked
// when the call returns. Zero means the end or a failure.
uint32_t db_cursor_next(dbCursor* c) {
  if (!c || c->stack.empty()) return 0;
  return guarded<uint32_t>(c->store, 0, [&]() -> uint32_t {
    try {
      const dbCursor::level& top = c->stack.back();
      uint32_t ref;
      {
        dbReadHandle h;
        btree_page v(c->store->get_page(h, top.page), c->key_type);
        // The tree may have changed since the last call, so the position is checked against the
        // page as it is now.
        if (top.position >= v.count() || !v.sound(false)) {
          c->stack.clear();
          return 0;
        }
        ref = v.ref(top.position);
      }
      dbCursor::level& cur = c->stack.back();
      bool more;
      if (c->ascending) {
        more = ++cur.position < c->leaf_count || cursor_next_leaf(c);
      } else {
        // The test comes before the decrement. At position 0 the value wraps round, but
        // cursor_next_leaf then drops this level without reading it.
        more = cur.position-- > 0 || cursor_next_leaf(c);
      }
      if (more)
        cursor_check_bound(c);
      else
        c->stack.clear();
      return ref;
    } catch (const dbException&) {
      // A failure in the middle of a move may leave the stack half changed, so the cursor is ended
      // and later calls return 0.
      c->stack.clear();
      throw;
    }
  });
}

void db_cursor_free(dbCursor* c) { delete c; }

}  // namespace storage
