// d2d::fallback_cache: remembered answers of the font fallback. The choice depends only on the
// run's family list, the locale, the script class, the code point and the base font's size, weight,
// slant and metrics flag, so equal questions from any base font share an answer. Bounded: when the
// young generation fills up it becomes the old one and the previous old one is dropped; a hit in the
// old generation is moved back to the young. Lookups from several threads take the cache's own
// lock, never the application's, so a miss may compute its answer under the application's lock.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/string.h"
#include "graphics/font.h"

namespace d2d {

class fallback_cache {
 public:
  struct key {
    std::u16string family_list;
    std::u16string locale;
    uint32_t code_point = 0;
    int32_t script_class = 0;
    float size = 0;
    int32_t weight = 0;
    int32_t design_metrics = 0;
    bool italic = false;
    bool operator==(const key&) const = default;
  };
  // The answer: a font, or the base font itself (held as a flag so base fonts are not kept alive).
  struct answer {
    tool::handle<gool::font> font;
    bool is_base = false;
  };

  explicit fallback_cache(size_t generation_size = 2048) : generation_size_(generation_size) {}

  static key make_key(const tool::ustring& family_list, const gool::font& base, const tool::ustring& locale,
                      int script_class, uint32_t code_point);
  // True and the answer when the question was asked before.
  bool find(const key& k, answer& out);
  // Stores the answer unless the cache was cleared after `generation` was read (the answer may
  // predate a font registration).
  void store(const key& k, const answer& a, uint64_t generation);
  // Forgets everything (fonts registered or dropped).
  void clear();
  uint64_t generation() const;
  size_t size() const;

 private:
  struct key_hash {
    size_t operator()(const key& k) const;
  };
  using map = std::unordered_map<key, answer, key_hash>;

  mutable std::mutex lock_;
  map young_, old_;
  size_t generation_size_;
  uint64_t generation_ = 0;
};

}  // namespace d2d
