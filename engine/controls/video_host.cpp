/*
 * Lets the host push video frames into an element and passes the player commands on to a transport
 * object that the host supplies. start_stream creates the bitmap and the converter, the push
 * methods write pixels under the frame lock and then notify, and tick, which runs from the
 * element's animation, takes the new frame and redraws. Before start_stream and after stop_stream
 * a push returns false, because there is no bitmap to write to. The host gets the control's
 * address through event 212, sent for a plain element by offer_host_destination or again on
 * request by a custom-video element.
 */
#include "controls/video_host.h"
#include "base/class_record.h"
#include <cstring>
#include <vector>
#include "controls/behavior_registry.h"
#include "controls/control_support.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

bool host_rect_empty(const gool::rect& r) { return r.left >= r.right || r.top >= r.bottom; }

}  // namespace

zero_video_ctl::~zero_video_ctl() { set_transport(nullptr); }

// Both interface names give the same pointer. The reference added here belongs to the caller, who
// must release it.
bool zero_video_ctl::get_interface(const char* name, halvir::video_destination** out) {
  if (!name || !out) return false;
  if (std::strcmp(name, halvir::VIDEO_DESTINATION_INTERFACE) != 0 &&
      std::strcmp(name, halvir::FRAGMENTED_VIDEO_DESTINATION_INTERFACE) != 0)
    return false;
  add_ref();
  *out = this;
  return true;
}

// Stays false while the control is merely being offered: view_ and element_ are set then, but
// attached() is not.
bool zero_video_ctl::is_bound() { return attached() && view_ && element_; }

void zero_video_ctl::set_transport(halvir::video_transport* t) {
  if (t == transport) return;
  // The new transport is referenced and stored before the old one is released, so code that runs
  // during the release already finds the new one. Null just drops the current transport.
  if (t) t->isa->asset_add_ref(t);
  halvir::video_transport* old = transport;
  transport = t;
  if (old) old->isa->asset_release(old);
}

bool zero_video_ctl::start_stream(int32_t width, int32_t height, int32_t color_space, halvir::video_transport* t) {
  video_frame_guard lock(this);
  // A picture larger than the engine's images may be is refused, as is one of no pixels.
  if (width <= 0 || height <= 0 || !gool::bitmap_size_fits(width, height)) return false;
  frame_bitmap = new gool::bitmap(gool::size(width, height), color_space == gool::COLOR_SPACE_RGB32, true);
  converter = gool::make_color_space_converter(color_space, width, height);
  set_transport(t);
  dirty = gool::rect(0, 0, 0, 0);
  // Posts VIDEO_STARTED ahead of VIDEO_STREAM_STARTED, but only if playback was not already marked
  // as started; a second start_stream without a stop posts the latter alone.
  on_playback_started();
  if (attached()) post_behavior_event(view_, element_, element_, VIDEO_STREAM_STARTED, 0);
  return frame_bitmap && converter;
}

bool zero_video_ctl::stop_stream() {
  video_frame_guard lock(this);
  frame_bitmap = nullptr;
  converter = nullptr;
  set_transport(nullptr);
  // The flag begins at 255, neither playing nor stopped, so VIDEO_STOPPED is posted only after a
  // real start and only once per start.
  if (playing.load() == 1) {
    if (attached()) post_behavior_event(view_, element_, element_, VIDEO_STOPPED, 1);
    playing.store(0);
  }
  return true;
}

// The push methods call this with the frame lock held; the returned handle keeps the bitmap alive
// while they write.
tool::handle<gool::bitmap> zero_video_ctl::bound_bitmap() {
  if (!is_bound()) return nullptr;
  return frame_bitmap;
}

bool zero_video_ctl::push_frame(const uint8_t* data, uint32_t size) {
  if (!is_bound()) return false;
  bool written;
  {
    video_frame_guard lock(this);
    tool::handle<gool::bitmap> b = bound_bitmap();
    if (!b || !converter) return false;
    written = gool::upload_frame(b, data, size, converter);
  }
  // Called after the lock's scope has closed, so the frame lock is not held by this method while
  // the coordinator is told.
  if (written) notify_frame();
  return written;
}

bool zero_video_ctl::push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) {
  if (!is_bound()) return false;
  bool written;
  {
    video_frame_guard lock(this);
    tool::handle<gool::bitmap> b = bound_bitmap();
    if (!b || !converter) return false;
    written = gool::upload_frame_rows(b, data, size, stride, converter);
  }
  if (written) notify_frame();
  return written;
}

// Replaces one rectangle of the frame. The data is converted into a scratch buffer first, so a
// refused fragment leaves the frame as it was.
bool zero_video_ctl::push_fragment(const uint8_t* data, uint32_t size, int32_t x, int32_t y, int32_t width,
                                   int32_t height) {
  if (!is_bound()) return false;
  {
    video_frame_guard lock(this);
    tool::handle<gool::bitmap> b = bound_bitmap();
    if (!b || !converter) return false;
    // Only fragments that lie inside the frame.
    if (width <= 0 || height <= 0 || x < 0 || y < 0 || int64_t(x) + width > b->width() ||
        int64_t(y) + height > b->height())
      return false;
    std::vector<uint32_t> scratch(size_t(width) * size_t(height), 0xFF000000u);
    // A fragment shorter than its size needs is refused by the converter.
    if (!converter->convert(data, size, scratch.data(), width, height)) return false;
    // Colours are multiplied by their alpha before they go into the frame: 0x80C80000 has alpha
    // 128 and red 200, and 200 * 128 / 255 gives 100, so it becomes 0x80640000.
    if (converter->has_alpha())
      for (uint32_t& p : scratch) {
        uint32_t a = p >> 24;
        uint32_t bl = (p & 0xFF) * a / 255, gr = (p >> 8 & 0xFF) * a / 255, rd = (p >> 16 & 0xFF) * a / 255;
        p = a << 24 | rd << 16 | gr << 8 | bl;
      }
    tool::array<uint32_t>& px = b->pixels();
    // The row copy below computes its offsets from width and height, so the pixel array must have
    // exactly that many entries or the copy could run past its end.
    if (size_t(px.length()) != size_t(b->width()) * size_t(b->height())) return false;
    // With a frame 640 wide and a fragment at x 10, y 2, the first row lands at index 2 * 640 + 10
    // = 1290.
    for (int32_t row = 0; row < height; ++row)
      std::memcpy(px.begin() + size_t(y + row) * size_t(b->width()) + size_t(x), scratch.data() + size_t(row) * size_t(width),
                  size_t(width) * 4);
    b->touch();
    gool::rect r(x, y, x + width, y + height);
    // An empty rectangle is replaced, not merged, since its zeros would stretch the union to the
    // frame's origin. Otherwise (0,0,10,10) and (20,5,30,15) join to (0,0,30,15).
    if (host_rect_empty(dirty)) {
      dirty = r;
    } else {
      dirty.left = std::min(dirty.left, r.left);
      dirty.top = std::min(dirty.top, r.top);
      dirty.right = std::max(dirty.right, r.right);
      dirty.bottom = std::max(dirty.bottom, r.bottom);
    }
  }
  notify_frame();
  return true;
}

void zero_video_ctl::unload() {
  if (transport) transport->unload();
}

bool zero_video_ctl::is_ended() {
  bool ended = false;
  if (transport) transport->is_ended(ended);
  return ended;
}

double zero_video_ctl::get_duration() {
  double d = 0;
  return transport && transport->get_duration(d) ? d : 0;
}

gool::size zero_video_ctl::get_frame_size() {
  video_frame_guard lock(this);
  return frame_bitmap ? gool::size(frame_bitmap->width(), frame_bitmap->height()) : gool::size(0, 0);
}

// Without a transport this reports success, unlike the setters below, which return false.
bool zero_video_ctl::play() { return transport ? transport->play() : true; }

void zero_video_ctl::stop() {
  if (transport) transport->stop();
}

// True means the request was handed to the transport, not that the transport carried it out.
bool zero_video_ctl::set_position(double seconds) {
  if (!transport) return false;
  transport->set_position(seconds);
  return true;
}

double zero_video_ctl::get_position() {
  double p = 0;
  return transport && transport->get_position(p) ? p : 0;
}

bool zero_video_ctl::set_volume(double v) {
  if (!transport) return false;
  transport->set_volume(v);
  return true;
}

double zero_video_ctl::get_volume() {
  double v = 0;
  return transport && transport->get_volume(v) ? v : 0;
}

bool zero_video_ctl::set_balance(double b) {
  if (!transport) return false;
  transport->set_balance(b);
  return true;
}

double zero_video_ctl::get_balance() {
  double b = 0;
  return transport && transport->get_balance(b) ? b : 0;
}

void zero_video_ctl::on_playback_started() {
  if (playing.load() == 1) return;
  playing.store(1);
  if (attached()) post_behavior_event(view_, element_, element_, VIDEO_STARTED, 0);
}

uint32_t zero_video_ctl::tick() {
  {
    video_frame_guard lock(this);
    // Sent before the frame is taken, so a frame pushed by the handler can be shown in this same
    // tick. Such a push works because a critical section can be entered again by the thread that
    // holds it.
    if (host_view* hv = live_view(view_); hv && element_) send_behavior_event(view_, element_, element_, VIDEO_TICK, 0);
    if (take_new_frame()) {
      gool::rect box = element_ && view_ ? element_->content_box(view_, 4) : gool::rect();
      if (!host_rect_empty(dirty) && !host_rect_empty(box) && frame_bitmap && frame_bitmap->width() > 0) {
        double s = double(box.width()) / frame_bitmap->width();
        // Left and top are cut down, right and bottom rounded to nearest: at scale 0.5, a dirty
        // span from 11 to 21 becomes 5 to 11.
        invalidate(gool::rect(box.left + int32_t(dirty.left * s), box.top + int32_t(dirty.top * s),
                              box.left + int32_t(dirty.right * s + 0.5), box.top + int32_t(dirty.bottom * s + 0.5)));
      } else {
        invalidate();
      }
    }
  }
  // Without a transport is_ended() is false, so the ticks go on.
  return is_ended() ? 0 : 16;
}

// ---- custom-video ---------------------------------------------------------------------------------

namespace {

bool custom_video_get_site(hom_asset_t* a, tool::value& out) {
  auto* c = static_cast<custom_video_ctl*>(ctl::from_asset(a));
  out = tool::value::make_asset(c->asset());
  return true;
}

// Sends event 212 to the element and, when a handler is there, once more with the destination's
// address in the reason word.
bool offer_destination_to_host(view* v, element* el, zero_video_ctl* c) {
  host_view* hv = live_view(v);
  if (!hv || !el) return false;
  tool::handle<event_behavior> e(new event_behavior(el, el, VIDEO_OFFER_DESTINATION, 0));
  if (!hv->send_event(e)) return false;
  // The cast to video_destination comes before the cast to an integer, because that base may lie
  // at a different address than the control itself. The receiver must read the number as a
  // video_destination pointer.
  tool::handle<event_behavior> offer(new event_behavior(
      el, el, VIDEO_OFFER_DESTINATION,
      int64_t(reinterpret_cast<intptr_t>(static_cast<halvir::video_destination*>(c)))));
  return hv->send_event(offer);
}

}  // namespace

const hom_class_record* custom_video_ctl::script_class() {
  static const hom_property_entry properties[] = {{nullptr, "renderingSite", custom_video_get_site, nullptr}};
  static const hom_class_record record = make_class_record("video", properties);
  return &record;
}

bool custom_video_ctl::on_event(view* v, element* el, event_behavior* e) {
  // The mask compares only the low 15 bits of the code. The event counts as handled whether or not
  // the host takes the offer.
  if (e && (e->code & 0x7FFF) == VIDEO_REOFFER_DESTINATION && !e->is_sinking()) {
    offer_destination_to_host(view_, element_, this);
    return true;
  }
  return zero_video_ctl::on_event(v, el, e);
}

tool::handle<ctl> offer_host_destination(element* el) {
  view* v = el ? el->get_view() : nullptr;
  if (!v) return nullptr;
  tool::handle<zero_video_ctl> c(new zero_video_ctl());
  // The control is not attached yet: the handler sees the element and the address only.
  c->view_ = v;
  c->element_ = el;
  // The local handle holds one reference, so a count above 1 shows that the host kept its own. A
  // handler that answers the event without keeping a reference gets no control made.
  bool taken = offer_destination_to_host(v, el, c) && c->get_ref_count() > 1;
  // Cleared in both outcomes, so a control the host has kept does not hold these pointers until it
  // is attached.
  c->view_ = nullptr;
  c->element_ = nullptr;
  if (!taken) return nullptr;
  return tool::handle<ctl>(c.ptr());
}

namespace {

class custom_video_ctl_factory : public ctl_factory {
 public:
  custom_video_ctl_factory() : ctl_factory(tool::chars("custom-video")) {}
  tool::handle<ctl> create(element* el) override {
    if (!el || !el->get_view()) return nullptr;
    return tool::handle<ctl>(new custom_video_ctl());
  }
};

}  // namespace

void register_custom_video_behavior() { behavior_registry::register_factory(new custom_video_ctl_factory()); }

}  // namespace behavior
}  // namespace html
