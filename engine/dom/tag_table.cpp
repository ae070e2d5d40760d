#include "dom/tag_table.h"
#include <cctype>
#include "base/global_lock.h"
#include "base/hash_table.h"
#include "base/scope.h"

namespace html::tag {

namespace {

struct builtin {
  const char* name;
  int32_t display, kind, model;
};

const builtin builtin_tags[TAG_TOTAL + 1] = {
#include "dom/tag_builtins.inc"
};

// Byte-wise lower case of ASCII letters; the name ends at its first 0 byte.
tool::string lower_name(tool::chars name) {
  size_t n = 0;
  while (n < name.length && name[n]) ++n;
  tool::string out(name.start, n);
  return out.to_lower();
}

}  // namespace

struct table::impl {
  explicit impl(int cap) : names(128), capacity(cap < 1 ? 1 : cap) {}
  tool::hash_table<tool::string, tag_def> names;
  int capacity;
};

table::table(int capacity) : impl_(new impl(capacity)) {}
table::~table() { delete impl_; }

int table::count() const { return impl_->names.size(); }

bool table::register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model) {
  tool::string key = lower_name(name);
  int id = impl_->names.index_of(key);
  if (id >= 0) {
    impl_->names[id].defaults.release();
    return false;
  }
  if (count() >= impl_->capacity) return false;
  id = impl_->names.get_index(key, true);
  if (id < 0) return false;
  tag_def& def = impl_->names[id];
  def.name = key;
  def.display = display;
  def.kind = kind;
  def.model = model;
  return true;
}

int table::symbol(tool::chars name, bool add) {
  tool::string key = lower_name(name);
  int id = impl_->names.index_of(key);
  if (id >= 0) return id;
  if (!add || count() >= impl_->capacity) return TAG_UNKNOWN;
  id = impl_->names.get_index(key, true);
  if (id < 0) return TAG_UNKNOWN;
  impl_->names[id].name = key;
  return id;
}

const tag_def* table::at(int id) const {
  if (id == -1 || id == -2) id = 0;
  return id >= 0 && id < count() ? &impl_->names.values()[size_t(id)] : nullptr;
}

tag_def* table::at(int id) { return const_cast<tag_def*>(static_cast<const table*>(this)->at(id)); }

tool::string table::name(int& id) const {
  if (!(id == -1 || id == -2) && (id < 0 || id >= count())) id = 0;
  const tag_def* def = at(id);
  return def ? def->name : tool::string();
}

void table::release_defaults() {
  for (int i = 0, n = count(); i < n; ++i) impl_->names[i].defaults.release();
}

table& process_table() {
  static table* t = new table();  // lives until the process ends
  return *t;
}

bool register_tag(tool::chars name, int32_t display, int32_t kind, int32_t model) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_table().register_tag(name, display, kind, model);
}

int symbol(const tool::string& name, bool add) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_table().symbol(name(), add);
}

int symbol_of_chars(tool::chars name) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_table().symbol(name, true);
}

tool::string name(int& id) {
  tool::critical_section::guard lock(tool::global_lock());
  return process_table().name(id);
}

int32_t type(int id) {
  const tag_def* def = process_table().at(id);
  return def ? def->display : DISPLAY_INLINE;
}

int32_t content_kind(int id) {
  const tag_def* def = process_table().at(id);
  return def ? def->kind : KIND_NORMAL;
}

int32_t model(int id) {
  const tag_def* def = process_table().at(id);
  return def ? def->model : MODEL_BLOCK;
}

const char* name_chars(int id) {
  const tag_def* def = process_table().at(id);
  return def ? def->name.c_str() : "";
}

void inline_tags(tool::array<int32_t>& out) {
  table& t = process_table();
  for (int id = 0, n = t.count(); id < n; ++id)
    if (id != TAG_A && t.at(id)->display == DISPLAY_INLINE) out.push(id);
}

void register_builtin_tags() {
  for (const builtin& b : builtin_tags) register_tag(tool::chars(b.name), b.display, b.kind, b.model);
}

}  // namespace html::tag
