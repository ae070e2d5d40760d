// The script class Audio: sound clips loaded with Audio.load (from a "file:" URL or through the
// view's requests) and played with play, pause, resume and stop, observed through progress and
// volume. The device's thread hands everything script-related to the view's thread.
#include <memory>
#include "base/async/dispatch.h"
#include "base/audio.h"
#include "base/mm_file.h"
#include "base/utf.h"
#include "dom/document.h"
#include "dom/ports/request.h"
#include "dom/ports/view.h"
#include "xdomjs/context.h"
#include "xdomjs/conversions.h"
#include "xdomjs/function_list.h"
#include "xdomjs/globals.h"
#include "xdomjs/om_error.h"
#include "xdomjs/promise_settlers.h"
#include "xdomjs/script_class.h"

namespace qjs {

namespace {

void finalize_audio(JSRuntime*, JSValue val);
script_class audio_class{"Audio", &finalize_audio};

// A clip tied to a page and to the promise of its current play. The device callbacks touch neither
// the promise nor the self-reference directly: they post to thread_, because settling creates
// script values.
class script_audio : public tool::audio {
 public:
  // The dispatch is that of the constructing thread, so a clip has to be created on the thread
  // whose scripts it serves.
  explicit script_audio(html::document* doc) : doc_(doc), thread_(tool::async::dispatch::current(true)) {}
  ~script_audio() override {
    // Set before stopping, so that an on_end raised meanwhile returns before it takes a handle to
    // an object being destroyed.
    dying_ = true;
    tool::audio::stop();
  }

  // The bytes a request brought, or a mapped file kept while the clip lives.
  void take_bytes(tool::array<uint8_t>&& bytes) { owned_ = std::move(bytes); }
  bool map_file(const tool::ustring& url) { return mapped_.open(url()) != nullptr; }
  // A mapped file comes before owned bytes.
  tool::bytes source() const { return mapped_.data ? mapped_.content() : owned_(); }

  // Play: the clip decodes its bytes and starts; the promise settles at the end or on stop.
  void play(std::shared_ptr<settlers> done) {
    // Resolves the earlier play before completion_ is overwritten; otherwise its promise would
    // stay pending.
    if (state != STOPPED) stop_and_settle();
    completion_ = std::move(done);
    // Each play works on a fresh copy, which leaves the source intact for the next one.
    data = tool::array<uint8_t>(source());
    // The promise rejects with -1 when no decoder opens, or with the start result when the device
    // does not start.
    if (!open_decoder()) return fail(-1);
    start_result r = start();
    if (r != STARTED) return fail(r);
    playing_ref_ = this;  // kept while the device is open
  }

  // Stops the device and resolves a pending play with the clip.
  void stop_and_settle() {
    stop();
    // Moving the pointer out empties completion_, so an end already posted finds nothing and the
    // promise settles once.
    if (std::shared_ptr<settlers> done = std::move(completion_)) settle_with_clip(done);
  }

  void stop() override {
    tool::audio::stop();
    // The reference moves to a local, so if it is the last one the clip is destroyed on return,
    // after the member has been cleared.
    tool::handle<script_audio> keep = std::move(playing_ref_);
    playing_ref_ = nullptr;
  }

 protected:
  void on_data() override {
    if (doc_.lock()) return;
    // The page is gone: stop from the clip's own thread, never from the device's.
    if (stop_posted_.exchange(true)) return;
    // The exchange lets only the first call through, however often data is asked for. The handle
    // keeps the clip alive until the posted work has run.
    tool::handle<script_audio> self(this);
    thread_->post([self] {
      // With the page gone the promise is dropped unsettled, here rather than on the device's
      // thread.
      self->completion_ = nullptr;
      self->stop();
    });
  }
  void on_end() override {
    if (dying_ || !doc_.lock()) return;
    tool::handle<script_audio> self(this);
    thread_->post([self] {
      if (std::shared_ptr<settlers> done = std::move(self->completion_)) self->settle_with_clip(done);
    });
  }

 private:
  void fail(int code) {
    if (std::shared_ptr<settlers> done = std::move(completion_)) done->settle(false, JS_NewInt32(done->ctx, code));
  }
  void settle_with_clip(const std::shared_ptr<settlers>& done);

  // Weak, so a clip does not keep its page alive; the callbacks test it to learn that the page is
  // gone.
  tool::weak_handle<html::document> doc_;
  tool::handle<tool::async::dispatch> thread_;
  std::shared_ptr<settlers> completion_;
  // A deliberate reference to itself: a playing clip survives the collection of its script object,
  // until stop() breaks the cycle.
  tool::handle<script_audio> playing_ref_;
  tool::array<uint8_t> owned_;
  tool::mm_file mapped_;
  std::atomic<bool> stop_posted_{false};
  bool dying_ = false;
};

JSValue new_audio_object(JSContext* ctx, script_audio* clip) {
  JSValue obj = JS_NewObjectClass(ctx, int(audio_class.id));
  if (JS_IsException(obj)) return obj;
  // Each script object owns one reference, which finalize_audio releases.
  clip->add_ref();
  JS_SetOpaque(obj, clip);
  return obj;
}

// Makes a new script object around the same clip, so the value a play resolves with is not
// identical to the object play was called on.
void script_audio::settle_with_clip(const std::shared_ptr<settlers>& done) {
  done->settle(true, new_audio_object(done->ctx, this));
}

void finalize_audio(JSRuntime*, JSValue val) {
  if (auto* clip = static_cast<script_audio*>(JS_GetOpaque(val, audio_class.id))) clip->release();
}

script_audio* clip_of(JSContext*, JSValueConst this_val) {
  auto* clip = static_cast<script_audio*>(JS_GetOpaque(this_val, audio_class.id));
  if (!clip) throw om::type_error("Audio was deleted");
  return clip;
}

JSValue load(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return om::guarded(ctx, [&] {
    tool::string url = value_to_string(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
    JSValue promise;
    std::shared_ptr<settlers> done = new_promise(ctx, promise);
    xcontext xc(ctx);
    html::document* doc = xc.document();
    if (url.length() >= 5 && tool::chars(url.c_str(), 5) == tool::chars("file:")) {
      // Held weakly across the wait. If the page goes first, the clip is made without a document,
      // and its first on_data stops it.
      tool::weak_handle<html::document> page(doc);
      // Opening is posted, so load returns its promise before the file is touched. A file that
      // cannot be mapped rejects with 404, a number like the status a failed request gives.
      tool::async::dispatch::current(true)->post([done, url, page] {
        tool::handle<script_audio> clip = new script_audio(page.lock().ptr());
        if (clip->map_file(tool::utf8_to_ustring(url())))
          done->settle(true, new_audio_object(done->ctx, clip));
        else
          done->settle(false, JS_NewInt32(done->ctx, 404));
      });
      return promise;
    }
    tool::handle<html::request> rq = new html::request(url, html::DATA_AUDIO);
    rq->verb = html::VERB_GET;
    rq->initiator = doc;
    html::view* v = xc.view();
    rq->handling_view = v;
    tool::weak_handle<html::document> page(doc);
    // Added before the request starts, so even an immediate answer reaches it. The bytes are moved
    // out of the request, not copied.
    rq->add_callback([done, page](html::request* r) {
      if (r->succeeded()) {
        tool::handle<script_audio> clip = new script_audio(page.lock().ptr());
        clip->take_bytes(std::move(r->data));
        done->settle(true, new_audio_object(done->ctx, clip));
      } else {
        done->settle(false, JS_NewInt32(done->ctx, int32_t(r->status())));
      }
      return true;
    });
    start_request(v, rq);
    return promise;
  });
}

JSValue play(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  return om::guarded(ctx, [&] {
    script_audio* clip = clip_of(ctx, this_val);
    JSValue promise;
    std::shared_ptr<settlers> done = new_promise(ctx, promise);
    // A failure to start rejects the promise instead of throwing, so the caller gets the promise
    // either way.
    clip->play(done);
    return promise;
  });
}

enum control { STOP, PAUSE, RESUME };

// Serves three script methods, told apart by the number in the function table. Only STOP settles a
// pending play here.
JSValue control_clip(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int which) {
  return om::guarded(ctx, [&] {
    script_audio* clip = clip_of(ctx, this_val);
    if (which == STOP)
      clip->stop_and_settle();
    else if (which == PAUSE)
      clip->pause();
    else
      clip->resume();
    return JS_TRUE;
  });
}

JSValue get_progress(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] {
    double p = 0;
    // Undefined when the clip reports no progress.
    return clip_of(ctx, this_val)->progress(p) ? JS_NewFloat64(ctx, p) : JS_UNDEFINED;
  });
}

JSValue set_progress(JSContext* ctx, JSValueConst this_val, JSValueConst value) {
  return om::guarded(ctx, [&] {
    clip_of(ctx, this_val);
    double ignored = 0;
    // The value is converted only for its errors: a Symbol, for example, throws, while a number is
    // accepted and has no effect.
    if (JS_ToFloat64(ctx, &ignored, value) < 0) throw om::js_error();
    return JS_UNDEFINED;  // seeking is not offered
  });
}

JSValue get_volume(JSContext* ctx, JSValueConst this_val) {
  return om::guarded(ctx, [&] { return JS_NewFloat64(ctx, clip_of(ctx, this_val)->get_volume()); });
}

JSValue set_volume(JSContext* ctx, JSValueConst this_val, JSValueConst value) {
  return om::guarded(ctx, [&] {
    script_audio* clip = clip_of(ctx, this_val);
    double v = 0;
    if (JS_ToFloat64(ctx, &v, value) < 0) throw om::js_error();
    // Narrowed to float and passed on without a range check here.
    clip->set_volume(float(v));
    return JS_UNDEFINED;
  });
}

// Clips come only from Audio.load: the constructor makes none.
JSValue construct(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

const JSCFunctionListEntry audio_functions[] = {
    string_entry("[Symbol.toStringTag]", "Audio"),
    function_entry("play", 1, play),
    function_entry("stop", 0, control_clip, STOP),
    function_entry("pause", 0, control_clip, PAUSE),
    function_entry("resume", 0, control_clip, RESUME),
    getset_entry("progress", get_progress, set_progress),
    getset_entry("volume", get_volume, set_volume),
};

}  // namespace

void define_audio(JSContext* ctx, JSValueConst global) {
  define_class(ctx, audio_class, audio_functions, int(std::size(audio_functions)), construct, 2, global);
  // Static because QuickJS may build listed functions lazily from their entries, so the table must
  // outlive this call.
  static const JSCFunctionListEntry statics[] = {function_entry("load", 1, load)};
  // Reads back the constructor define_class put on the global object. This is a new reference,
  // hence the free below.
  JSValue ctor = JS_GetPropertyStr(ctx, global, "Audio");
  JS_SetPropertyFunctionList(ctx, ctor, statics, 1);
  JS_FreeValue(ctx, ctor);
}

}  // namespace qjs
