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
    {"_UNKNOWN", 3, 0, 1},
    {"TT", 3, 0, 1},
    {"I", 3, 0, 1},
    {"B", 3, 0, 1},
    {"U", 3, 0, 1},
    {"STRIKE", 3, 0, 1},
    {"S", 3, 0, 1},
    {"Q", 3, 0, 1},
    {"DEL", 3, 0, 2},
    {"INS", 3, 0, 2},
    {"BIG", 3, 0, 1},
    {"SMALL", 3, 0, 1},
    {"SUB", 3, 0, 1},
    {"SUP", 3, 0, 1},
    {"EM", 3, 0, 1},
    {"STRONG", 3, 0, 1},
    {"DFN", 3, 0, 1},
    {"CODE", 3, 0, 1},
    {"SAMP", 3, 0, 1},
    {"KBD", 3, 0, 1},
    {"VAR", 3, 0, 1},
    {"CITE", 3, 0, 1},
    {"BR", 1, 1, 5},
    {"INPUT", 1, 1, 5},
    {"OUTPUT", 1, 0, 1},
    {"BUTTON", 1, 0, 0},
    {"SELECT", 1, 0, 0},
    {"TEXTAREA", 1, 2, 3},
    {"HTMLAREA", 2, 0, 0},
    {"RICHTEXT", 2, 0, 0},
    {"PLAINTEXT", 2, 2, 3},
    {"P", 2, 0, 1},
    {"TEXT", 2, 0, 1},
    {"_BEFORE", 3, 0, 1},
    {"_AFTER", 3, 0, 1},
    {"_MARKER", 3, 0, 1},
    {"_SHADE", 2, 0, 0},
    {"UL", 2, 0, 0},
    {"OL", 2, 0, 0},
    {"DL", 2, 0, 0},
    {"DIR", 2, 0, 0},
    {"MENU", 2, 0, 0},
    {"PRE", 2, 0, 1},
    {"DIV", 2, 0, 0},
    {"CENTER", 2, 0, 0},
    {"BLOCKQUOTE", 2, 0, 0},
    {"DD", 2, 0, 0},
    {"DT", 2, 0, 0},
    {"LI", 2, 0, 0},
    {"FORM", 2, 0, 0},
    {"HR", 2, 1, 0},
    {"SPLITTER", 2, 0, 0},
    {"H1", 2, 0, 1},
    {"H2", 2, 0, 1},
    {"H3", 2, 0, 1},
    {"H4", 2, 0, 1},
    {"H5", 2, 0, 1},
    {"H6", 2, 0, 1},
    {"ADDRESS", 2, 0, 0},
    {"A", 3, 0, 2},
    {"IMG", 1, 1, 5},
    {"FONT", 3, 0, 1},
    {"BASEFONT", 8, 1, 3},
    {"MAP", 8, 0, 0},
    {"AREA", 8, 0, 0},
    {"HTML", 2, 0, 0},
    {"BODY", 2, 0, 0},
    {"HEAD", 8, 0, 0},
    {"TABLE", 4, 0, 0},
    {"TD", 7, 0, 0},
    {"TH", 7, 0, 0},
    {"TBODY", 5, 0, 0},
    {"THEAD", 5, 0, 0},
    {"TFOOT", 5, 0, 0},
    {"CAPTION", 2, 0, 0},
    {"COL", 8, 1, 5},
    {"COLGROUP", 8, 0, 0},
    {"TR", 6, 0, 0},
    {"TITLE", 8, 0, 3},
    {"ISINDEX", 8, 0, 3},
    {"BASE", 8, 0, 3},
    {"STYLE", 8, 2, 3},
    {"META", 8, 1, 3},
    {"LINK", 8, 1, 3},
    {"SCRIPT", 8, 2, 3},
    {"COMPONENT", 8, 2, 3},
    {"REACTOR", 8, 2, 3},
    {"OPTION", 2, 0, 0},
    {"OPTGROUP", 2, 0, 0},
    {"OPTIONS", 2, 0, 0},
    {"WIDGET", 2, 0, 0},
    {"PARAM", 8, 0, 3},
    {"OBJECT", 1, 0, 0},
    {"FIELDSET", 2, 0, 0},
    {"LEGEND", 2, 0, 0},
    {"SPAN", 3, 0, 1},
    {"LABEL", 3, 0, 0},
    {"NOBR", 3, 0, 0},
    {"IFRAME", 2, 0, 0},
    {"FRAME", 2, 0, 0},
    {"FRAMESET", 2, 0, 0},
    {"POPUP", 2, 0, 0},
    {"INCLUDE", 2, 0, 3},
    {"PICTURE", 2, 0, 0},
    {"SECTION", 2, 0, 0},
    {"ARTICLE", 2, 0, 0},
    {"ASIDE", 2, 0, 0},
    {"HGROUP", 2, 0, 0},
    {"HEADER", 2, 0, 0},
    {"FOOTER", 2, 0, 0},
    {"MAIN", 2, 0, 0},
    {"PAGEFRAME", 2, 0, 0},
    {"PAGEBOX", 2, 0, 0},
    {"NAV", 2, 0, 0},
    {"TOOLBAR", 2, 0, 0},
    {"MARK", 3, 0, 1},
    {"PROGRESS", 1, 0, 0},
    {"METER", 1, 0, 0},
    {"TIME", 3, 0, 0},
    {"FIGURE", 2, 0, 0},
    {"FIGCAPTION", 2, 0, 0},
    {"DETAILS", 2, 0, 0},
    {"SUMMARY", 2, 0, 0},
    {"SVG", 1, 0, 0},
    {"G", 1, 0, 0},
    {"PATH", 1, 0, 0},
    {"RECT", 1, 0, 0},
    {"CIRCLE", 1, 0, 0},
    {"ELLIPSE", 1, 0, 0},
    {"LINE", 1, 0, 0},
    {"POLYLINE", 1, 0, 0},
    {"POLYGON", 1, 0, 0},
    {"SWITCH", 1, 0, 0},
    {"USE", 1, 0, 0},
    {"DEFS", 8, 0, 0},
    {"MASK", 8, 0, 0},
    {"RADIALGRADIENT", 1, 0, 0},
    {"LINEARGRADIENT", 1, 0, 0},
    {"STOP", 1, 0, 0},
    {"VIDEO", 2, 0, 0},
    {"SOURCE", 8, 1, 3},
    {"CANVAS", 2, 1, 0},
    {"_SERVICE", 8, 0, 0},
    {"_FRAGMENT", 8, 0, 0},
    {"_TOTAL", 3, 0, 0},};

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
