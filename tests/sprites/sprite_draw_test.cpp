// Sprites drawn alone: where the texture rectangle lands with flips and rotated frames, how colour and
// opacity blend on premultiplied and straight textures, both texture formats, and one draw call each.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "engine/scene/LayerColor.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/gl/png_fixture.h"
#include "tests/sprites/SpriteFixture.h"

using namespace spritetest;
using engine::Color3B;
using engine::Rect;
using engine::Size;
using engine::Sprite;
using engine::SpriteFrame;

namespace {

// The sprite's four quadrant centres on screen (y from the bottom) when it covers 16..48 both ways.
struct Quadrants {
  // The order matters: the tables of wanted colours and the result of drawn fill these by
  // position.
  Pixel topLeft, topRight, bottomLeft, bottomRight;
};

// Fixture for tests that compare a whole sprite with four expected colours. It adds only drawn to
// the base, which supplies the scene, the frame and pixel helpers, the log and the textures.
class SpriteDrawTest : public SpriteTest {
 protected:
  // Shows the sprite alone for one frame and reads its quadrant centres. It needs a content size
  // of 4 x 4, since 4 times 8 gives the 32 pixels the sample points assume. Removing the sprite
  // leaves the scene empty for the next case and gives up the scene's reference, so callers do not
  // touch the sprite again.
  Quadrants drawn(Sprite* sprite) {
    sprite->setPosition(32, 32);
    sprite->setScale(8.f);
    scene->addChild(sprite);
    // An ASSERT would not compile here, because it returns without a value and this method returns
    // one.
    EXPECT_EQ(frame(), 1u);
    Quadrants q{pixel(24, 40), pixel(40, 40), pixel(24, 24), pixel(40, 24)};
    sprite->removeFromParent();
    return q;
  }
};

// Each flip is tried on an upright and on a rotated frame with the same expected colours, so flips
// must act on the picture as shown and not on its stored orientation. A flip along the stored axes
// would mix up x and y for rotated frames.
TEST_F(SpriteDrawTest, RectanglesFlipsAndRotatedFramesLandUpright) {
  engine::Texture2D* sheet = texture(quadrantSheet(), "sheet");
  ASSERT_NE(sheet, nullptr);
  const Quadrants upright{kRed, kGreen, kBlue, kWhite};
  const Quadrants flippedX{kGreen, kRed, kWhite, kBlue};
  const Quadrants flippedY{kBlue, kWhite, kRed, kGreen};
  const Quadrants flippedXY{kWhite, kBlue, kGreen, kRed};
  const struct {
    const char* name;
    bool rotated;
    bool flipX, flipY;
    Quadrants want;
  } cases[] = {
      {"upright", false, false, false, upright},        {"upright flip x", false, true, false, flippedX},
      {"upright flip y", false, false, true, flippedY}, {"upright flip xy", false, true, true, flippedXY},
      {"rotated", true, false, false, upright},         {"rotated flip x", true, true, false, flippedX},
      {"rotated flip y", true, false, true, flippedY},  {"rotated flip xy", true, true, true, flippedXY},
  };
  for (const auto& c : cases) {
    // Upright cases read the left half of the sheet and rotated ones the right half, where the
    // same picture is stored turned.
    SpriteFrame* frame =
        SpriteFrame::createWithTexture(sheet, Rect(c.rotated ? 4 : 0, 0, 4, 4), c.rotated, engine::Point(), Size(4, 4));
    Sprite* sprite = Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr) << c.name;
    // The content size stays 4 x 4 whether or not the frame is rotated.
    EXPECT_EQ(sprite->getContentSize(), Size(4, 4)) << c.name;
    sprite->setFlipX(c.flipX);
    sprite->setFlipY(c.flipY);
    const Quadrants got = drawn(sprite);
    EXPECT_TRUE(near(got.topLeft, c.want.topLeft)) << c.name << " top left";
    EXPECT_TRUE(near(got.topRight, c.want.topRight)) << c.name << " top right";
    EXPECT_TRUE(near(got.bottomLeft, c.want.bottomLeft)) << c.name << " bottom left";
    EXPECT_TRUE(near(got.bottomRight, c.want.bottomRight)) << c.name << " bottom right";
  }
}

// Checks both sides of the rectangle's edge: inside it shows green alone, and just outside it the
// background.
TEST_F(SpriteDrawTest, SubRectangleShowsOnlyItsTexelsCentredOnThePosition) {
  engine::Texture2D* sheet = texture(quadrantSheet(), "sheet");
  // The green quadrant alone: 2 x 2 texels, 16 x 16 on screen around (32, 32).
  Sprite* sprite = Sprite::createWithTexture(sheet, Rect(2, 0, 2, 2));
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getAnchorPoint(), engine::Point(0.5f, 0.5f));
  sprite->setPosition(32, 32);
  sprite->setScale(8.f);
  scene->addChild(sprite);
  frame();
  // Sampled between texel centres of the rectangle, where linear filtering reads no neighbour.
  EXPECT_TRUE(near(pixel(28, 28), kGreen));
  // The sprite starts at 24 and has 8 pixels to a texel. The centre of pixel 35 is therefore at
  // texel (35.5 - 24) / 8 = 1.44, short of the last texel centre at 1.5.
  EXPECT_TRUE(near(pixel(35, 35), kGreen));
  // The sprite covers 24..40, so 22 and 42 lie two pixels outside it on either side.
  EXPECT_TRUE(near(pixel(22, 32), {0, 0, 0, 255}));
  EXPECT_TRUE(near(pixel(42, 32), {0, 0, 0, 255}));
}

// Changing the texture must recompute the texture coordinates. On the sheet the rectangle spans
// 2/8 to 4/8 across, on the narrower picture 2/4 to 4/4. Old coordinates kept on the new texture
// would read only column 1 and miss the white quadrant.
TEST_F(SpriteDrawTest, ANewTextureKeepsTheRectangleInTexels) {
  engine::Texture2D* sheet = texture(quadrantSheet(), "sheet");
  engine::Texture2D* square = texture(quadrants(), "quadrants");
  // The white quadrant of the 8 x 4 sheet, then the same texels of the 4 x 4 picture: white again.
  Sprite* sprite = Sprite::createWithTexture(sheet, Rect(2, 2, 2, 2));
  sprite->setTexture(square);
  EXPECT_EQ(sprite->getTextureRect(), Rect(2, 2, 2, 2));
  sprite->setPosition(32, 32);
  sprite->setScale(8.f);
  scene->addChild(sprite);
  frame();
  EXPECT_TRUE(near(pixel(28, 28), kWhite));
  EXPECT_TRUE(near(pixel(35, 35), kWhite));
}

TEST_F(SpriteDrawTest, TrimmedFrameSitsAtItsOffsetInsideTheUntrimmedSize) {
  engine::Texture2D* sheet = texture(quadrantSheet(), "sheet");
  // The white 2 x 2 quadrant as the trimmed part of an 8 x 8 picture, its centre 2 right and 1 down.
  SpriteFrame* trimmed =
      SpriteFrame::createWithTexture(sheet, Rect(2, 2, 2, 2), false, engine::Point(2, -1), Size(8, 8));
  Sprite* sprite = Sprite::createWithSpriteFrame(trimmed);
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->getContentSize(), Size(8, 8));
  // The trimmed part is centred and then shifted: (8 - 2) / 2 + 2 = 5 across and (8 - 2) / 2 - 1 =
  // 2 up.
  EXPECT_EQ(sprite->getOffsetPosition(), engine::Point(5, 2));
  sprite->setFlipX(true);
  // Flipping x negates the horizontal shift only: 3 - 2 = 1, with the vertical offset still 2.
  EXPECT_EQ(sprite->getOffsetPosition(), engine::Point(1, 2));
  // Anchored at the centre of 8 x 8 scaled by 4 at (32, 32): content spans 16..48; the flipped
  // trimmed part spans x 20..28, y 24..32.
  sprite->setPosition(32, 32);
  sprite->setScale(4.f);
  scene->addChild(sprite);
  frame();
  EXPECT_TRUE(near(pixel(24, 28), kWhite));
  // Without the flip the part would start at 16 + 5 * 4 = 36, so white here would mean the offset
  // was not mirrored.
  EXPECT_TRUE(near(pixel(36, 28), {0, 0, 0, 255}));
  // With the sign of the vertical offset reversed the part would span y 32..40 and cover this
  // point.
  EXPECT_TRUE(near(pixel(24, 36), {0, 0, 0, 255}));
}

// Expected values come from blending over opaque blue. For white at opacity 128, red and green get
// 128, and blue gets 128 plus the remaining 255 * 127 / 255 = 127, which makes 255. Half-alpha red
// at half opacity is scaled twice: 255 to 128 to 64, leaving 191 of the blue.
TEST_F(SpriteDrawTest, ColourAndOpacityBlendLikePremultipliedAlpha) {
  Picture white(2, 2), halfRed(2, 2);
  white.fill(0, 0, 2, 2, kWhite);
  halfRed.fill(0, 0, 2, 2, {255, 0, 0, 128});
  engine::Texture2D* whiteTexture = texture(white, "white");
  engine::Texture2D* halfRedTexture = texture(halfRed, "half red");
  // A picture without alpha is uploaded straight and blended by source alpha instead.
  const std::vector<unsigned char> rgb = kvtest::pngOf(PNG_FORMAT_RGB, 2, 2, std::vector<unsigned char>(12, 255));
  engine::Image opaque;
  ASSERT_TRUE(opaque.initWithImageData(rgb.data(), rgb.size()));
  engine::Texture2D* straight = engine::TextureCache::sharedTextureCache()->addImage(&opaque, "straight");
  ASSERT_TRUE(whiteTexture && halfRedTexture && straight);
  // The last two cases rest on this texture being straight; with premultiplied alpha they would
  // repeat the others.
  ASSERT_FALSE(straight->hasPremultipliedAlpha());

  engine::LayerColor* background = engine::LayerColor::create(engine::Color4B(0, 0, 255, 255), 64, 64);
  // Order -1 keeps the background behind the sprites, which are added later at the default order.
  // It stays for the whole test and accounts for one of the two draw calls expected per case.
  scene->addChild(background, -1);
  const struct {
    const char* name;
    engine::Texture2D* texture;
    Color3B color;
    unsigned char opacity;
    Pixel want;
  } cases[] = {
      {"white", whiteTexture, Color3B(255, 255, 255), 255, kWhite},
      {"tinted red", whiteTexture, Color3B(255, 0, 0), 255, kRed},
      {"half opacity", whiteTexture, Color3B(255, 255, 255), 128, {128, 128, 255, 255}},
      {"green, quarter opacity", whiteTexture, Color3B(0, 255, 0), 64, {0, 64, 191, 255}},
      {"half-alpha texels", halfRedTexture, Color3B(255, 255, 255), 255, {128, 0, 127, 255}},
      {"half-alpha texels, half opacity", halfRedTexture, Color3B(255, 255, 255), 128, {64, 0, 191, 255}},
      // Blending by source alpha also scales the frame's own alpha.
      {"straight, half opacity", straight, Color3B(255, 255, 255), 128, {128, 128, 255, 191}},
      {"straight, tinted, half opacity", straight, Color3B(255, 0, 0), 128, {128, 0, 127, 191}},
  };
  for (const auto& c : cases) {
    Sprite* sprite = Sprite::createWithTexture(c.texture);
    ASSERT_NE(sprite, nullptr) << c.name;
    // A sprite has to scale its colour by its opacity exactly when the texture is premultiplied.
    // Doing so on a straight texture would darken it twice, once in the colour and again in the
    // blend.
    EXPECT_EQ(sprite->isOpacityModifyRGB(), c.texture->hasPremultipliedAlpha()) << c.name;
    sprite->setColor(c.color);
    sprite->setOpacity(c.opacity);
    sprite->setPosition(32, 32);
    sprite->setScale(16.f);
    scene->addChild(sprite);
    EXPECT_EQ(frame(), 2u) << c.name;
    EXPECT_TRUE(near(pixel(32, 32), c.want)) << c.name;
    // The sprite covers 16..48, so this corner must still show the plain background.
    EXPECT_TRUE(near(pixel(2, 2), kBlue)) << c.name;
    sprite->removeFromParent();
  }
}

// The 2 x 1 picture scaled by 16 covers x 16..48 and y 24..40, so the samples at 24 and 40 fall on
// the centres of its two texels.
TEST_F(SpriteDrawTest, Rgb565TexturesDropAlphaAfterPremultiplying) {
  Picture p(2, 1);
  p.set(0, 0, {255, 0, 0, 255});
  p.set(1, 0, {255, 255, 255, 128});
  engine::Texture2D* t = texture(p, "565", engine::kTexture2DPixelFormatRGB565);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getPixelFormat(), engine::kTexture2DPixelFormatRGB565);
  Sprite* sprite = Sprite::createWithTexture(t);
  sprite->setPosition(32, 32);
  sprite->setScale(16.f);
  scene->addChild(sprite);
  frame();
  // 5 and 6 bits a channel; the half-transparent white comes out opaque mid grey.
  EXPECT_TRUE(near(pixel(24, 32), kRed, 4));
  // Premultiplying gives 128. In 5 bits that is 16, which expands to about 132, and in 6 bits 32,
  // about 130, hence the wider tolerance of 5.
  EXPECT_TRUE(near(pixel(40, 32), {128, 128, 128, 255}, 5));
}

// Checks the conversion on the CPU, without a GL context. Half white shows both steps: 255 * 128 /
// 255 = 128, then 16, 32 and 16 in 5, 6 and 5 bits give 0x8000 + 0x0400 + 0x0010 = 0x8410.
// Transparent white becomes all zeros, since its colour is multiplied away.
TEST(TextureUploadTest, PixelsArePremultipliedThenPacked) {
  const struct {
    const char* name;
    Pixel texel;
    std::vector<unsigned char> rgba8888;
    uint16_t rgb565;
  } cases[] = {
      {"opaque white", {255, 255, 255, 255}, {255, 255, 255, 255}, 0xFFFF},
      {"opaque red", {255, 0, 0, 255}, {255, 0, 0, 255}, 0xF800},
      {"opaque green", {0, 255, 0, 255}, {0, 255, 0, 255}, 0x07E0},
      {"opaque blue", {0, 0, 255, 255}, {0, 0, 255, 255}, 0x001F},
      {"transparent white", {255, 255, 255, 0}, {0, 0, 0, 0}, 0x0000},
      {"half white", {255, 255, 255, 128}, {128, 128, 128, 128}, 0x8410},
  };
  for (const auto& c : cases) {
    Picture p(1, 1);
    p.set(0, 0, c.texel);
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(p.rgba.data(), p.rgba.size(), 1, 1));
    EXPECT_EQ(engine::Texture2D::pixelsForUpload(image, engine::kTexture2DPixelFormatRGBA8888), c.rgba8888) << c.name;
    const std::vector<unsigned char> packed =
        engine::Texture2D::pixelsForUpload(image, engine::kTexture2DPixelFormatRGB565);
    ASSERT_EQ(packed.size(), 2u) << c.name;
    uint16_t got = 0;
    // The packed bytes hold 16-bit values in the machine's own byte order. Copying them avoids
    // reading a byte buffer through a pointer to a wider type.
    std::memcpy(&got, packed.data(), 2);
    EXPECT_EQ(got, c.rgb565) << c.name;
  }
}

// The empty sprite stays in the scene throughout, so the later counts of 3 also show that it adds
// no call.
TEST_F(SpriteDrawTest, EachSpriteIsOneDrawCallAndAnEmptyOneDrawsNothing) {
  engine::Texture2D* sheet = texture(quadrantSheet(), "sheet");
  Sprite* empty = Sprite::create();
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->getTexture(), nullptr);
  EXPECT_EQ(empty->getContentSize(), Size(0, 0));
  empty->setPosition(32, 32);
  empty->setScale(8.f);
  scene->addChild(empty);
  EXPECT_EQ(frame(), 0u);
  EXPECT_TRUE(near(pixel(32, 32), {0, 0, 0, 255}));
  for (int i = 0; i < 3; ++i) scene->addChild(Sprite::createWithTexture(sheet));
  // Three sprites on one texture still cost three calls; sprites outside a batch node are not
  // merged.
  EXPECT_EQ(frame(), 3u);
  Sprite* hidden = Sprite::createWithTexture(sheet);
  hidden->setVisible(false);
  scene->addChild(hidden);
  // The fourth sprite is in the scene but invisible, so the count does not move.
  EXPECT_EQ(frame(), 3u);
}

// The cases hold functions and not sprites, so each attempt runs inside the loop after the log is
// cleared. Built directly in the table, all would have logged before the first check.
TEST_F(SpriteDrawTest, WhatCannotBeHadGivesNullAndOneLogLine) {
  const struct {
    const char* name;
    std::function<Sprite*()> make;
    const char* line;
  } cases[] = {
      {"missing file", [] { return Sprite::create("no/such.png"); }, "Image: cannot read no/such.png"},
      {"null texture", [] { return Sprite::createWithTexture(nullptr); }, "Sprite: no texture to make a sprite with"},
      {"null frame", [] { return Sprite::createWithSpriteFrame(nullptr); }, "Sprite: no sprite frame"},
      {"unknown frame name", [] { return Sprite::createWithSpriteFrameName("nothing.png"); },
       "SpriteFrameCache: no frame named nothing.png"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(c.make(), nullptr) << c.name;
    EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << ::testing::PrintToString(log.texts());
  }
}

TEST_F(SpriteDrawTest, PicturesLargerThanTheDriverTakesAreRefusedBeforeUpload) {
  // This driver takes as large a picture as an Image holds, so a phone's smaller limit stands in.
  engine::Texture2D::setMaxTextureSizeCap(4);
  // Taken before any texture is made here, so the checks below measure the change and do not
  // depend on what is already resident.
  const unsigned int resident = engine::GLStateCache::getTexturesResident();
  const struct {
    const char* name;
    int width, height;
    bool ok;
  } cases[] = {{"at the limit", 4, 4, true}, {"too wide", 5, 1, false}, {"too tall", 1, 5, false}};
  // The two refused sizes pass the limit by one in a single direction, so width and height are
  // each tested alone.
  for (const auto& c : cases) {
    log.clear();
    Picture p(c.width, c.height);
    engine::Image image;
    ASSERT_TRUE(image.initWithRawData(p.rgba.data(), p.rgba.size(), c.width, c.height)) << c.name;
    // Destroyed at the end of each pass, which returns the resident count to its starting value
    // before the next case.
    engine::Texture2D texture;
    EXPECT_EQ(texture.initWithImage(&image), c.ok) << c.name;
    EXPECT_EQ(texture.getName() != 0, c.ok) << c.name;
    EXPECT_EQ(engine::GLStateCache::getTexturesResident(), resident + (c.ok ? 1 : 0)) << c.name;
    // Compared with the opposite of ok, so the line must appear for a refused picture and must be
    // absent for the accepted one.
    EXPECT_EQ(log.has(std::string("Texture2D: ") + std::to_string(c.width) + "x" + std::to_string(c.height) +
                      " is larger than the driver's 4"),
              !c.ok)
        << c.name << ": " << ::testing::PrintToString(log.texts());
  }
  // A file is refused from its header, before the picture is decoded.
  log.clear();
  const std::vector<unsigned char> wide = Picture(8, 4).png();
  const std::string path = env.writeWritable("wide.png", std::string(wide.begin(), wide.end()));
  // Both routes to a file, the cache and the sprite, must give null for the 8 x 4 picture.
  EXPECT_EQ(engine::TextureCache::sharedTextureCache()->addImage(path), nullptr);
  EXPECT_EQ(engine::Sprite::create(path), nullptr);
  EXPECT_TRUE(log.has("Image: PNG decode failed: 8x4 is larger than the limit of 4"))
      << ::testing::PrintToString(log.texts());
  // A line from Texture2D would mean that the picture had been decoded and handed on before it was
  // refused.
  EXPECT_FALSE(log.contains("Texture2D:")) << ::testing::PrintToString(log.texts());
  EXPECT_EQ(engine::GLStateCache::getTexturesResident(), resident);
}

}  // namespace
