// Inside the gdi family only: the registry of live GDI objects. A handle is the object's address;
// every call looks its handle up here by kind, so a stale or foreign handle is refused.
#pragma once

#include <mutex>
#include <unordered_map>

#include "sys/dwrite/dwrite.h"
#include "sys/gdi/gdi.h"

namespace sys::gdi_objects {

enum class kind { bitmap, dc, icon, brush, font };

struct gdi_object {
  kind k;
  virtual ~gdi_object() = default;
  explicit gdi_object(kind kk) : k(kk) {}
};

struct dc_object : gdi_object {
  HGDIOBJ selected = nullptr;  // the bitmap
  HGDIOBJ font = nullptr;
  sys::dc_device* device = nullptr;  // owned: a printer's page, for device contexts made for one
  dc_object() : gdi_object(kind::dc) {}
  ~dc_object() override { delete device; }
};

// A logical font and the face it was matched to when it was made.
struct font_object : gdi_object {
  LOGFONTW logical{};
  sys::com_ptr<IDWriteFont> font;
  sys::com_ptr<IDWriteFontFace> face;
  float em_pixels = 0;
  font_object() : gdi_object(kind::font) {}
};

std::mutex& registry_lock();
std::unordered_map<void*, gdi_object*>& registry();
void* enlist(gdi_object* o);
// GetObject of a font: the LOGFONTW, or the LOGFONTA with the face name in UTF-8 (the ANSI code
// page); the bytes written, or the size needed without `out`, 0 for a short buffer.
int copy_logical_font(const font_object& f, int size, void* out, bool ansi);
bool destroy(void* h, kind k);

template <typename T>
T* find(void* h, kind k) {
  if (!h) return nullptr;
  std::lock_guard<std::mutex> g(registry_lock());
  auto it = registry().find(h);
  return it != registry().end() && it->second->k == k ? static_cast<T*>(it->second) : nullptr;
}

}  // namespace sys::gdi_objects
