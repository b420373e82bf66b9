// Nine-slice pictures read back from the frame: at several sizes every pixel matches a reference
// composed here (corners at their own size, edges and centre stretched), from a file, a frame, a
// frame turned in its sheet, a frame name and trimmed frames (upright and turned, whose cut-off
// margins stay empty), each in one draw call; bad pictures give null.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/extensions/Scale9Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureCache.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::Point;
using engine::Rect;
using engine::Scale9Sprite;
using engine::Size;
using Pixel = kvtest::GLContext::Pixel;

// The picture: 12 x 10, columns 3 | 5 | 4 wide, rows 2 | 5 | 3 tall from the top, a colour each.
constexpr int kPicW = 12, kPicH = 10;
const Rect kInsets(3, 2, 5, 5);
constexpr int kColX[] = {0, 3, 8}, kRowY[] = {0, 2, 7};
const Pixel kPartColour[3][3] = {{{255, 0, 0, 255}, {255, 255, 0, 255}, {0, 255, 0, 255}},
                                 {{255, 0, 255, 255}, {128, 128, 128, 255}, {0, 255, 255, 255}},
                                 {{0, 0, 255, 255}, {255, 128, 0, 255}, {255, 255, 255, 255}}};
const Pixel kBlack{0, 0, 0, 255};
const Pixel kSheetFill{60, 20, 90, 255};  // around the pictures in the sheet, never drawn

int partOf(int v, const int (&starts)[3]) { return v >= starts[2] ? 2 : v >= starts[1] ? 1 : 0; }

// Columns and rows a trimmed frame leaves out of the picture, each inside a corner.
struct Trim {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// The sheet: the picture upright at (1, 1) and turned a quarter clockwise at (14, 1).
const Rect kUpright(1, 1, kPicW, kPicH), kTurned(14, 1, kPicW, kPicH);
std::vector<unsigned char> sheet(int w, int h) {
  std::vector<unsigned char> rgba(static_cast<size_t>(w * h * 4));
  auto put = [&](int x, int y, const Pixel& p) {
    for (int i = 0; i < 4; ++i) rgba[static_cast<size_t>((y * w + x) * 4 + i)] = static_cast<unsigned char>(p[i]);
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) put(x, y, kSheetFill);
  for (int v = 0; v < kPicH; ++v) {
    for (int u = 0; u < kPicW; ++u) {
      const Pixel& p = kPartColour[partOf(v, kRowY)][partOf(u, kColX)];
      put(1 + u, 1 + v, p);
      put(14 + (kPicH - 1 - v), 1 + u, p);
    }
  }
  return rgba;
}

class NineSlice : public kvtest::StageTest {
 protected:
  static constexpr int kSheetW = 26, kSheetH = 14;
  void SetUp() override {
    kvtest::StageTest::SetUp();
    const std::vector<unsigned char> rgba = sheet(kSheetW, kSheetH);
    engine::Image* image = new engine::Image();
    ASSERT_TRUE(image->initWithRawData(rgba.data(), rgba.size(), kSheetW, kSheetH));
    file_ = env.writablePath() + "sheet.png";
    ASSERT_TRUE(image->saveToFile(file_));
    image->release();
  }
  // Sharp texels, so the read-back can be compared exactly at every pixel.
  static void sharpen(Scale9Sprite* sprite) {
    glBindTexture(GL_TEXTURE_2D, sprite->getBatchNode()->getTexture()->getName());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  // Draws the sprite with its bottom-left at (2, 2) and compares the whole frame to the reference.
  void expectDrawnAt(Scale9Sprite* sprite, int w, int h, const std::string& what, const Trim& trim) {
    sprite->setPreferredSize(Size(static_cast<float>(w), static_cast<float>(h)));
    sprite->setPosition(Point(2 + w / 2.f, 2 + h / 2.f));
    frame();
    EXPECT_EQ(engine::Director::getInstance()->getDrawCalls(), 1u) << what;
    const std::string shot = env.writablePath() + "nine-" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    ASSERT_TRUE(gl.view()->saveFramePNG(shot));
    // Rows and columns of the stretched sprite: corners keep 3 | 4 wide and 2 | 3 tall.
    const int colX[] = {0, 3, w - 4}, rowY[] = {0, 2, h - 3};
    int wrong = 0;
    for (int y = 0; y < static_cast<int>(kHeight) && wrong < 5; ++y) {
      for (int x = 0; x < static_cast<int>(kWidth) && wrong < 5; ++x) {
        const int sx = x - 2, sy = y - 2;  // y counts from the top of the frame, as of the sprite
        const int top = (static_cast<int>(kHeight) - 1 - y) - 2;
        const int row = h - 1 - top;
        const bool inside = sx >= 0 && sx < w && top >= 0 && top < h;
        // Corners keep their size, so a trim's margins are the sprite's outermost pixels.
        const bool cut = sx < trim.left || sx >= w - trim.right || row < trim.top || row >= h - trim.bottom;
        const Pixel expected = inside && !cut ? kPartColour[partOf(row, rowY)][partOf(sx, colX)] : kBlack;
        const Pixel got = gl.pixelAt(x, y);
        if (got != expected) {
          ++wrong;
          ADD_FAILURE() << what << " " << w << "x" << h << " at " << sx << "," << sy << " (" << shot << "): got "
                        << got[0] << " " << got[1] << " " << got[2] << " " << got[3];
        }
      }
    }
  }
  std::string file_;
};

TEST_F(NineSlice, CornersKeepTheirSizeAtEverySizeAndEveryPictureSource) {
  engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file_);
  ASSERT_NE(texture, nullptr);
  engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
      engine::SpriteFrame::createWithTexture(texture, kTurned, true, Point(), kTurned.size), "turned.png");
  // The picture without its first column and last two rows and columns: 9 x 8 texels, placed by
  // the offset of its centre from the untrimmed picture's (y up).
  const Trim trim{1, 0, 2, 2};
  const Point trimOffset(-0.5f, 1.f);
  const Size untrimmed(kPicW, kPicH);
  auto trimmedFrame = [&](bool turned) {
    return engine::SpriteFrame::createWithTexture(texture, turned ? Rect(16, 2, 9, 8) : Rect(2, 1, 9, 8), turned,
                                                  trimOffset, untrimmed);
  };
  const struct {
    const char* what;
    std::function<Scale9Sprite*()> make;
    Trim trim = {};
  } sources[] = {
      {"file", [&] { return Scale9Sprite::create(file_, kUpright, kInsets); }},
      {"frame", [&] { return Scale9Sprite::createWithSpriteFrame(
                          engine::SpriteFrame::createWithTexture(texture, kUpright), kInsets); }},
      {"turned frame name", [&] { return Scale9Sprite::createWithSpriteFrameName("turned.png", kInsets); }},
      {"frame swapped into an empty sprite", [&] {
         Scale9Sprite* s = Scale9Sprite::create();
         s->setCapInsets(kInsets);
         s->setSpriteFrame(engine::SpriteFrame::createWithTexture(texture, kUpright));
         return s;
       }},
      {"insets set one by one", [&] {
         Scale9Sprite* s = Scale9Sprite::create(file_, kUpright);
         s->setInsetLeft(3);
         s->setInsetTop(2);
         s->setInsetRight(4);
         s->setInsetBottom(3);
         return s;
       }},
      {"trimmed frame", [&] { return Scale9Sprite::createWithSpriteFrame(trimmedFrame(false), kInsets); }, trim},
      {"trimmed turned frame", [&] { return Scale9Sprite::createWithSpriteFrame(trimmedFrame(true), kInsets); }, trim},
      {"copy of a trimmed frame", [&] {
         Scale9Sprite* s = Scale9Sprite::createWithSpriteFrame(trimmedFrame(true), Rect(1, 1, 1, 1));
         return s->resizableSpriteWithCapInsets(kInsets);
       },
       trim},
      {"trimmed frame swapped in", [&] {
         Scale9Sprite* s = Scale9Sprite::create(file_, kUpright, kInsets);
         s->setSpriteFrame(trimmedFrame(false));
         return s;
       },
       trim},
  };
  const struct {
    int w, h;
  } sizes[] = {{kPicW, kPicH}, {40, 20}, {20, 56}, {7, 5}, {60, 60}};
  for (const auto& source : sources) {
    Scale9Sprite* sprite = source.make();
    ASSERT_NE(sprite, nullptr) << source.what;
    EXPECT_EQ(sprite->getOriginalSize(), Size(kPicW, kPicH)) << source.what;
    EXPECT_EQ(sprite->getCapInsets(), kInsets) << source.what;
    EXPECT_EQ(sprite->getContentSize(), Size(kPicW, kPicH)) << source.what << ": its own size until told";
    sharpen(sprite);
    stage()->addChild(sprite);
    for (const auto& size : sizes) expectDrawnAt(sprite, size.w, size.h, source.what, source.trim);
    sprite->removeFromParentAndCleanup(true);
  }
}

TEST_F(NineSlice, ColourAndOpacityReachEveryPart) {
  Scale9Sprite* sprite = Scale9Sprite::create(file_, kUpright, kInsets);
  ASSERT_NE(sprite, nullptr);
  sharpen(sprite);
  sprite->setPreferredSize(Size(30, 30));
  sprite->setPosition(Point(17, 17));
  stage()->addChild(sprite);
  sprite->setColor(engine::Color3B(0, 255, 0));
  frame();
  // White (bottom-right corner) tinted green; red (top-left) tinted to black.
  EXPECT_EQ(gl.pixelAt(2 + 28, static_cast<int>(kHeight) - 1 - 3), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(gl.pixelAt(3, static_cast<int>(kHeight) - 1 - 30), (Pixel{0, 0, 0, 255}));
  sprite->setColor(engine::Color3B(255, 255, 255));
  sprite->setOpacity(0);
  frame();
  EXPECT_EQ(gl.pixelAt(2 + 28, static_cast<int>(kHeight) - 1 - 3), kBlack) << "transparent";
}

TEST_F(NineSlice, BadPicturesAndInsetsAreRefusedWithALogLine) {
  const struct {
    const char* what;
    std::function<Scale9Sprite*()> make;
    const char* logged;
  } cases[] = {
      {"missing file", [] { return Scale9Sprite::create("no-such.png"); }, "Scale9Sprite::initWithFile"},
      {"null frame", [] { return Scale9Sprite::createWithSpriteFrame(nullptr); }, "Scale9Sprite::initWithSpriteFrame"},
      {"unknown frame name", [] { return Scale9Sprite::createWithSpriteFrameName("nope.png"); },
       "Scale9Sprite::initWithSpriteFrameName"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(c.make(), nullptr) << c.what;
    EXPECT_TRUE(log.contains(c.logged)) << c.what;
  }
  // Insets past the picture are cut to it.
  Scale9Sprite* sprite = Scale9Sprite::create(file_, kUpright, Rect(3, 2, 50, 50));
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(log.contains("Scale9Sprite::setCapInsets: insets cut"));
  EXPECT_EQ(sprite->getInsetRight(), 0.f);
  EXPECT_EQ(sprite->getInsetBottom(), 0.f);
  Scale9Sprite* copy = sprite->resizableSpriteWithCapInsets(kInsets);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getPreferredSize(), Size(kPicW, kPicH));
  // A zero rectangle takes the middle third each way; an empty sprite draws nothing and is safe.
  Scale9Sprite* whole = Scale9Sprite::create(file_, kUpright);
  EXPECT_EQ(whole->getInsetLeft(), 4.f);
  Scale9Sprite* empty = Scale9Sprite::create();
  empty->setPreferredSize(Size(10, 10));
  empty->setCapInsets(kInsets);
  EXPECT_EQ(empty->resizableSpriteWithCapInsets(kInsets), nullptr);
  stage()->addChild(empty);
  frame();
  EXPECT_EQ(engine::Director::getInstance()->getDrawCalls(), 0u);
}

}  // namespace
