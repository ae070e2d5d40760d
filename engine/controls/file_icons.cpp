#include "controls/file_icons.h"
#include "base/async/task.h"
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/document.h"
#include "dom/element_state.h"
#include "dom/tag_table.h"
#include "graphics/image/bitmap.h"
#include "graphics/image/file_icon_list.h"
#include "sys/shell/shell_item.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// Icon sizes by "icon-size": 0 the system's small default, 1 small, 2 large, 3 extra large, 4 jumbo.
int32_t icon_size_of(element* el) {
  tool::ustring t = element_attribute_string(el, tool::chars("icon-size"));
  if (t == u"small") return 1;
  if (t == u"large") return 2;
  if (t == u"x-large") return 3;
  if (t == u"xx-large") return 4;
  return 0;
}
int32_t thumbnail_pixels(int32_t size) {
  switch (size) {
    case 1: return 16;
    case 2: return 32;
    case 3: return 48;
    case 4: return 256;
    default: return 96;  // the shell's usual thumbnail
  }
}

// Pictures of local files are for local documents only: a document from a network host learns
// nothing of the machine's files.
bool may_read_files(element* el) {
  element* doc = el ? el->get_document() : nullptr;
  auto* d = doc ? tool::type_cast<document>(doc) : nullptr;
  if (!d) return true;
  const tool::url& u = d->url();
  return u.protocol.is_empty() || u.protocol == "file" || u.protocol == "res" || u.protocol == "data";
}

class thumbnail_task : public tool::async::task {
 public:
  thumbnail_task(filethumbnail_ctl* c, tool::ustring path, int32_t pixels) : owner_(c), path_(path), pixels_(pixels) {}
  void run() override { picture_ = shell_picture(path_, pixels_, false, true); }
  void on_done(int) override { owner_->thumbnail_done(picture_); }

 private:
  tool::handle<filethumbnail_ctl> owner_;
  tool::ustring path_;
  int32_t pixels_;
  tool::handle<gool::image> picture_;
};

}  // namespace

tool::handle<gool::image> shell_picture(const tool::ustring& path, int32_t pixels, bool name_only, bool thumbnail) {
  if (!path.length() || pixels <= 0) return {};
  std::u16string wide(path().start, path().length);
  IShellItemImageFactory* factory = nullptr;
  if (FAILED(SHCreateItemFromParsingName(reinterpret_cast<LPCWSTR>(wide.c_str()),
                                         name_only ? sys::name_only_binding() : nullptr, IID_IShellItemImageFactory,
                                         reinterpret_cast<void**>(&factory))) ||
      !factory)
    return {};
  HBITMAP dib = nullptr;
  HRESULT hr = factory->GetImage(SIZE{pixels, pixels}, thumbnail ? SIIGBF_THUMBNAILONLY : SIIGBF_ICONONLY, &dib);
  factory->Release();
  if (FAILED(hr) || !dib) return {};
  tool::handle<gool::image> picture(new gool::bitmap(dib, true));
  DeleteObject(dib);
  return picture;
}

gool::image* fileicon_ctl::get_image(view* v, element* el) {
  tool::ustring name = element_attribute_string(el, tool::chars("filename"));
  if (name == u" ") {
    image = nullptr;
    file_name = name;
    return nullptr;
  }
  if (!name.length() && el->tag == TAG_TEXT) {
    if (element* p = el->parent_element()) name = element_attribute_string(p, tool::chars("filename"));
    if (!name.length()) name = el->text_content();
  }
  int32_t size = icon_size_of(el);
  if (name == file_name && size == icon_size && state != 0 && state != 255) return image.ptr();
  file_name = name;
  icon_size = size;
  state = 1;
  if (!name.length()) {
    image = nullptr;
    return nullptr;
  }
  if (!may_read_files(el) && !by_name_only()) {
    image = nullptr;
  } else {
    load(v, el);
  }
  if (image)
    clear_states(v, el, state_bits::INVALID);
  else
    set_states(v, el, state_bits::INVALID);
  return image.ptr();
}

void fileicon_ctl::load(view*, element*) {
  // "icon-size" to the shell's image-list sizes: small, large, extra large, jumbo, else the
  // system small icons.
  static const int lists[5] = {SHIL_SYSSMALL, SHIL_SMALL, SHIL_LARGE, SHIL_EXTRALARGE, SHIL_JUMBO};
  gool::icon::file_icon_list* list = gool::icon::file_icon_list_of(lists[icon_size >= 0 && icon_size < 5 ? icon_size : 0]);
  image = list ? tool::handle<gool::image>(list->get(file_name, !by_name_only()).ptr()) : nullptr;
}

bool fileicon_ctl::set_value(view* v, element* el, const tool::value& val) {
  el->attributes.set(tool::intern_symbol("filename"), tool::value_to_text(val));
  repaint(v, el);
  return true;
}

bool fileicon_ctl::get_value(view*, element* el, tool::value& out) {
  out = tool::value(element_attribute_string(el, tool::chars("filename")));
  return true;
}

bool filethumbnail_ctl::attach(view* v, element* el) {
  owner = v;
  element_ = el;
  return true;
}

void filethumbnail_ctl::detach(view* v, element* el) {
  element_ = nullptr;
  ctl::detach(v, el);
}

void filethumbnail_ctl::load(view* v, element* el) {
  image = nullptr;
  if (!may_read_files(el)) return;
  tool::handle<thumbnail_task> t(new thumbnail_task(this, file_name, thumbnail_pixels(icon_size)));
  if (!t->start()) return;
  set_states(v, el, state_bits::BUSY);
}

void filethumbnail_ctl::thumbnail_done(tool::handle<gool::image> picture) {
  tool::handle<view> v = owner.lock();
  host_view* hv = live_view(v.ptr());
  if (!hv || !element_) return;
  tool::handle<filethumbnail_ctl> self(this);
  // The element may go before the call runs: the call looks at the attachment on the view's thread.
  hv->post_functor(
      [self, picture, v] {
        element* el = self->element_;
        if (!el) return true;
        tool::handle<element> hold(el);
        self->image = picture;
        clear_states(v.ptr(), el, picture ? state_bits::BUSY | state_bits::INVALID : state_bits::BUSY);
        repaint(v.ptr(), el);
        return true;
      },
      false);
}

void register_file_icon_behaviors() {
  behavior_registry::register_factory(new control_factory<fileicon_ctl>("file-icon"));
  behavior_registry::register_factory(new control_factory<shellicon_ctl>("shell-icon"));
  behavior_registry::register_factory(new control_factory<filethumbnail_ctl>("file-thumbnail"));
}

}  // namespace behavior
}  // namespace html
