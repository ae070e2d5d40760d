// d2d::application: the Direct2D flavour of the process application object. It holds the
// Direct2D factories (the 1.1 and 1.2 interfaces when the system has them), the DirectWrite factory
// and system collection, and the Direct3D device that Direct2D devices are made from (the
// hardware one, else the software rasterizer's). Beside the windows, paths and surfaces it makes
// (application_windows.cpp), it keeps the font half: the font pool, family resolution and
// realization (application.cpp), fonts registered from memory (memory_fonts.cpp), the choice of a
// font for characters a run's font lacks (font_fallback.cpp) and glyph-run drawing
// (glyph_run_drawing.cpp). The devices are in application_devices.cpp.
#pragma once

#include <memory>
#include <mutex>

#include "backends/direct2d/fallback_cache.h"
#include "backends/direct2d/font.h"
#include "base/hash_table.h"
#include "base/pool.h"
#include "graphics/ports/application_fonts.h"
#include "platform/windows/application.h"
#include "platform/windows/window.h"
#include "sys/d2d/d2d1.h"
#include "sys/d2d/d2d1_1.h"
#include "sys/d3d11/d3d11.h"

namespace html::tflow {
struct shaped_text;
struct work_run;
}  // namespace html::tflow

namespace d2d {

using shaped_text = html::tflow::shaped_text;
using text_run = html::tflow::work_run;
class ResourceFontCollectionLoader;
class ResourceFontFileLoader;
class custom_font_data;

class application : public mswin::application, public gool::application_fonts {
 public:
  // Makes the DirectWrite factory and takes the system font collection (without them fonts stay
  // unrealized and resolution gives lists back unchanged), then the Direct2D factory with its
  // newer interfaces.
  application();
  ~application() override;

  // ---- the application object (application_windows.cpp)
  tool::handle<gool::path> create_path() override;
  tool::handle<gool::graphics> surface_for(gool::bitmap* target, gool::argb clear, bool) override;
  tool::handle<mswin::window> create_composition_window(const mswin::window_params& params,
                                                        IDXGISwapChain* chain) override;
  tool::handle<mswin::window> create_child_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_frame_window(const mswin::window_params& params) override;
  tool::handle<mswin::window> create_dialog_window(const mswin::window_params& params) override;
  // Factories present (the 1.1 one or the first) and an imaging factory to be had.
  bool is_usable() override;
  bool is_d2d_flavour() override { return true; }
  // The Direct2D flavour also answers for the Windows layer and for no tag at all.
  const mswin::backend_tag* type_tag() override { return &mswin::DIRECT2D_TAG; }
  bool is_type(const mswin::backend_tag* tag) override {
    return !tag || tag == &mswin::DIRECT2D_TAG || tag == &mswin::WINDOWS_LAYER_TAG;
  }
  // The graphics layer in force: 3 on the device, 2 with the software rasterizer.
  int graphics_caps() override { return mswin::graphics_layer(); }
  bool has_d2d_factory1() override { return bool(factory1_); }
  bool has_d2d_factory1_or_gdi() override { return bool(factory1_); }
  bool supports_printing() override { return true; }
  // A Direct2D surface on the printer's page.
  tool::handle<gool::graphics> create_print_surface(HDC dc) override;
  // Prints through a Direct2D print control (print_target.h).
  tool::handle<gool::print_target> create_print_target() override;
  // Drops the font and factory state the flavour holds (the application object stays).
  void shutdown() override;

  // ---- devices (application_devices.cpp)
  // The Direct3D device, made once: the hardware one when the graphics layer is 3, else (or when
  // that fails) the software rasterizer's, which lowers the process's layer to 2 for good.
  ID3D11Device* d3d_device();
  // A Direct2D device over the Direct3D device (through its DXGI device); false, `out` unchanged,
  // when any step fails.
  bool d2d_device(sys::com_ptr<ID2D1Device>& out);
  ID2D1Factory* d2d_factory() const { return d2d_factory_.get(); }
  ID2D1Factory1* d2d_factory1() const { return factory1_.get(); }
  ID2D1Factory2* d2d_factory2() const { return factory2_.get(); }

  // ---- fonts

  tool::handle<gool::font> create_font(const tool::ustring& family_list, float size, int32_t weight,
                                       bool italic, int32_t design_metrics) override;
  void drop_fonts() override;
  tool::ustring resolve_font_family(const tool::ustring& family_list) override;
  bool add_memory_font(const tool::ustring& family, int32_t weight, bool italic, tool::bytes data) override;
  bool fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list, gool::font* base,
                     const tool::ustring& locale, int script_class, uint32_t code_point) override;
  bool enum_font_families(const std::function<bool(const tool::ustring&)>& name,
                          const std::function<void(uint32_t, uint32_t)>& range) override;
  bool realize_font(gool::font* f) override;
  bool create_memory_font_collection(memory_font_family::face& face) override;

  // Resolution that also gives the collection holding the family (in/out).
  tool::ustring resolve_font_family_in(const tool::ustring& family_list, int32_t weight, bool italic,
                                       sys::com_ptr<IDWriteFontCollection>& collection);
  // The registered face closest to the weight and italic flag; null when the family is unknown.
  memory_font_family::face* find_memory_face(const tool::ustring& family, int32_t weight, bool italic);
  // The "en-us" name of the first system family whose regular face has the code point, or "".
  tool::ustring first_family_with_glyph(uint32_t code_point);

  // Draws one shaped run at its baseline origin in the 32-bit ARGB colour (alpha on top).
  virtual void draw_glyph_run(ID2D1RenderTarget* target, const shaped_text& text, const text_run& run,
                              D2D1_POINT_2F origin, uint32_t argb, bool gdi_classic);
  // The glyph run of a shaped run, pointing into the shaped text's arrays; false when the run
  // has no glyphs, no usable font or glyphs outside the arrays.
  static bool glyph_run_of(const shaped_text& text, const text_run& run, DWRITE_GLYPH_RUN& out);
  static D2D1_COLOR_F colour_of(uint32_t argb);

  IDWriteFactory* dwrite_factory() const { return factory_.get(); }
  IDWriteFontCollection* system_collection() const { return system_collection_.get(); }
  // The face name of the system message font, asked once.
  const tool::ustring& system_font_name();
  // The application lock: guards the pool, realization, resolution, fallback and registration.
  // Re-entrant: the fallback creates fonts while holding it.
  std::recursive_mutex& lock() { return lock_; }
  int pooled_font_count() const { return pool_->size(); }
  // Answers of the fallback remembered so far (cleared by registrations and drop_fonts).
  size_t fallback_cache_size() const { return fallback_cache_.size(); }

 protected:
  // The system's message font face (Segoe UI on the Windows versions the engine targets; the
  // shipped font configuration maps it).
  virtual tool::ustring query_system_font() { return tool::ustring(u"Segoe UI"); }

 private:
  // The fallback's choice itself; fallback_font asks the cache first.
  bool choose_fallback_font(tool::handle<gool::font>& out, const tool::ustring& family_list, gool::font* base,
                            const tool::ustring& locale, int script_class, uint32_t code_point);
  bool generic_substitute(const tool::ustring& item, tool::ustring& list, bool& system_item);
  void purge_pool();
  // Unregisters the loaders and forgets the fonts registered from memory.
  void release_memory_fonts();

  std::recursive_mutex lock_;
  sys::com_ptr<ID2D1Factory> d2d_factory_;
  sys::com_ptr<ID2D1Factory1> factory1_;
  sys::com_ptr<ID2D1Factory2> factory2_;
  sys::com_ptr<ID3D11Device> d3d_device_;
  sys::com_ptr<IDWriteFactory> factory_;
  sys::com_ptr<IDWriteFontCollection> system_collection_;
  std::unique_ptr<tool::handle_pool<font>> pool_;
  int insertions_since_purge_ = 0;
  tool::ustring system_font_;
  bool system_font_known_ = false;
  fallback_cache fallback_cache_;

  // Fonts registered from memory, by exact family name.
  tool::hash_table<tool::ustring, tool::handle<memory_font_family>> memory_families_;
  // Loader state: 1 until the loaders are registered, then the registration's result.
  HRESULT loader_status_ = 1;
  tool::array<tool::handle<custom_font_data>> font_files_;
  ResourceFontCollectionLoader* collection_loader_ = nullptr;
  ResourceFontFileLoader* file_loader_ = nullptr;
  friend class ResourceFontCollectionLoader;
  friend class ResourceFontFileLoader;
  friend class ResourceFontFileEnumerator;
};

}  // namespace d2d
