#include "style/sheets/master_style.h"
#include <mutex>
#include "base/utf.h"
#include "dom/ports/builtin_resources.h"
#include "dom/tag_table.h"
#include "style/sheets/css_parser.h"

namespace html {

namespace {

// Re-entrant: the parse of the master sheet may look the master up again (a base set).
std::recursive_mutex& master_lock() {
  static std::recursive_mutex m;
  return m;
}

tool::handle<document> master;
// Set on the thread that is reading the built-in sheet, which must not start a second read.
thread_local bool building = false;

constexpr char resource_name[] = "ux-master.css";

doc_style_bag* bag_of(document* d) { return d ? static_cast<doc_style_bag*>(d->style_store.ptr()) : nullptr; }

tool::handle<document> new_master_document(tool::chars url) {
  tool::handle<document> d(new document(url, TAG_HTML));
  tool::handle<doc_style_bag> bag(new doc_style_bag());
  bag->master = true;
  d->style_store = bag.ptr();
  return d;
}

void parse_into(document* d, tool::bytes text, const tool::string& url) {
  tool::ustring wide =
      tool::utf8_to_ustring(tool::chars(reinterpret_cast<const char*>(text.start), text.length));
  css_parser parser(tool::string(" "), wide(), d, url, 1);
  parser.parse_style_sheet(tool::wchars(), false, bag_of(d));
}

}  // namespace

tool::handle<doc_style_bag> master_style_bag() {
  std::lock_guard<std::recursive_mutex> g(master_lock());
  if (!master && !building) {
    tool::bytes text = builtin_resource(tool::ansi_to_ustring(tool::chars(resource_name))());
    if (text.length == 0) return tool::handle<doc_style_bag>(new doc_style_bag());
    building = true;
    tool::string url("halvir:");
    url += resource_name;
    tool::handle<document> d = new_master_document(url());
    parse_into(d, text, url);
    master = d;
    building = false;
  }
  return tool::handle<doc_style_bag>(bag_of(master));
}

tool::handle<document> master_style_document() {
  std::lock_guard<std::recursive_mutex> g(master_lock());
  return master;
}

void set_master_style_sheet(tool::bytes text, bool append) {
  static const tool::string url("halvir:master.css");
  tool::handle<document> old;
  if (!append) {
    tool::handle<document> d = new_master_document(url());
    parse_into(d, text, url);
    std::lock_guard<std::recursive_mutex> g(master_lock());
    old = master;
    master = d;
  } else {
    std::lock_guard<std::recursive_mutex> g(master_lock());
    tool::handle<doc_style_bag> current = master_style_bag();
    tool::handle<document> d = new_master_document(master ? master->document_url()() : url());
    bag_of(d)->duplicate(*current);
    parse_into(d, text, url);
    old = master;
    master = d;
  }
  // The old master goes when its last reader lets it go, outside the lock.
}

tool::handle<style_bag> get_style_set(document* doc, const tool::string& name) {
  if (name.is_empty() || name == tool::string("none")) return tool::handle<style_bag>();
  if (style_bag* own = css_parser::document_bag(doc))
    if (style_bag* set = own->child_set(name)) return set;
  tool::handle<doc_style_bag> master = master_style_bag();
  return master ? master->child_set(name) : nullptr;
}

void release_master_style_sheet() {
  tool::handle<document> old;
  std::lock_guard<std::recursive_mutex> g(master_lock());
  old = master;
  master = nullptr;
}

}  // namespace html
