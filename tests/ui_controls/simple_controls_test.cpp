// The check box, the progress bar (numbers and the fill read back from the frame), the grey sprite
// (grey values read back) and the slider's numbers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/extensions/Scale9Sprite.h"
#include "framework/orvane/ui/KvCheckBox.h"
#include "framework/orvane/ui/KvControlSlider.h"
#include "framework/orvane/ui/KvGraySprite.h"
#include "framework/orvane/ui/KvProgressBar.h"
#include "tests/extensions/StageFixture.h"
#include "tests/ui_controls/Pictures.h"

namespace {

using engine::Point;
using engine::Size;
using Pixel = kvtest::GLContext::Pixel;

// Checks four simple controls by their numbers and by the pixels they leave on the frame. The
// pixel tests place a control, call frame() and then read, because a read sees what was last
// drawn. Bars use a plain red fill, so counting red pixels along one row measures the drawn
// length. Loops that draw take their control off the stage before the next case, since a leftover
// would be counted or read with it.
class SimpleControls : public kvtest::StageTest {
 protected:
  engine::Scale9Sprite* fill(int w = 8, int h = 8) {
    return engine::Scale9Sprite::create(kvtest::solidPicture(env, "fill.png", w, h, {255, 0, 0, 255}));
  }
  // Red pixels on the middle row of the frame.
  int redColumns(int row) const {
    int n = 0;
    for (int x = 0; x < static_cast<int>(kWidth); ++x) {
      const Pixel p = gl.pixelAt(x, row);
      // Limits instead of exact red let slightly blended pixels count, while white and grey fail
      // on their green and blue.
      n += (p[0] > 200 && p[1] < 50 && p[2] < 50) ? 1 : 0;
    }
    return n;
  }
};

TEST_F(SimpleControls, CheckBoxTogglesOnlyWhileEnabled) {
  kvtest::solidFrame(env, "box.png", 20, 20, {40, 40, 40, 255});
  kvtest::solidFrame(env, "tick.png", 12, 12, {0, 255, 0, 255});
  int calls = 0;
  KvCheckBox* box = KvCheckBox::create("box.png", "tick.png", nullptr, [&](engine::Object*) { ++calls; });
  ASSERT_NE(box, nullptr);
  box->setPosition(32, 32);
  stage()->addChild(box);
  EXPECT_EQ(box->getContentSize(), Size(20, 20));
  frame();
  // The 12-point tick sits over the middle of the 20-point box, so this one pixel tells both
  // states apart: the box's grey without the tick, green with it.
  EXPECT_EQ(gl.pixelAt(32, 32), (Pixel{40, 40, 40, 255}));  // no tick yet
  EXPECT_TRUE(touch(engine::TouchPhase::Began, 32, 32));
  touch(engine::TouchPhase::Ended, 32, 32);
  EXPECT_TRUE(box->getSelect());
  frame();
  EXPECT_EQ(gl.pixelAt(32, 32), (Pixel{0, 255, 0, 255}));
  box->setEnable(false);
  EXPECT_FALSE(touch(engine::TouchPhase::Began, 32, 32));
  EXPECT_TRUE(box->getSelect());
  // The tap while disabled was refused when it began, so the count is still that of the first tap.
  EXPECT_EQ(calls, 1);
  box->setEnable(true);
  // The box covers 22 to 42 in both directions, so this point misses it.
  EXPECT_FALSE(touch(engine::TouchPhase::Began, 5, 5));  // outside
  EXPECT_EQ(calls, 1);
  // A missing frame is refused with a log line.
  EXPECT_EQ(KvCheckBox::create("nope.png", "tick.png", nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.contains("KvCheckBox: no sprite frame 'nope.png'"));
}

TEST_F(SimpleControls, ProgressBarNumbers) {
  KvProgressBar* bar = KvProgressBar::create(fill(), Size(200, 10));
  ASSERT_NE(bar, nullptr);
  // The steps share one bar, and each starts from the numbers the step before left, so their order
  // matters. A maximum of 0 keeps the current 50 and gives 0 percent with no division by zero; a
  // maximum of 100 then makes it 50 percent again. Numbers and percentages set out of range are
  // cut to the nearest end, as 150 becomes 100 and -5 becomes 0.
  struct Step {
    const char* what;
    std::function<void()> act;
    int current, maximum, percent;
    const char* caption;
  };
  const Step steps[] = {
      {"max 0", [&] { bar->setMaxNumber(0); }, 50, 0, 0, "50/0"},
      {"max 100", [&] { bar->setMaxNumber(100); }, 50, 100, 50, "50/100"},
      {"current 150", [&] { bar->setCurrentNumber(150); }, 100, 100, 100, "100/100"},
      {"current -5", [&] { bar->setCurrentNumber(-5); }, 0, 100, 0, "0/100"},
      {"percent 25", [&] { bar->setPercentage(25); }, 25, 100, 25, "25/100"},
      {"percent 250", [&] { bar->setPercentage(250); }, 100, 100, 100, "100/100"},
      {"percent -3", [&] { bar->setPercentage(-3); }, 0, 100, 0, "0/100"},
      {"max 40", [&] { bar->setMaxNumber(40); bar->setCurrentNumber(10); }, 10, 40, 25, "10/40"},
  };
  for (const Step& s : steps) {
    // The getters and the caption are all read after each step, since every setter has to keep
    // them in agreement.
    s.act();
    EXPECT_EQ(bar->getCurrentNumber(), s.current) << s.what;
    EXPECT_EQ(bar->getMaxNumber(), s.maximum) << s.what;
    EXPECT_EQ(bar->getPercentage(), s.percent) << s.what;
    EXPECT_EQ(bar->getCaption()->getString(), s.caption) << s.what;
  }
  EXPECT_EQ(KvProgressBar::create(nullptr, Size(10, 10)), nullptr);
}

// The fill drawn from the left edge of the bar: its red width on the frame at each percentage, for a
// picture narrower than the fill (stretched) and one wider (squeezed), and for a zero-length bar.
TEST_F(SimpleControls, ProgressBarFillsFromTheLeft) {
  // The expected width is the full width times the percentage, whatever the picture's own width:
  // 40 at 25 percent is 10, and 40 at 50 percent is 20. Where that gives less than one, as at 0
  // percent, at 1 percent (0.4) or with a zero-length bar, one column still shows.
  const struct {
    int pictureWidth;
    float fullWidth;
    int percent;
    int red;
  } cases[] = {{8, 40, 25, 10}, {8, 40, 100, 40}, {8, 40, 0, 1}, {64, 40, 50, 20}, {64, 40, 1, 1}, {8, 0, 50, 1}};
  for (const auto& c : cases) {
    KvProgressBar* bar = KvProgressBar::create(fill(c.pictureWidth, 8), Size(c.fullWidth, 8));
    ASSERT_NE(bar, nullptr);
    // The caption would be drawn over the fill and spoil the count of red columns.
    bar->setNumberVisible(false);
    // With the anchor on the left edge the position is the bar's left end, so the red has to begin
    // at x = 4 whatever the width.
    bar->setAnchorPoint(Point(0, 0.5f));
    bar->setPosition(4, 32);
    bar->setPercentage(c.percent);
    stage()->addChild(bar);
    frame();
    EXPECT_NEAR(redColumns(32), c.red, 1) << c.pictureWidth << " " << c.fullWidth << " " << c.percent;
    EXPECT_EQ(gl.pixelAt(4, 32)[0] > 200, true) << "starts at the left edge";
    stage()->removeChild(bar, true);
  }
}

// Each colour drawn through the grey program comes out as its luminance; alpha is kept, and the
// sprite's own colour does not tint it.
TEST_F(SimpleControls, GreySpriteDrawsLuminance) {
  // The greys are 0.299 red + 0.587 green + 0.114 blue. Pure red gives 76.2, so 76; the mixed
  // colour gives 29.9 + 88.05 + 22.8 = 140.75, so 141.
  const struct {
    std::array<unsigned char, 4> colour;
    int grey;
  } cases[] = {{{255, 0, 0, 255}, 76}, {{0, 255, 0, 255}, 150}, {{0, 0, 255, 255}, 29},
               {{255, 255, 255, 255}, 255}, {{100, 150, 200, 255}, 141}};
  int i = 0;
  for (const auto& c : cases) {
    // Each colour gets its own file name, so no case can be served a picture loaded for an earlier
    // one.
    const std::string file = kvtest::solidPicture(env, "grey" + std::to_string(i++) + ".png", 16, 16, c.colour);
    KvGraySprite* sprite = KvGraySprite::create(file.c_str());
    ASSERT_NE(sprite, nullptr);
    // A red tint would wipe out green and blue, so the equal channels checked below show that it
    // is not applied.
    sprite->setColor(engine::Color3B{255, 0, 0});
    sprite->setPosition(32, 32);
    stage()->addChild(sprite);
    frame();
    const Pixel p = gl.pixelAt(32, 32);
    EXPECT_NEAR(p[0], c.grey, 1) << i;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    // Rebuilt after the context came back, it draws the same.
    sprite->listenBackToForeground(nullptr);
    frame();
    EXPECT_EQ(gl.pixelAt(32, 32), p);
    stage()->removeChild(sprite, true);
  }
  EXPECT_EQ(KvGraySprite::create(nullptr), nullptr);
}

TEST_F(SimpleControls, SliderNumbers) {
  // The track is 240 wide and the bar 200, which leaves a margin of 20 at each end.
  auto make = [&] {
    return engine::KvControlSlider::create(
        engine::Scale9Sprite::create(kvtest::solidPicture(env, "track.png", 240, 10, {60, 60, 60, 255})), fill(),
        engine::Sprite::create(kvtest::solidPicture(env, "knob.png", 10, 10, {255, 255, 255, 255})), Size(200, 10));
  };
  engine::KvControlSlider* slider = make();
  ASSERT_NE(slider, nullptr);
  // The value is (x - 20) / 200, held between 0 and 1: 120 gives 0.5, 70 gives 0.25, and 10 and
  // 239 lie in the margins and give the ends.
  const struct {
    float x, value;
  } cases[] = {{120, 0.5f}, {10, 0}, {20, 0}, {70, 0.25f}, {220, 1}, {239, 1}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(slider->valueForLocation(Point(c.x, 5)), c.value) << c.x;
  slider->setValue(0.5f);
  // The same sum backwards: 20 + 0.5 * 200 = 120.
  EXPECT_FLOAT_EQ(slider->getThumbSprite()->getPosition().x, 120);
  EXPECT_EQ(slider->getProgressBar()->getPercentage(), 50);
  // A minimum above the maximum pushes the maximum to one more, 5 + 1 = 6, and lifts the value
  // from 0.5 to 5. Below, a maximum of 2 under the minimum of 5 pulls the minimum down to 2 - 1 =
  // 1.
  slider->setMinimumValue(5);
  EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6);
  EXPECT_FLOAT_EQ(slider->getValue(), 5);
  slider->setMaximumValue(2);
  EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1);
  // A value handler that sets the value again ends.
  engine::KvControlSlider* echo = make();
  int sent = 0;
  // The handler sets a value while the slider is still reporting one. That inner call has to store
  // 0.75 without reporting again, or the two would call each other without end.
  echo->addTargetWithActionForControlEvents(
      nullptr, [&](engine::Control* s, int) { ++sent; static_cast<engine::KvControlSlider*>(s)->setValue(0.75f); },
      engine::kControlEventValueChanged);
  echo->setValue(0.25f);
  EXPECT_EQ(sent, 1);
  EXPECT_FLOAT_EQ(echo->getValue(), 0.75f);
  EXPECT_EQ(engine::KvControlSlider::create(nullptr, fill(), nullptr, Size(1, 1)), nullptr);
}

}  // namespace
