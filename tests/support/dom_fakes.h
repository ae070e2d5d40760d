// Stand-ins for the subsystems the document core talks to: styles with a display value, a view
// that records what it is told, generated content with before and after boxes.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "dom/element.h"
#include "dom/ports/style.h"
#include "dom/ports/view.h"
#include "dom/tag_table.h"

namespace dom_test {

// A declaration source that declares nothing.
class fake_declarations : public html::style_prop_bag {
 public:
  bool apply(html::element_context&, html::style&, uint32_t, int) override { return false; }
  void apply_variables(html::element_context&, html::style&) override {}
  int32_t appearance(int32_t&) const override { return html::UNDEFINED_VALUE; }
  tool::value to_value() const override { return tool::value(); }
};

// A style whose fields the test sets; every field starts undefined.
class fake_style : public html::style_port {
 public:
  explicit fake_style(int32_t d = html::UNDEFINED_VALUE, int32_t ws = html::UNDEFINED_VALUE)
      : display_(d), white_space_(ws) {}
  int32_t get_display() const override { return display_; }
  int32_t get_visibility() const override { return visibility_; }
  int32_t get_position() const override { return position_; }
  int32_t get_float() const override { return float_; }
  int32_t get_overflow_x() const override { return overflow_x_; }
  int32_t get_overflow_y() const override { return overflow_y_; }
  int32_t get_flow() const override { return flow_; }
  int32_t get_direction() const override { return direction_; }
  int32_t get_z_index() const override { return z_index_; }
  bool has_transform() const override { return transform_; }
  bool paints_box() const override { return paints_box_; }
  tool::value offset(int side) const override {
    return side >= 0 && side < 4 ? offsets_[side] : tool::value();
  }
  int32_t get_white_space() const override { return white_space_; }
  bool apply(html::element_context&, html::style&, uint32_t, int) override { return false; }
  void apply_variables(html::element_context&, html::style&) override {}
  int32_t appearance(int32_t&) const override { return html::UNDEFINED_VALUE; }
  tool::value to_value() const override { return tool::value(); }

  int32_t display_;
  int32_t visibility_ = html::UNDEFINED_VALUE;
  int32_t position_ = html::UNDEFINED_VALUE;
  int32_t float_ = html::UNDEFINED_VALUE;
  int32_t overflow_x_ = html::UNDEFINED_VALUE;
  int32_t overflow_y_ = html::UNDEFINED_VALUE;
  int32_t flow_ = html::UNDEFINED_VALUE;
  int32_t direction_ = html::UNDEFINED_VALUE;
  int32_t z_index_ = html::UNDEFINED_VALUE;
  bool transform_ = false;
  bool paints_box_ = false;
  tool::value offsets_[4];
  int32_t white_space_;
};

// Resolving a style in the fake cascade calls this, when set.
extern std::function<void(html::element*, html::view*)> resolve_hook;

// The null style of the installed fake services.
html::style_port* test_null_style();
// How many times the per-tag defaults were asked for.
int tag_default_builds();

struct view_call {
  std::string what;
  html::element* el;
  int arg;
};

class fake_view : public html::view {
 public:
  void queue_element_update(html::element* el, int kind) override { calls.push_back({"queue", el, kind}); }
  void add_to_update_queue(html::element* el) override { calls.push_back({"update", el, 0}); }
  bool mark_update_scope(html::element* el, uint32_t bits) override {
    calls.push_back({"scope", el, int(bits)});
    return !scope_open;
  }
  void notify_content_changed(html::element* el, uint32_t reasons) override {
    calls.push_back({"changed", el, int(reasons)});
  }
  html::element* find_popup_owner(html::element*) override { return popup_owner; }
  html::resolution_pair resolution() override { return dpi; }
  bool request(html::request* rq) override;
  void request_delivered(html::element* el, html::request*) override {
    calls.push_back({"delivered", el, 0});
  }
  void document_complete(html::element* doc, const tool::string& url) override {
    calls.push_back({"complete", doc, 0});
    completed_url = url;
  }
  tool::ustring default_language() override { return language; }
  tool::ustring window_theme() override { return theme; }
  const html::media_variables& media_vars() override { return vars; }
  bool debug_mode() override { return debug; }
  html::application_port* application() override { return app; }
  html::style_port* default_style() override { return root_style; }
  void refresh(html::element* el) override { calls.push_back({"refresh", el, 0}); }
  void post_visibility_event(html::element* el, bool shown) override {
    calls.push_back({"visibility", el, shown ? 1 : 0});
  }
  html::element* hover_element() override { return hover; }
  void set_hover_element(html::element* el) override { hover = el; }
  html::element* focus_element() override { return focus; }
  void set_focus(html::element* el) override { focus = el; }
  html::element* captured_element() override { return captured; }
  void release_capture() override { captured = nullptr; }
  bool has_update_scope() override { return scope_open; }
  void release_element(html::element* el, bool close_popups) override {
    calls.push_back({"release", el, close_popups});
  }
  void element_unbinding(html::element* el) override { calls.push_back({"unbinding", el, 0}); }
  void element_unbound(html::element* el) override { calls.push_back({"unbound", el, 0}); }
  void document_parsed(html::element* el) override { calls.push_back({"parsed", el, 0}); }
  bool load_include(const tool::string& url, tool::array<uint8_t>& data) override {
    auto it = resources.find(url.c_str());
    if (it == resources.end()) return false;
    data = tool::bytes(reinterpret_cast<const uint8_t*>(it->second.data()), it->second.size());
    return true;
  }
  // Runs the condition with the media variables of `vars` ("all" is true); counts its runs.
  bool eval_media_for(html::element* document, tool::eval::conduit* condition) override;
  int media_evaluations = 0;

  int count(const std::string& what) const {
    int n = 0;
    for (const view_call& c : calls) n += c.what == what;
    return n;
  }

  std::vector<view_call> calls;
  // What INCLUDE elements can load, by URL.
  std::map<std::string, std::string> resources;
  bool scope_open = false;
  html::element* popup_owner = nullptr;
  html::resolution_pair dpi;
  // How request() answers: not taken, taken and finished at once, or taken and left pending.
  enum { refuse, answer_now, leave_pending } request_mode = answer_now;
  tool::string completed_url;
  tool::ustring language, theme;
  html::media_variables vars;
  bool debug = false;
  html::application_port* app = nullptr;
  html::style_port* root_style = nullptr;
  html::element *hover = nullptr, *focus = nullptr, *captured = nullptr;
};

// A document root that shows in a view.
class fake_document : public html::element {
 public:
  explicit fake_document(html::view* v) : html::element(html::TAG_HTML), view_(v) {}
  bool is_document() const override { return true; }
  html::view* get_view() const override { return view_; }
  html::element* get_document() const override { return const_cast<fake_document*>(this); }

 private:
  html::view* view_;
};

class fake_content : public html::css_content {
 public:
  fake_content(html::element* b, html::element* a, html::element* m = nullptr, html::element* s = nullptr) {
    before = b;
    after = a;
    marker = m;
    shade = s;
  }
};

// Elements and texts made in one line.
tool::handle<html::element> make(uint32_t tag, const char16_t* id = nullptr);
tool::handle<html::element> make_with_display(uint32_t tag, int32_t display);
html::node* add_text(html::element* parent, const char16_t* chars);
html::node* add_comment(html::element* parent, const char16_t* chars);
html::element* add(html::element* parent, tool::handle<html::element> child);

}  // namespace dom_test
