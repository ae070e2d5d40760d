/*
 * Plays video through a DirectShow filter graph and shows the frames in an element. The renderer
 * gets samples on a streaming thread, converts them into frame_bitmap under frame_lock and calls
 * notify_frame. If a coordinator element answered when playback started, it repaints its whole
 * area for all its videos at a set rate; otherwise the control's own animation ticks look for a
 * new frame. Playback callbacks only post events, and on_event then starts or stops the ticks.
 * Script reaches the same operations through on_script_call and through the class record.
 */
#include "controls/video.h"
#include "base/class_record.h"
#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <thread>
#include "base/symbol_table.h"
#include "base/url.h"
#include "base/utf.h"
#include "base/value_text.h"
#include "controls/behavior_registry.h"
#include "controls/control_factory.h"
#include "controls/control_support.h"
#include "controls/video_host.h"
#include "dom/document.h"
#include "dom/document_images.h"
#include "view/event.h"
#include "view/host_view.h"

namespace html {
namespace behavior {

namespace {

video_ctl* video_of(hom_asset_t* a) { return static_cast<video_ctl*>(ctl::from_asset(a)); }

// The event's code without its phase and state flags.
uint32_t video_event_code_of(const event_behavior* e) { return e->code & 0x7FFF; }

// Gives left, top, width and height in that order, or an empty array while the control has no view
// or element.
tool::value video_box_value(video_ctl* c) {
  tool::value out = tool::value::make_array(0);
  if (!c->view_ || !c->element_) return out;
  gool::rect r = c->element_->content_box(c->view_, 4);
  for (int32_t n : {r.left, r.top, r.width(), r.height()}) out.push(tool::value(n));
  return out;
}

// Undefined and null count as 0, so assigning null to audioVolume silences the sound.
double video_number_arg(const tool::value& v) { return v.is_undefined() || v.is_null() ? 0.0 : v.get_double(v.get_int()); }

}  // namespace

// ---- the shared control ---------------------------------------------------------------------------

video_ctl::video_ctl() {
  // A critical section can be entered again by the thread that owns it. on_script_call depends on
  // this: it holds the frame guard while get_frame_size takes it once more.
  InitializeCriticalSection(&frame_lock);
  subscription_mask = ~uint32_t(0);
}

video_ctl::~video_ctl() { DeleteCriticalSection(&frame_lock); }

// Without a document there is no base address, and the text is returned as it is.
tool::string video_ctl::resolve(const tool::string& text) const {
  document* d = element_ ? as_document(element_->get_document()) : nullptr;
  return d ? absolute_url(d, text()) : text;
}

bool video_ctl::attach(view* v, element* el) {
  view_ = v;
  element_ = el;
  // Set after view_ and element_, which the streaming thread uses once it sees the flag, and
  // before load and play, whose events are posted only while attached.
  attached_.store(true);
  tool::ustring src;
  if (el->attributes.get(tool::intern_symbol("src"), src) && src.length()) {
    url = resolve(tool::ustring_to_utf8(src()));
    // A source that fails to load does not fail the attach, so script can still load another one
    // later.
    if (load(url)) play();
  }
  return true;
}

void video_ctl::detach(view* v, element* el) {
  // The exchange lets the teardown run once per attach. The flag drops first, so stopping the
  // graph posts no more events to the element; view_ and element_ are cleared last because
  // stop_ticks and invalidate need them.
  if (attached_.exchange(false)) {
    unload();
    stop_ticks();
  }
  shown_bitmap = nullptr;
  view_ = nullptr;
  element_ = nullptr;
  ctl::detach(v, el);
}

bool video_ctl::on_event(view*, element*, event_behavior* e) {
  // Acts in the sinking phase only, so an event that passes in several phases is handled once. The
  // result is false even then, leaving the event to others.
  if (!e || !e->is_sinking()) return false;
  uint32_t code = video_event_code_of(e);
  if (code == VIDEO_STARTED) {
    host_view* hv = live_view(view_);
    if (!hv || !element_) return false;
    // Sent rather than posted, because the answer is needed at once: a coordinator puts its
    // element in as the source. If none is held afterwards, this control runs its own ticks.
    tool::handle<event_behavior> find(new event_behavior(nullptr, element_, VIDEO_FIND_COORDINATOR, 0));
    hv->send_event(find);
    coordinator = find->source();
    video_frame_guard lock(this);
    if (!coordinator.lock()) start_ticks();
  } else if (code == VIDEO_STOPPED) {
    video_frame_guard lock(this);
    stop_ticks();
  }
  return false;
}

// Called from the streaming thread, so it posts an event instead of touching the view. Without a
// coordinator nothing is posted, and the frame waits for the next tick.
void video_ctl::notify_frame() {
  tool::handle<element> c = coordinator.lock();
  if (c && attached()) post_behavior_event(view_, c, c, VIDEO_FRAME_READY, 0);
}

// A frame is new if the bitmap object or its generation differs from what was last taken. Asking
// twice for the same frame gives true and then false, so ticks between samples repaint nothing.
bool video_ctl::take_new_frame() {
  video_frame_guard lock(this);
  if (!frame_bitmap) return false;
  uint32_t g = frame_bitmap->generation();
  if (frame_bitmap == shown_bitmap && g == shown_generation) return false;
  shown_bitmap = frame_bitmap;
  shown_generation = g;
  return true;
}

void video_ctl::invalidate(const gool::rect& area) {
  if (host_view* hv = live_view(view_); hv && element_) hv->refresh_element(element_, area);
}

void video_ctl::start_ticks() {
  host_view* hv = live_view(view_);
  if (!hv || !element_) return;
  // One animation per element is enough: another VIDEO_STARTED while it runs adds no second one.
  if (html::find_animation<video_animation>(element_->animations.ptr())) return;
  tool::handle<video_animation> a(new video_animation(this));
  hv->start_animation_default_styles(element_, a.ptr());
}

void video_ctl::stop_ticks() {
  host_view* hv = live_view(view_);
  if (!hv || !element_) return;
  // Other animations on the element go on; only the one owned by this control is stopped.
  hv->stop_animations_if(element_, [this](animation* a) {
    auto* va = tool::type_cast<video_animation>(a);
    return va && va->owner.ptr() == this;
  });
}

bool video_ctl::on_script_call(view*, element*, const tool::string& name, unsigned argc, const tool::value* argv,
                               tool::value& result) {
  // Held for the whole call, including those that stop or seek the graph. DoRenderSample therefore
  // only tries the lock, since waiting for it could block both threads for good.
  video_frame_guard lock(this);
  // Name and argument count must both match, which is how one name serves as getter and setter.
  // Anything else returns false as not handled.
  auto is = [&](const char* n, unsigned count) { return name == tool::string(n) && argc == count; };
  if (is("videoIsPlaying", 0)) result = tool::value(is_playing());
  else if (is("videoIsEnded", 0)) result = tool::value(is_ended());
  else if (is("videoDuration", 0)) result = tool::value::make_float(get_duration());
  else if (is("videoPosition", 0)) result = tool::value::make_float(get_position());
  else if (is("videoPosition", 1)) {
    // Answers the position read back after the seek, not the number passed in.
    set_position(video_number_arg(argv[0]));
    result = tool::value::make_float(get_position());
  } else if (is("videoWidth", 0)) result = tool::value(get_frame_size().x);
  else if (is("videoHeight", 0)) result = tool::value(get_frame_size().y);
  else if (is("videoBox", 0)) result = video_box_value(this);
  else if (is("videoPlay", 0)) result = tool::value(play());
  else if (is("videoPlay", 1)) {
    // Seeks first, so that playback starts from the requested place. Play is tried even if the
    // seek was refused.
    set_position(video_number_arg(argv[0]));
    result = tool::value(play());
  } else if (is("videoStop", 0)) {
    if (is_loaded()) stop();
    result = tool::value(false);
  } else if (is("videoLoad", 1)) {
    // Only a string is taken here, while load() of the script class turns any value into text.
    if (!argv[0].is_string()) return false;
    result = tool::value(load(resolve(tool::ustring_to_utf8(argv[0].get_string()()))));
  } else if (is("videoUnload", 0)) {
    unload();
    result = tool::value(true);
  } else if (is("videoRewind", 0)) {
    rewind();
    result = tool::value::make_float(get_position());
  } else if (is("audioVolume", 0)) result = tool::value::make_float(get_volume());
  else if (is("audioVolume", 1)) {
    set_volume(video_number_arg(argv[0]));
    result = tool::value::make_float(get_volume());
  } else if (is("audioBalance", 0)) result = tool::value::make_float(get_balance());
  else if (is("audioBalance", 1)) {
    set_balance(video_number_arg(argv[0]));
    result = tool::value::make_float(get_balance());
  } else {
    return false;
  }
  return true;
}

// ---- script class -----------------------------------------------------------------------------------

namespace {

// A missing argument loads the empty text. A failed load is reported in `result`; the call itself
// still succeeds.
bool video_call_load(hom_asset_t* a, unsigned argc, const tool::value* argv, tool::value& result) {
  video_ctl* c = video_of(a);
  tool::string text = argc > 0 ? tool::ustring_to_utf8(tool::value_to_text(argv[0])()) : tool::string();
  result = tool::value(c && c->load(c->resolve(text)));
  return true;
}
bool video_call_unload(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  video_of(a)->unload();
  result = tool::value();
  return true;
}
bool video_call_play(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  result = tool::value(video_of(a)->play());
  return true;
}
bool video_call_stop(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  video_of(a)->stop();
  result = tool::value();
  return true;
}
bool video_call_rewind(hom_asset_t* a, unsigned, const tool::value*, tool::value& result) {
  video_of(a)->rewind();
  result = tool::value();
  return true;
}
bool video_get_playing(hom_asset_t* a, tool::value& out) {
  out = tool::value(video_of(a)->is_playing());
  return true;
}
bool video_get_ended(hom_asset_t* a, tool::value& out) {
  out = tool::value(video_of(a)->is_ended());
  return true;
}
bool video_get_duration(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_float(video_of(a)->get_duration());
  return true;
}
bool video_get_position(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_float(video_of(a)->get_position());
  return true;
}
bool video_put_position(hom_asset_t* a, const tool::value& v) {
  // The answer of set_position is dropped, so a refused value such as NaN leaves the position
  // alone without failing the assignment.
  video_of(a)->set_position(video_number_arg(v));
  return true;
}
bool video_get_height(hom_asset_t* a, tool::value& out) {
  out = tool::value(video_of(a)->get_frame_size().y);
  return true;
}
bool video_get_width(hom_asset_t* a, tool::value& out) {
  out = tool::value(video_of(a)->get_frame_size().x);
  return true;
}
bool video_get_box(hom_asset_t* a, tool::value& out) {
  // Reads the element's current box on each access, so the array does not follow later layout
  // changes.
  out = video_box_value(video_of(a));
  return true;
}
bool video_get_volume(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_float(video_of(a)->get_volume());
  return true;
}
bool video_put_volume(hom_asset_t* a, const tool::value& v) {
  video_of(a)->set_volume(video_number_arg(v));
  return true;
}
bool video_get_balance(hom_asset_t* a, tool::value& out) {
  out = tool::value::make_float(video_of(a)->get_balance());
  return true;
}
bool video_put_balance(hom_asset_t* a, const tool::value& v) {
  video_of(a)->set_balance(video_number_arg(v));
  return true;
}

}  // namespace

const hom_class_record* video_ctl::script_class() {
  // The tables and the record are static: they are built on the first call, and the returned
  // pointer stays valid. A property with a null last entry has no setter.
  static const hom_property_entry properties[] = {
      {nullptr, "isPlaying", video_get_playing, nullptr},
      {nullptr, "isEnded", video_get_ended, nullptr},
      {nullptr, "duration", video_get_duration, nullptr},
      {nullptr, "position", video_get_position, video_put_position},
      {nullptr, "height", video_get_height, nullptr},
      {nullptr, "width", video_get_width, nullptr},
      {nullptr, "renderingBox", video_get_box, nullptr},
      {nullptr, "audioVolume", video_get_volume, video_put_volume},
      {nullptr, "audioBalance", video_get_balance, video_put_balance},
  };
  static const hom_method_entry methods[] = {
      {nullptr, "load", 1, video_call_load},     {nullptr, "unload", 0, video_call_unload},
      {nullptr, "play", 0, video_call_play},     {nullptr, "stop", 0, video_call_stop},
      {nullptr, "rewind", 0, video_call_rewind},
  };
  static const hom_class_record record = make_class_record("video", properties, methods);
  return &record;
}

// ---- the renderer -----------------------------------------------------------------------------------

namespace {

// The alternative major type the renderer also takes for video.
constexpr GUID kVideoMajorAlt = {0xE436EB83, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// Ties a media subtype to the colour space code the converter is made with, and notes whether it
// is an RGB form.
struct video_subtype_entry {
  const GUID* subtype;
  int32_t code;
  bool rgb;
};
// CheckMediaType accepts just the subtypes listed here, so support for a new one starts with an
// entry. I420 and IYUV are the same layout under two names and share a code.
const video_subtype_entry kVideoSubtypes[] = {
    {&MEDIASUBTYPE_YV12, gool::COLOR_SPACE_YV12, false},  {&MEDIASUBTYPE_I420, gool::COLOR_SPACE_I420, false},
    {&MEDIASUBTYPE_IYUV, gool::COLOR_SPACE_I420, false},  {&MEDIASUBTYPE_NV12, gool::COLOR_SPACE_NV12, false},
    {&MEDIASUBTYPE_YUY2, gool::COLOR_SPACE_YUY2, false},  {&MEDIASUBTYPE_RGB24, gool::COLOR_SPACE_RGB24, true},
    {&MEDIASUBTYPE_RGB555, gool::COLOR_SPACE_RGB555, true}, {&MEDIASUBTYPE_RGB565, gool::COLOR_SPACE_RGB565, true},
    {&MEDIASUBTYPE_RGB32, 0, true},
};

const video_subtype_entry* video_subtype_of(const GUID& g) {
  for (const video_subtype_entry& e : kVideoSubtypes)
    if (*e.subtype == g) return &e;
  return nullptr;
}

}  // namespace

// Holds a plain pointer to the control, not a reference. The control stores null there before
// letting the renderer go, so each callback loads the pointer once and tests it.
VideoRenderer::VideoRenderer(ds_video_ctl* c, HRESULT* result)
    : CBaseVideoRenderer(GUID{}, u"Halvir Video Renderer", nullptr, result), control(c) {}

// Refusing a type is normal: the graph then tries another type or puts a converting filter in
// between.
HRESULT VideoRenderer::CheckMediaType(const CMediaType* type) {
  if (!type) return E_POINTER;
  bool major = *type->Type() == MEDIATYPE_Video || *type->Type() == kVideoMajorAlt;
  bool format = *type->FormatType() == FORMAT_VideoInfo || *type->FormatType() == FORMAT_VideoInfo2;
  return major && format && video_subtype_of(*type->Subtype()) ? S_OK : E_FAIL;
}

HRESULT VideoRenderer::SetMediaType(const CMediaType* type) {
  if (!type) return E_POINTER;
  CAutoLock lock(&m_InterfaceLock);
  media_type = *type;
  // Where the BITMAPINFOHEADER begins: after 48 bytes in a VIDEOINFOHEADER, after 72 in a
  // VIDEOINFOHEADER2. With its 40 bytes the format block must hold at least 88 or 112.
  size_t at = *type->FormatType() == FORMAT_VideoInfo2 ? 72 : 48;
  BITMAPINFOHEADER header{};
  if (!type->Format() || type->FormatLength() < at + sizeof header) return E_INVALIDARG;
  std::memcpy(&header, type->Format() + at, sizeof header);
  if (header.biSize != sizeof header) return E_INVALIDARG;
  const video_subtype_entry* e = video_subtype_of(*type->Subtype());
  ds_video_ctl* c = control.load();
  if (!c) return S_OK;
  EnterCriticalSection(&c->frame_lock);
  c->format = header;
  c->color_space = e ? e->code : 0;
  c->rgb_format = e && e->rgb;
  // The next sample creates both again with the new size and colour space. Keeping the old ones
  // would convert new data by the old format.
  c->frame_bitmap = nullptr;
  c->converter = nullptr;
  if (c->attached()) post_behavior_event(c->view_, c->element_, c->element_, VIDEO_FORMAT_CHANGED, 1);
  LeaveCriticalSection(&c->frame_lock);
  return S_OK;
}

// Runs on the graph's streaming thread. A sample that cannot be shown is mostly dropped with S_OK,
// so that sound and the rest of the stream go on; E_FAIL is for a renderer already cut off from
// its control.
HRESULT VideoRenderer::DoRenderSample(IMediaSample* sample) {
  BYTE* bytes = nullptr;
  if (HRESULT hr = sample->GetPointer(&bytes); FAILED(hr)) return hr;
  long length = sample->GetActualDataLength();
  ds_video_ctl* c = control.load();
  if (!c) return E_FAIL;
  if (!c->attached() || !c->view_ || !c->element_) return S_OK;
  // The graph waits for this thread while it stops or seeks, perhaps holding the frame lock: the
  // frame is dropped rather than waited for then.
  while (!TryEnterCriticalSection(&c->frame_lock)) {
    // Asked again on each pass, so a flush that begins during the wait ends it within about a
    // millisecond.
    if (IsFlushing()) return S_OK;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!c->frame_bitmap) {
    // A negative biHeight marks an image stored top row first, so the size is taken without the
    // sign.
    int32_t w = std::abs(c->format.biWidth), h = std::abs(c->format.biHeight);
    // With a zero or oversized frame the bitmap stays null, and the sample is dropped below.
    if (w > 0 && h > 0 && gool::bitmap_size_fits(w, h)) {
      c->frame_bitmap = new gool::bitmap(gool::size(w, h), false, true);
      c->converter = gool::make_color_space_converter(c->color_space, w, h);
    }
  }
  bool written = c->frame_bitmap && c->converter &&
                 gool::upload_frame(c->frame_bitmap, bytes, length > 0 ? size_t(length) : 0, c->converter);
  LeaveCriticalSection(&c->frame_lock);
  // Notified after the lock is released, so that posting the event does not hold up a thread
  // waiting for the frame.
  if (written) c->notify_frame();
  return S_OK;
}

HRESULT VideoRenderer::OnStartStreaming() {
  if (ds_video_ctl* c = control.load()) c->on_playback_started();
  return S_OK;
}

HRESULT VideoRenderer::OnStopStreaming() {
  // Reason 1 means the stream ran to its end, 0 that it was stopped before.
  if (ds_video_ctl* c = control.load()) c->on_playback_stopped(IsEndOfStream() ? 1 : 0);
  return S_OK;
}

// ---- playing through the filter graph -----------------------------------------------------------------

ds_video_ctl::ds_video_ctl() = default;

// The graph must go here: the base destructor, which runs next, deletes the lock that the
// streaming thread enters.
ds_video_ctl::~ds_video_ctl() { release_graph(); }

// A relative path or a file URL becomes a Windows path: clips/my%20film.avi turns into clips\my
// film.avi. Text with another protocol is passed on whole for the graph to open.
tool::ustring ds_video_ctl::source_name(const tool::string& text) {
  tool::url u(text.c_str());
  if (!u.path.is_empty() && (u.protocol.is_empty() || u.protocol == tool::string("file"))) {
    tool::ustring path = tool::url::unescape(u.path());
    path.replace_char(u'/', u'\\');
    return path;
  }
  return tool::ansi_to_ustring(text());
}

void ds_video_ctl::release_graph() {
  // Cut off first, so a sample or callback arriving during the teardown no longer reaches the
  // control. `renderer` is a plain pointer kept valid by renderer_filter and is cleared along with
  // it.
  if (renderer) renderer->control.store(nullptr);
  seeking.reset();
  quality.reset();
  basic_audio.reset();
  media_control.reset();
  renderer_filter.reset();
  renderer = nullptr;
  // The last reference: the graph stops its streaming threads before it goes.
  graph.reset();
}

bool ds_video_ctl::build_graph() {
  // Each load starts with a new graph, so nothing of the previous source is left in it. This also
  // makes build_graph usable after a failure halfway.
  release_graph();
  if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IFilterGraph,
                              reinterpret_cast<void**>(graph.put()))))
    return false;
  sys::com_ptr<IFilterGraph2> graph2;
  // The control cannot work without these interfaces, so one missing is enough to give up the
  // whole graph.
  if (FAILED(graph->QueryInterface(IID_IFilterGraph2, reinterpret_cast<void**>(graph2.put()))) ||
      FAILED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(media_control.put()))) ||
      FAILED(graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(basic_audio.put()))) ||
      FAILED(graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.put())))) {
    release_graph();
    return false;
  }
  HRESULT hr = S_OK;
  auto* r = new VideoRenderer(this, &hr);
  renderer_filter = static_cast<IBaseFilter*>(r);
  r->Release();
  if (FAILED(hr)) {
    release_graph();
    return false;
  }
  renderer = r;
  // The result is not checked: quality figures are optional, unlike the interfaces above.
  r->QueryInterface(IID_IQualProp, reinterpret_cast<void**>(quality.put()));
  // Added before RenderFile runs, because the graph tries the filters it already holds first and
  // so connects the video to this renderer instead of opening a window of its own.
  return SUCCEEDED(graph->AddFilter(renderer_filter.get(), u"Halvir Video Renderer"));
}

// Prepares the graph without starting it; play() is a separate step. The previous graph is gone
// even when the new source fails.
bool ds_video_ctl::load(const tool::string& text) {
  url = text;
  bool built = build_graph();
  if (!built || !media_control) {
    loaded.store(0);
    return false;
  }
  tool::ustring name = source_name(text);
  // RenderFile takes a BSTR, which the caller owns and frees.
  BSTR bstr = SysAllocStringLen(name.c_str(), UINT(name.length()));
  HRESULT hr = media_control->RenderFile(bstr);
  SysFreeString(bstr);
  // Success codes other than S_OK count as loaded too, such as the one for a file of which only
  // some streams can be played.
  loaded.store(SUCCEEDED(hr) ? 1 : 0);
  if (FAILED(hr)) release_graph();
  return SUCCEEDED(hr);
}

void ds_video_ctl::unload() {
  if (loaded.load() != 1) return;
  // Stopped while the renderer still knows its control, so OnStopStreaming can report the stop. It
  // also comes before the lock below, as Stop waits for the streaming thread.
  if (media_control) media_control->Stop();
  if (renderer) renderer->control.store(nullptr);
  {
    video_frame_guard lock(this);
    frame_bitmap = nullptr;
    converter = nullptr;
  }
  loaded.store(0);
  release_graph();
  // Forgotten so that the first frame of the next source counts as new.
  shown_bitmap = nullptr;
  invalidate();
}

// Without a renderer there is nothing left to play, which counts as ended.
bool ds_video_ctl::is_ended() { return !renderer || renderer->IsEndOfStream(); }

double ds_video_ctl::get_duration() {
  LONGLONG d = 0, t = 0;
  if (!is_loaded() || !seeking || FAILED(seeking->GetDuration(&d))) return 0;
  // Converts from the graph's current time format, meant by the null, to units of 100 nanoseconds:
  // 25000000 becomes 2.5 seconds. A duration that cannot be had is 0.
  if (FAILED(seeking->ConvertTimeFormat(&t, &TIME_FORMAT_MEDIA_TIME, d, nullptr))) return 0;
  return double(t) / 10000000.0;
}

gool::size ds_video_ctl::get_frame_size() {
  if (!is_loaded()) return gool::size(0, 0);
  // The streaming side replaces `format` under the same lock when the media type changes.
  video_frame_guard lock(this);
  return gool::size(std::abs(format.biWidth), std::abs(format.biHeight));
}

// Run may answer S_FALSE while the graph is still getting ready, and that counts as playing.
bool ds_video_ctl::play() { return is_loaded() && media_control && SUCCEEDED(media_control->Run()); }

void ds_video_ctl::stop() {
  if (is_loaded() && media_control) media_control->Stop();
}

void ds_video_ctl::rewind() {
  if (!is_loaded() || !seeking) return;
  LONGLONG zero = 0;
  // Only the current position moves; AM_SEEKING_NoPositioning leaves the stop position as it was.
  seeking->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

bool ds_video_ctl::set_position(double seconds) {
  // Infinity and NaN are refused because converting them to LONGLONG below is undefined. A time of
  // 2.5 seconds becomes 25000000.
  if (!is_loaded() || !seeking || !std::isfinite(seconds)) return false;
  LONGLONG at = 0;
  if (FAILED(seeking->ConvertTimeFormat(&at, nullptr, LONGLONG(seconds * 10000000.0), &TIME_FORMAT_MEDIA_TIME)))
    return false;
  return SUCCEEDED(seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

double ds_video_ctl::get_position() {
  LONGLONG p = 0, t = 0;
  // An unknown position is -1, which tells it from 0, the start; get_duration uses 0 instead.
  if (!is_loaded() || !seeking || FAILED(seeking->GetCurrentPosition(&p))) return -1;
  if (FAILED(seeking->ConvertTimeFormat(&t, &TIME_FORMAT_MEDIA_TIME, p, nullptr))) return -1;
  return double(t) / 10000000.0;
}

bool ds_video_ctl::set_volume(double v) {
  if (!basic_audio) return false;
  // DirectShow counts volume in hundredths of a decibel from -10000, silence, to 0, full. So 0.5
  // gives 5000 - 10000 = -5000, and 1.5 gives 5000, clamped to 0. A value that is not finite means
  // silence.
  double x = std::isfinite(v) ? std::trunc(v * 10000) - 10000 : -10000;
  basic_audio->put_Volume(long(std::clamp(x, -10000.0, 0.0)));
  return true;
}

double ds_video_ctl::get_volume() {
  long v = -10000;
  if (!basic_audio || FAILED(basic_audio->get_Volume(&v))) return 0;
  // The inverse of set_volume: -5000 gives 0.5.
  return (v + 10000) / 10000.0;
}

bool ds_video_ctl::set_balance(double b) {
  if (!basic_audio) return false;
  // Runs from -1, left only, to 1, right only: -0.25 gives -2500. A value that is not finite
  // centres the sound.
  double x = std::isfinite(b) ? std::trunc(b * 10000) : 0;
  basic_audio->put_Balance(long(std::clamp(x, -10000.0, 10000.0)));
  return true;
}

double ds_video_ctl::get_balance() {
  long b = 0;
  if (!basic_audio || FAILED(basic_audio->get_Balance(&b))) return 0;
  return b / 10000.0;
}

// Comes from the renderer, so it only sets the flag and posts. The search for a coordinator and
// the start of the ticks wait until on_event gets VIDEO_STARTED.
void ds_video_ctl::on_playback_started() {
  playing.store(1);
  if (attached()) post_behavior_event(view_, element_, element_, VIDEO_STARTED, 0);
}

void ds_video_ctl::on_playback_stopped(int32_t reason) {
  if (attached()) post_behavior_event(view_, element_, element_, VIDEO_STOPPED, reason);
  playing.store(0);
}

uint32_t ds_video_ctl::tick() {
  if (take_new_frame()) invalidate();
  // The end of the stream stops streaming once: the element hears 211 with reason 1.
  if (renderer && renderer->IsEndOfStream()) renderer->StopStreaming();
  // Milliseconds to the next tick, about 62 a second. Ticks without a new frame cost only the
  // comparison in take_new_frame.
  return 16;
}

// ---- the coordinator --------------------------------------------------------------------------------

namespace {

// Drives the coordinator's repaints: start and step both return the delay tick() asks for, and 0
// ends the animation. The handle keeps the coordinator alive as long as the animation exists.
class video_coordinator_animation : public animation {
 public:
  HALVIR_TYPE_TOKEN(video_coordinator_animation, animation)
  explicit video_coordinator_animation(video_coordinator_ctl* c) : owner(c) {}
  tool::chars class_name() const override { return tool::chars("video_coordinator_animation"); }
  tool::chars name() const override { return tool::chars("video-coordinator", 17); }
  uint32_t start(view*, element*, style_port*, style_port*) override { return owner->tick(); }
  uint32_t step(view*, element*, uint32_t) override { return owner->tick(); }
  void stop(view* v, element* el) override {
    // Clears `running`, without which the next ready frame would not start a new animation.
    owner->stopped();
    animation::stop(v, el);
  }
  tool::handle<video_coordinator_ctl> owner;
};

// Whole milliseconds, cut down: 30 gives 33. Zero, negative and NaN rates give 32.
uint32_t video_period_for(double fps) { return fps > 0 ? uint32_t(1000 / fps) : 32; }

bool coordinator_get_fps(hom_asset_t* a, tool::value& out) {
  auto* c = static_cast<video_coordinator_ctl*>(ctl::from_asset(a));
  // Computed from the rounded period, so 30 written reads back as about 30.3. A period of 0 is
  // counted as 1 to avoid dividing by zero.
  out = tool::value::make_float(1000.0 / std::max<uint32_t>(c->period_ms, 1));
  return true;
}
bool coordinator_put_fps(hom_asset_t* a, const tool::value& v) {
  auto* c = static_cast<video_coordinator_ctl*>(ctl::from_asset(a));
  // A running animation picks up the new period when its next tick returns it.
  c->period_ms = video_period_for(video_number_arg(v));
  return true;
}

}  // namespace

const hom_class_record* video_coordinator_ctl::script_class() {
  static const hom_property_entry properties[] = {{nullptr, "FPS", coordinator_get_fps, coordinator_put_fps}};
  static const hom_class_record record = make_class_record("videoCoordinator", properties);
  return &record;
}

bool video_coordinator_ctl::attach(view* v, element* el) {
  view_ = v;
  element_ = el;
  subscription_mask = ~uint32_t(0);
  double fps = 30;
  tool::ustring text;
  if (el->attributes.get(tool::intern_symbol("video-fps"), text)) {
    tool::string narrow = tool::ustring_to_utf8(text());
    char* end = nullptr;
    double n = std::strtod(narrow.c_str(), &end);
    // Text that does not begin with a number keeps the default of 30, while text after a number is
    // ignored: "25 fps" gives 25.
    if (end != narrow.c_str()) fps = n;
  } else {
    // Asked only when the attribute is absent, so an attribute that cannot be read still hides
    // this value.
    element_number_param(el, tool::chars("video-fps"), fps);
  }
  period_ms = video_period_for(fps);
  return true;
}

void video_coordinator_ctl::detach(view* v, element* el) {
  // The animation holds a handle to this control, so it is stopped here while view_ and element_
  // are still known.
  if (host_view* hv = live_view(view_); hv && element_)
    hv->stop_animations_if(element_, [this](animation* a) {
      auto* ca = tool::type_cast<video_coordinator_animation>(a);
      return ca && ca->owner.ptr() == this;
    });
  view_ = nullptr;
  element_ = nullptr;
  ctl::detach(v, el);
}

bool video_coordinator_ctl::on_event(view*, element*, event_behavior* e) {
  if (!e || !element_) return false;
  uint32_t code = video_event_code_of(e);
  if (code == VIDEO_FIND_COORDINATOR) {
    // Answers the synchronous search in video_ctl::on_event, which reads the source as soon as
    // send_event returns.
    e->set_source(element_);
    e->code |= HANDLED;
    return true;
  }
  if (code == VIDEO_FRAME_READY && e->target == element_) {
    // The animation runs only while frames arrive: the first one starts it, and later ones just
    // set the flag below.
    if (!running) {
      running = true;
      if (host_view* hv = live_view(view_)) {
        tool::handle<video_coordinator_animation> a(new video_coordinator_animation(this));
        hv->start_animation_default_styles(element_, a.ptr());
      }
    }
    // A flag, not a count: frames from several videos within one period end in a single repaint.
    frame_pending = true;
    return true;
  }
  return false;
}

uint32_t video_coordinator_ctl::tick() {
  if (frame_pending) {
    frame_pending = false;
    idle_ticks = 0;
    // The coordinator's area with every video in it.
    if (host_view* hv = live_view(view_); hv && element_) hv->refresh_element(element_, gool::rect());
    return period_ms;
  }
  // Ten ticks without a frame are let pass, so a short gap does not stop the animation; the
  // eleventh ends it. At 33 milliseconds that is about a third of a second.
  if (++idle_ticks <= 10) return period_ms;
  idle_ticks = 0;
  running = false;
  return 0;
}

// Back to the state before the first frame, so that the next VIDEO_FRAME_READY starts over.
void video_coordinator_ctl::stopped() {
  idle_ticks = 0;
  running = false;
  frame_pending = false;
}

// ---- factories ------------------------------------------------------------------------------------

namespace {

class video_ctl_factory : public ctl_factory {
 public:
  video_ctl_factory() : ctl_factory(tool::chars("video")) {}
  tool::handle<ctl> create(element* el) override {
    // The host is offered the element first; the filter graph control is made only if it supplies
    // none.
    tool::handle<ctl> host = offer_host_destination(el);
    if (host) return host;
    return tool::handle<ctl>(new ds_video_ctl());
  }
};

}  // namespace

void register_video_behaviors() {
  behavior_registry::register_factory(new video_ctl_factory());
  register_custom_video_behavior();
  behavior_registry::register_factory(new control_factory<video_coordinator_ctl>("video-coordinator"));
}

}  // namespace behavior
}  // namespace html
