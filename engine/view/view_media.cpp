// Media variables: the process-wide table every view starts from, the view's own variables and
// setters, and the evaluation of media conditions against them.
#include "base/eval/vm.h"
#include "base/global_lock.h"
#include "base/os.h"
#include "base/utf.h"
#include "base/value_text.h"
#include <cstring>
#include "dom/document.h"
#include "dom/ports/style.h"
#include "view/host_view.h"

namespace html {

namespace {

// The process table: built on first use; the setter and the copies views make share its lock.
struct process_media {
  std::mutex lock;
  media_variables vars;
  bool built = false;
};

process_media& process_table() {
  static process_media* table = new process_media();  // lives for the process
  return *table;
}

void build_process_vars(media_variables& vars) {
  auto set = [&vars](const char16_t* name, const tool::value& v) { vars[tool::ustring(name)] = v; };
  int level = tool::os_version();
  set(u"engine", tool::value(tool::ustring(u"halvir")));
  set(u"engine-version-minor", tool::value(int32_t(0x00080022)));
  set(u"engine-version-major", tool::value(int32_t(0x00040004)));
  set(u"halvir", tool::value(int32_t(4)));
  set(u"os", tool::value(tool::utf8_to_ustring(tool::chars(tool::os_name(), std::strlen(tool::os_name())))));
  set(u"old-themes", tool::value(level < 288));
  set(u"new-themes", tool::value(level >= 288));
  set(u"porvane", tool::value(int32_t(5)));
  set(u"os-vendor", tool::value(tool::ustring(u"Microsoft")));
  // "graphics-layer" and "uses-platform-themes" belong to the platform layer, which sets them
  // through set_global_media_vars once its settings are known.
}

tool::ustring key_text(const tool::value& key) { return tool::value_to_text(key); }

// Where a media condition runs: variables come from the document's providers; "all" always holds.
class media_eval_env : public tool::object {
 public:
  explicit media_eval_env(document* doc) : doc_(doc) {}
  bool get_var(tool::wchars name, tool::value& out) override {
    if (name == tool::wchars(u"all")) {
      out = tool::value(true);
      return true;
    }
    return doc_->media_var_value(name, out);
  }

 private:
  document* doc_;
};

}  // namespace

media_variables process_media_vars() {
  process_media& t = process_table();
  std::lock_guard<std::mutex> g(t.lock);
  if (!t.built) {
    build_process_vars(t.vars);
    t.built = true;
  }
  return t.vars;
}

void set_global_media_vars(const tool::value& map) {
  if (!map.is_map()) return;
  process_media_vars();  // the engine's own entries first, so the host's can replace them
  tool::ustring lang, country;
  bool has_lang = false, has_country = false;
  {
    process_media& t = process_table();
    std::lock_guard<std::mutex> g(t.lock);
    map.each([&](const tool::value& key, const tool::value& v) {
      tool::ustring name = key_text(key);
      if (name == tool::wchars(u"lang")) {
        lang = tool::value_to_text(v);
        has_lang = true;
      } else if (name == tool::wchars(u"country")) {
        country = tool::value_to_text(v);
        has_country = true;
      }
      t.vars[name] = v;
      return true;
    });
  }
  if (has_lang && has_country) host_view::set_system_language(lang, country);
}

void host_view::set_media_types() {
  bool print = window_kind_ == PRINT_TARGET;
  media_vars_[tool::ustring(print ? u"print" : u"screen")] = tool::value(true);
  media_vars_[tool::ustring(u"desktop")] = tool::value(true);
  media_vars_[tool::ustring(u"device")] = tool::value(tool::ustring(u"desktop"));
  if (window_kind_ != CHILD_WINDOW && !print) {
    // No blur-behind kind and no see-through state yet: both read false.
    media_vars_[tool::ustring(u"blur-behind")] = tool::value(false);
    media_vars_[tool::ustring(u"on-glass")] = tool::value(false);
  }
}

void host_view::set_media_names(tool::wchars names, bool reset, bool force) {
  if (reset) media_vars_ = media_variables();
  while (names.length) {
    int comma = names.index_of(u',');
    size_t end = comma < 0 ? names.length : size_t(comma);
    tool::wchars name = tool::trim(names.sub(0, end));
    if (name.length) media_vars_[tool::ustring(name)] = tool::value(true);
    names = comma < 0 ? tool::wchars() : names.sub(end + 1);
  }
  reevaluate_media(force);
}

void host_view::set_media_vars(const tool::value& map, bool reset, bool force) {
  if (reset) media_vars_ = media_variables();
  if (map.is_map())
    map.each([this](const tool::value& key, const tool::value& v) {
      media_vars_[key_text(key)] = v;
      return true;
    });
  reevaluate_media(force);
}

void host_view::reevaluate_media(bool force) {
  element* root = doc_.ptr();
  if (!root || !root->is_document()) return;
  auto* doc = static_cast<html::document*>(root);
  ++doc->media_revision;
  style_bag_port* store = doc->style_bag();
  // Every condition is brought up to date even when forced, so later matching reads fresh results.
  bool changed = store && store->media_results_changed(this, doc);
  if (force || changed) doc->restyle(this);
}

bool host_view::on_media_change() {
  // A change reported while one is being applied (its handlers change the media again) is dropped.
  if (in_media_change_) return false;
  in_media_change_ = true;
  struct reset {
    bool& flag;
    ~reset() { flag = false; }
  } done{in_media_change_};
  current_view_scope scope(this);
  set_media_types();
  reevaluate_media(true);
  element* root = doc_.ptr();
  tool::handle<event_behavior> e(new event_behavior(root, root, MEDIA_CHANGE, 0));
  post_event(e.ptr(), true);
  return true;
}

bool host_view::eval_media_for(element* document_el, tool::eval::conduit* condition) {
  if (!document_el || !document_el->is_document() || !condition) return false;
  auto* doc = static_cast<html::document*>(document_el);
  int32_t generation = doc->effective_media_revision();
  if (condition->media_generation == generation) return false;
  condition->media_generation = generation;
  tool::handle<media_eval_env> env(new media_eval_env(doc));
  bool result = false;
  try {
    tool::eval::vm run(condition, env.ptr());
    result = run.run().get_bool();
  } catch (const tool::eval::eval_runtime_error&) {
    result = false;  // a condition that fails to run does not hold
  }
  // A condition nested in a block holds only while the enclosing one does, whether the enclosing
  // one was evaluated now or earlier for this generation.
  if (result && condition->parent) {
    tool::eval::conduit* outer = condition->parent.ptr();
    eval_media_for(doc, outer);
    result = outer->result;
  }
  condition->result = result;
  return true;
}

}  // namespace html
