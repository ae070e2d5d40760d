// Element.ClassList: the class names of one element, read from the class list the attribute list
// keeps and changed by writing a new "class" attribute text.
#include "dom/attribute_names.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/dom_binding.h"
#include "xdomjs/dom_members.h"
#include "xdomjs/element_companions.h"
#include "xdomjs/function_list.h"

namespace qjs {

// The finalizer is a template instantiated with this very object, which ties it to the class whose
// instances it cleans up.
script_class class_list_class{"ClassList", &finalize_companion<class_list_class>};

tool::array<tool::ustring> args_to_wstrings(JSContext* ctx, int argc, JSValueConst* argv) {
  tool::array<tool::ustring> out;
  for (int i = 0; i < argc; ++i) {
    out.push(value_to_wstring(ctx, argv[i]));
  }
  return out;
}

// JS_SetPropertyUint32 takes over each new string, so only the array is left for the caller to
// free.
JSValue new_string_array(JSContext* ctx, tool::slice<tool::wchars> items) {
  JSValue out = JS_NewArray(ctx);
  for (size_t i = 0; i < items.length; ++i)
    JS_SetPropertyUint32(ctx, out, uint32_t(i), new_string_from_wide(ctx, items.start[i]));
  return out;
}

namespace {

using html::element;

// The result is a reference into the element's attribute list, and its entries are views, not
// copies. Finish reading it before changing the class attribute, as remove and toggle do by
// building the new text first.
const tool::array<tool::wchars>& names_of(element* el) { return el->attributes.class_names(); }

bool has_name(element* el, tool::wchars name) {
  for (tool::wchars n : names_of(el))
    if (n == name) return true;
  return false;
}

void write_class(JSContext* ctx, element* el, const tool::ustring& text) {
  el->set_attribute(html::ATTR_CLASS, text, xcontext(ctx).view());
}

// Strips spaces, tabs and line ends from both ends only; whitespace between names stays as it was
// written.
tool::ustring trimmed(tool::wchars t) {
  while (t.length && (t.start[0] == u' ' || t.start[0] == u'\t' || t.start[0] == u'\n' || t.start[0] == u'\r')) {
    ++t.start;
    --t.length;
  }
  while (t.length && (t.start[t.length - 1] == u' ' || t.start[t.length - 1] == u'\t' ||
                      t.start[t.length - 1] == u'\n' || t.start[t.length - 1] == u'\r'))
    --t.length;
  return tool::ustring(t);
}

element* list_element(JSValueConst this_val) { return companion_element(this_val, class_list_class); }

// The index is converted before entering member(), so a failed conversion returns the pending
// exception directly. A missing index means 0, and one out of range gives an empty string, not
// null.
JSValue item(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  int32_t i = 0;
  if (argc > 0 && JS_ToInt32(ctx, &i, argv[0]) < 0) return JS_EXCEPTION;
  return member(ctx, [&] {
    const auto& names = names_of(list_element(this_val));
    return new_string_from_wide(ctx, i >= 0 && i < names.length() ? names[i] : tool::wchars());
  });
}

JSValue contains(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring name = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
  return member(ctx, [&] { return JS_NewBool(ctx, has_name(list_element(this_val), name())); });
}

// Appends the names the element lacks to the present attribute text and returns whether anything
// was written. If all are there already, the attribute is not touched and the result is false.
JSValue add(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::array<tool::ustring> args = args_to_wstrings(ctx, argc, argv);
    element* el = list_element(this_val);
    tool::array<tool::ustring> collected;
    for (const tool::ustring& a : args)
      if (!has_name(el, a())) collected.push(a);
    if (!collected.length()) return JS_FALSE;
    // Keeps the old text instead of rebuilding it from the names, so its inner spacing and order
    // survive: " a  b " plus c becomes "a  b c".
    tool::ustring text = trimmed(el->attributes.find(html::ATTR_CLASS)());
    for (const tool::ustring& a : collected) {
      if (text.length()) text += u" ";
      text += a;
    }
    write_class(ctx, el, text);
    return JS_TRUE;
  });
}

// Rebuilds the text from the names not listed, so spacing is normalized: removing b from "a  b c"
// writes "a c". Removing the last name writes an empty attribute, while toggle removes the
// attribute in that case.
JSValue remove(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return member(ctx, [&] {
    tool::array<tool::ustring> args = args_to_wstrings(ctx, argc, argv);
    element* el = list_element(this_val);
    tool::ustring text;
    bool dropped = false, first = true;
    for (tool::wchars n : names_of(el)) {
      bool drop = false;
      for (const tool::ustring& a : args) drop = drop || a() == n;
      if (drop) {
        dropped = true;
        continue;
      }
      if (!first || text.length()) text += u" ";
      first = false;
      text += tool::ustring(n);
    }
    // Nothing matched, so the attribute keeps its exact text and no change is set off.
    if (!dropped) return JS_FALSE;
    write_class(ctx, el, text);
    return JS_TRUE;
  });
}

JSValue toggle(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  tool::ustring name = argc > 0 ? value_to_wstring(ctx, argv[0]) : tool::ustring();
  // -1 stands for a missing or undefined second argument and means flip; 1 means the name has to
  // be present and 0 that it has to be absent.
  int force = argc > 1 && !JS_IsUndefined(argv[1]) ? JS_ToBool(ctx, argv[1]) : -1;
  return member(ctx, [&] {
    element* el = list_element(this_val);
    bool present = has_name(el, name());
    bool on = force == -1 ? !present : force == 1;
    // Only a difference between the wanted and the present state leads to a write; toggle("a",
    // true) on an element that has a changes nothing and returns true.
    if (on && !present) {
      tool::ustring text;
      if (el->attributes.get(html::ATTR_CLASS, text)) {
        text += u" ";
        text += name;
      } else {
        text = name;
      }
      write_class(ctx, el, text);
    } else if (!on && present) {
      tool::ustring text;
      bool first = true;
      for (tool::wchars n : names_of(el)) {
        if (n == name()) continue;
        if (!first) text += u" ";
        first = false;
        text += tool::ustring(n);
      }
      if (text.length()) {
        write_class(ctx, el, text);
      } else {
        // When the dropped name was the only one, the attribute itself goes, so the element no
        // longer matches as having a class attribute.
        el->remove_attribute(html::ATTR_CLASS, xcontext(ctx).view());
      }
    }
    // Asks the element again instead of returning the wanted state, so the result is what the
    // class list holds after the write.
    return JS_NewBool(ctx, has_name(el, name()));
  });
}

JSValue get_length(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return JS_NewInt32(ctx, names_of(list_element(this_val)).length()); });
}

// Gives the attribute text as it stands, with its original spacing, not the names joined together.
JSValue get_value(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] { return new_string_from_wide(ctx, list_element(this_val)->attributes.find(html::ATTR_CLASS)()); });
}

// Replaces the whole attribute text; an empty text removes the attribute instead of leaving it
// empty.
JSValue set_value(JSContext* ctx, JSValueConst this_val, JSValueConst val) {
  tool::ustring text = value_to_wstring(ctx, val);
  return member(ctx, [&] {
    element* el = list_element(this_val);
    if (text.length()) {
      write_class(ctx, el, text);
    } else {
      el->remove_attribute(html::ATTR_CLASS, xcontext(ctx).view());
    }
    return JS_UNDEFINED;
  });
}

// The array is a snapshot: later changes to the classes do not show in it, and changing the array
// does not affect the element.
JSValue entries(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return member(ctx, [&] {
    const auto& names = names_of(list_element(this_val));
    return new_string_array(ctx, tool::slice<tool::wchars>(names.head(), size_t(names.length())));
  });
}

JSValue construct_class_list(JSContext* ctx, JSValueConst new_target, int, JSValueConst*, int) {
  return construct_companion(ctx, new_target, class_list_class);
}

const JSCFunctionListEntry class_list_members[] = {
    function_entry("item", 1, item),
    function_entry("contains", 1, contains),
    function_entry("add", 1, add),
    function_entry("remove", 1, remove),
    function_entry("toggle", 2, toggle),
    accessor("length", get_length, nullptr),
    accessor("value", get_value, set_value),
    function_entry("entries", 0, entries),
    string_entry("[Symbol.toStringTag]", "Element.ClassList"),
};

}  // namespace

// Made on the first read and kept as an own property of the wrapper, so every read gives it.
JSValue element_get_class_list(JSContext* ctx, JSValueConst this_val) {
  return member(ctx, [&] {
    element* el = this_element(ctx, this_val);
    JSValue list = new_companion(ctx, class_list_class, el);
    // The own property hides the getter, so later reads do not come here. It is not writable, so
    // plain assignment cannot replace the list. JS_DefinePropertyValueStr consumes the value it is
    // given even on failure, hence the duplicate; the first reference is the one returned, or
    // freed when defining fails.
    if (JS_IsObject(this_val) &&
        JS_DefinePropertyValueStr(ctx, this_val, "classList", JS_DupValue(ctx, list),
                                  JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE) < 0) {
      JS_FreeValue(ctx, list);
      throw om::js_error();
    }
    return list;
  });
}

void define_class_list_class(JSContext* ctx, JSValueConst global) {
  define_companion_class(ctx, class_list_class, "ClassList", class_list_members, int(std::size(class_list_members)),
                         construct_class_list, 0, global);
}

}  // namespace qjs
