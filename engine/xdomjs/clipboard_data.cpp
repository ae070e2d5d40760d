/*
 * Turns a script object into a clipboard data set and a set back into a script object. Reading
 * goes through clip_prop, which owns each property value for the length of its if statement.
 * Getters and conversions can run script, and an exception from one abandons the whole set, so the
 * caller gets either a complete set or an error. The way back walks the items and switches on
 * their kind, passing over kinds it does not know. The two directions are not exact mirrors: a
 * link given as a string comes back as an object, and a single file path as an array.
 */
#include "xdomjs/clipboard_data.h"

#include "base/utf.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/graphics_class.h"

namespace qjs {

namespace {

// A property value the caller frees; a getter's exception becomes an om error.
struct clip_prop {
  JSContext* ctx;
  JSValue v;
  clip_prop(JSContext* c, JSValueConst obj, const char* name) : ctx(c), v(JS_GetPropertyStr(c, obj, name)) {
    // Throwing from a constructor means the destructor does not run, which loses nothing here: the
    // exception marker holds no reference to free.
    if (JS_IsException(v)) throw om::js_error();
  }
  ~clip_prop() { JS_FreeValue(ctx, v); }
  // Only undefined counts as missing; a null property is present and goes through the conversion
  // of its kind.
  bool given() const { return !JS_IsUndefined(v); }
};


}  // namespace

tool::handle<html::clipboard::data> script_to_clipboard_data(JSContext* ctx, JSValueConst obj) {
  namespace cb = html::clipboard;
  if (!JS_IsObject(obj)) throw om::type_error("data object expected");
  tool::handle<cb::data> set(new cb::data());
  if (clip_prop text(ctx, obj, "text"); text.given())
    set->set_item(new cb::text_item(value_to_wstring(ctx, text.v)));
  if (clip_prop html(ctx, obj, "html"); html.given()) {
    tool::handle<cb::html_item> it(new cb::html_item());
    it->html = value_to_string(ctx, html.v);
    set->set_item(it.ptr());
  }
  if (clip_prop link(ctx, obj, "link"); link.given()) {
    tool::ustring url, caption;
    if (JS_IsObject(link.v)) {
      clip_prop u(ctx, link.v, "url"), c(ctx, link.v, "caption");
      if (u.given()) url = value_to_wstring(ctx, u.v);
      // The caption falls back to the URL only when it is missing; an empty caption given by the
      // script is kept.
      caption = c.given() ? value_to_wstring(ctx, c.v) : url;
    } else {
      url = caption = value_to_wstring(ctx, link.v);
    }
    set->set_item(new cb::link_item(caption, url));
  }
  if (clip_prop json(ctx, obj, "json"); json.given()) {
    JSValue s = JS_JSONStringify(ctx, json.v, JS_UNDEFINED, JS_UNDEFINED);
    if (JS_IsException(s)) throw om::js_error();
    // JS_JSONStringify gives undefined for values JSON cannot express, such as a function; the
    // item is then added with empty text.
    tool::string text = JS_IsUndefined(s) ? tool::string() : value_to_string(ctx, s);
    JS_FreeValue(ctx, s);
    set->set_item(new cb::json_item(text));
  }
  if (clip_prop file(ctx, obj, "file"); file.given()) {
    tool::array<tool::ustring> paths;
    if (JS_IsArray(ctx, file.v) > 0) {
      clip_prop length(ctx, file.v, "length");
      int64_t n = 0;
      if (JS_ToInt64(ctx, &n, length.v) < 0) throw om::js_error();
      // Elements are read by a uint32_t index, so the count is capped to keep the cast below from
      // wrapping. A length of zero or less skips the loop.
      for (int64_t i = 0; i < n && i < int64_t(UINT32_MAX); ++i) {
        JSValue p = JS_GetPropertyUint32(ctx, file.v, uint32_t(i));
        if (JS_IsException(p)) throw om::js_error();
        // Holes, undefined and null entries are skipped, so [ "a", null, "b" ] gives two paths.
        if (!JS_IsUndefined(p) && !JS_IsNull(p)) paths.push(value_to_wstring(ctx, p));
        JS_FreeValue(ctx, p);
      }
    } else {
      paths.push(value_to_wstring(ctx, file.v));
    }
    // An empty array, or one with nothing but skipped entries, adds no file item at all.
    if (paths.length()) set->set_item(new cb::file_item(paths));
  }
  if (clip_prop image(ctx, obj, "image"); image.given()) {
    gool::image* img = unwrap_image(ctx, image.v);
    tool::handle<gool::bitmap> pixels = img ? img->get_bitmap(nullptr, img->size()) : nullptr;
    // Unlike a missing property, a value that yields no image or no bitmap is an error, so a drag
    // does not start with its picture silently left out.
    if (!pixels) throw om::type_error("image expected");
    set->set_item(new cb::image_item(pixels.ptr()));
  }
  return set;
}

JSValue clipboard_data_to_script(JSContext* ctx, html::clipboard::data* set) {
  namespace cb = html::clipboard;
  JSValue obj = JS_NewObject(ctx);
  if (JS_IsException(obj)) throw om::js_error();
  // JS_SetPropertyStr takes over the value, so nothing passed to put is freed here. If two items
  // have the same kind, the later one replaces the earlier property.
  auto put = [&](const char* name, JSValue v) { JS_SetPropertyStr(ctx, obj, name, v); };
  for (const tool::handle<cb::item>& it : set->items) {
    if (!it) continue;
    switch (it->kind) {
      case cb::CF_KIND_TEXT:
        put("text", new_string_from_wide(ctx, static_cast<cb::text_item*>(it.ptr())->text()));
        break;
      case cb::CF_KIND_HTML:
        put("html", new_string(ctx, static_cast<cb::html_item*>(it.ptr())->html()));
        break;
      case cb::CF_KIND_LINK: {
        auto* l = static_cast<cb::link_item*>(it.ptr());
        JSValue link = JS_NewObject(ctx);
        JS_SetPropertyStr(ctx, link, "url", new_string_from_wide(ctx, l->url()));
        JS_SetPropertyStr(ctx, link, "caption", new_string_from_wide(ctx, l->caption()));
        put("link", link);
        break;
      }
      case cb::CF_KIND_JSON: {
        const tool::string& text = static_cast<cb::json_item*>(it.ptr())->utf8;
        JSValue v = JS_ParseJSON(ctx, text.c_str(), text.length(), "<data>");
        if (JS_IsException(v)) {  // text that is not JSON stays text
          // The failed parse left an exception pending on the context; it has to be taken off and
          // freed before the text is used instead, or it would surface in unrelated script.
          JS_FreeValue(ctx, JS_GetException(ctx));
          v = new_string(ctx, text());
        }
        put("json", v);
        break;
      }
      case cb::CF_KIND_FILE: {
        auto* f = static_cast<cb::file_item*>(it.ptr());
        JSValue list = JS_NewArray(ctx);
        for (int i = 0; i < f->paths.length(); ++i)
          JS_SetPropertyUint32(ctx, list, uint32_t(i), new_string_from_wide(ctx, f->paths[i]()));
        put("file", list);
        break;
      }
      case cb::CF_KIND_PICTURE:
        put("image", wrap_image(ctx, static_cast<cb::image_item*>(it.ptr())->picture.ptr()));
        break;
      default:
        break;
    }
  }
  return obj;
}

}  // namespace qjs
