/*
 * Gives DOM tests fake style services and a fake view, so that elements can be built and styled
 * without the real engine. A global test environment installs the services and fills the name
 * tables before the first test runs. Style resolution is passed on to a hook that a test may set,
 * and the view records requests and evaluates media conditions against its own variables. Small
 * builders at the end create elements and attach nodes.
 */
#include "support/dom_fakes.h"
#include <gtest/gtest.h>
#include "base/eval/vm.h"
#include "dom/attribute_names.h"
#include "dom/name_tables.h"
#include "dom/ports/request.h"
#include "dom/text.h"

namespace dom_test {

namespace {

// Grows for the whole run and is not reset here, so a test should compare it before and after.
int default_builds = 0;

class fake_bag : public html::style_bag_port {
 public:
  void clear() override {}
  void drop_render_handles() override {}
};

class fake_services : public html::style_services {
 public:
  // One null style is made up front and kept by the handle, so each call returns the same object.
  fake_services() : null_(new fake_style(html::UNDEFINED_VALUE)) {}
  html::style_port* null_style() override { return null_; }
  void build_tag_defaults() override { ++default_builds; }
  void resolve_style(html::element* el, html::view* v, bool) override {
    // Without a hook, resolving leaves the element as it is.
    if (resolve_hook) resolve_hook(el, v);
  }
  tool::handle<html::style_bag_port> make_style_bag() override { return new fake_bag(); }

 private:
  tool::handle<html::style_port> null_;
};

// The name tables are filled before any test interns a symbol, as the application does at start.
class dom_environment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Static because only its address is handed over, and it must outlive the tests that use it.
    static fake_services services;
    html::install_style_services(&services);
    html::build_name_tables(true);
  }
};

// Registered while globals are initialised, before the tests run. The framework owns the object
// and deletes it.
const auto* environment = ::testing::AddGlobalTestEnvironment(new dom_environment);

}  // namespace

std::function<void(html::element*, html::view*)> resolve_hook;

namespace {

// The media environment of the fake view: its variables by name, and "all".
class media_env : public tool::object {
 public:
  // Keeps a reference to the variables, so it must not outlive the view; the evaluation below
  // drops it on return.
  explicit media_env(const html::media_variables& vars) : vars_(vars) {}
  bool get_var(tool::wchars name, tool::value& out) override {
    // Answered before the lookup, so a variable of this name would be hidden.
    if (name == tool::wchars(u"all")) {
      out = tool::value(true);
      return true;
    }
    return vars_.find(tool::ustring(name), out);
  }

 private:
  const html::media_variables& vars_;
};

}  // namespace

// The return value says only whether there was something to evaluate; the answer itself goes into
// the condition. Enclosing conditions are evaluated by recursion and counted too, so a condition
// with one parent adds 2 to media_evaluations.
bool fake_view::eval_media_for(html::element* document, tool::eval::conduit* condition) {
  if (!document || !condition) return false;
  ++media_evaluations;
  condition->media_generation = 0;
  // A nested condition holds only while the enclosing one does.
  if (condition->parent) {
    eval_media_for(document, condition->parent);
    if (!condition->parent->result) {
      condition->result = false;
      return true;
    }
  }
  tool::handle<media_env> env(new media_env(vars));
  try {
    tool::eval::vm run(condition, env);
    condition->result = run.run().get_bool();
  } catch (const tool::eval::eval_runtime_error&) {
    // A condition that fails while running counts as not matching.
    condition->result = false;
  }
  return true;
}

bool fake_view::request(html::request* rq) {
  // Recorded before the mode is looked at, so refused requests show up in the calls as well.
  calls.push_back({"request", nullptr, 0});
  if (request_mode == refuse) return false;
  // The request is completed before this call returns, so callers see the answer arrive while
  // still inside it.
  if (request_mode == answer_now) rq->complete(true);
  return true;
}

html::style_port* test_null_style() { return html::null_style(); }
int tag_default_builds() { return default_builds; }

tool::handle<html::element> make(uint32_t tag, const char16_t* id) {
  tool::handle<html::element> e(new html::element(tag));
  // A null id leaves the attribute unset, which differs from an empty id.
  if (id) e->attributes.set(html::ATTR_ID, tool::ustring(id));
  return e;
}

tool::handle<html::element> make_with_display(uint32_t tag, int32_t display) {
  tool::handle<html::element> e(new html::element(tag));
  // The style is set directly, so the display value is there without a resolve.
  e->used_style = new fake_style(display);
  return e;
}

html::node* add_text(html::element* parent, const char16_t* chars) {
  tool::handle<html::node> t(new html::text(tool::wchars(chars)));
  parent->append_child(t, nullptr);
  // The local handle is released on return, so the pointer is good only as long as the tree holds
  // the node.
  return t;
}

html::node* add_comment(html::element* parent, const char16_t* chars) {
  tool::handle<html::node> c(new html::comment(tool::wchars(chars)));
  parent->append_child(c, nullptr);
  return c;
}

html::element* add(html::element* parent, tool::handle<html::element> child) {
  parent->append_child(child, nullptr);
  return child;
}

}  // namespace dom_test
