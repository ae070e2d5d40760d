// The filter graph over GStreamer: a renderer of the test's own is given the formats it accepts,
// the negotiated format and the frames of clips encoded at test time, on the streaming thread; the
// transport, seeking and audio interfaces answer as the video control reads them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "sys/dshow/dshow.h"
#include "sys/ole/bstr.h"
#include "support/media_clips.h"
#include "support/temp_dir.h"

namespace {

using test_support::temp_dir;
using test_support::wide;

// The streaming callbacks write type, last and the counts under m, and the reading methods below
// take the same lock and return copies, so a test can look at a frame while the next one arrives.
class recording_renderer : public CBaseVideoRenderer {
 public:
  explicit recording_renderer(std::vector<GUID> accepted)
      : CBaseVideoRenderer(GUID{}, u"test renderer", nullptr, &made), accepted_(std::move(accepted)) {}
  // Major type, format type and one listed subtype must all match. An empty list therefore refuses
  // every format, which the refusal test relies on.
  HRESULT CheckMediaType(const CMediaType* mt) override {
    if (!mt) return E_POINTER;
    for (const GUID& g : accepted_)
      if (*mt->Subtype() == g && *mt->Type() == MEDIATYPE_Video && *mt->FormatType() == FORMAT_VideoInfo) return S_OK;
    return E_FAIL;
  }
  HRESULT SetMediaType(const CMediaType* mt) override {
    std::lock_guard<std::mutex> lock(m);
    type = *mt;
    ++types;
    return S_OK;
  }
  // The bytes are copied, so the frame stays readable after the sample goes back to its owner. The
  // length taken is that of the actual data, not of the buffer, since the format test compares it
  // with the exact frame size.
  HRESULT DoRenderSample(IMediaSample* s) override {
    BYTE* p = nullptr;
    if (FAILED(s->GetPointer(&p))) return E_FAIL;
    std::lock_guard<std::mutex> lock(m);
    last.assign(p, p + s->GetActualDataLength());
    ++frames;
    return S_OK;
  }
  HRESULT OnStartStreaming() override {
    ++starts;
    return S_OK;
  }
  HRESULT OnStopStreaming() override {
    ++stops;
    return S_OK;
  }
  // Answers an all-zero header while no format is set or the format block is shorter than a
  // VIDEOINFOHEADER, so a check of biSize fails instead of reading past the block.
  BITMAPINFOHEADER header() {
    std::lock_guard<std::mutex> lock(m);
    BITMAPINFOHEADER h{};
    if (type.Format() && type.FormatLength() >= sizeof(VIDEOINFOHEADER))
      std::memcpy(&h, type.Format() + offsetof(VIDEOINFOHEADER, bmiHeader), sizeof h);
    return h;
  }
  int frame_count() {
    std::lock_guard<std::mutex> lock(m);
    return frames;
  }
  std::vector<BYTE> last_frame() {
    std::lock_guard<std::mutex> lock(m);
    return last;
  }

  HRESULT made = E_FAIL;
  std::mutex m;
  CMediaType type;
  int types = 0, frames = 0;
  // Counted without taking m, hence atomic.
  std::atomic<int> starts{0}, stops{0};
  std::vector<BYTE> last;

 private:
  std::vector<GUID> accepted_;
};

// A graph with the renderer in it, and its interfaces.
struct test_graph {
  explicit test_graph(std::vector<GUID> accepted) : renderer(new recording_renderer(std::move(accepted))) {
    EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_ALL, IID_IFilterGraph, reinterpret_cast<void**>(graph.put())), S_OK);
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(control.put()));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(seeking.put()));
    graph->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(audio.put()));
    EXPECT_EQ(graph->AddFilter(renderer, u"Test Renderer"), S_OK);
  }
  // The interfaces go first, then the graph, and the renderer's own reference last, so the raw
  // pointer stays valid while the graph lets go of its filter.
  ~test_graph() {
    control.reset();
    seeking.reset();
    audio.reset();
    graph.reset();
    renderer->Release();
  }
  // RenderFile takes a BSTR, so the path is widened and allocated for the call, and freed whether
  // or not the file could be rendered.
  HRESULT render(const std::string& path) {
    BSTR name = SysAllocString(wide(path).c_str());
    HRESULT hr = control->RenderFile(name);
    SysFreeString(name);
    return hr;
  }
  recording_renderer* renderer;
  sys::com_ptr<IFilterGraph> graph;
  sys::com_ptr<IMediaControl> control;
  sys::com_ptr<IMediaSeeking> seeking;
  sys::com_ptr<IBasicAudio> audio;
};

// Polls every 5 ms. The condition is tested before the deadline, so one that already holds returns
// true without sleeping; false means the time ran out.
template <typename P>
bool wait_until(P done, int ms = 10000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The clip is encoded once and shared by the whole suite. Its path is empty when encoding failed,
// so tests that need it assert on that first.
class FilterGraph : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new temp_dir();
    clip = test_support::make_webm_clip(*dir, "bars.webm", "vp8enc", 64, 48, 15);
  }
  static void TearDownTestSuite() {
    delete dir;
    dir = nullptr;
  }
  static temp_dir* dir;
  static std::string clip;
};
temp_dir* FilterGraph::dir = nullptr;
std::string FilterGraph::clip;

TEST_F(FilterGraph, DeliversTheFirstAcceptedFormatWithoutRowPadding) {
  ASSERT_FALSE(clip.empty()) << "gst-launch-1.0 could not encode the clip";
  // length is a frame with no bytes between rows: 64 * 48 * 3 / 2 = 4608 for the 12-bit formats
  // and 64 * 48 * 4 = 12288 for RGB32. A negative height marks the RGB rows as stored top down.
  struct {
    const char* name;
    GUID subtype;
    long length;
    LONG height;
    WORD bits;
  } cases[] = {
      {"I420", MEDIASUBTYPE_I420, 64 * 48 * 3 / 2, 48, 12}, {"YV12", MEDIASUBTYPE_YV12, 64 * 48 * 3 / 2, 48, 12},
      {"NV12", MEDIASUBTYPE_NV12, 64 * 48 * 3 / 2, 48, 12}, {"YUY2", MEDIASUBTYPE_YUY2, 64 * 48 * 2, 48, 16},
      {"RGB32", MEDIASUBTYPE_RGB32, 64 * 48 * 4, -48, 32},  {"RGB24", MEDIASUBTYPE_RGB24, 64 * 48 * 3, -48, 24},
      {"RGB565", MEDIASUBTYPE_RGB565, 64 * 48 * 2, -48, 16}, {"RGB555", MEDIASUBTYPE_RGB555, 64 * 48 * 2, -48, 16},
  };
  for (auto& c : cases) {
    // Each case needs its own graph, because the renderer's accepted list is fixed when it is
    // built.
    test_graph g({c.subtype});
    ASSERT_EQ(g.render(clip), S_OK) << c.name;
    // The first frame is there once RenderFile answers (the paused graph shows it).
    ASSERT_TRUE(wait_until([&] { return g.renderer->frame_count() > 0; })) << c.name;
    EXPECT_EQ(*g.renderer->type.Subtype(), c.subtype) << c.name;
    BITMAPINFOHEADER h = g.renderer->header();
    EXPECT_EQ(h.biSize, 40u) << c.name;
    EXPECT_EQ(h.biWidth, 64) << c.name;
    EXPECT_EQ(h.biHeight, c.height) << c.name;
    EXPECT_EQ(h.biBitCount, c.bits) << c.name;
    EXPECT_EQ(long(g.renderer->last_frame().size()), c.length) << c.name;
  }
  // Preference order: the first accepted of the graph's list wins over the renderer's order.
  test_graph g({MEDIASUBTYPE_RGB32, MEDIASUBTYPE_I420});
  ASSERT_EQ(g.render(clip), S_OK);
  EXPECT_EQ(*g.renderer->type.Subtype(), MEDIASUBTYPE_I420);
  // The bars' left column is white: luma 235 in studio range (give the encoder some room).
  std::vector<BYTE> f = g.renderer->last_frame();
  ASSERT_FALSE(f.empty());
  // I420 starts with the luma plane at one byte a pixel, so byte 64 * 10 + 2 = 642 is column 2 of
  // row 10, inside the left bar.
  EXPECT_NEAR(f[64 * 10 + 2], 235, 12);
}

TEST_F(FilterGraph, PlaysToTheEndSeeksAndStops) {
  ASSERT_FALSE(clip.empty());
  test_graph g({MEDIASUBTYPE_I420});
  ASSERT_EQ(g.render(clip), S_OK);
  LONGLONG duration = 0;
  ASSERT_EQ(g.seeking->GetDuration(&duration), S_OK);
  // Times are in units of 100 ns: 15 / 30 s = 0.5 s = 5000000. The tolerance of 10000 is one
  // millisecond.
  EXPECT_NEAR(double(duration), 5000000.0, 10000.0) << "15 frames at 30 a second";
  // Seeking while paused answers once the new position is reached.
  LONGLONG at = 2000000;
  ASSERT_EQ(g.seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  LONGLONG pos = -1;
  ASSERT_EQ(g.seeking->GetCurrentPosition(&pos), S_OK);
  // One frame lasts 10000000 / 30 = 333333.3 units, so the position may be off by up to one frame
  // from the 0.2 s asked for.
  EXPECT_NEAR(double(pos), 2000000.0, 333334.0);
  LONGLONG converted = 0;
  // A null source format stands for the current one. The value comes back unchanged, so the graph
  // is already counting in media time.
  EXPECT_EQ(g.seeking->ConvertTimeFormat(&converted, &TIME_FORMAT_MEDIA_TIME, 1234, nullptr), S_OK);
  EXPECT_EQ(converted, 1234);
  at = 0;
  ASSERT_EQ(g.seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  // Taken after the seek back to 0, because the paused graph has already shown frames; only what
  // arrives from here on counts towards the 15.
  int before = g.renderer->frame_count();
  ASSERT_EQ(g.control->Run(), S_OK);
  EXPECT_EQ(g.renderer->starts.load(), 1);
  ASSERT_TRUE(wait_until([&] { return g.renderer->IsEndOfStream() != FALSE; }));
  EXPECT_GE(g.renderer->frame_count() - before, 15) << "every frame reaches the renderer";
  // The end of the stream does not stop streaming by itself: the renderer's owner does, once.
  EXPECT_EQ(g.renderer->stops.load(), 0);
  // The second call must change nothing: OnStopStreaming runs only when streaming was on, so stops
  // stays at 1.
  g.renderer->StopStreaming();
  g.renderer->StopStreaming();
  EXPECT_EQ(g.renderer->stops.load(), 1);
  // Rewound, it plays again.
  ASSERT_EQ(g.seeking->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
  // Seeking back has to clear the end-of-stream state, or waiting for the end of the second run
  // would succeed at once.
  EXPECT_FALSE(g.renderer->IsEndOfStream());
  ASSERT_EQ(g.control->Run(), S_OK);
  EXPECT_EQ(g.renderer->starts.load(), 2);
  // Unlike reaching the end, stopping the graph does stop the renderer, which brings the count to
  // 2.
  EXPECT_EQ(g.control->Stop(), S_OK);
  EXPECT_EQ(g.renderer->stops.load(), 2);
}

// No file is rendered here: the settings must work on a graph that has nothing to play.
TEST_F(FilterGraph, VolumeAndBalanceKeepTheirRange) {
  test_graph g({MEDIASUBTYPE_I420});
  struct {
    long volume;
    HRESULT hr;
    long read;
  } volumes[] = {{-5000, S_OK, -5000}, {0, S_OK, 0}, {-10000, S_OK, -10000}, {1, E_INVALIDARG, -10000},
                 {-10001, E_INVALIDARG, -10000}};
  // The rows share one graph and depend on their order. A refused value leaves the last good one
  // in place, so both 1 and -10001 still read back as -10000.
  for (auto& c : volumes) {
    EXPECT_EQ(g.audio->put_Volume(c.volume), c.hr) << c.volume;
    // 1 is outside the accepted range, so a getter that wrote nothing would not match any row.
    long v = 1;
    EXPECT_EQ(g.audio->get_Volume(&v), S_OK);
    EXPECT_EQ(v, c.read) << c.volume;
  }
  EXPECT_EQ(g.audio->put_Balance(2500), S_OK);
  EXPECT_EQ(g.audio->put_Balance(10001), E_INVALIDARG);
  long b = 0;
  EXPECT_EQ(g.audio->get_Balance(&b), S_OK);
  EXPECT_EQ(b, 2500);
}

TEST_F(FilterGraph, RefusesWhatItCannotPlay) {
  temp_dir files;
  std::string text = files.write("notes.webm", "this is not a video at all");
  std::string truncated;
  // Without a clip this path stays empty, as does the clip's own, and those cases still expect a
  // failure.
  if (!clip.empty()) {
    std::ifstream in(clip, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The header survives, the clusters are garbage.
    for (size_t i = 200; i < bytes.size(); ++i) bytes[i] = char(i * 7);
    truncated = files.write("corrupt.webm", bytes);
  }
  struct {
    const char* what;
    std::string path;
    std::vector<GUID> accepted;
  } cases[] = {
      {"a missing file", files / "missing.webm", {MEDIASUBTYPE_I420}},
      {"a text file", text, {MEDIASUBTYPE_I420}},
      {"garbage after the header", truncated, {MEDIASUBTYPE_I420}},
      {"a renderer that accepts nothing", clip, {}},
  };
  // A failed render must leave the graph unconnected: it has no duration, and Run reports that
  // nothing is connected instead of pretending to play. The last case uses the good clip, so there
  // the refusal comes from the renderer alone.
  for (auto& c : cases) {
    test_graph g(c.accepted);
    EXPECT_TRUE(FAILED(g.render(c.path))) << c.what;
    LONGLONG d = 0;
    EXPECT_TRUE(FAILED(g.seeking->GetDuration(&d))) << c.what;
    EXPECT_EQ(g.control->Run(), VFW_E_NOT_CONNECTED) << c.what;
  }
}

}  // namespace
