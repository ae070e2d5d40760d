#include "net/archive_registry.h"
#include <mutex>

namespace html {

namespace {

struct registry {
  std::mutex lock;
  // Base URL to position; the hash table keeps the positions in registration order.
  tool::hash_table<tool::string, tool::handle<tool::cabinet>> by_base{64};
};

registry& the_registry() {
  static registry* r = new registry();  // lives to the end of the process, as the archives do
  return *r;
}

}  // namespace

void register_cabinet(tool::cabinet* cab) {
  if (!cab || cab->base_url.length() == 0) return;
  registry& r = the_registry();
  std::lock_guard<std::mutex> g(r.lock);
  r.by_base.get_or_add(cab->base_url) = cab;
}

tool::handle<tool::cabinet> registered_cabinet_at(int index) {
  registry& r = the_registry();
  std::lock_guard<std::mutex> g(r.lock);
  if (index < 0 || index >= r.by_base.size()) return nullptr;
  return r.by_base[index];
}

tool::handle<tool::cabinet> registered_cabinet_for(const tool::string& url) {
  registry& r = the_registry();
  std::lock_guard<std::mutex> g(r.lock);
  for (const tool::handle<tool::cabinet>& cab : r.by_base.values()) {
    if (url().starts_with(cab->base_url())) return cab;
  }
  return nullptr;
}

int registered_cabinet_count() {
  registry& r = the_registry();
  std::lock_guard<std::mutex> g(r.lock);
  return r.by_base.size();
}

}  // namespace html
