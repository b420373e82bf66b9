// The slider under real touches: its value along a drag (ends, past the ends, allowed range), the
// value-changed events, handlers that set the value or remove the slider, what it draws read back,
// and the table-view cell's row index.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/extensions/ControlSlider.h"
#include "engine/extensions/TableViewCell.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::ControlSlider;
using engine::Point;
using engine::Sprite;
using engine::TouchPhase;
using Pixel = kvtest::GLContext::Pixel;

// Each part of the slider has a colour of its own, so one pixel tells which part was drawn there.
const Pixel kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255}, kRed{255, 0, 0, 255};

class Slider : public kvtest::StageTest {
 protected:
  // A solid picture of w x h in one colour.
  static Sprite* solid(const std::string& key, int w, int h, const Pixel& colour) {
    std::vector<unsigned char> rgba;
    // Four bytes per pixel, in the order red, green, blue, alpha.
    for (int i = 0; i < w * h; ++i)
      for (int c : colour) rgba.push_back(static_cast<unsigned char>(c));
    engine::Image* image = new engine::Image();
    EXPECT_TRUE(image->initWithRawData(rgba.data(), rgba.size(), w, h));
    // The key names the picture in the cache, so background, progress and thumb each need a
    // different one.
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(image, key);
    // This gives back the reference from new; the sprite needs the texture, not the image.
    image->release();
    return Sprite::createWithTexture(texture);
  }
  // A 40 x 6 slider centred at (32, 32): its length runs over x 12..52, the 6 x 12 thumb on it.
  ControlSlider* slider() {
    ControlSlider* s = ControlSlider::create(solid("bg", 40, 6, kBlue), solid("progress", 40, 6, kGreen),
                                             solid("thumb", 6, 12, kRed));
    s->setPosition(32, 32);
    // A range of 100 over 40 points makes one point worth 2.5, so a touch at x gives (x - 12) *
    // 2.5. It is set before the handler is added, so setting up leaves nothing in the list.
    s->setMaximumValue(100);
    stage()->addChild(s);
    s->addTargetWithActionForControlEvents(
        nullptr, [this](engine::Control* c, int) { changes.push_back(static_cast<ControlSlider*>(c)->getValue()); },
        engine::kControlEventValueChanged);
    return s;
  }
  // Stage y counts up from the bottom and picture rows count down from the top, hence the flip: y
  // = 0 is row kHeight - 1.
  Pixel at(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  std::vector<float> changes;
};

// An event comes only when the value changes. The first press at 12 asks for 0, which the slider
// already has, so the list starts with 25. At value 0 the thumb covers x 9..15, so a press at 10
// takes hold although the bar starts at 12. With 20..80 allowed, the ends give 20 and 80 instead
// of 0 and 100.
TEST_F(Slider, ValuesAlongADragAndTheirEvents) {
  using P = TouchPhase;
  const struct {
    const char* name;
    float allowedMin, allowedMax;
    std::vector<std::pair<P, float>> touches;  // at y = 32
    std::vector<float> changes;
  } cases[] = {
      {"along the bar", 0, 100, {{P::Began, 12}, {P::Moved, 22}, {P::Moved, 32}, {P::Moved, 52}, {P::Ended, 52}},
       {25, 50, 100}},
      {"past the ends", 0, 100, {{P::Began, 32}, {P::Moved, 63}, {P::Moved, 0}, {P::Ended, 0}}, {50, 100, 0}},
      {"on the thumb past the left end", 0, 100, {{P::Began, 10}, {P::Moved, 42}, {P::Cancelled, 42}}, {75}},
      {"still finger: one event", 0, 100, {{P::Began, 22}, {P::Moved, 22}, {P::Ended, 22}}, {25}},
      {"allowed range", 20, 80, {{P::Began, 12}, {P::Moved, 32}, {P::Moved, 52}, {P::Ended, 52}}, {20, 50, 80}},
      {"began off the bar", 0, 100, {{P::Began, 60}, {P::Moved, 32}, {P::Ended, 32}}, {}},
  };
  // One slider serves all the cases, so each starts from the value the last one left; reordering
  // them can change the expected events.
  ControlSlider* s = slider();
  for (const auto& c : cases) {
    s->setMinimumAllowedValue(c.allowedMin);
    s->setMaximumAllowedValue(c.allowedMax);
    // Cleared after the allowed range is set, since a narrower range may move the value and report
    // it.
    changes.clear();
    for (const auto& t : c.touches) touch(t.first, t.second, 32);
    EXPECT_EQ(changes, c.changes) << c.name;
    EXPECT_FALSE(s->isSelected()) << c.name << ": let go";
  }
  // Disabled, a touch changes nothing.
  s->setEnabled(false);
  changes.clear();
  // The value is 80 by now, so a press at 12 would show up as a change if the slider still
  // reacted.
  touch(TouchPhase::Began, 12, 32);
  touch(TouchPhase::Ended, 12, 32);
  EXPECT_TRUE(changes.empty());
}

// The cases build on each other. When a new limit crosses the other, the other gives way by one: a
// minimum of 150 pushes the maximum to 151, then a maximum of 10 pulls the minimum down to 9. The
// value and the allowed range follow each time.
TEST_F(Slider, RangesHoldTheValue) {
  ControlSlider* s = slider();
  const struct {
    const char* name;
    std::function<void()> change;
    float value, minimum, maximum;
  } cases[] = {
      {"inside", [&] { s->setValue(30); }, 30, 0, 100},
      {"above", [&] { s->setValue(1e30f); }, 100, 0, 100},
      {"below", [&] { s->setValue(-5); }, 0, 0, 100},
      {"not a number", [&] { s->setValue(std::nanf("")); }, 0, 0, 100},
      {"minimum past the maximum", [&] { s->setMinimumValue(150); }, 150, 150, 151},
      {"maximum under the minimum", [&] { s->setMaximumValue(10); }, 10, 9, 10},
  };
  for (const auto& c : cases) {
    c.change();
    EXPECT_EQ(s->getValue(), c.value) << c.name;
    EXPECT_EQ(s->getMinimumValue(), c.minimum) << c.name;
    EXPECT_EQ(s->getMaximumValue(), c.maximum) << c.name;
    EXPECT_EQ(s->getMinimumAllowedValue(), c.minimum) << c.name;
    EXPECT_EQ(s->getMaximumAllowedValue(), c.maximum) << c.name;
  }
  s->setMaximumAllowedValue(500);
  EXPECT_EQ(s->getMaximumAllowedValue(), 10.f) << "the allowed range stays inside the range";
}

// A press at 32 gives 50 and the move to 52 gives 100, where the handler removes the slider. The
// later move and the release find nobody, so the count stays at 2. The test must not use s after
// that removal.
TEST_F(Slider, HandlersMaySetTheValueOrRemoveTheSlider) {
  ControlSlider* s = slider();
  int calls = 0;
  s->addTargetWithActionForControlEvents(nullptr, [&](engine::Control*, int) {
    ++calls;
    s->setValue(s->getValue());  // the same value: no event, no endless loop
    if (s->getValue() >= 100) s->removeFromParentAndCleanup(true);
  }, engine::kControlEventValueChanged);
  touch(TouchPhase::Began, 32, 32);
  touch(TouchPhase::Moved, 52, 32);
  touch(TouchPhase::Moved, 40, 32);
  touch(TouchPhase::Ended, 40, 32);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
}

// The thumb is 6 wide and centred on the value: at 50 it covers 29..35, at 0 it covers 9..15 and
// at 100 it covers 49..55. Green lies to its left and blue to its right, so no green is left at 0
// and no blue at 100.
TEST_F(Slider, DrawsProgressUpToTheThumb) {
  ControlSlider* s = slider();
  const struct {
    float value;
    std::vector<std::pair<int, Pixel>> row;  // x at y = 32
  } cases[] = {
      {50, {{13, kGreen}, {28, kGreen}, {30, kRed}, {34, kRed}, {36, kBlue}, {51, kBlue}}},
      {0, {{9, kRed}, {14, kRed}, {16, kBlue}, {30, kBlue}}},
      {100, {{13, kGreen}, {47, kGreen}, {50, kRed}, {54, kRed}}},
  };
  for (const auto& c : cases) {
    s->setValue(c.value);
    // The new value reaches the picture only once a frame has been drawn.
    frame();
    const std::string shot = env.writablePath() + "slider-" + std::to_string(static_cast<int>(c.value)) + ".png";
    ASSERT_TRUE(gl.view()->saveFramePNG(shot));
    for (const auto& p : c.row) EXPECT_EQ(at(p.first, 32), p.second) << c.value << " at x " << p.first << " " << shot;
  }
}

TEST_F(Slider, MissingPicturesAreRefused) {
  EXPECT_EQ(ControlSlider::create("no-bg.png", "no-progress.png", "no-thumb.png"), nullptr);
  EXPECT_TRUE(log.contains("ControlSlider::create: cannot load"));
  // Null sprites get past the loading of files and are refused later, by initWithSprites, hence
  // the different log line.
  EXPECT_EQ(ControlSlider::create(nullptr, nullptr, nullptr), nullptr);
  EXPECT_TRUE(log.contains("ControlSlider::initWithSprites"));
  // Never initialised, it is still safe to use.
  ControlSlider* bare = new ControlSlider();
  bare->setValue(0.5f);
  // There are no sprites to place here, so the layout has to manage without them.
  bare->needsLayout();
  EXPECT_EQ(bare->getValue(), 0.5f);
  bare->release();
}

TEST(TableViewCell, IndexUntilReset) {
  engine::TableViewCell* cell = new engine::TableViewCell();
  EXPECT_EQ(cell->getIdx(), -1) << "a new cell shows no row";
  // Row 0 is a real row, which is why -1 stands for none.
  const int rows[] = {0, 7, 123456};
  for (int row : rows) {
    cell->setIdx(row);
    // The id is one more than the row, so it is never 0 and never equals the row; a reset that
    // cleared it or mixed the two up would be seen.
    cell->setObjectID(static_cast<unsigned int>(row) + 1);
    EXPECT_EQ(cell->getIdx(), row);
    cell->reset();
    EXPECT_EQ(cell->getIdx(), -1) << row;
    EXPECT_EQ(cell->getObjectID(), static_cast<unsigned int>(row) + 1) << "reset only forgets the row";
  }
  cell->release();
}

}  // namespace
