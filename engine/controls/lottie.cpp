#include "controls/lottie.h"
#include <rlottie.h>
#include <algorithm>
#include <cmath>
#include <future>
#include "base/utf.h"
#include "base/value_text.h"
#include "base/xjson.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "dom/document.h"
#include "dom/document_images.h"
#include "dom/ports/request.h"
#include "layout/layout_style.h"
#include "style/cascade/style.h"
#include "style/values/value_eval.h"
#include "style/values/value_parser.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

// Keywords of the foreground-size property the render size follows.
constexpr int32_t LOTTIE_KW_COVER = 17, LOTTIE_KW_CONTAIN = 18;
// The behavior event a looping animation posts at each wrap, and the one an attribute change posts.
constexpr uint32_t LOTTIE_ANIMATION_EVENT = 160, LOTTIE_LOOP_REASON = 2, LOTTIE_CONTENT_CHANGED = 26;

lottie_ctl* lottie_of(hom_asset_t* a) { return static_cast<lottie_ctl*>(ctl::from_asset(a)); }

// A boolean parameter: a present attribute is true; without one, the style's value of that name.
bool lottie_flag_param(element* el, const char* name, bool& out) {
  tool::ustring text;
  if (el->attributes.get(tool::intern_symbol(name), text)) {
    out = true;
    return true;
  }
  tool::value v = element_style_param(el, tool::chars(name));
  if (v.is_undefined()) return false;
  out = v.get_bool(v.get_int() != 0);
  return true;
}

bool is_keyword_value(const length_triple& l, int32_t kw) { return l.unit() == tool::keyword && l.number() == kw; }

int32_t wrap_frame(int64_t n, int32_t count) { return int32_t(((n % count) + count) % count); }

}  // namespace

tool::string lottie_embedded_assets_only(const tool::string& json) {
  // Only a document that names image files needs rewriting.
  if (!json.like(tool::chars("*\"assets\"*"))) return json;
  tool::value doc = tool::xjson::parse(json(), false, [](tool::wchars) {});
  tool::value assets = doc.is_map() ? doc.get_item("assets") : tool::value();
  if (!assets.is_array()) return json;
  tool::value kept = tool::value::make_array(0);
  bool dropped = false;
  for (int i = 0; i < assets.size(); ++i) {
    tool::value a = assets.get_item(i);
    tool::value p = a.is_map() ? a.get_item("p") : tool::value();
    // Precompositions (with layers) stay; an image asset stays only when its bytes are embedded.
    bool image = a.is_map() && a.get_item("layers").is_undefined() && !p.is_undefined();
    if (image && !(p.is_string() && p.get_string().like(tool::wchars(u"data:*")))) {
      dropped = true;
      continue;
    }
    kept.push(a);
  }
  if (!dropped) return json;
  doc.set_prop("assets", kept);
  tool::ustring text;
  {
    tool::xjson::emitter out(text, tool::xjson::json);
    out.emit(doc);
  }
  return tool::ustring_to_utf8(text());
}

struct lottie_ctl::player {
  std::unique_ptr<rlottie::Animation> lottie;
  // The render under way on a thread of its own (rlottie's synchronous render: its own futures
  // come from the library's threads).
  std::future<void> pending_render;
};

lottie_ctl::lottie_ctl() : player_(new player) { subscription_mask = ~uint32_t(0); }

lottie_ctl::~lottie_ctl() {
  wait_for_render();
  frame_cache.clear();
  current_bitmap = nullptr;
  next_bitmap = nullptr;
  player_->lottie.reset();
}

bool lottie_ctl::loaded() const { return player_->lottie != nullptr; }

bool lottie_ctl::attach(view* v, element* el) {
  view_ = v;
  element_ = el;
  lottie_flag_param(el, "autoplay", autoplay);
  lottie_flag_param(el, "loop", loop);
  double sp;
  if (element_number_param(el, tool::chars("speed"), sp)) speed = float(sp);
  tool::ustring attr;
  tool::string url;
  if (el->attributes.get(tool::intern_symbol("src"), attr) && attr.length()) {
    document* d = as_document(el->get_document());
    tool::string text = tool::ustring_to_utf8(attr());
    url = d ? absolute_url(d, text()) : text;
  }
  load(url);
  return true;
}

void lottie_ctl::detach(view* v, element* el) {
  wait_for_render();
  stop_in_view();
  view_ = nullptr;
  element_ = nullptr;
  ctl::detach(v, el);
}

void lottie_ctl::on_size(view*, element*) {
  update_size();
  reset_frame_cache();
}

void lottie_ctl::on_attribute_change(view* v, element* el, uint32_t) {
  post_behavior_event(v, el, el, LOTTIE_CONTENT_CHANGED, 0);
}

bool lottie_ctl::load(const tool::string& url) {
  if (url == src) return false;
  src = url;
  if (url.is_empty()) {
    wait_for_render();
    current_bitmap = nullptr;
    next_bitmap = nullptr;
    stop_in_view();
    refresh();
    return true;
  }
  tool::handle<lottie_ctl> hold(this);
  tool::handle<request> rq(new request(url, DATA_RAW));
  rq->for_element = element_;
  rq->sync = true;
  // The bytes are taken here; the delivery afterwards has nothing left to do.
  rq->add_callback([](request*) { return true; });
  if (!request_load_sync(rq, live_view(view_), true) || rq->data.length() == 0) return false;
  on_data(rq);
  return true;
}

void lottie_ctl::on_data(request* rq) {
  if (!element_ || !rq) return;
  tool::string json(tool::chars(reinterpret_cast<const char*>(rq->data.begin()), rq->data.length()));
  json = lottie_embedded_assets_only(json);
  // Not cached by rlottie: every load parses its own model, and no resource folder is searched.
  std::unique_ptr<rlottie::Animation> fresh =
      rlottie::Animation::loadFromData(std::string(json.c_str(), json.length()), std::string(), std::string(), false);
  if (!fresh) return;
  // An animation without frames (or without a frame rate) counts as not loaded.
  double rate = fresh->frameRate();
  size_t total = fresh->totalFrame();
  if (total == 0 || total > size_t(INT32_MAX) || !(rate > 0) || !std::isfinite(rate)) return;
  // A render still running writes into our bitmap with the old animation: it finishes first.
  wait_for_render();
  player_->lottie = std::move(fresh);
  frame_count = int32_t(total);
  frame = 0;
  frame_ms = uint32_t(1000 / rate);
  duration_ms = uint32_t(double(frame_count - 1) / rate * 1000);
  stop();
  reset_frame_cache();
  update_size();
  next_bitmap = nullptr;
  current_bitmap = nullptr;
  first_frame = 0;
  last_frame = frame_count - 1;
  for (element* c = element_->first_element_child(); c; c = c->next_element_sibling()) apply_param(c);
  if (autoplay) {
    seek(forward ? first_frame : last_frame);
    if (element_ && !playing) {
      stop();
      seek(frame);
      start_in_view();
    }
  } else {
    seek(0);
  }
}

void lottie_ctl::apply_param(element* child) {
  if (!child || child->tag_name() != tool::string("param")) return;
  tool::ustring path, prop, text;
  child->attributes.get(tool::intern_symbol("path"), path);
  child->attributes.get(tool::intern_symbol("prop"), prop);
  child->attributes.get(tool::intern_symbol("value"), text);
  if (!path.length() || !prop.length() || !text.length()) return;
  document* d = element_ ? as_document(element_->get_document()) : nullptr;
  tool::string base = d ? d->base_url().compose() : tool::string();
  tool::value value;
  if (parse_css_value_text(base, text(), value) && !value.is_undefined()) set_property(path, prop, value);
}

bool lottie_ctl::set_property(const tool::ustring& path, const tool::ustring& prop, const tool::value& value) {
  if (!loaded()) return false;
  tool::string key = tool::ustring_to_utf8(path());
  std::string keypath(key.c_str(), key.length());
  tool::ustring name = prop;
  name.to_lower();
  tool::value v = value;
  v.resolve();
  element_context ctx(view_, element_);
  v = eval_style_value(ctx, v);
  auto is = [&](const char16_t* word) { return name == tool::ustring(word); };
  if (v.is_color()) {
    gool::argb c = eval_color_value(ctx, v);
    rlottie::Color color(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
    if (is(u"fillcolor")) player_->lottie->setValue<rlottie::Property::FillColor>(keypath, color);
    else if (is(u"strokecolor")) player_->lottie->setValue<rlottie::Property::StrokeColor>(keypath, color);
    else return false;
    return true;
  }
  if (v.is_int() || v.is_float() || v.is_big_int()) {
    float n = float(v.is_big_int() ? double(v.big_int()) : v.get_double(v.get_int()));
    if (is(u"fillopacity")) player_->lottie->setValue<rlottie::Property::FillOpacity>(keypath, n);
    else if (is(u"strokeopacity")) player_->lottie->setValue<rlottie::Property::StrokeOpacity>(keypath, n);
    else if (is(u"strokewidth")) player_->lottie->setValue<rlottie::Property::StrokeWidth>(keypath, n);
    else if (is(u"tropacity")) player_->lottie->setValue<rlottie::Property::TrOpacity>(keypath, n);
    else if (is(u"trrotation")) player_->lottie->setValue<rlottie::Property::TrRotation>(keypath, n);
    else return false;
    return true;
  }
  if (v.is_angle()) {
    if (!is(u"trrotation")) return false;
    player_->lottie->setValue<rlottie::Property::TrRotation>(keypath, float(v.get_double() * 57.2958));
    return true;
  }
  if (v.is_array() && v.size() == 2) {
    float a = float(v.get_item(0).get_double(v.get_item(0).get_int()));
    float b = float(v.get_item(1).get_double(v.get_item(1).get_int()));
    if (is(u"tranchor")) player_->lottie->setValue<rlottie::Property::TrAnchor>(keypath, rlottie::Point(a, b));
    else if (is(u"trposition")) player_->lottie->setValue<rlottie::Property::TrPosition>(keypath, rlottie::Point(a, b));
    else if (is(u"trscale")) player_->lottie->setValue<rlottie::Property::TrScale>(keypath, rlottie::Size(a, b));
    else return false;
    return true;
  }
  return false;
}

bool lottie_ctl::update(const tool::ustring& path, const tool::ustring& prop, const tool::value& value) {
  if (!set_property(path, prop, value)) return false;
  reset_frame_cache();
  // A stopped animation shows its frame again with the change; a playing one at its next step.
  if (!playing) seek(frame);
  refresh();
  return true;
}

void lottie_ctl::update_size() {
  if (!loaded() || !element_) return;
  size_t aw = 0, ah = 0;
  player_->lottie->size(aw, ah);
  double ratio = ah ? double(aw) / double(ah) : 1;
  gool::size box = element_->box_size();
  int32_t ew = box.x, eh = box.y;
  if (ew < 1 || eh < 1) {
    ew = element_->max_content_width(view_);
    eh = element_->max_content_height(view_);
  }
  if (ew < 1 || eh < 1) ew = int32_t(aw), eh = int32_t(ah);
  const length_triple& fw = style_of(view_, element_).foreground.size[0];
  int32_t width, height;
  if (is_keyword_value(fw, LOTTIE_KW_COVER)) {
    height = eh, width = ew;
    if (ratio > double(width) / std::max(height, 1)) width = int32_t(height * ratio + 0.5);
    else height = int32_t(width / ratio + 0.5);
  } else if (is_keyword_value(fw, LOTTIE_KW_CONTAIN)) {
    height = eh, width = ew;
    if (ratio > double(width) / std::max(height, 1)) height = int32_t(width / ratio);
    else width = int32_t(height * ratio);
  } else {
    resolution_pair r = view_ ? view_->resolution() : resolution_pair();
    width = int32_t(int64_t(aw) * r.x / 96);
    height = int32_t(int64_t(ah) * r.y / 96);
  }
  if (width == render_width && height == render_height) return;
  reset_frame_cache();
  render_width = width;
  render_height = height;
}

tool::handle<gool::bitmap> lottie_ctl::render_frame(int32_t n, bool async) {
  if (!loaded() || render_width < 1 || render_height < 1 || !gool::bitmap_size_fits(render_width, render_height))
    return {};
  tool::handle<gool::bitmap> b(new gool::bitmap(gool::size(render_width, render_height), true, true));
  tool::array<uint32_t>& px = b->pixels();
  if (size_t(px.length()) != size_t(render_width) * size_t(render_height)) return {};
  // rlottie writes premultiplied ARGB words: the bitmap's own pixel layout.
  rlottie::Surface surface(px.begin(), size_t(render_width), size_t(render_height), size_t(render_width) * 4);
  if (async) {
    rlottie::Animation* lottie = player_->lottie.get();
    player_->pending_render =
        std::async(std::launch::async, [lottie, surface, n]() mutable { lottie->renderSync(size_t(n), surface); });
  } else {
    player_->lottie->renderSync(size_t(n), surface);
    b->touch();
  }
  if (loop && n >= 0 && n < frame_count) {
    if (frame_cache.length() != frame_count) frame_cache.size(frame_count);
    frame_cache[n] = b;
  }
  return b;
}

bool lottie_ctl::seek(int32_t n) {
  if (!loaded() || frame_count <= 0) return false;
  frame = int32_t(uint32_t(n) % uint32_t(frame_count));
  wait_for_render();
  next_bitmap = nullptr;
  current_bitmap = nullptr;
  if (loop && frame < frame_cache.length() && frame_cache[frame])
    current_bitmap = frame_cache[frame];
  else
    current_bitmap = render_frame(frame, false);
  refresh();
  return true;
}

bool lottie_ctl::advance() {
  if (!loaded() || frame_count <= 0) return false;
  if (forward) {
    if (frame >= last_frame + 1) {
      if (!loop || !view_ || !element_) return false;
      frame = first_frame;
      post_loop_event();
    }
  } else if (frame <= first_frame) {
    return false;
  }
  wait_for_render();
  if (render_width < 1 || render_height < 1) {
    reset_frame_cache();
    update_size();
  }
  if (next_bitmap) current_bitmap = next_bitmap;
  if (loop && frame < frame_cache.length() && frame_cache[frame])
    next_bitmap = frame_cache[frame];
  else
    next_bitmap = render_frame(frame, true);
  if (forward) {
    ++frame;
  } else {
    --frame;
    if (frame == first_frame && loop) {
      frame = last_frame;
      post_loop_event();
    }
  }
  return true;
}

bool lottie_ctl::play(const tool::value& start, const tool::value& end) {
  if (!loaded() || frame_count <= 0) return false;
  auto at_position = [&](double p) { return wrap_frame(int64_t(player_->lottie->frameAtPos(p)), frame_count); };
  first_frame = start.is_int() ? wrap_frame(start.get_int(), frame_count)
                : start.is_float() ? at_position(start.get_double())
                                   : 0;
  int32_t stop_at = end.is_int() ? wrap_frame(end.get_int(), frame_count)
                    : end.is_float() ? at_position(end.get_double())
                                     : frame_count;
  // An end at the animation's own end (the frame count, or the position 1) plays to the last frame.
  if (stop_at == 0 && ((end.is_int() && end.get_int() > 0) || (end.is_float() && end.get_double() > 0)))
    stop_at = frame_count;
  last_frame = stop_at - 1;
  if (!start.is_undefined()) seek(first_frame);
  if (!element_) return true;
  if (!playing) {
    stop();
    seek(frame);
    start_in_view();
    return true;
  }
  return false;
}

bool lottie_ctl::stop() {
  if (!element_) return true;
  if (!playing) return false;
  stop_in_view();
  reset_frame_cache();
  return true;
}

uint32_t lottie_ctl::step_delay() const {
  uint32_t d = uint32_t(double(frame_ms) / std::max(0.001, double(speed)));
  return std::max<uint32_t>(d, 16);
}

uint32_t lottie_ctl::start_run() {
  playing = true;
  if (!advance()) return 0;
  refresh();
  return step_delay();
}

uint32_t lottie_ctl::step_run() {
  if (!advance()) return 0;
  refresh();
  return step_delay();
}

void lottie_ctl::stopped_run() {
  refresh();
  wait_for_render();
  playing = false;
}

void lottie_ctl::reset_frame_cache() {
  frame_cache.size(0);
  if (loop && frame_count > 0) frame_cache.size(frame_count);
}

void lottie_ctl::wait_for_render() {
  if (!player_->pending_render.valid()) return;
  player_->pending_render.get();
  // The pixels changed behind the bitmap's back: devices upload them again.
  if (next_bitmap) next_bitmap->touch();
}

void lottie_ctl::refresh() {
  if (host_view* hv = live_view(view_); hv && element_) hv->refresh(element_);
}

void lottie_ctl::post_loop_event() {
  host_view* hv = live_view(view_);
  if (!hv || !element_) return;
  tool::handle<event_behavior> e(
      new event_behavior(element_, element_, LOTTIE_ANIMATION_EVENT, LOTTIE_LOOP_REASON));
  e->data = tool::value(tool::ustring(u"lottie"));
  hv->post_event(e.ptr(), false);
}

void lottie_ctl::start_in_view() {
  host_view* hv = live_view(view_);
  if (!hv || !element_) return;
  tool::handle<lottie_animation> a(new lottie_animation(this));
  hv->start_animation_default_styles(element_, a.ptr());
}

void lottie_ctl::stop_in_view() {
  host_view* hv = live_view(view_);
  if (!hv || !element_) {
    playing = false;
    return;
  }
  hv->stop_animations_if(element_, [this](animation* a) {
    auto* l = tool::type_cast<lottie_animation>(a);
    return l && l->owner.ptr() == this;
  });
}

// ---- script class ---------------------------------------------------------------------------------

namespace {

bool lottie_call_load(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  lottie_ctl* c = lottie_of(a);
  tool::string url = argc > 0 ? tool::ustring_to_utf8(tool::value_to_text(argv[0])()) : tool::string();
  result = tool::value(c && c->load(url));
  return true;
}
bool lottie_call_play(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  lottie_ctl* c = lottie_of(a);
  result = tool::value(c && c->play(argc > 0 ? argv[0] : tool::value(), argc > 1 ? argv[1] : tool::value()));
  return true;
}
bool lottie_call_stop(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  lottie_ctl* c = lottie_of(a);
  result = tool::value(c && c->stop());
  return true;
}
bool lottie_call_update(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  lottie_ctl* c = lottie_of(a);
  bool ok = c && argc >= 3 && c->update(tool::value_to_text(argv[0]), tool::value_to_text(argv[1]), argv[2]);
  result = tool::value(ok);
  return true;
}

bool lottie_get_speed(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_float(lottie_of(a)->speed);
  return true;
}
bool lottie_put_speed(hom_asset_t* a, const tool::value& v) {
  lottie_of(a)->speed = float(v.get_double(v.get_int()));
  return true;
}
bool lottie_get_loop(hom_asset_t* a, tool::value& out) {
  out = tool::value(lottie_of(a)->loop);
  return true;
}
bool lottie_put_loop(hom_asset_t* a, const tool::value& v) {
  lottie_of(a)->loop = v.get_bool(v.get_int() != 0);
  return true;
}
bool lottie_get_forward(hom_asset_t* a, tool::value& out) {
  out = tool::value(lottie_of(a)->forward);
  return true;
}
bool lottie_put_forward(hom_asset_t* a, const tool::value& v) {
  lottie_of(a)->forward = v.get_bool(v.get_int() != 0);
  return true;
}
bool lottie_get_playing(hom_asset_t* a, tool::value& out) {
  out = tool::value(lottie_of(a)->playing);
  return true;
}
bool lottie_get_duration(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_duration(lottie_of(a)->duration_ms / 1000.0);
  return true;
}
bool lottie_get_markers(hom_asset_t* a, tool::value& out) {
  lottie_ctl* c = lottie_of(a);
  if (!c->loaded()) {
    out = tool::value();
    return true;
  }
  out = tool::value::make_array(0);
  for (const auto& m : c->player_->lottie->markers()) {
    tool::value entry = tool::value::make_array(0);
    const std::string& name = std::get<0>(m);
    entry.push(tool::value(tool::ansi_to_ustring(tool::chars(name.data(), name.size()))));
    entry.push(tool::value(int32_t(std::get<1>(m))));
    entry.push(tool::value(int32_t(std::get<2>(m))));
    out.push(entry);
  }
  return true;
}
bool lottie_get_frame(hom_asset_t* a, tool::value& out) {
  out = tool::value(lottie_of(a)->frame);
  return true;
}
bool lottie_put_frame(hom_asset_t* a, const tool::value& v) {
  lottie_ctl* c = lottie_of(a);
  c->stop();
  c->seek(v.get_int(int32_t(v.get_double())));
  return true;
}
bool lottie_get_frames(hom_asset_t* a, tool::value& out) {
  out = tool::value(lottie_of(a)->frame_count);
  return true;
}
bool lottie_get_position(hom_asset_t* a, tool::value& out) {
  lottie_ctl* c = lottie_of(a);
  out = tool::value::make_float(c->frame_count > 0 ? double(c->frame) / c->frame_count : 0.0);
  return true;
}
bool lottie_put_position(hom_asset_t* a, const tool::value& v) {
  lottie_ctl* c = lottie_of(a);
  if (!c->loaded()) return true;
  c->stop();
  c->seek(int32_t(c->player_->lottie->frameAtPos(v.get_double(v.get_int()))));
  return true;
}

}  // namespace

const hom_class_record* lottie_ctl::script_class() {
  static const hom_property_entry properties[] = {
      {nullptr, "speed", lottie_get_speed, lottie_put_speed},
      {nullptr, "loop", lottie_get_loop, lottie_put_loop},
      {nullptr, "forward", lottie_get_forward, lottie_put_forward},
      {nullptr, "playing", lottie_get_playing, nullptr},
      {nullptr, "duration", lottie_get_duration, nullptr},
      {nullptr, "markers", lottie_get_markers, nullptr},
      {nullptr, "frame", lottie_get_frame, lottie_put_frame},
      {nullptr, "frames", lottie_get_frames, nullptr},
      {nullptr, "position", lottie_get_position, lottie_put_position},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "load", 1, lottie_call_load},
      {nullptr, "play", 2, lottie_call_play},
      {nullptr, "stop", 0, lottie_call_stop},
      {nullptr, "update", 3, lottie_call_update},
  };
  static const hom_class_record record = make_class_record("lottie", properties, methods);
  return &record;
}

void register_lottie_behavior() {
  behavior_registry::register_factory(new control_factory<lottie_ctl>("lottie"));
}

}  // namespace behavior
}  // namespace html
