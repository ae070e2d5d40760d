// Audio in a page of a window made through the host table: clips loaded from files the test writes
// and played on the null output device, which takes frames at the clip's own rate.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include "script_page.h"
#include "support/temp_dir.h"
#include "sys/audio/miniaudio.h"

namespace {

// A mono 16-bit PCM WAV file of `frames` frames at `rate` of a quiet square wave.
std::string wav(uint32_t rate, uint32_t frames) {
  auto u32 = [](std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [](std::string& s, uint16_t v) {
    s += char(v & 0xFF);
    s += char(v >> 8);
  };
  std::string s = "RIFF";
  u32(s, 36 + frames * 2);
  s += "WAVEfmt ";
  u32(s, 16);
  u16(s, 1);
  u16(s, 1);
  u32(s, rate);
  u32(s, rate * 2);
  u16(s, 2);
  u16(s, 16);
  s += "data";
  u32(s, frames * 2);
  for (uint32_t i = 0; i < frames; ++i) u16(s, (i / 20) % 2 ? 0x0400 : 0xFC00);
  return s;
}

class Audio : public test_api::ScriptPage {
 protected:
  void SetUp() override {
    sys::audio::set_null_output(true);
    ScriptPage::SetUp();
  }
  void TearDown() override {
    ScriptPage::TearDown();
    sys::audio::set_null_output(false);
  }
  std::string url(const std::string& name) { return "file://" + dir / name; }
  test_support::temp_dir dir;
};

TEST_F(Audio, LoadsAndPlays) {
  dir.write("short.wav", wav(8000, 1600));  // 0.2 s
  dir.write("notes.txt", "not a sound");
  EXPECT_EQ(run_async("Audio.load('" + url("missing.wav") + "').then(() => { result = 'loaded'; done = true },"
                      " e => { result = e; done = true })"),
            "404");
  dir.write("cut.wav", wav(8000, 1600).substr(0, 30));  // the header stops in the middle
  for (const char* name : {"notes.txt", "cut.wav"}) {
    EXPECT_EQ(run_async("Audio.load('" + url(name) + "').then(a => a.play()).then(() => { result = 'played';"
                        " done = true }, e => { result = e; done = true })"),
              "-1")
        << name;
  }
  EXPECT_EQ(run_async("Audio.load('" + url("short.wav") + "').then(a => { globalThis.clip = a;"
                      " var before = [String(a.progress), a.volume]; a.volume = 0.5; return a.play().then(b => {"
                      " result = [before.join('/'), b instanceof Audio, a.progress > 0.99 && a.progress < 1.2,"
                      " a.volume].join(); a.stop(); done = true }) })"),
            "undefined/0,true,true,0.5");
  EXPECT_EQ(run("[String(clip), new Audio(), clip.progress = 0.1, clip.progress > 0.99].join()"),
            "[object Audio],,0.1,true");
}

TEST_F(Audio, PauseHoldsProgressAndStopResolves) {
  dir.write("long.wav", wav(8000, 80000));  // 10 s
  run_async("Audio.load('" + url("long.wav") + "').then(a => { globalThis.clip = a;"
            " globalThis.playing = a.play().then(() => 'resolved'); done = true })");
  auto wait = [&](int ms) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  wait(150);
  EXPECT_EQ(run("clip.pause()"), "true");
  wait(50);  // a block the device was taking as the pause came still counts
  std::string held = run("globalThis.held = clip.progress; held > 0");
  EXPECT_EQ(held, "true");
  wait(150);
  EXPECT_EQ(run("clip.progress == held"), "true");
  EXPECT_EQ(run("clip.resume()"), "true");
  wait(150);
  EXPECT_EQ(run("clip.progress > held && clip.progress < 0.5"), "true");
  EXPECT_EQ(run_async("clip.stop(); playing.then(v => { result = v; done = true })"), "resolved");
}

}  // namespace
