// Element.Style: computed values read by property name, run-time declarations written from
// script, the "style" attribute edited as a declaration list, and CSS variables. Camel-case names
// that are not members of the object stand for the style properties they spell.
#include "base/symbol_table.h"
#include "base/utf.h"
#include "base/xjson.h"
#include "dom/attribute_names.h"
#include "dom/css_property.h"
#include "dom/document.h"
#include "graphics/cursor.h"
#include "paint/image_layer_painter.h"
#include "style/cascade/style.h"
#include "style/cascade/style_values.h"
#include "style/sheets/inline_style.h"
#include "style/sheets/style_prop_list.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/element_geometry.h"
#include "xdomjs/function_list.h"
#include "xdomjs/graphics_class.h"
#include "view/host_view.h"

namespace qjs {

namespace {
// Gives script a style object for an element, with three kinds of access. Reads go through
// computed(), which updates the view before it hands out the element's style; writes by property
// name become run-time declarations and update the view at once; cssText works on the "style"
// attribute itself, and removeProperty edits both. A name that is no ordinary member reaches the
// exotic hook, which turns it into a getter and setter pair carrying the CSS property id as its
// magic number. The element behind the object is looked up anew in each call, inside member(),
// where script errors are thrown.
int style_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
// With the other hooks null, QuickJS builds reads and writes of CSS names from the getter and
// setter that this one hook describes. The table stands before style_class because the class
// record takes its address.
JSClassExoticMethods style_exotic = {&style_get_own_property, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
}  // namespace

script_class style_class{"Style", &finalize_companion<style_class>, &style_exotic};

namespace {

using html::element;

element* style_element(JSValueConst this_val) { return companion_element(this_val, style_class); }

// Can be null. Callers either test it or pass it on unchanged, as the attribute writers do.
html::view* style_view_of(JSContext* ctx) { return xcontext(ctx).view(); }

// Expects the hyphenated CSS spelling: unlike the exotic hook, nothing here converts camel case.
// An empty name answers -1 without a lookup, and callers treat any negative id as unknown.
int property_id(const tool::string& name) { return name.length() ? html::css_property::lookup(name()) : -1; }

// The element's computed style, brought up to date; null without a view or document.
html::style* computed(JSContext* ctx, element* el) {
  html::view* v = style_view_of(ctx);
  if (!v || !el->get_document()) return nullptr;
  // Must come before the style is fetched, so that a script which has just changed something reads
  // values that include its change.
  v->update_now(false);
  html::style_port* s = el->used_style_for(v);
  // The port may be something other than a full style, so the cast is made after is_style() has
  // confirmed it.
  return s && s->is_style() ? static_cast<html::style*>(s) : nullptr;
}

// The id must already be known to be valid; both callers rule out negative ids first. Undefined
// means there was no computed style to read.
JSValue property_value(JSContext* ctx, element* el, int id) {
  html::style* s = computed(ctx, el);
  if (!s) return JS_UNDEFINED;
  return value_to_script(ctx, html::get_style_property(*s, id));
}

// The result is true whatever the text is, so the false a script can get from setProperty comes
// from an unknown property name alone.
bool set_property_text(JSContext* ctx, element* el, int id, const tool::ustring& text) {
  el->set_runtime_style_text(id, text());
  // Updating right after the write lets the next statement of the script see the new layout. The
  // declaration is stored even when there is no view or document to update.
  if (html::view* v = style_view_of(ctx); v && el->get_document()) v->update_now(false);
  return true;
}

// The "style" attribute as declarations {name, value}; a later declaration of a name replaces the
// earlier one and goes last.
struct declaration {
  tool::ustring name, value;
};

// Returns a narrower view of the same characters, not a copy, so the caller's text has to outlive
// it. An all-blank input ends with length 0.
tool::wchars trimmed(tool::wchars t) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
  while (t.length && blank(t.start[0])) ++t.start, --t.length;
  while (t.length && blank(t.start[t.length - 1])) --t.length;
  return t;
}

// Splits the attribute at semicolons and each piece at its colon. For example "color:red;
// width:10px; color:blue" gives width:10px and then color:blue, because the second color removes
// the first before it is pushed.
tool::array<declaration> declarations_of(element* el) {
  tool::array<declaration> out;
  // This local string owns the characters that rest and piece point into, so it has to live until
  // the loop ends.
  tool::ustring text = el->attributes.find(html::ATTR_STYLE);
  tool::wchars rest = text();
  while (rest.length) {
    size_t end = 0;
    while (end < rest.length && rest.start[end] != u';') ++end;
    tool::wchars piece(rest.start, end);
    // Steps over the semicolon. When none was found, rest becomes empty and the loop ends after
    // this piece.
    rest = end < rest.length ? tool::wchars(rest.start + end + 1, rest.length - end - 1) : tool::wchars();
    int colon = piece.index_of(u':');
    // Pieces without a colon are dropped, including the empty one between two semicolons.
    if (colon < 0) continue;
    // Splitting at the first colon keeps later ones in the value: "a:b:c" is the name "a" with the
    // value "b:c".
    tool::ustring name(trimmed(tool::wchars(piece.start, size_t(colon))));
    tool::ustring value(trimmed(tool::wchars(piece.start + colon + 1, piece.length - size_t(colon) - 1)));
    // Each push is preceded by this search, so the list holds at most one entry of a name and the
    // first match can end the loop.
    for (int i = 0; i < out.length(); ++i)
      if (out[i].name == name) {
        out.remove(i);
        break;
      }
    out.push(declaration{name, value});
  }
  return out;
}

// The reverse of declarations_of, without blanks and without a closing semicolon: width 10px and
// color blue give "width:10px;color:blue". An empty list gives empty text, which removeProperty
// then writes as the attribute.
tool::ustring declarations_text(const tool::array<declaration>& list) {
  tool::ustring text;
  for (int i = 0; i < list.length(); ++i) {
    if (i) text += u";";
    text += list[i].name;
    text += u":";
    text += list[i].value;
  }
  return text;
}

// Takes over the caller's reference and frees it, so a fresh result can be passed straight in.
// Undefined and null become empty text instead of the words "undefined" and "null".
tool::ustring script_text(JSContext* ctx, JSValue v) {
  tool::ustring text = JS_IsUndefined(v) || JS_IsNull(v) ? tool::ustring() : value_to_wstring(ctx, v);
  JS_FreeValue(ctx, v);
  return text;
}

JSValue get_property_value(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = value_to_string(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = style_element(this_val);
    int id = property_id(name);
    return id < 0 ? JS_UNDEFINED : property_value(ctx, el, id);
  });
}

JSValue set_property(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = value_to_string(ctx, arg(argc, argv, 0));
  tool::ustring text = value_to_wstring(ctx, arg(argc, argv, 1));
  // JS_ToBool can answer -1 for an exception, hence the comparison with 0 instead of a plain truth
  // test.
  bool important = argc > 2 && JS_ToBool(ctx, argv[2]) > 0;
  return member(ctx, [&] {
    element* el = style_element(this_val);
    int id = property_id(name);
    if (id < 0) return JS_FALSE;
    // The flag travels inside the text, so "red" is handed on as "red !important".
    if (important) text += u" !important";
    return JS_NewBool(ctx, set_property_text(ctx, el, id, text));
  });
}

// The name may be declared in two places, so both are cleared: first the attribute's list, then
// the run-time declaration. The answer is the property's value as text.
JSValue remove_property(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring name = value_to_wstring(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = style_element(this_val);
    html::view* v = style_view_of(ctx);
    tool::array<declaration> list = declarations_of(el);
    bool dropped = false;
    // Runs backwards because remove() moves the later entries down by one.
    for (int i = list.length() - 1; i >= 0; --i)
      if (list[i].name == name) {
        list.remove(i);
        dropped = true;
      }
    // The attribute is rewritten only when an entry went, so removing an absent name leaves its
    // text exactly as it was.
    if (dropped) el->set_attribute(html::ATTR_STYLE, declarations_text(list), v);
    // A name that is no known CSS property may still have been dropped from the attribute above;
    // it has no computed value, so the answer is empty text.
    int id = property_id(tool::ustring_to_utf8(name()));
    if (id < 0) return new_string(ctx, tool::chars());
    tool::ustring old = script_text(ctx, property_value(ctx, el, id));
    // An empty tool::value stored under the id withdraws the run-time declaration, the same way
    // set_cursor clears a cursor.
    if (element* doc = el->get_document(); doc && v)
      el->update_runtime_styles(v, doc, [&](html::style_prop_bag& map) { return map.set_property(uint32_t(id), tool::value()); },
                                true);
    return new_string_from_wide(ctx, old());
  });
}

JSValue pixels_of(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = value_to_string(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = style_element(this_val);
    int id = property_id(name);
    if (id < 0) return JS_UNDEFINED;
    html::style* s = computed(ctx, el);
    if (!s) return JS_UNDEFINED;
    tool::value v = html::get_style_property(*s, id);
    // Values that are not lengths, such as a keyword, have no pixel size and answer undefined.
    if (!v.is_length()) return JS_UNDEFINED;
    double px = v.get_double(0);
    // The integer cast cuts towards zero, so half a pixel with the value's own sign is added
    // first: 2.5 becomes 3.0 and gives 3, -2.5 becomes -3.0 and gives -3, and 2.4 becomes 2.9 and
    // gives 2. The whole device pixels are then converted for the script.
    return JS_NewFloat64(ctx, to_dips(style_view_of(ctx), double(int64_t(px + (px < 0 ? -0.5 : 0.5))), true));
  });
}

JSValue color_of(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = value_to_string(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = style_element(this_val);
    int id = property_id(name);
    // An unknown name skips the style update altogether and shares the undefined answer with a
    // missing style.
    html::style* s = id < 0 ? nullptr : computed(ctx, el);
    if (!s) return JS_UNDEFINED;
    tool::value v = html::get_style_property(*s, id);
    return v.is_color() ? new_color(ctx, tool::color(v.color())) : JS_UNDEFINED;
  });
}

// The picture a style image property shows for the element, as painting picks it: the layers'
// images (an image element's own picture or a control's first), or the list marker's image.
JSValue image_of(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::string name = value_to_string(ctx, arg(argc, argv, 0));
  return member(ctx, [&]() -> JSValue {
    element* el = style_element(this_val);
    // The three names are compared as given, in hyphenated form; any other name answers null.
    bool background = name == "background-image", foreground = name == "foreground-image";
    bool marker = name == "list-style-image";
    if (!background && !foreground && !marker) return JS_NULL;
    html::style* s = computed(ctx, el);
    if (!s) return JS_NULL;
    html::view* v = style_view_of(ctx);
    gool::image* img = nullptr;
    if (marker) {
      // A list marker has a single image and no layer of its own. Putting it into a temporary
      // layer, with everything else at its defaults, lets layer_image choose the picture by the
      // same rules as for the other two.
      html::image_layer layer;
      layer.image = s->list_style_image;
      img = html::layer_image(*s, v, layer, false, el);
    } else {
      img = html::layer_image(*s, v, foreground ? s->foreground : s->background, foreground, el);
    }
    return img ? wrap_image(ctx, img) : JS_NULL;
  });
}

// A bitmap with a hot spot becomes the element's run-time cursor; anything else clears it.
JSValue set_cursor(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = style_element(this_val);
    // A missing or unsuitable argument leaves no bitmap, and the handle c below stays null, which
    // selects the clearing path.
    gool::image* img = unwrap_image(ctx, arg(argc, argv, 0));
    int32_t x = 0, y = 0;
    if (argc > 1) JS_ToInt32(ctx, &x, argv[1]);
    if (argc > 2) JS_ToInt32(ctx, &y, argv[2]);
    tool::handle<gool::cursor> c;
    if (img && img->is_bitmap()) c = gool::cursor::from_image(img, gool::point(x, y), tool::ustring());
    html::view* v = style_view_of(ctx);
    element* doc = el->get_document();
    // Without a view and a document nothing is stored, although the call still answers true.
    if (v && doc) {
      // One value serves both cases: the cursor as a resource, or an empty value that removes the
      // declaration. The !c passed below marks the removal.
      tool::value declared = c ? tool::value::make_resource(c.ptr()) : tool::value();
      el->update_runtime_styles(
          v, doc, [&](html::style_prop_bag& map) { return map.set_property(uint32_t(html::css_property::PROP_CURSOR), declared); },
          !c);
      v->update_now(false);
      // Requested after the style update, so that a pointer already resting on the element can
      // pick up the new cursor. Views that are not a host_view have no such request and are passed
      // over.
      if (auto* hv = dynamic_cast<html::host_view*>(v)) hv->post_mouse_recheck(true);
    }
    return JS_TRUE;
  });
}

// Parses the attribute and joins it again, so the text comes back tidied: " color : red ; " reads
// as "color:red", and repeated names appear once.
JSValue get_css_text(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return new_string_from_wide(ctx, declarations_text(declarations_of(style_element(this_val)))()); });
}

// Replaces the whole attribute with the text as given. Tidying happens when it is read, not here.
JSValue set_css_text(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    style_element(this_val)->set_attribute(html::ATTR_STYLE, text, style_view_of(ctx));
    return JS_UNDEFINED;
  });
}

// A variable value as the style sheet parser reads it; false when it does not parse.
bool parse_variable_value(element* el, const tool::ustring& text, tool::value& out) {
  element* doc = el->get_document();
  // The parser needs a real document, and the cast below is valid only once is_document() has said
  // so.
  if (!doc || !doc->is_document()) return false;
  // The text is parsed as the value of a made-up variable "v", which borrows the inline style
  // parser for a single value.
  tool::ustring decl(u"--v:");
  decl += text;
  tool::handle<html::inline_style_prop_list> list = html::parse_inline_style(static_cast<html::document*>(doc), decl);
  // Exactly one variable must come out. A text such as "1;--w:2" would declare a second one and is
  // refused.
  if (!list || list->variables.size() != 1) return false;
  out = list->variables.value(0);
  return !out.is_undefined();
}

// The throwing form, for variable(). The loop in variables() calls parse_variable_value directly,
// because it has atoms to release before it may throw.
tool::value parsed_variable(JSContext* ctx, element* el, JSValueConst v) {
  tool::value out;
  if (!parse_variable_value(el, value_to_wstring(ctx, v), out)) throw om::type_error("bad variable value");
  return out;
}

// Without an object argument it collects the current variables; with one it sets a variable for
// each enumerable string-named property of that object.
JSValue variables(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    element* el = style_element(this_val);
    JSValueConst a = arg(argc, argv, 0);
    if (!JS_IsObject(a)) {
      JSValue out = JS_NewObject(ctx);
      if (html::style* s = computed(ctx, el))
        for (int i = 0; i < s->variables.length(); ++i)
          JS_SetPropertyStr(ctx, out, tool::symbol_name(s->variables[i].symbol).c_str(),
                            new_string_from_wide(ctx, tool::xjson::to_text(s->variables[i].value, 1)()));
      // Written after the computed ones, so a variable set on the element itself replaces a
      // computed one of the same name in the result.
      for (const html::element_variable& ev : el->extras().variables)
        JS_SetPropertyStr(ctx, out, tool::symbol_name(ev.symbol).c_str(),
                          new_string_from_wide(ctx, tool::xjson::to_text(ev.value, 1)()));
      return out;
    }
    // QuickJS hands over both the array and its atoms, so every way out of the code below has to
    // pass the two releases.
    JSPropertyEnum* names = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx, &names, &count, a, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) throw om::js_error();
    html::media_variables vars;
    bool bad = false;
    for (uint32_t i = 0; i < count && !bad; ++i) {
      JSValue v = JS_GetProperty(ctx, a, names[i].atom);
      const char* key = JS_AtomToCString(ctx, names[i].atom);
      tool::value parsed;
      // The order matters: a failed property read or key stops the chain before the value is
      // converted to text.
      bad = JS_IsException(v) || !key || !parse_variable_value(el, value_to_wstring(ctx, v), parsed);
      if (!bad) vars[tool::utf8_to_ustring(tool::chars(key))] = parsed;
      if (key) JS_FreeCString(ctx, key);
      JS_FreeValue(ctx, v);
    }
    for (uint32_t i = 0; i < count; ++i) JS_FreeAtom(ctx, names[i].atom);
    js_free(ctx, names);
    // Thrown after the releases and before set_variables, so one bad value leaves the element's
    // variables unchanged.
    if (bad) throw om::type_error("bad variable value");
    el->set_variables(style_view_of(ctx), vars);
    return JS_UNDEFINED;
  });
}

JSValue variable(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring name = value_to_wstring(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    element* el = style_element(this_val);
    // An explicit undefined as the second argument counts as a read, just like leaving it out.
    if (argc > 1 && !JS_IsUndefined(argv[1])) {
      tool::value v = parsed_variable(ctx, el, argv[1]);
      el->set_variable(style_view_of(ctx), name(), v, false);
      return JS_UNDEFINED;
    }
    // The element's own variable wins over the computed one, the same precedence as in
    // variables(), and is found without a style update.
    if (const tool::value* own = el->variable(name())) return value_to_script(ctx, *own);
    if (html::style* s = computed(ctx, el)) {
      tool::string narrow = tool::ustring_to_utf8(name());
      uint32_t sym = tool::find_symbol(narrow.c_str());
      // A name the symbol table does not know cannot be in the style's map, so the lookup is
      // skipped and the result is undefined.
      int i = sym == tool::symbol_table::unknown ? -1 : s->variables.index_of(sym);
      if (i >= 0) return value_to_script(ctx, s->variables[i].value);
    }
    return JS_UNDEFINED;
  });
}

// ---- the exotic CSS names -----------------------------------------------------------------------

JSValue exotic_get(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int id) {
  return member(ctx, [&] { return property_value(ctx, style_element(this_val), id); });
}

JSValue exotic_set(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int id) {
  tool::ustring text = value_to_wstring(ctx, arg(argc, argv, 0));
  return member(ctx, [&] {
    set_property_text(ctx, style_element(this_val), id, text);
    return JS_UNDEFINED;
  });
}

// camelCase -> camel-case: an upper-case letter becomes "-" and its lower-case form.
tool::string css_name(const char* name) {
  // "backgroundColor" becomes "background-color", and a name already in hyphenated form passes
  // unchanged. Adding 32 turns an ASCII capital into its small letter.
  tool::string out;
  for (const char* p = name; *p; ++p) {
    if (*p >= 'A' && *p <= 'Z') {
      out += '-';
      out += char(*p + 32);
    } else {
      out += *p;
    }
  }
  return out;
}

int style_get_own_property(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst, JSAtom prop) {
  const char* name = JS_AtomToCString(ctx, prop);
  if (!name) {
    // The failed conversion left an exception pending. It is taken and freed, so the name is
    // simply reported as absent.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return FALSE;
  }
  int id = html::css_property::lookup(css_name(name)());
  JS_FreeCString(ctx, name);
  // FALSE sends QuickJS on to the prototype, where methods such as setProperty are found.
  if (id < 0) return FALSE;
  // desc is null when the engine asks merely whether the property exists.
  if (desc) {
    desc->flags = JS_PROP_GETSET | JS_PROP_CONFIGURABLE;
    desc->value = JS_UNDEFINED;
    // The id rides along as the magic number, so one getter and one setter function serve all CSS
    // properties. The new function objects belong to the descriptor, and the engine frees them.
    desc->getter = JS_NewCFunctionMagic(ctx, exotic_get, "style::getter", 0, JS_CFUNC_generic_magic, id);
    desc->setter = JS_NewCFunctionMagic(ctx, exotic_set, "style::setter", 1, JS_CFUNC_generic_magic, id);
  }
  return TRUE;
}

JSValue construct_style(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return construct_companion(ctx, new_target, style_class);
}

const JSCFunctionListEntry style_members[] = {
    function_entry("getPropertyValue", 1, get_property_value),
    function_entry("setProperty", 3, set_property),
    function_entry("removeProperty", 1, remove_property),
    function_entry("colorOf", 1, color_of),
    function_entry("pixelsOf", 1, pixels_of),
    function_entry("imageOf", 1, image_of),
    function_entry("variables", 1, variables),
    function_entry("variable", 2, variable),
    function_entry("setCursor", 3, set_cursor),
    accessor("cssText", get_css_text, set_css_text),
    string_entry("[Symbol.toStringTag]", "Element.Style"),
};

}  // namespace

JSValue element_get_style(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return new_companion(ctx, style_class, this_element(ctx, this_val)); });
}

void define_style_class(JSContext* ctx, JSValueConst global) {
  define_companion_class(ctx, style_class, "Style", style_members, int(std::size(style_members)), construct_style, 0, global);
}

}  // namespace qjs
