// Video in a window's document, as pages and hosts use it: a <video> plays WebM clips encoded at
// test time (GStreamer's test pattern: colour bars), script reads and moves its position, sources
// that are not videos leave it idle; a host pushes frames (whole or in fragments, from its own
// threads) into a "custom-video" element through the API's destination; a coordinator paces
// redrawing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "api/halvir_video.h"
#include "controls/video.h"
#include "controls/video_host.h"
#include "dom/element.h"
#include "host_document.h"
#include "support/media_clips.h"
#include "support/temp_dir.h"
#include "sys/kernel/clock.h"

namespace {

using html::behavior::ds_video_ctl;
using html::behavior::video_animation;
using html::behavior::zero_video_ctl;
using test_support::temp_dir;

// Packed as 0xRRGGBB, so red sits in bits 16 to 23 and blue in the lowest byte. Pixels compared
// with these must use the same layout.
constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

// Near a colour: every channel within the tolerance (lossy codecs blur the bars a little).
bool near_rgb(uint32_t px, uint32_t want, int tolerance = 48) {
  // Both bytes become int before the subtraction; in unsigned arithmetic a channel slightly below
  // the wanted one would wrap to a huge difference. With tolerance 48, a white bar decoded as
  // 0xF0F0F0 is 15 off in each channel and passes.
  for (int shift : {0, 8, 16})
    if (std::abs(int(px >> shift & 0xFF) - int(want >> shift & 0xFF)) > tolerance) return false;
  return true;
}

// The clips are encoded once for the whole suite, since encoding is slow next to a test, and are
// then only read. Each test opens a page of its own, and a test that damages or renames a clip
// must work on a copy.
class Video : public test_api::HostDocument {
 protected:
  static void SetUpTestSuite() {
    // The directory has to live until the suite ends, because the tests reach the clips by path
    // and not from memory.
    clips = new temp_dir();
    // Bars of 20 pixels: white, yellow, cyan, green, magenta, red, blue.
    vp8 = test_support::make_webm_clip(*clips, "bars8.webm", "vp8enc", 140, 60, 60);
    // Both clips have the same size and length, so one set of expectations serves both codecs. The
    // tests read an empty path as a clip that could not be encoded.
    vp9 = test_support::make_webm_clip(*clips, "bars9.webm", "vp9enc", 140, 60, 60);
  }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  void SetUp() override {
    HostDocument::SetUp();
    // Without this the animation ticks would bring no frames to the element and the waits below
    // would run out their time.
    ShowWindow(w, SW_SHOW);  // a hidden window runs no animations
  }
  // Loads a page around the given markup. The script stands after the body text so that
  // querySelectorAll finds the videos in it, and it gathers their events in the hidden log element
  // as text such as "start;stop1;", which log_text() reads back.
  void open(const std::string& body) {
    load("<html><head><style>body { margin: 0 } #log { display: none }</style></head><body>" + body +
         "<div id=log></div><script>"
         "const log = document.getElementById('log');"
         "for (const e of document.querySelectorAll('video')) {"
         "  e.on('start', () => { log.textContent += 'start;'; });"
         "  e.on('stop', (ev) => { log.textContent += 'stop' + ev.reason + ';'; });"
         "}"
         "</script></body></html>");
    fit_to_window();
    pump();
  }
  std::string log_text() { return run("document.getElementById('log').textContent"); }
  // Null when the page has no such element. The cast is unchecked and relies on the behavior
  // called "video" being a video_ctl; tests that need the DirectShow members go on with a
  // dynamic_cast.
  html::behavior::video_ctl* video(const char16_t* id = u"v") {
    html::element* e = by_id(id);
    return e ? static_cast<html::behavior::video_ctl*>(e->find_behavior(tool::chars("video"))) : nullptr;
  }
  // Pumps the window and steps its animations until the condition holds (frames come in real time).
  template <typename P>
  bool pump_until(P done, int ms = 10000) {
    // A steady clock keeps the limit right even if the system time is changed during a test.
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before anything is pumped, so one that already holds returns at
    // once. Passing a condition that is never true turns this into a plain wait that keeps the
    // window alive for the given time; callers doing so ignore the false it returns.
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      pump();
      // Ticks are driven by hand: pumping delivers the messages, and the tick lets the animations
      // take whatever frame has arrived since the last round.
      v->window()->on_animation_tick();
    }
    return true;
  }

  static temp_dir* clips;
  static std::string vp8, vp9;
};
temp_dir* Video::clips = nullptr;
std::string Video::vp8, Video::vp9;

TEST_F(Video, PlaysWebmClipsWithTheirColoursPositionAndEnd) {
  for (const std::string* clip : {&vp8, &vp9}) {
    // Fatal, since everything after it depends on the clip; the message points at the encoder and
    // not at the player.
    ASSERT_FALSE(clip->empty()) << "gst-launch-1.0 could not encode the clip";
    SCOPED_TRACE(*clip);
    open("<video id=v src='file://" + *clip + "' style='width:140px; height:60px'></video>");
    ASSERT_TRUE(video());
    EXPECT_TRUE(video()->is_loaded());
    // Frames flow: the element hears "start" and its animation takes the frames.
    ASSERT_TRUE(pump_until([&] { return log_text().find("start;") != std::string::npos; }));
    // The "start" event does not prove that a picture is there yet, so the bitmap is waited for
    // separately before anything is drawn.
    ASSERT_TRUE(pump_until([&] { return video()->shown_bitmap != nullptr; }));
    ASSERT_TRUE(draw());
    // The element has the clip's own size, so nothing is scaled and x divided by 20 gives the bar:
    // 10 falls in bar 0 (white), 110 in bar 5 (red) and 130 in bar 6 (blue).
    EXPECT_TRUE(near_rgb(pixel(10, 10), kWhite)) << std::hex << pixel(10, 10);
    EXPECT_TRUE(near_rgb(pixel(110, 10), kRed)) << std::hex << pixel(110, 10);
    EXPECT_TRUE(near_rgb(pixel(130, 10), kBlue)) << std::hex << pixel(130, 10);
    EXPECT_EQ(run("const x = document.getElementById('v').video; [x.width, x.height].join()"), "140,60");
    // The number comes from the container's timing, so a small tolerance is allowed. At 30 frames
    // a second, 60 frames last 2.0 seconds.
    EXPECT_NEAR(std::stod(run("document.getElementById('v').video.duration")), 2.0, 0.01);
    // Stopped, it seeks to within a frame of the position asked.
    run("const y = document.getElementById('v').video; y.stop(); y.position = 1.0;");
    EXPECT_NEAR(std::stod(run("document.getElementById('v').video.position")), 1.0, 1.0 / 30);
    // Played from near the end, it ends: "stop" with reason 1, once.
    run("const z = document.getElementById('v').video; z.position = 1.8; z.play();");
    // The flag and the event are waited for one after the other, so the test does not depend on
    // which of them shows first.
    ASSERT_TRUE(pump_until([&] { return run("document.getElementById('v').video.isEnded") == "true"; }));
    ASSERT_TRUE(pump_until([&] { return log_text().find("stop1;") != std::string::npos; }));
    // Five waits of 20 ms give a second, unwanted "stop1;" time to arrive before the log is read.
    for (int i = 0; i < 5; ++i) pump_until([] { return false; }, 20);
    std::string seen = log_text();
    // The first and the last occurrence are at the same place only if there is a single one. The
    // wait above has made sure that there is at least one, so the two cannot both be npos.
    EXPECT_EQ(seen.find("stop1;"), seen.rfind("stop1;")) << seen;
    EXPECT_EQ(run("document.getElementById('v').video.isPlaying"), "false");
  }
}

TEST_F(Video, SourcesThatAreNotVideosLeaveItIdle) {
  temp_dir files;
  std::string text = files.write("notes.webm", "not a video");
  std::string corrupt;
  if (!vp8.empty()) {
    std::ifstream in(vp8, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first 200 bytes stay as they were, so the file still begins like a WebM file, and the
    // rest becomes a fixed pattern: byte 200 gets 2600 mod 256, which is 40. Being fixed, the
    // damage is the same in every run.
    for (size_t i = 200; i < bytes.size(); ++i) bytes[i] = char(i * 13);
    corrupt = files.write("corrupt.webm", bytes);
  }
  // The first path is only composed and never written, so there is no file behind it.
  struct {
    const char* what;
    std::string path;
  } cases[] = {{"a missing file", files / "missing.webm"}, {"a text file", text}, {"a corrupt file", corrupt}};
  for (auto& c : cases) {
    open("<video id=v src='file://" + c.path + "'></video>");
    ASSERT_TRUE(video()) << c.what;
    EXPECT_FALSE(video()->is_loaded()) << c.what;
    // Loading from script must fail in the same way as the src attribute did, and report it as a
    // plain false instead of an exception.
    EXPECT_EQ(run("document.getElementById('v').video.load('file://" + c.path + "')"), "false") << c.what;
    // An idle player still answers: its duration is 0, its position is -1, which tells "no video"
    // from a video standing at its start, and play() returns false.
    EXPECT_EQ(run("const q = document.getElementById('v').video; [q.duration, q.position, q.play()].join()"),
              "0,-1,false")
        << c.what;
    EXPECT_FALSE(video()->get_image(v, by_id(u"v"))) << c.what;
  }
}

TEST_F(Video, ElementsRemovedOrUnloadedWhilePlaying) {
  ASSERT_FALSE(vp8.empty());
  open("<video id=v src='file://" + vp8 + "'></video><video id=w src='file://" + vp8 + "'></video>");
  // Removal is only interesting once frames are flowing, hence the wait for a first bitmap.
  ASSERT_TRUE(pump_until([&] { return video() && video()->shown_bitmap != nullptr; }));
  // A removed element's frames go on arriving, unseen, while the page goes on.
  run("document.getElementById('v').remove()");
  pump_until([] { return false; }, 200);
  EXPECT_EQ(by_id(u"v"), nullptr);
  // The document goes while the other one plays: its control lets go of the graph.
  tool::handle<html::behavior::video_ctl> held(video(u"w"));
  // The handle keeps the control itself alive after its element and document are gone, so that its
  // state can still be looked at below.
  ASSERT_TRUE(held);
  load("<html><body></body></html>");
  pump_until([] { return false; }, 100);
  EXPECT_FALSE(held->attached());
  EXPECT_FALSE(held->is_loaded()) << "the graph went with the document";
  // Asked without an element, as there is none left to pass; the control must answer with no image
  // and not reach for its old element.
  EXPECT_FALSE(held->get_image(v, nullptr));
}

TEST_F(Video, VolumeBalanceAndCallsByName) {
  ASSERT_FALSE(vp8.empty());
  open("<video id=v src='file://" + vp8 + "'></video>");
  // The raw DirectShow values are visible only through this class, and the test compares them with
  // what script reads.
  auto* ds = dynamic_cast<ds_video_ctl*>(video());
  ASSERT_TRUE(ds);
  // Script's 0 to 1 maps linearly onto DirectShow's -10000 to 0: 0.5 gives (0.5 - 1) * 10000 =
  // -5000. Values outside the range are clamped first, so 2 reads back as 1 and -1 as 0.
  struct {
    const char* set;
    long volume;
    const char* read;
  } volumes[] = {{"0.5", -5000, "0.5"}, {"2", 0, "1"}, {"-1", -10000, "0"}};
  for (auto& c : volumes) {
    run(std::string("document.getElementById('v').video.audioVolume = ") + c.set);
    // A valid volume is never above 0, so a 1 left here would show that get_Volume wrote nothing.
    long raw = 1;
    ASSERT_EQ(ds->basic_audio->get_Volume(&raw), S_OK);
    EXPECT_EQ(raw, c.volume) << c.set;
    EXPECT_EQ(run("document.getElementById('v').video.audioVolume"), c.read) << c.set;
  }
  run("document.getElementById('v').video.audioBalance = 0.25");
  long balance = 0;
  ASSERT_EQ(ds->basic_audio->get_Balance(&balance), S_OK);
  // Balance is scaled by 10000 around a centre of 0, so 0.25 becomes 2500, and negative values lie
  // on the other side.
  EXPECT_EQ(balance, 2500);
  EXPECT_EQ(run("document.getElementById('v').video.audioBalance"), "0.25");
  // The by-name methods hosts call.
  struct {
    const char* name;
    std::vector<tool::value> argv;
    bool handled;
    std::string answer;
  } calls[] = {
      {"videoWidth", {}, true, "140"},
      {"videoStop", {}, true, "false"},  // even though it stopped the player
      {"audioBalance", {tool::value::make_float(-0.5)}, true, "-0.5"},
      {"videoLoad", {tool::value(12)}, false, ""},
      {"videoWidth", {tool::value(1)}, false, ""},
      {"videoNothing", {}, false, ""},
  };
  for (auto& c : calls) {
    html::script_call_record rec;
    rec.name = tool::string(c.name);
    for (auto& a : c.argv) rec.argv.push(a);
    // Called on the control directly, without script in between. False means that the name is
    // unknown or the arguments do not fit it, as with a number for videoLoad or an argument for
    // videoWidth; the answer is then not compared.
    bool handled = video()->dispatch_call(v, by_id(u"v"), rec);
    EXPECT_EQ(handled, c.handled) << c.name;
    if (c.handled) EXPECT_EQ(std::string(tool::to_string(rec.result).c_str()), c.answer) << c.name;
  }
}

TEST_F(Video, SourceNamesOfLocalFilesAndUrls) {
  // File URLs and plain paths become names with backslashes, with %20 decoded to a space. An http
  // URL is passed on untouched, so its %20 must survive.
  struct {
    const char* url;
    const char16_t* name;
  } cases[] = {
      {"file:///tmp/a%20b/clip.webm", u"\\tmp\\a b\\clip.webm"},
      {"/tmp/x/y.webm", u"\\tmp\\x\\y.webm"},
      {"http://example.com/a%20b.webm", u"http://example.com/a%20b.webm"},
  };
  for (auto& c : cases)
    EXPECT_EQ(std::u16string(ds_video_ctl::source_name(tool::string(c.url)).c_str()), std::u16string(c.name)) << c.url;
  // Such a file plays.
  ASSERT_FALSE(vp8.empty());
  // The copy has a real space in its name while the page asks for it with %20, so it loads only if
  // the name is decoded on the way.
  std::string spaced = *clips / "with space.webm";
  std::ifstream in(vp8, std::ios::binary);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // copy before the page opens it.
  std::ofstream(spaced, std::ios::binary) << in.rdbuf();
  open("<video id=v src='file://" + clips->path() + "/with%20space.webm'></video>");
  ASSERT_TRUE(video());
  EXPECT_TRUE(video()->is_loaded());
}

TEST_F(Video, TheRendererTakesVideoFormatsWithAFortyByteHeader) {
  open("<video id=v></video>");
  auto* ds = dynamic_cast<ds_video_ctl*>(video());
  ASSERT_TRUE(ds);
  // Starting from a failure code means that the S_OK expected below must have been written by the
  // constructor.
  HRESULT made = E_FAIL;
  auto* r = new html::behavior::VideoRenderer(ds, &made);
  EXPECT_EQ(made, S_OK);
  // The bitmap header follows the fixed fields of each format block: 48 bytes in VIDEOINFOHEADER,
  // 72 in VIDEOINFOHEADER2. Checking and setting judge different things: the check looks at the
  // format type and lets a 108-byte header pass, while setting refuses that header but takes the
  // unknown format type.
  struct {
    const char* what;
    GUID format;
    size_t header_at;
    DWORD header_size;
    HRESULT check, set;
  } cases[] = {
      {"VideoInfo", FORMAT_VideoInfo, 48, 40, S_OK, S_OK},
      {"VideoInfo2", FORMAT_VideoInfo2, 72, 40, S_OK, S_OK},
      {"a 108-byte header", FORMAT_VideoInfo2, 72, 108, S_OK, E_INVALIDARG},
      {"another format type", GUID{1, 2, 3, {}}, 48, 40, E_FAIL, S_OK},
  };
  for (auto& c : cases) {
    CMediaType mt;
    mt.majortype = MEDIATYPE_Video;
    mt.subtype = MEDIASUBTYPE_NV12;
    mt.formattype = c.format;
    // The block has room for a 40-byte header whatever size the header claims. In the 108-byte
    // case it is 72 + 40 = 112 bytes long, less than the 180 the header would need.
    std::vector<BYTE> block(c.header_at + 40, 0);
    BITMAPINFOHEADER h{};
    h.biSize = c.header_size;
    h.biWidth = 32;
    // A negative height marks a top-down image in a BITMAPINFOHEADER.
    h.biHeight = -16;
    std::memcpy(block.data() + c.header_at, &h, sizeof h);
    mt.SetFormat(block.data(), ULONG(block.size()));
    EXPECT_EQ(r->CheckMediaType(&mt), c.check) << c.what;
    EXPECT_EQ(r->SetMediaType(&mt), c.set) << c.what;
  }
  EXPECT_EQ(r->CheckMediaType(nullptr), E_POINTER);
  EXPECT_EQ(ds->color_space, gool::COLOR_SPACE_NV12);
  // Gives back the reference held since the renderer was created with new; COM objects are
  // released, not deleted.
  r->Release();
}

// Each test gets a page with one 640 by 480 "custom-video" element and the destination the API
// hands out for it. The tests play the host: they push frames through dest and look at the result
// in the window.
class HostVideo : public test_api::HostDocument {
 protected:
  void SetUp() override {
    HostDocument::SetUp();
    ShowWindow(w, SW_SHOW);
    load("<html><head><style>body { margin: 0 }</style></head><body>"
         "<div id=h style='behavior: custom-video; width: 640px; height: 480px'></div></body></html>");
    fit_to_window();
    pump();
    // The downcasts are unchecked, and a null result passes through them as null, so the tests
    // assert dest before using it.
    dest = static_cast<halvir::fragmented_video_destination*>(
        static_cast<halvir::video_destination*>(api()->video_destination(reinterpret_cast<HELEMENT>(by_id(u"h")))));
  }
  void TearDown() override {
    // The host owns a reference of its own, which has to be returned even when the document has
    // already gone.
    if (dest) dest->release_destination();
    HostDocument::TearDown();
  }
  // Usable only while the element is in the page, as the lookup is dereferenced without a check.
  zero_video_ctl* control() { return static_cast<zero_video_ctl*>(by_id(u"h")->find_behavior(tool::chars("custom-video"))); }
  void tick() {
    pump();
    v->window()->on_animation_tick();
  }
  halvir::fragmented_video_destination* dest = nullptr;
};

// Builds one frame of a single colour: the full Y plane, then V, then U, each of the last two a
// quarter of the size. For 640 by 480 that is 307200 + 76800 + 76800 = 460800 bytes. Width and
// height must be even, since the halves are rounded down.
std::vector<uint8_t> solid_yv12(int w, int h, uint8_t y, uint8_t u, uint8_t v) {
  std::vector<uint8_t> f(size_t(w) * h, y);
  f.insert(f.end(), size_t(w / 2) * (h / 2), v);
  f.insert(f.end(), size_t(w / 2) * (h / 2), u);
  return f;
}

TEST_F(HostVideo, PushedFramesAndFragmentsAreDrawn) {
  ASSERT_TRUE(dest);
  EXPECT_TRUE(dest->is_bound());
  // These are the video-range values for pure red; white further down is 235, 128, 128.
  std::vector<uint8_t> red = solid_yv12(640, 480, 81, 90, 240);
  EXPECT_FALSE(dest->push_frame(red.data(), uint32_t(red.size()))) << "no stream yet";
  ASSERT_TRUE(dest->start_stream(640, 480, gool::COLOR_SPACE_YV12, nullptr));
  ASSERT_TRUE(dest->push_frame(red.data(), uint32_t(red.size())));
  for (int i = 0; i < 3; ++i) tick();
  ASSERT_TRUE(draw());
  // The tolerance is tight because raw frames pass through no lossy codec, only a colour
  // conversion.
  EXPECT_TRUE(near_rgb(pixel(320, 240), kRed, 8)) << std::hex << pixel(320, 240);
  // A frame a byte short is refused; so are planar rows.
  EXPECT_FALSE(dest->push_frame(red.data(), uint32_t(red.size() - 1)));
  EXPECT_FALSE(dest->push_frame_rows(red.data(), uint32_t(red.size()), 640));
  // Fragments: the dirty rectangle covers both.
  std::vector<uint8_t> small = solid_yv12(10, 10, 235, 128, 128);
  EXPECT_TRUE(dest->push_fragment(small.data(), uint32_t(small.size()), 0, 0, 10, 10));
  EXPECT_TRUE(dest->push_fragment(small.data(), uint32_t(small.size()), 100, 50, 10, 10));
  // The union of (0,0)-(10,10) and (100,50)-(110,60) is (0,0)-(110,60). It is read right after the
  // pushes, before a tick can take the fragments.
  gool::rect d = control()->dirty;
  EXPECT_EQ(std::vector<int>({d.left, d.top, d.right, d.bottom}), std::vector<int>({0, 0, 110, 60}));
  // The stream is 640 by 480, so 635 + 10 and 475 + 10 both overrun it. A 10 by 10 fragment needs
  // 100 + 25 + 25 = 150 bytes, and the last row offers 149.
  struct {
    const char* what;
    int x, y, w, h;
    size_t bytes;
  } refused[] = {
      {"past the right edge", 635, 0, 10, 10, small.size()},
      {"past the bottom", 0, 475, 10, 10, small.size()},
      {"at a negative place", -1, 0, 10, 10, small.size()},
      {"of no size", 0, 0, 0, 0, small.size()},
      {"shorter than its size", 0, 0, 10, 10, small.size() - 1},
  };
  for (auto& c : refused)
    EXPECT_FALSE(dest->push_fragment(small.data(), uint32_t(c.bytes), c.x, c.y, c.w, c.h)) << c.what;
  tick();
  ASSERT_TRUE(draw());
  // This point lies inside the second fragment; the next one lies outside both and must keep the
  // red of the whole frame pushed before.
  EXPECT_TRUE(near_rgb(pixel(105, 55), kWhite, 8)) << std::hex << pixel(105, 55);
  EXPECT_TRUE(near_rgb(pixel(200, 200), kRed, 8));
  // Streams beyond the engine's image size, or of no size, are refused.
  EXPECT_FALSE(dest->start_stream(100000, 100000, gool::COLOR_SPACE_RGB32, nullptr));
  EXPECT_FALSE(dest->start_stream(0, 10, gool::COLOR_SPACE_RGB32, nullptr));
  EXPECT_TRUE(dest->stop_stream());
  EXPECT_FALSE(dest->push_frame(red.data(), uint32_t(red.size()))) << "the stream stopped";
  // Script sees the destination and plays without a transport.
  EXPECT_EQ(run("document.getElementById('h').video.renderingSite != null"), "true");
  halvir::video_destination* other = nullptr;
  EXPECT_FALSE(dest->get_interface("another.interface", &other));
  EXPECT_TRUE(dest->get_interface(halvir::FRAGMENTED_VIDEO_DESTINATION_INTERFACE, &other));
  // A successful get_interface hands out a further reference, which is returned separately from
  // dest.
  if (other) other->release_destination();
  // Its document goes: the destination stays alive for the host but takes no frames.
  ASSERT_TRUE(dest->start_stream(640, 480, gool::COLOR_SPACE_YV12, nullptr));
  load("<html><body></body></html>");
  EXPECT_FALSE(dest->is_bound());
  EXPECT_FALSE(dest->push_frame(red.data(), uint32_t(red.size())));
}

TEST_F(HostVideo, FramesFromOtherThreadsWhileTheElementGoes) {
  ASSERT_TRUE(dest);
  ASSERT_TRUE(dest->start_stream(64, 48, gool::COLOR_SPACE_I420, nullptr));
  // I420 keeps U before V, so the two chroma values trade places here. Only the size matters, 64 *
  // 48 * 3 / 2 = 4608 bytes, as no colour is checked.
  std::vector<uint8_t> frame = solid_yv12(64, 48, 100, 120, 140);
  std::atomic<bool> done{false};
  std::vector<std::thread> hosts;
  // Three threads push at once with no lock of their own. The third one's whole frames are 7 bytes
  // short, which mixes refused frames with good ones, and the fragments at x = 0, 8 and 16
  // overlap. The results are ignored, since they change once the element is removed.
  for (int t = 0; t < 3; ++t)
    hosts.emplace_back([&, t] {
      while (!done.load()) {
        dest->push_frame(frame.data(), uint32_t(frame.size() - (t == 2 ? 7 : 0)));
        dest->push_fragment(frame.data(), uint32_t(frame.size()), 8 * t, 8, 16, 16);
      }
    });
  for (int i = 0; i < 20; ++i) tick();
  run("document.getElementById('h').remove()");
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_EQ(by_id(u"h"), nullptr);
  done.store(true);
  // The threads use this function's locals and dest by reference, so they must end before the
  // function returns and TearDown releases dest. For the same reason nothing between their start
  // and this join may leave early, as a failing ASSERT would.
  for (auto& h : hosts) h.join();
}

TEST_F(HostVideo, CoordinatorRate) {
  // The rates read back correspond to whole milliseconds per frame: 1000 / 32 = 31.25 for zero and
  // negative values, 1000 / 40 = 25, and 1000 / 33 = 30.30... when no rate is given.
  struct {
    const char* fps;
    const char* reads;
  } cases[] = {{"0", "31.25"}, {"-5", "31.25"}, {"25", "25"}, {"", "30.303030303030305"}};
  for (auto& c : cases) {
    // An empty entry leaves the attribute out altogether, which is a different case from giving it
    // the value 0.
    std::string attr = *c.fps ? std::string(" video-fps='") + c.fps + "'" : std::string();
    load("<html><body><div id=c style='behavior: video-coordinator'" + attr + "></div></body></html>");
    pump();
    EXPECT_EQ(run("String(document.getElementById('c').videoCoordinator.FPS)"), c.reads) << c.fps;
  }
}

}  // namespace
