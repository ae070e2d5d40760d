// The root element's say over its top-level window: the attributes read into a record, the initial
// window rectangle computed from them and the creation parameters, and their application after a
// document loads (frame, sizing flags, blur-behind, size limits, size, icon and caption).
#include <algorithm>
#include <cmath>

#include "base/symbol_table.h"
#include "base/url.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/ports/request.h"
#include "graphics/image/image_reader.h"
#include "base/value_text.h"
#include "style/cascade/style.h"
#include "style/selectors/selector_query.h"
#include "style/sheets/element_cascade.h"
#include "style/values/length_text.h"
#include "style/values/pixels.h"
#include "view/host_view.h"
#include "view/iwindow.h"
#include "view/popup_placement.h"

namespace html {

namespace {

// Interned symbols of the root attributes. The initializer in names() fills the fields by
// position, so both lists must keep the same order.
struct attribute_names {
  uint32_t frame, custom_frame, resizable, resizeable, minimizable, maximizable, blur_behind;
  uint32_t width, height, min_width, min_height, max_width, max_height, icon;
};

const attribute_names& names() {
  // Interned once, on the first call, and shared by later ones.
  static const attribute_names n{
      tool::intern_symbol("window-frame"),      tool::intern_symbol("custom-frame"),
      tool::intern_symbol("window-resizable"),  tool::intern_symbol("resizeable"),
      tool::intern_symbol("window-minimizable"), tool::intern_symbol("window-maximizable"),
      tool::intern_symbol("window-blurbehind"), tool::intern_symbol("window-width"),
      tool::intern_symbol("window-height"),     tool::intern_symbol("window-min-width"),
      tool::intern_symbol("window-min-height"), tool::intern_symbol("window-max-width"),
      tool::intern_symbol("window-max-height"), tool::intern_symbol("window-icon")};
  return n;
}

// Gives the position of v in the list, or `other` when it is not there. The order of the words is
// therefore part of the result: inserting one shifts the numbers of those after it.
int32_t word_index(tool::wchars v, std::initializer_list<const char16_t*> words, int32_t other) {
  int32_t i = 0;
  for (const char16_t* w : words) {
    if (v == tool::wchars(w)) return i;
    ++i;
  }
  return other;
}

void read_length(const attribute_list& a, uint32_t name, length_triple& out) {
  tool::ustring text;
  // A missing attribute or a text that gives no length leaves `out` as it was. Unlike the frame
  // and flag attributes, lengths are not looked up in the style variables.
  if (!a.get(name, text)) return;
  length_triple l;
  parse_length(l, text(), as_pixels);
  if (!l.is_undefined()) out = l;
}

// The root's attribute, else the style variable of the same name in the root's used style (an
// application can describe its window in its style sheet); false when neither is there.
bool root_attribute_or_variable(host_view* v, element* root, uint32_t name, tool::ustring& out) {
  // The attribute wins even when its text is empty.
  if (root->attributes.get(name, out)) return true;
  style* s = as_style_record(root->used_style_for(v));
  if (!s) return false;
  tool::value val = s->variables.get(name);
  if (val.is_undefined()) return false;
  // A value without characters, such as a number, is taken in its printed form.
  out = val.get_chars().length ? tool::ustring(val.get_chars()) : tool::ansi_to_ustring(tool::to_string(val)());
  return true;
}

// A boolean of root_attribute_or_variable: 1 or 0, 255 when neither is there.
int32_t root_flag(host_view* v, element* root, uint32_t name) {
  tool::ustring text;
  if (!root_attribute_or_variable(v, root, name, text)) return 255;
  tool::wchars w = text();
  // Any other text counts as yes, an empty one included, so the bare attribute switches the flag
  // on.
  return w == u"false" || w == u"no" || w == u"off" ? 0 : 1;
}

constexpr int32_t MAX_WINDOW_SIDE = 32767;

bool given(int32_t v) { return v != ATTRIBUTE_NOT_GIVEN; }
// SIZE_ZERO is how the creation parameters ask for a size of 0.
int32_t given_size(int32_t v) { return v == window_creation::SIZE_ZERO ? 0 : v; }

}  // namespace

// Fills the record from the root element. Without a document nothing is written, and frame, blur
// and lengths are written only when found, so callers pass a fresh record. The three flags are
// always written, with 255 for not given.
void host_view::read_window_attributes(window_attributes& out) {
  if (!doc_) return;
  const attribute_list& a = doc_->attributes;
  const attribute_names& n = names();
  tool::ustring text;
  if (root_attribute_or_variable(this, doc_, n.frame, text)) {
    // The position in the list is the frame type: "solid" gives 2, and an unknown word gives 0.
    out.frame_type = word_index(text(), {u"default", u"transparent", u"solid", u"solid-with-shadow", u"extended"}, 0);
  } else if (a.get(n.custom_frame, text)) {
    // Read only when window-frame is given neither as attribute nor as variable. Words not named
    // here, and an empty text, give type 1.
    tool::wchars v = text();
    if (v == u"false" || v == u"none")
      out.frame_type = 0;
    else if (v == u"solid" || v == u"glassy")
      out.frame_type = 2;
    else if (v == u"solid-with-shadow")
      out.frame_type = 3;
    else
      out.frame_type = 1;
  }
  out.resizable = root_flag(this, doc_, n.resizable);
  // The other spelling counts only when window-resizable is given nowhere.
  if (out.resizable == 255 && a.exist(n.resizeable)) out.resizable = a.get_bool(n.resizeable, false) ? 1 : 0;
  out.minimizable = root_flag(this, doc_, n.minimizable);
  out.maximizable = root_flag(this, doc_, n.maximizable);
  if (root_attribute_or_variable(this, doc_, n.blur_behind, text))
    out.blur_behind =
        word_index(text(), {u"none", u"ultra-dark", u"dark", u"light", u"ultra-light", u"custom"}, 5);
  read_length(a, n.width, out.width);
  read_length(a, n.height, out.height);
  read_length(a, n.min_width, out.min_width);
  read_length(a, n.min_height, out.min_height);
  read_length(a, n.max_width, out.max_width);
  read_length(a, n.max_height, out.max_height);
}

// Finds the area a new window is placed in: the requested monitor's, with monitor 0 as fallback,
// then the one for the parent, the owner's window or the view's own window. With none of these the
// result is empty, and sizes derived from it are 0.
gool::rect host_view::window_area(const window_creation& p) {
  gool::rect area;
  if (given(p.monitor) && window_) {
    if (!window_->monitor_work_area(p.monitor, area)) window_->monitor_work_area(0, area);
    if (!area.empty()) return area;
  }
  iwindow* ref = p.parent;
  if (!ref) {
    if (tool::handle<view> o = owner()) ref = static_cast<host_view*>(o.ptr())->native_window();
  }
  if (!ref) ref = window_;
  if (!ref) return {0, 0, 0, 0};
  return ref->work_area(ref == window_ ? gool::rect() : ref->window_rect());
}

// Converts a length to whole pixels, in device pixels when `device` is set and otherwise in dips.
// `base` is the size handed to the conversion, the work area for both callers here. An undefined
// length gives 0, which callers treat as no size.
int32_t host_view::length_in_pixels(const length_triple& l, gool::size base, bool horizontal, bool device) {
  if (!doc_ || l.is_undefined()) return 0;
  element_context ctx(this, doc_.ptr());
  float px = 0;
  if (device) {
    pixels conv(ctx, l, base_size{base.x, base.y});
    px = horizontal ? conv.width_px() : conv.height_px();
  } else {
    dips conv(ctx, l, base_size{base.x, base.y});
    px = horizontal ? conv.width_px() : conv.height_px();
  }
  // Sizes beyond any screen are kept within what a window rectangle can hold.
  return int32_t(std::clamp(std::lround(px), -1000000L, 1000000L));
}

void host_view::calc_window_rect(gool::rect& out, const window_creation& p) {
  gool::rect area = window_area(p);
  // Without a given size the window takes half the area, so 1920 by 1040 gives 960 by 520.
  int32_t width = given(p.width) ? given_size(p.width) : area.width() / 2;
  int32_t height = given(p.height) ? given_size(p.height) : area.height() / 2;
  int32_t x = given(p.x) ? p.x : 0, y = given(p.y) ? p.y : 0;
  gool::rect r{x, y, x + width, y + height};
  // A missing x centres the window on both axes, and a given y is then dropped. In an area from 0
  // to 1920, a width of 960 gives left 960 - 480 = 480 and right 1440.
  if (!given(p.x)) {
    r.left = (area.left + area.right) / 2 - width / 2;
    r.right = r.left + width;
    r.top = (area.top + area.bottom) / 2 - height / 2;
    r.bottom = r.top + height;
  }
  r = fit_rect_into(r, area);
  if (!doc_) {
    out = r;
    return;
  }
  window_attributes wa;
  read_window_attributes(wa);
  if (wa.width.is_undefined() && given(p.width)) wa.width = length_triple::make(given_size(p.width), tool::px);
  if (wa.height.is_undefined() && given(p.height))
    wa.height = length_triple::make(given_size(p.height), tool::px);
  // Only a missing width brings in the document's size. With a width in the parameters, the
  // rectangle computed above stands and the size attributes do not change it.
  if (!given(p.width)) {
    if (window_) face_.reset_resolution();
    // Pending style and layout changes are worked off first, so that the document is measured in
    // its current state.
    update_now(false);
    gool::size base{area.width(), area.height()};
    int32_t cw = wa.width.is_undefined() ? doc_->preferred_width(this, area.width())
                                         : length_in_pixels(wa.width, base, true, true);
    // The width must be set before the height is measured, because wrapped content gets taller as
    // it gets narrower.
    doc_->set_width(this, cw);
    int32_t ch = wa.height.is_undefined() ? std::max(0, doc_->preferred_height(this, area.height()))
                                          : length_in_pixels(wa.height, base, false, true);
    // A side that comes out as 0 or less falls back to 300 by 150.
    r = {x, y, x + (cw > 0 ? cw : 300), y + (ch > 0 ? ch : 150)};
  }
  if (window_) {
    window_->set_frame_type(given(wa.frame_type) ? wa.frame_type : 0);
    // With frame type 0 the size so far is that of the content, and the frame is added around it:
    // insets of 8, 31, 8 and 8 turn 300 by 150 into 316 by 189. The type has to be set before the
    // insets are read.
    if (window_->frame_type() == 0) {
      gool::rect in = window_->frame_insets();
      r = r.inflate(in.left, in.top, in.right, in.bottom);
    }
  }
  // The number from 1 to 9 names a reference point, and the window's point is laid on the same
  // point of the area. A negative number uses the parent's or owner's window instead, if there is
  // one: -5 puts point 5 on point 5 of that window. A given x rules alignment out.
  if (!given(p.x) && p.alignment != 0 && p.alignment >= -9 && p.alignment <= 9) {
    int k = std::abs(p.alignment);
    gool::rect ref = area;
    if (p.alignment < 0) {
      iwindow* pw = p.parent;
      if (!pw) {
        if (tool::handle<view> o = owner()) pw = static_cast<host_view*>(o.ptr())->native_window();
      }
      if (pw) ref = pw->window_rect();
    }
    r = fit_rect_into(place_reference_point(r, k, reference_point(ref, k)), area);
  }
  out = r;
}

bool host_view::apply_window_attributes(element* from) {
  if (!window_ || !doc_) return false;
  if (window_kind_ != POPUP_WINDOW && window_kind_ != TOOL_WINDOW && window_kind_ != FRAME_WINDOW &&
      window_kind_ != DIALOG_WINDOW)
    return false;
  window_attributes wa;
  read_window_attributes(wa);
  if (given(wa.frame_type)) use_custom_frame(wa.frame_type);
  // The resizable flag also decides for the two buttons unless they have their own. Resizable 0
  // with minimizable 1 gives a window that can be minimized but not maximized.
  if (wa.resizable != 255) {
    resizable_ = wa.resizable;
    window_->set_resizable(wa.resizable != 0);
    window_->set_minimizable((wa.minimizable != 255 ? wa.minimizable : wa.resizable) != 0);
    window_->set_maximizable((wa.maximizable != 255 ? wa.maximizable : wa.resizable) != 0);
  } else {
    if (wa.minimizable != 255) window_->set_minimizable(wa.minimizable != 0);
    if (wa.maximizable != 255) window_->set_maximizable(wa.maximizable != 0);
  }
  // The comparison keeps a repeated call with the same value from running the media change again.
  if (given(wa.blur_behind) && wa.blur_behind != blur_behind_) {
    blur_behind_ = wa.blur_behind;
    on_media_change();
  }
  gool::rect area = window_->work_area(gool::rect());
  gool::size base{area.width(), area.height()};
  // Limits and sizes of 0 or less are no size at all: the pair is left alone.
  auto size_of = [&](const length_triple& w, const length_triple& h, bool device, gool::size& out) {
    // Width and height count only as a pair; one alone changes nothing.
    if (w.is_undefined() || h.is_undefined()) return false;
    out = {length_in_pixels(w, base, true, device), length_in_pixels(h, base, false, device)};
    return out.x > 0 && out.y > 0;
  };
  gool::size s;
  // The limits are passed in dips, the size below in device pixels.
  if (size_of(wa.min_width, wa.min_height, false, s)) window_->set_min_size(s);
  if (size_of(wa.max_width, wa.max_height, false, s)) window_->set_max_size(s);
  if (size_of(wa.width, wa.height, true, s)) {
    // No window system takes a side beyond 16 bits.
    s = {std::min(s.x, MAX_WINDOW_SIDE), std::min(s.y, MAX_WINDOW_SIDE)};
    // The window keeps its position; only its size changes.
    gool::point at = window_->window_position();
    window_->set_window_rect(gool::rect{at.x, at.y, at.x + s.x, at.y + s.y});
    window_placed_ = 0;
  }
  tool::ustring icon;
  if (doc_->attributes.get(names().icon, icon) && icon.length() > 0)
    load_window_icon(tool::ustring_to_ansi(icon()));
  if (from) {
    if (element* title = select_first_element(this, from, tool::wchars(u"head>title"), false, false))
      window_->set_caption(title->text_content());
  }
  return true;
}

void host_view::use_custom_frame(int32_t type) {
  if (window_) window_->set_frame_type(type);
}

tool::string host_view::window_icon_url(const tool::string& url) {
  // A data: URL carries the image itself, so there is nothing to resolve. Others are combined with
  // the document's URL.
  if (url().starts_with(tool::chars("data:"))) return url;
  html::document* d = as_document(doc_.ptr());
  tool::string base = d ? d->url().compose() : tool::string();
  return tool::combine_url(base(), url());
}

bool host_view::load_window_icon(const tool::string& url) {
  if (!doc_ || !window_) return false;
  tool::handle<html::request> rq(new html::request(window_icon_url(url), DATA_IMAGE));
  // The weak handle does not keep the view alive while the image loads; the callback gives up when
  // the view is gone.
  tool::weak_handle<view> self(this);
  rq->add_callback([self](html::request* done) {
    tool::handle<view> v = self.lock();
    // A failed or empty answer leaves the window's icon as it is.
    if (!v || !done->succeeded() || done->data.length() == 0) return true;
    auto* hv = static_cast<host_view*>(v.ptr());
    tool::handle<gool::image> img = gool::load_image_from_bytes(
        tool::bytes(done->data.head(), done->data.length()), done->url(), hv->document());
    if (img && hv->native_window()) hv->native_window()->set_icon(img.ptr());
    return true;
  });
  // The result is that of request() and does not tell whether an icon was set, which is up to the
  // callback.
  return request(rq.ptr());
}

}  // namespace html
