#include "base/eval/names.h"
#include "base/hash_table.h"
#include "base/scope.h"

namespace tool::eval {

namespace {

// Names map to dense indexes, which are the ids; the values array keeps each name's text.
struct table {
  critical_section lock;
  hash_table<ustring, ustring> ids{64};

  table() {
    static const char16_t* const fixed[] = {u"unknown", u"length", u"toUpper", u"toLower", u"int",
                                            u"float",   u"min",    u"max",     u"limit",   u"substr",
                                            u"rgb",     u"rgba",   u"pixels",  u"compare", u"toUrl"};
    for (const char16_t* name : fixed) add(ustring(name));
  }
  uint32_t add(const ustring& name) {
    int id = ids.get_index(name, true);
    if (ids[id].is_empty()) ids[id] = name;
    return uint32_t(id);
  }
};

table& names() {
  static table* t = new table;  // lives until the process ends
  return *t;
}

}  // namespace

uint32_t names_table::intern(wchars name) {
  table& t = names();
  critical_section::guard g(t.lock);
  return t.add(ustring(name));
}

ustring names_table::name_of(uint32_t id) {
  table& t = names();
  critical_section::guard g(t.lock);
  return id < uint32_t(t.ids.size()) ? t.ids[int(id)] : ustring();
}

}  // namespace tool::eval
