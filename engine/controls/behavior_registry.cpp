/*
 * Finds control factories by name and reads the parameters that controls take from their element.
 * A name's hash picks a bucket, the bucket's entry holds an index, and the index leads to the
 * factory handle in one shared array, so replacing a factory leaves its entry as it is. Creating a
 * behavior goes through that lookup, and a static service object offers the same path to the
 * document. Parameters come from an attribute first and from the computed style second.
 */
#include "controls/behavior_registry.h"
#include <cstring>
#include <new>
#include "base/symbol_table.h"
#include "base/value_text.h"
#include "dom/element.h"
#include "style/cascade/style.h"
#include "style/sheets/element_cascade.h"

namespace html {

namespace behavior_registry {

namespace {

struct entry {
  uint32_t hash;
  tool::string key;
  int index;
};

struct table {
  tool::array<entry> buckets[bucket_count];
  tool::array<tool::handle<ctl_factory>> values;
  ~table() { clear(); }
  void clear() {
    for (auto& b : buckets) b.clear();
    values.clear();
  }
};

// Made by a static initialiser, before any registration, and emptied at process exit.
table registry_table;

}  // namespace

// Each byte shifts the hash left by four bits; when bits 28 to 31 come into use they are folded
// into bits 4 to 7 and cleared, so the result stays below 0x10000000. For "ab" the steps give
// 0x61, then 0x610 + 0x62 = 0x672, which falls into bucket 18.
uint32_t hash_name(tool::chars name) {
  uint32_t h = 0;
  for (size_t i = 0; i < name.length; ++i) {
    h = (h << 4) + uint8_t(name[i]);
    if (h >= 0x10000000u) h ^= (h & 0xF0000000u) >> 24;
    h &= ~0xF0000000u;
  }
  return h;
}

// The result points into the shared array, so use it before another insertion or clear() can move
// or drop the handle.
tool::handle<ctl_factory>* factory_slot(tool::chars name, bool insert) {
  static tool::handle<ctl_factory> shared_null;
  uint32_t h = hash_name(name);
  tool::array<entry>& bucket = registry_table.buckets[h % bucket_count];
  for (entry& e : bucket)
    if (e.hash == h && e.key() == name) {
      if (e.index < 0 || e.index >= registry_table.values.length()) {
        shared_null = nullptr;
        return &shared_null;
      }
      return &registry_table.values[e.index];
    }
  if (!insert) return nullptr;
  // The handle goes in first, so length() - 1 is its index: the third name gets 2.
  registry_table.values.push(tool::handle<ctl_factory>());
  bucket.push(entry{h, tool::string(name), registry_table.values.length() - 1});
  return &registry_table.values.last();
}

void register_factory(ctl_factory* f) {
  if (!f) return;
  tool::handle<ctl_factory> hold(f);
  tool::handle<ctl_factory>* slot = factory_slot(f->name(), true);
  if (slot->ptr() != f) *slot = f;
}

ctl_factory* find(tool::chars name) {
  tool::handle<ctl_factory>* slot = factory_slot(name, false);
  return slot ? slot->ptr() : nullptr;
}

int bucket_size(int bucket) {
  return bucket >= 0 && bucket < bucket_count ? registry_table.buckets[bucket].length() : 0;
}

void clear() { registry_table.clear(); }

}  // namespace behavior_registry

tool::handle<ctl> create_behavior(element* el, tool::chars name) {
  ctl_factory* f = behavior_registry::find(name);
  if (!f) return nullptr;
  // Keeps the factory alive through create(), even if that call replaces it or clears the
  // registry.
  tool::handle<ctl_factory> hold(f);
  return f->create(el);
}

namespace {

class registry_service : public behavior_registry_port {
 public:
  tool::handle<ctl> create_behavior(element* el, tool::chars name) override {
    return html::create_behavior(el, name);
  }
};

// The custom property of that name in the element's computed style.
tool::value style_param(element* el, tool::chars name) {
  style* s = as_style_record(el->computed_style);
  if (!s) return tool::value();
  return s->custom_properties.get(tool::intern_symbol(tool::string(name).c_str()));
}

tool::value attribute_param(element* el, tool::chars name, bool& present) {
  tool::ustring text;
  // An empty attribute counts as absent, so param() goes on to the style.
  present = el->attributes.get(tool::intern_symbol(tool::string(name).c_str()), text) && text.length();
  return present ? tool::parse(text) : tool::value();
}

// A length gives its number in its own unit, text that is no number 0.
double number_of(const tool::value& v) {
  if (v.is_length()) return v.thousandths() / 1000.0;
  if (v.is_string()) return 0;
  return v.get_double();
}

// A false result leaves `out` untouched, so a caller can preset its default.
bool param(element* el, tool::chars name, double& out) {
  if (!el) return false;
  bool present = false;
  tool::value v = attribute_param(el, name, present);
  if (!present) {
    v = style_param(el, name);
    if (v.is_undefined()) return false;
  }
  out = number_of(v);
  return true;
}

}  // namespace

void install_behavior_registry_service() {
  static registry_service service;
  install_behavior_registry(&service);
}

tool::ustring element_attribute_string(element* el, tool::chars name) {
  if (!el) return tool::ustring();
  tool::ustring text;
  // Here even an empty attribute wins over the style, unlike in param().
  if (el->attributes.get(tool::intern_symbol(tool::string(name).c_str()), text)) return text;
  tool::value v = style_param(el, name);
  return v.is_undefined() ? tool::ustring() : tool::value_to_text(v);
}

bool element_int_param(element* el, tool::chars name, int32_t& out) {
  double d;
  if (!param(el, name, d)) return false;
  // The fraction is dropped towards zero: 2.9 gives 2 and -2.9 gives -2.
  out = int32_t(d);
  return true;
}

bool element_number_param(element* el, tool::chars name, double& out) { return param(el, name, out); }

tool::value element_style_param(element* el, tool::chars name) { return el ? style_param(el, name) : tool::value(); }

}  // namespace html
