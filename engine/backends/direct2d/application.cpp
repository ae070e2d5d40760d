// The font half of the Direct2D application: the pool, generic families, family resolution,
// realization and the list of installed families.
#include "backends/direct2d/application.h"

#include "backends/direct2d/family_list.h"
#include "backends/direct2d/memory_fonts.h"
#include "base/char_table.h"

namespace d2d {

namespace {

constexpr unsigned font_pool_buckets = 32;
// Counts new pool entries, not create_font calls: the 101st insertion since the last purge
// triggers the next one.
constexpr int purge_every = 101;

}  // namespace

application::application() : pool_(std::make_unique<tool::handle_pool<font>>(font_pool_buckets)) {
  sys::com_ptr<IUnknown> unknown;
  // If this fails, system_collection_ stays null; family resolution then returns its input
  // unchanged and realize_font returns false.
  if (SUCCEEDED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IID_IDWriteFactory, unknown.put())) && unknown) {
    factory_ = static_cast<IDWriteFactory*>(unknown.get());
    factory_->GetSystemFontCollection(system_collection_.put(), FALSE);
  }
  // The newer factory interfaces are optional: systems without them print through GDI.
  if (SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory, nullptr,
                                  reinterpret_cast<void**>(d2d_factory_.put()))) &&
      d2d_factory_ &&
      SUCCEEDED(d2d_factory_->QueryInterface(IID_ID2D1Factory1, reinterpret_cast<void**>(factory1_.put()))))
    factory1_->QueryInterface(IID_ID2D1Factory2, reinterpret_cast<void**>(factory2_.put()));
}

void application::shutdown() {
  mswin::application::shutdown();
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Fonts go first, while the collection and factory they came from still exist. drop_fonts takes
  // the lock again, which works because the mutex is recursive.
  drop_fonts();
  system_collection_.reset();
  release_memory_fonts();
  factory_.reset();
  // The flag byte says the factories are this object's to release.
  d2d_factory_.reset();
  factory1_.reset();
}

const tool::ustring& application::system_font_name() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // A separate flag marks the name as queried, so even an empty result is kept and not queried
  // again.
  if (!system_font_known_) {
    system_font_ = query_system_font();
    system_font_known_ = true;
  }
  return system_font_;
}

tool::handle<gool::font> application::create_font(const tool::ustring& family_list, float size,
                                                  int32_t weight, bool italic, int32_t design_metrics) {
  tool::handle<font> pooled;
  {
    std::lock_guard<std::recursive_mutex> g(lock_);
    tool::handle<font> request(new font(family_list, size, weight, italic, design_metrics));
    // The pool hands back an equal font if it has one, otherwise the request itself. Comparing the
    // two pointers below therefore tells a new insertion from a reuse. The purge cannot lose the
    // new font, because the local handles keep its count above 1.
    pooled = pool_->intern_object(request.ptr());
    if (!pooled) return tool::handle<gool::font>(request.ptr());
    if (pooled.ptr() == request.ptr() && ++insertions_since_purge_ >= purge_every) purge_pool();
  }
  // The result is not checked: a font that could not be realized is still returned, and a later
  // realize_font call tries again.
  realize_font(pooled.ptr());
  return tool::handle<gool::font>(pooled.ptr());
}

// Rebuilds the pool without the fonts that only the pool holds.
void application::purge_pool() {
  insertions_since_purge_ = 0;
  bool unshared = false;
  // A count of 1 means the pool's own handle is the last one. The loop goes by reference, since a
  // copied handle would raise the count and hide such fonts.
  for (const tool::handle<font>& f : pool_->items()) unshared |= f && f->get_ref_count() == 1;
  if (!unshared) return;
  auto fresh = std::make_unique<tool::handle_pool<font>>(font_pool_buckets);
  for (const tool::handle<font>& f : pool_->items())
    if (f && f->get_ref_count() > 1) fresh->intern_object(f.ptr());
  // Replacing the old pool releases the fonts that were not carried over.
  pool_ = std::move(fresh);
}

void application::drop_fonts() {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // Fonts held outside the pool outlive it, so each is dropped explicitly before the pool is
  // replaced.
  for (const tool::handle<font>& f : pool_->items())
    if (f) f->drop();
  pool_ = std::make_unique<tool::handle_pool<font>>(font_pool_buckets);
  insertions_since_purge_ = 0;
  fallback_cache_.clear();
}

// The list a generic item stands for; `system_item` is set for "system*" (the system font name).
bool application::generic_substitute(const tool::ustring& item, tool::ustring& list, bool& system_item) {
  static const struct {
    const char16_t* name;
    const char16_t* list;
  } generics[] = {{u"monospace", u"consolas,courier new"},
                  {u"sans-serif", u"segoe ui,arial"},
                  {u"serif", u"times new roman"},
                  {u"cursive", u"vladimir script,freestyle script"},
                  {u"fantasy", u"jokeman,comic sans ms"}};
  system_item = false;
  for (const auto& g : generics)
    if (tool::eq_ci_z(item(), g.name)) {
      list = tool::ustring(g.list);
      return true;
    }
  if (is_system_item(item)) {
    // The flag tells the caller that the list is already a final family name and must not be
    // resolved again.
    system_item = true;
    list = system_font_name();
    return true;
  }
  return false;
}

// Takes the first usable item of the list and sets the collection it belongs to. With
// "foo,monospace" and no family foo, the second item becomes "consolas,courier new" and is
// resolved in turn; if neither exists, that inner call ends at the system font. Items after a
// generic one are therefore not reached.
tool::ustring application::resolve_font_family_in(const tool::ustring& family_list, int32_t weight, bool italic,
                                                  sys::com_ptr<IDWriteFontCollection>& collection) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  // The collection argument is left untouched here, and memory fonts are not searched either.
  if (!system_collection_) return family_list;
  for (const tool::ustring& item : split_family_list(family_list)) {
    tool::ustring substitute;
    bool system_item = false;
    if (generic_substitute(item, substitute, system_item)) {
      if (system_item) {
        collection = system_collection_;
        return substitute;
      }
      return resolve_font_family_in(substitute, weight, italic, collection);
    }
    // Memory fonts come before installed ones, so a loaded family hides an installed family of the
    // same name. Weight and italic matter only for this lookup.
    if (memory_font_family::face* face = find_memory_face(item, weight, italic); face && face->collection) {
      collection = face->collection;
      return item;
    }
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (SUCCEEDED(system_collection_->FindFamilyName(item.c_str(), &index, &exists)) && exists) {
      collection = system_collection_;
      return item;
    }
  }
  collection = system_collection_;
  return system_font_name();
}

tool::ustring application::resolve_font_family(const tool::ustring& family_list) {
  sys::com_ptr<IDWriteFontCollection> collection;
  // Only the name is wanted, so a regular face is assumed and the collection is discarded.
  return resolve_font_family_in(family_list, 400, false, collection);
}

bool application::realize_font(gool::font* f) {
  auto* df = dynamic_cast<font*>(f);
  if (!df) return false;
  if (df->dw_font) return true;
  std::lock_guard<std::recursive_mutex> g(lock_);
  sys::com_ptr<IDWriteFontCollection> collection = system_collection_;
  tool::ustring name = resolve_font_family_in(df->family, df->weight, df->italic, collection);
  if (!collection) return false;
  // Index 0 serves two cases: a memory font's collection is not searched by name and its first
  // family is used, and a system family that cannot be found falls back to the first installed
  // one.
  UINT32 index = 0;
  if (collection.get() == system_collection_.get()) {
    BOOL exists = FALSE;
    if (FAILED(collection->FindFamilyName(name.c_str(), &index, &exists)) || !exists) index = 0;
  }
  sys::com_ptr<IDWriteFontFamily> family;
  sys::com_ptr<IDWriteFont> matched;
  if (FAILED(collection->GetFontFamily(index, family.put())) || !family) return false;
  // DirectWrite picks the closest face in the family, so the result may differ from the requested
  // weight or style.
  if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT(df->weight), DWRITE_FONT_STRETCH_NORMAL,
                                          df->italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                          matched.put())) ||
      !matched)
    return false;
  return df->set_dwrite_font(matched.get());
}

namespace {

// The "en-us" name of a family, or "".
tool::ustring en_us_name(IDWriteFontFamily* family) {
  sys::com_ptr<IDWriteLocalizedStrings> names;
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(family->GetFamilyNames(names.put())) || !names ||
      FAILED(names->FindLocaleName(u"en-us", &index, &exists)) || !exists)
    return tool::ustring();
  // The size includes the terminating null, so a name over 254 characters makes GetString fail,
  // and each_named_family then skips the family.
  WCHAR buffer[255];
  if (FAILED(names->GetString(index, buffer, 255))) return tool::ustring();
  return tool::ustring(buffer);
}

}  // namespace

// Calls `fn` (en-us name, regular face) for the families of the collection in order, skipping
// families without an en-us name, until it returns false.
template <typename F>
void each_named_family(IDWriteFontCollection* collection, const F& fn) {
  UINT32 count = collection->GetFontFamilyCount();
  for (UINT32 i = 0; i < count; ++i) {
    sys::com_ptr<IDWriteFontFamily> family;
    if (FAILED(collection->GetFontFamily(i, family.put())) || !family) continue;
    tool::ustring n = en_us_name(family.get());
    if (n.length() == 0) continue;
    sys::com_ptr<IDWriteFont> regular;
    // A family without a matching face is still reported, with a null face, so callbacks have to
    // test it.
    if (FAILED(family->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                            DWRITE_FONT_STYLE_NORMAL, regular.put())))
      regular.reset();
    if (!fn(n, regular.get())) return;
  }
}

bool application::enum_font_families(const std::function<bool(const tool::ustring&)>& name,
                                     const std::function<void(uint32_t, uint32_t)>& range) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  if (!system_collection_) return true;
  // The callbacks run with the lock held. They may call back into this object on the same thread,
  // but other threads wait until the walk ends.
  each_named_family(system_collection_.get(), [&](const tool::ustring& n, IDWriteFont* regular) {
    if (name && !name(n)) return false;
    // Without a range callback, a regular face or IDWriteFont1, the family is reported by name
    // only and the walk continues.
    sys::com_ptr<IDWriteFont1> f1;
    if (!range || !regular ||
        FAILED(regular->QueryInterface(IID_IDWriteFont1, reinterpret_cast<void**>(f1.put()))))
      return true;
    tool::array<DWRITE_UNICODE_RANGE> ranges;
    ranges.size(1000);
    UINT32 actual = 0;
    f1->GetUnicodeRanges(1000, ranges.head(), &actual);
    // The reported count can exceed the buffer: for a font with 1200 ranges the loop stops after
    // index 999.
    for (UINT32 r = 0; r < actual && r < 1000; ++r) range(ranges[int(r)].first, ranges[int(r)].last);
    return true;
  });
  return true;
}

tool::ustring application::first_family_with_glyph(uint32_t code_point) {
  std::lock_guard<std::recursive_mutex> g(lock_);
  tool::ustring found;
  if (!system_collection_) return found;
  each_named_family(system_collection_.get(), [&](const tool::ustring& n, IDWriteFont* regular) {
    BOOL has = FALSE;
    if (regular && SUCCEEDED(regular->HasCharacter(code_point, &has)) && has) found = n;
    // Stops at the first match. Families with empty names are skipped by the walk, so an empty
    // result can only mean that no regular face had the character.
    return found.length() == 0;
  });
  return found;
}

}  // namespace d2d
