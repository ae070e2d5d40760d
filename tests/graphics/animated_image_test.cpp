/*
 * Composes animations from hand-made frames and checks the canvas each client sees. A client is
 * only an address: the tests pass pointers to local ints, and the animation keeps a separate frame
 * index, canvas and play count for each. Control goes through step, which moves one client on and
 * returns the new frame's delay, or through set_frame, which runs forward to an index;
 * current_frame then gives that client's canvas. Frames build on the pixels left by earlier ones,
 * so the order of add_frame and step calls decides each expected colour.
 */
#include <gtest/gtest.h>

#include "graphics/image/animated_image.h"
#include "graphics/image/gif_reader.h"
#include "image_fixtures.h"

using namespace gool;
using namespace image_test;

namespace {

const argb red(255, 0, 0, 255), green(0, 255, 0, 255), blue(0, 0, 255, 255), clear(0, 0, 0, 0);

// Frames covering the whole canvas, one colour each.
tool::handle<animated_image> colours(std::initializer_list<argb> cs, int32_t loops = 0, int32_t delay = 40) {
  // A loop count of 0 means endless play, so tests that don't pass one can step past the last
  // frame and wrap round.
  tool::handle<animated_image> anim = new animated_image(4, 4, loops);
  for (argb c : cs) anim->add_frame(solid(4, 4, c), delay, 0, point(0, 0), 0);
  return anim;
}

// Reading a pixel needs no earlier step: a client not seen before starts on frame 0.
argb at(animated_image* anim, const void* client, int x, int y) {
  return anim->current_frame(client)->view().at(x, y);
}

// Client a takes two steps to the blue frame 2 while b takes one to the green frame 1. Their
// canvases must be separate bitmaps, or stepping one would repaint the other. Forgetting a drops
// its state and leaves b's.
TEST(AnimatedImage, TwoClientsOfOneGifAnimateIndependently) {
  byte_vector gif = read_fixture("anim3.gif");
  tool::handle<animated_image> anim;
  ASSERT_TRUE(decode_gif(gif.data(), gif.size(), anim));
  int a = 0, b = 0;
  EXPECT_EQ(at(anim, &a, 0, 0), red);
  EXPECT_EQ(at(anim, &b, 0, 0), red);
  anim->step(&a);
  anim->step(&a);
  anim->step(&b);
  EXPECT_EQ(at(anim, &a, 0, 0), blue);
  EXPECT_EQ(at(anim, &b, 0, 0), green);
  EXPECT_NE(anim->current_frame(&a).ptr(), anim->current_frame(&b).ptr());
  anim->forget_client(&a);
  EXPECT_EQ(anim->states.length(), 1);
}

TEST(AnimatedImage, AfterTheLastFrameFrameZeroIsCopiedAgain) {
  tool::handle<animated_image> anim = colours({red, blue});
  int c = 0;
  anim->step(&c);
  EXPECT_EQ(at(anim, &c, 1, 1), blue);
  anim->step(&c);
  EXPECT_EQ(at(anim, &c, 1, 1), red);
}

// The 2x2 clear frame at (1, 1) separates the two modes: blending a transparent pixel leaves the
// red below, copying it overwrites the red with clear. Pixel (0, 0) lies outside the frame and
// stays red in both.
TEST(AnimatedImage, ReplaceFlagDecidesBetweenBlendAndCopy) {
  for (int replace : {0, 1}) {
    SCOPED_TRACE(replace);
    tool::handle<animated_image> anim = colours({red});
    anim->add_frame(solid(2, 2, clear), 10, 0, point(1, 1), replace);
    int c = 0;
    anim->step(&c);
    EXPECT_EQ(at(anim, &c, 1, 1), replace ? clear : red);
    EXPECT_EQ(at(anim, &c, 0, 0), red);
  }
}

// A frame's disposal value acts on the frame before it, just before the new one is drawn. The 1x1
// blue frame with disposal 2 therefore clears the green square, pixels 10 to 29 each way, and
// leaves the red around it.
TEST(AnimatedImage, DisposalTwoClearsThePreviousFrameClipped) {
  tool::handle<animated_image> anim = new animated_image(40, 40, 0);
  anim->add_frame(solid(40, 40, red), 10, 0, point(0, 0), 0);
  anim->add_frame(solid(20, 20, green), 10, 0, point(10, 10), 0);
  anim->add_frame(solid(1, 1, blue), 10, 2, point(0, 0), 0);
  anim->add_frame(solid(30, 30, green), 10, 0, point(25, 25), 0);
  anim->add_frame(solid(1, 1, blue), 10, 2, point(0, 0), 0);
  int c = 0;
  anim->step(&c);
  anim->step(&c);
  // The pointer is fetched once and read again after more steps, which relies on a client keeping
  // the same canvas bitmap as it advances.
  bitmap* canvas = anim->current_frame(&c);
  EXPECT_EQ(canvas->view().at(10, 10), clear);
  EXPECT_EQ(canvas->view().at(29, 29), clear);
  EXPECT_EQ(canvas->view().at(30, 30), red);
  EXPECT_EQ(canvas->view().at(9, 10), red);
  EXPECT_EQ(canvas->view().at(0, 0), blue);
  anim->step(&c);
  anim->step(&c);  // the clipped 30x30 frame at (25, 25) is cleared inside the canvas only
  EXPECT_EQ(canvas->view().at(39, 39), clear);
  EXPECT_EQ(canvas->view().at(24, 39), red);
}

TEST(AnimatedImage, DisposalThreeRestoresWhatThePreviousFrameCovered) {
  tool::handle<animated_image> anim = new animated_image(4, 4, 0);
  anim->add_frame(solid(4, 4, red), 10, 0, point(0, 0), 0);
  anim->add_frame(solid(2, 2, green), 10, 1, point(0, 0), 0);
  anim->add_frame(solid(2, 2, blue), 10, 1, point(2, 2), 0);
  // Disposal 3 puts back what the blue square covered, so (3, 3) returns to red. Only that one
  // frame is undone: the green square drawn before it, with disposal 1 after it, stays.
  anim->add_frame(solid(1, 1, green), 10, 3, point(3, 0), 0);  // restores under the blue square
  int c = 0;
  for (int i = 0; i < 3; ++i) anim->step(&c);
  bitmap* canvas = anim->current_frame(&c);
  EXPECT_EQ(canvas->view().at(3, 3), red);
  EXPECT_EQ(canvas->view().at(0, 0), green);  // the earlier frame stays
  EXPECT_EQ(canvas->view().at(3, 0), green);
}

// The delay is capped at 100000, so 500000 comes back as 100000. A single frame also gives 100000
// whatever its own delay, here 40, and an animation without frames gives 0.
TEST(AnimatedImage, StepGivesTheDelayOfTheNewFrame) {
  tool::handle<animated_image> one = colours({red});
  int c = 0;
  EXPECT_EQ(one->step(&c), 100000);
  tool::handle<animated_image> two = colours({red, blue}, 0, 40);
  EXPECT_EQ(two->step(&c), 40);
  tool::handle<animated_image> slow = colours({red, blue}, 0, 500000);
  EXPECT_EQ(slow->step(&c), 100000);
  tool::handle<animated_image> none = new animated_image(4, 4, 0);
  EXPECT_EQ(none->step(&c), 0);
}

TEST(AnimatedImage, SetFrameStopsAfterOneRound) {
  tool::handle<animated_image> anim = colours({red, green, blue});
  int c = 0;
  EXPECT_TRUE(anim->set_frame(2, &c));
  EXPECT_EQ(at(anim, &c, 0, 0), blue);
  // Index 7 doesn't exist among three frames. The search ends after one round instead of looping
  // for ever, still returns true and leaves the client on the last frame, index 2.
  EXPECT_TRUE(anim->set_frame(7, &c));
  EXPECT_EQ(anim->client_state_for(&c).index, 2);
}

TEST(AnimatedImage, LoopCountZeroAnimatesForEver) {
  int c = 0;
  EXPECT_TRUE(colours({red}, 0)->is_animating(&c));
  EXPECT_FALSE(colours({red}, 1)->is_animating(&c));
}

TEST(AnimatedImage, AFiniteLoopCountStopsOnTheLastFrame) {
  tool::handle<animated_image> anim = colours({red, blue}, 2);
  int c = 0, other = 0;
  EXPECT_TRUE(anim->is_animating(&c));  // frame 0 of play 1
  anim->step(&c);                       // frame 1
  anim->step(&c);                       // play 2, frame 0
  EXPECT_TRUE(anim->is_animating(&c));
  anim->step(&c);  // frame 1, the last of the last play
  EXPECT_TRUE(anim->is_animating(&c));
  // Being on the last frame of the last play still counts as animating, so that its delay can run
  // out. Only this further step ends the animation, and later steps leave the blue frame in place.
  anim->step(&c);
  EXPECT_FALSE(anim->is_animating(&c));
  EXPECT_EQ(at(anim, &c, 0, 0), blue);
  anim->step(&c);
  EXPECT_EQ(at(anim, &c, 0, 0), blue);
  EXPECT_TRUE(anim->is_animating(&other));  // plays are counted per client
}

// Frame 0 covers just the top left 2x2 pixels, so anything left over from the blue frame would
// show at (3, 3). It is clear there, because wrapping round empties the canvas before frame 0 is
// drawn.
TEST(AnimatedImage, ANewPlayStartsFromAnEmptyCanvas) {
  tool::handle<animated_image> anim = new animated_image(4, 4, 0);
  anim->add_frame(solid(2, 2, red), 10, 0, point(0, 0), 0);
  anim->add_frame(solid(4, 4, blue), 10, 1, point(0, 0), 0);
  int c = 0;
  anim->step(&c);
  anim->step(&c);
  EXPECT_EQ(at(anim, &c, 0, 0), red);
  EXPECT_EQ(at(anim, &c, 3, 3), clear);
}

}  // namespace
