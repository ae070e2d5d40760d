/*
 * Serves resources by path from the archive linked into the program, and offers the same lookup to
 * the DOM port through a small adapter.
 */
#include "net/builtin_archive.h"
#include <cstddef>
#include <mutex>
#include "dom/ports/builtin_resources.h"

// Written by tools/pack_resources at build time.
extern const unsigned char halvir_builtin_archive[];
extern const size_t halvir_builtin_archive_size;

namespace html {

namespace {

std::mutex& archive_lock() {
  static std::mutex m;
  return m;
}

// The first lookup opens the archive and later ones reuse it; callers hold archive_lock() while
// using the reference.
resource_archive& archive() {
  static tool::handle<resource_archive> a = open_resource_archive(builtin_archive_bytes());
  return *a;
}

class builtin_supplier : public builtin_resource_source {
 public:
  tool::bytes resource(tool::wchars path) override { return builtin_archive_resource(path); }
};

}  // namespace

tool::bytes builtin_archive_bytes() {
  return tool::bytes(halvir_builtin_archive, halvir_builtin_archive_size);
}

tool::bytes builtin_archive_resource(tool::wchars path) {
  // Held through the lookup too, so threads sharing the one archive take turns.
  std::lock_guard<std::mutex> g(archive_lock());
  return archive().lookup(path);
}

tool::bytes master_style_resource() { return builtin_archive_resource(tool::wchars(u"ux-master.css")); }

void install_builtin_archive() {
  // Static, so the pointer handed over stays valid after this returns.
  static builtin_supplier supplier;
  install_builtin_resources(&supplier);
}

}  // namespace html
