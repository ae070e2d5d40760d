/*
 * Replaces a placeholder element by what its script component renders. Attaching only posts a
 * render request; when that event reaches the element, render() imports the module named by src,
 * writes the element as JSX source and evaluates it in the document's script context. The import
 * comes first so that a failed load ends the work before anything is evaluated. The resulting
 * vnode is built into an element that takes the placeholder's place. If a step fails, the
 * placeholder stays in the document.
 */
#include "xdomjs/reactor_ctl.h"
#include "base/url.h"
#include "base/utf.h"
#include "controls/behavior_registry.h"
#include "dom/attribute_names.h"
#include "dom/document.h"
#include "view/host_view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/om_error.h"
#include "xdomjs/vnode.h"
#include "xdomjs/vnode_builder.h"
#include "xdomjs/vnode_components.h"

namespace html::behavior {

namespace {

// Posts nothing when the view is not a host_view; the element then stays as it is.
void post_render_request(view* v, element* el) {
  if (auto* hv = dynamic_cast<host_view*>(v)) {
    tool::handle<event_behavior> e(new event_behavior(el, el, qjs::REACTOR_RENDER_REQUEST, 0));
    hv->post_event(e, true);
  }
}

bool starts_and_ends(tool::wchars s, char16_t a, char16_t b) { return s.length >= 2 && s[0] == a && s[s.length - 1] == b; }

// The JSX source of the element: <type attributes>text</type>.
tool::string jsx_source(element* el, tool::string& name) {
  name = tool::ustring_to_utf8(el->attributes.find(ATTR_TYPE)());
  if (!name.length()) name = "content";
  tool::string attrs;
  for (int i = 0; i < el->attributes.size(); ++i) {
    const auto& a = el->attributes.at(i);
    // The type is already used as the tag name, so it must not appear again as a prop.
    if (a.name == ATTR_TYPE) continue;
    if (attrs.length()) attrs += " ";
    attrs += attribute_name(a.name);
    tool::wchars value = a.value();
    // An attribute without a value is written as a bare name, which JSX reads as true.
    if (!value.length) continue;
    attrs += "=";
    // A braced value goes in unchanged as an expression, anything else as an escaped string. An
    // element with type Card, title Hi, n {3} and text x becomes <Card title="Hi" n={3}>x</Card>.
    if (starts_and_ends(value, u'{', u'}'))
      attrs += tool::ustring_to_utf8(value);
    else
      attrs += tool::string("\"") + tool::ustring_to_utf8(qjs::xml_escape(value)()) + tool::string("\"");
  }
  tool::string text = tool::ustring_to_utf8(el->text_content()());
  if (text.length())
    return tool::string::format("<%s %s>%s</%s>", name.c_str(), attrs.c_str(), text.c_str(), name.c_str());
  return tool::string::format("<%s %s />", name.c_str(), attrs.c_str());
}

}  // namespace

bool reactor_ctl::attach(view* v, element* el) {
  if (!el->get_document()) return false;
  // Rendering replaces the element, which the style pass that attached this control is still
  // walking: it runs from the view's queue.
  post_render_request(v, el);
  return true;
}

bool reactor_ctl::on_event(view* v, element* el, event_behavior* e) {
  // Requests aimed at another element, and the sinking pass of its own, are left alone, so one
  // posted event renders once.
  if (e->type() != qjs::REACTOR_RENDER_REQUEST || e->target.ptr() != el || e->is_sinking()) return false;
  render(v, el);
  return true;
}

void reactor_ctl::render(view* v, element* el) {
  // Replacing the element takes it out of the tree, which may drop the last other reference while
  // this function still uses it.
  tool::handle<element> hold(el);
  document* d = as_document(el->get_document());
  if (!d) return;
  tool::handle<qjs::context> cx(static_cast<qjs::context*>(d->script.ptr()));
  if (!cx) return;
  JSContext* ctx = cx->ctx();
  tool::string url = d->document_url();
  tool::string src = tool::ustring_to_utf8(el->attributes.find(ATTR_SRC)());
  if (src.length()) {
    url = tool::combine_url(d->document_url()(), src());
    JSValue ns = cx->import_module(url());
    bool missing = JS_IsUndefined(ns) || JS_IsNull(ns);
    JS_FreeValue(ctx, ns);
    if (missing) {
      // A failed load says why; a module that gave nothing is named.
      JSValue why = JS_GetException(ctx);
      // With no exception pending, a TypeError is thrown and taken straight back, which yields an
      // error object to report and leaves nothing pending.
      if (JS_IsNull(why)) {
        JS_ThrowTypeError(ctx, "reactor: module '%s' not found", url.c_str());
        why = JS_GetException(ctx);
      }
      cx->report_exception(why);
      return;
    }
  }
  tool::string name;
  tool::string source = jsx_source(el, name);
  JSValue result = JS_UNDEFINED;
  if (!cx->eval(source(), url(), &result)) return;
  cx->run_jobs();
  struct release {
    JSContext* ctx;
    JSValue v;
    ~release() { JS_FreeValue(ctx, v); }
  } hold_result{ctx, result};
  // Read only after the script and its jobs have run, since they may have moved or removed the
  // element.
  element* parent = el->parent_element();
  if (!qjs::is_vnode(ctx, result) || !parent) return;
  tool::handle<element> parent_hold(parent);
  tool::handle<element> made;
  JSValue r = qjs::om::guarded(ctx, [&] {
    qjs::vnode_builder b(ctx, result, parent);
    made = b.build(false);
    return JS_UNDEFINED;
  });
  if (JS_IsException(r)) {
    cx->report_exception();
    return;
  }
  // Building can run component code that changes the tree, so the parent is compared once more
  // before anything is replaced.
  if (!made || el->parent_ptr() != parent) return;
  if (name != "content") {
    parent->replace_child(el, made, v);
    return;
  }
  // The index is taken before detaching, while it still tells where the children have to go.
  int at = el->index;
  el->detach(1, v);
  // The copied handles keep the children alive between leaving the built element and entering the
  // parent.
  tool::array<tool::handle<node>> kids(made->children);
  made->remove_all_children(nullptr);
  parent->insert_children(at, kids(), v);
}

namespace {

class reactor_factory : public ctl_factory {
 public:
  reactor_factory() : ctl_factory(tool::chars("reactor")) {}
  tool::handle<ctl> create(element*) override { return tool::handle<ctl>(new reactor_ctl()); }
};

}  // namespace

}  // namespace html::behavior

namespace qjs {

void install_reactor_behavior() { html::behavior_registry::register_factory(new html::behavior::reactor_factory()); }

}  // namespace qjs
