// LabelTTF on the headless frame: its pixels are the rasteriser's coverage times its colour,
// composed on the CPU; the picture follows the text and an empty text draws nothing.
#include <gtest/gtest.h>

#include "engine/scene/LabelTTF.h"
#include "engine/text/FontLibrary.h"
#include "tests/sprites/SpriteFixture.h"

namespace {

using engine::LabelTTF;
using spritetest::Pixel;

class Label : public spritetest::SpriteTest {
 protected:
  void TearDown() override {
    engine::FontLibrary::destroyInstance();
    SpriteTest::TearDown();
  }
};

TEST_F(Label, DrawsTheCoverageInItsColour) {
  LabelTTF* label = LabelTTF::create("Hi", "Arial", 24);
  ASSERT_NE(label, nullptr);
  label->setAnchorPoint(engine::Point(0, 0));
  label->setColor(engine::Color3B(255, 0, 0));
  scene->addChild(label);
  EXPECT_EQ(frame(), 1u);

  engine::TextRasteriser::Bitmap bitmap;
  ASSERT_TRUE(engine::TextRasteriser::rasterise("Hi", 0, 0, engine::TextAlign::Center, "Arial", 24, bitmap));
  EXPECT_EQ(label->getContentSize().width, bitmap.width);
  EXPECT_EQ(label->getContentSize().height, bitmap.height);
  int inked = 0, off = 0;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) {
      const int c = bitmap.coverage[y * bitmap.width + x];
      inked += c > 128;
      // Rows of the bitmap run down from the label's top edge.
      if (!spritetest::near(pixel(x, bitmap.height - 1 - y), Pixel{c, 0, 0, 255}, 3)) ++off;
    }
  }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(off, 0);
}

TEST_F(Label, FollowsItsText) {
  LabelTTF* label = LabelTTF::create("", "Arial", 20);
  ASSERT_NE(label, nullptr);
  scene->addChild(label);
  EXPECT_EQ(frame(), 0u);  // nothing to draw
  label->setString("abc");
  const float three = label->getContentSize().width;
  label->setString("abcabc");
  EXPECT_FLOAT_EQ(label->getContentSize().width, 2 * three);
  label->setDimensions(engine::Size(50, 40));
  EXPECT_EQ(label->getContentSize().width, 50);
  EXPECT_EQ(label->getContentSize().height, 40);
  label->setString("");
  EXPECT_EQ(label->getContentSize().width, 0);
  EXPECT_EQ(frame(), 0u);
  // A size the rasteriser refuses keeps the label as it was and is logged.
  label->setString("x");
  log.clear();
  label->setFontSize(-1);
  EXPECT_EQ(label->getContentSize().width, 50);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
