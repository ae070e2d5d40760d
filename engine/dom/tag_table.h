// The tag table: tag id by tag name, with each tag's default display, content kind and content
// model. Ids 0 to 144 are built in; names met later get the next ids.
#pragma once
#include <cstdint>
#include "base/array.h"
#include "base/string.h"
#include "dom/ports/style.h"

namespace html {

enum tag_id : uint32_t {
#include "dom/tag_ids.inc"
};

namespace tag {

// Display codes.
enum display_code : int32_t {
  DISPLAY_NOT_GIVEN = 0,
  DISPLAY_INLINE_BLOCK = 1,
  DISPLAY_BLOCK = 2,
  DISPLAY_INLINE = 3,
  DISPLAY_TABLE = 4,
  DISPLAY_ROW_GROUP = 5,
  DISPLAY_ROW = 6,
  DISPLAY_CELL = 7,
  DISPLAY_NOT_RENDERED = 8,
};

// Content kinds.
enum kind_code : int32_t {
  KIND_NORMAL = 0,
  KIND_EMPTY = 1,     // void element: no content, no end tag
  KIND_RAW_TEXT = 2,  // read as text up to the matching end tag
};

// Content models.
enum model_code : int32_t {
  MODEL_BLOCK = 0,
  MODEL_INLINE = 1,
  MODEL_TRANSPARENT = 2,
  MODEL_NO_MARKUP = 3,
  MODEL_ATOMIC_INLINE = 5,
};

struct tag_def {
  tool::string name;  // lower case
  int32_t display = 0;
  int32_t kind = 0;
  int32_t model = 0;
  tool::handle<style_prop_list> defaults;  // null until the per-tag default styles are built
};

// The table of tag names. The process has one, filled at start-up; others serve tests.
class table {
 public:
  // Ids are kept below this, so a tag id fits 16 bits.
  static constexpr int max_tags = 0x10000;

  explicit table(int capacity = max_tags);
  table(const table&) = delete;
  table& operator=(const table&) = delete;
  ~table();

  bool register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model);
  // A full table answers 0 for a new name.
  int symbol(tool::chars name, bool add);
  tool::string name(int& id) const;
  const tag_def* at(int id) const;
  tag_def* at(int id);
  int count() const;
  void release_defaults();

 private:
  struct impl;
  impl* impl_;
};

// The process table; the functions below use it under the global lock.
table& process_table();

// Appends a new tag (true); for a known one releases its defaults and answers false.
bool register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model);
// The tag id of a name in any letter case. An unknown name is appended with the add flag, else
// answers 0.
int symbol(const tool::string& name, bool add);
int symbol_of_chars(tool::chars name);
// The lower-case name; an id past the table is reset to 0 in the caller's variable.
tool::string name(int& id);
int32_t type(int id);
int32_t content_kind(int id);
int32_t model(int id);
// The stored characters, read without the lock while the table is being built.
const char* name_chars(int id);
// The ids of the inline tags except A, in id order.
void inline_tags(tool::array<int32_t>& out);
// Registers the built-in tags.
void register_builtin_tags();

}  // namespace tag
}  // namespace html
