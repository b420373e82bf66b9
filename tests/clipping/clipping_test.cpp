// Clipping nodes read back from the frame and from a render texture: where the children show for a
// stencil, inverted, with an alpha threshold over a half-transparent sprite (plain or batched), and nested.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/RenderTexture.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "tests/sprites/SpriteFixture.h"

namespace {

using engine::ClippingNode;
using engine::Color4B;
using engine::LayerColor;
using engine::Node;
using spritetest::kRed;
using spritetest::near;
using spritetest::Pixel;

constexpr Pixel kBlack{0, 0, 0, 255};

// Where a 64 x 64 frame is sampled: the middle of each quadrant.
struct Quadrants {
  bool bottomLeft, bottomRight, topLeft, topRight;  // red (clipped child shows) or black
};
const int kSamples[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};

class ClippingTest : public spritetest::SpriteTest {
 protected:
  static LayerColor* rect(float x, float y, float w, float h) {
    LayerColor* layer = LayerColor::create(Color4B(255, 255, 255, 255), w, h);
    layer->setPosition(x, y);
    return layer;
  }
  // A clipping node showing a full-frame red child through stencil.
  static ClippingNode* clipRed(Node* stencil, bool inverted) {
    ClippingNode* clip = ClippingNode::create(stencil);
    clip->setInverted(inverted);
    clip->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 64, 64), 0, 0);
    return clip;
  }
  void expectQuadrants(const Quadrants& want, const char* name) {
    const bool shows[4] = {want.bottomLeft, want.bottomRight, want.topLeft, want.topRight};
    for (int i = 0; i < 4; ++i)
      EXPECT_TRUE(near(pixel(kSamples[i][0], kSamples[i][1]), shows[i] ? kRed : kBlack))
          << name << " quadrant " << i;
  }
};

TEST_F(ClippingTest, ChildrenShowWhereTheStencilDrawsOrWhereItDoesNotWhenInverted) {
  const struct {
    const char* name;
    float x, y, w, h;  // the stencil rectangle
    bool inverted;
    Quadrants want;
  } cases[] = {
      {"left half", 0, 0, 32, 64, false, {true, false, true, false}},
      {"left half inverted", 0, 0, 32, 64, true, {false, true, false, true}},
      {"bottom-left quadrant", 0, 0, 32, 32, false, {true, false, false, false}},
      {"off the frame", 100, 100, 10, 10, false, {false, false, false, false}},
      {"off the frame inverted", 100, 100, 10, 10, true, {true, true, true, true}},
  };
  for (const auto& c : cases) {
    scene->removeAllChildrenWithCleanup(true);
    scene->addChild(clipRed(rect(c.x, c.y, c.w, c.h), c.inverted));
    frame();
    expectQuadrants(c.want, c.name);
  }
}

TEST_F(ClippingTest, WithoutAStencilNothingShowsUnlessInverted) {
  for (bool inverted : {false, true}) {
    scene->removeAllChildrenWithCleanup(true);
    scene->addChild(clipRed(nullptr, inverted));
    frame();
    expectQuadrants({inverted, inverted, inverted, inverted}, inverted ? "inverted" : "plain");
  }
}

TEST_F(ClippingTest, AlphaThresholdKeepsOnlyPixelsAboveItAndOneCountsEveryDrawnPixel) {
  // Left half opaque, right half fully transparent, drawn over the whole frame.
  spritetest::Picture half(4, 4);
  half.fill(0, 0, 2, 4, spritetest::kWhite);
  engine::Texture2D* t = texture(half, "half");
  ASSERT_NE(t, nullptr);
  const struct {
    float threshold;
    Quadrants want;
  } cases[] = {
      {1.f, {true, true, true, true}},
      {0.5f, {true, false, true, false}},
      {0.f, {true, false, true, false}},
      {-3.f, {true, false, true, false}},  // clamped to 0
  };
  // The picture as a plain sprite, and as a sprite that its batch node draws (as a nine-slice
  // sprite's parts are drawn), the stencil one level down in a plain node.
  for (bool batched : {false, true}) {
    for (const auto& c : cases) {
      const std::string name = std::string(batched ? "batched " : "plain ") + std::to_string(c.threshold);
      scene->removeAllChildrenWithCleanup(true);
      engine::Sprite* sprite = engine::Sprite::createWithTexture(t);
      ASSERT_NE(sprite, nullptr);
      sprite->setScale(16.f);
      sprite->setPosition(32, 32);
      Node* drawer = sprite;
      if (batched) {
        drawer = engine::SpriteBatchNode::createWithTexture(t, 1);
        drawer->addChild(sprite);
      }
      Node* stencil = Node::create();
      stencil->addChild(drawer);
      ClippingNode* clip = clipRed(stencil, false);
      clip->setAlphaThreshold(c.threshold);
      scene->addChild(clip);
      frame();
      expectQuadrants(c.want, name.c_str());
      // The stencil draws with its own program again afterwards.
      EXPECT_EQ(drawer->getShaderProgram(), nullptr) << name;
    }
  }
}

TEST_F(ClippingTest, NestedNodesShowTheIntersection) {
  const struct {
    const char* name;
    bool innerInverted;
    Quadrants want;
  } cases[] = {
      {"left and bottom", false, {true, false, false, false}},
      {"left and not bottom", true, {false, false, true, false}},
  };
  for (const auto& c : cases) {
    scene->removeAllChildrenWithCleanup(true);
    ClippingNode* outer = ClippingNode::create(rect(0, 0, 32, 64));
    outer->addChild(clipRed(rect(0, 0, 64, 32), c.innerInverted), 0, 0);
    // A sibling after the nest is not clipped by what the nest left in the stencil.
    LayerColor* after = LayerColor::create(Color4B(0, 0, 255, 255), 4, 4);
    after->setPosition(60, 60);
    scene->addChild(outer);
    scene->addChild(after);
    frame();
    expectQuadrants(c.want, c.name);
    EXPECT_TRUE(near(pixel(62, 62), spritetest::kBlue)) << c.name;
  }
}

TEST_F(ClippingTest, ClipsInsideARenderTextureWithDepthStencil) {
  engine::RenderTexture* target = engine::RenderTexture::create(64, 64, engine::kTexture2DPixelFormatRGBA8888,
                                                                engine::kRenderTextureDepthStencil);
  ASSERT_NE(target, nullptr);
  target->beginWithClear(0, 0, 0, 1, 1.f, 0);
  clipRed(rect(0, 0, 32, 64), true)->visit();
  target->end();
  std::vector<unsigned char> rgba;
  ASSERT_TRUE(target->readPixels(rgba));
  // readPixels is top row first.
  auto texel = [&](int x, int y) {
    const size_t i = (static_cast<size_t>(63 - y) * 64 + x) * 4;
    return Pixel{rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  };
  EXPECT_TRUE(near(texel(16, 32), kBlack));
  EXPECT_TRUE(near(texel(48, 32), kRed));
}

}  // namespace
