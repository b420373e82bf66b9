// Sprite batches: the same scene batched and unbatched gives the same pixels with one draw call
// against one per sprite; atlas indices follow re-ordering and removal; what a batch cannot draw is
// refused with a log line; the atlas grows and keeps its quads in order.
#include <gtest/gtest.h>

#include <functional>

#include "engine/gl/GLProgram.h"
#include "engine/gl/Shaders.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/TextureAtlas.h"
#include "tests/sprites/SpriteFixture.h"

using namespace spritetest;
using engine::Rect;
using engine::Sprite;
using engine::SpriteBatchNode;
using engine::TextureAtlas;

namespace {

// Adds the quadrant sheet to the running scene's fixture. The sheet is uploaded after the base
// SetUp because it needs the GL context, and a failed ASSERT there stops the test body from
// running.
class BatchTest : public SpriteTest {
 protected:
  void SetUp() override {
    SpriteTest::SetUp();
    sheet = texture(quadrantSheet(), "sheet");
    ASSERT_NE(sheet, nullptr);
  }
  engine::Texture2D* sheet = nullptr;
};

// Overlapping sprites with every property a quad carries: rect, rotated frame, flips, scale,
// rotation, anchor, colour, opacity, z-order, visibility.
void populate(engine::Node* parent, engine::Texture2D* sheet) {
  // Positions form a grid of four columns and three rows: i = 6 lands at x 8 + 2 * 15 = 38, y 10 +
  // 1 * 18 = 28. Sprites are 8 to 16 points wide before rotation, so neighbours can overlap and
  // draw order matters.
  for (int i = 0; i < 12; ++i) {
    const bool rotated = i % 3 == 1;
    Sprite* s = Sprite::createWithTexture(sheet, Rect(rotated ? 4 : 0, 0, 4, 4));
    // i = 1, 4, 7 and 10 take the turned copy at x 4; the true flag marks the rect as stored
    // turned, so it shows upright.
    if (rotated) s->setTextureRect(Rect(4, 0, 4, 4), true, engine::Size(4, 4));
    if (i == 5) s->setTextureRect(Rect(2, 2, 2, 2));
    s->setPosition(8.f + (i % 4) * 15.f, 10.f + (i / 4) * 18.f);
    s->setScale(2.f + (i % 3));
    s->setRotation(i * 30.f);
    s->setFlipX(i % 2 == 0);
    s->setFlipY(i % 5 == 0);
    if (i == 7) s->setAnchorPoint(engine::Point(0, 0));
    // At i = 11 green is 35 and opacity 90, so neither leaves the byte range.
    s->setColor(engine::Color3B(255, static_cast<unsigned char>(255 - i * 20), 255));
    s->setOpacity(static_cast<unsigned char>(255 - i * 15));
    s->setVisible(i != 9);
    // z runs 0, 2, 4, 1, 3 and repeats, so adding order differs from drawing order, and i = 0, 5
    // and 10 tie at 0.
    parent->addChild(s, (i * 7) % 5);
  }
}

TEST_F(BatchTest, BatchedAndUnbatchedScenesGiveTheSamePixels) {
  engine::Node* plain = engine::Node::create();
  populate(plain, sheet);
  scene->addChild(plain);
  // Twelve sprites less the hidden i = 9, one draw call each.
  EXPECT_EQ(frame(), 11u);
  const std::vector<unsigned char> unbatched = frameRGBA();
  ASSERT_TRUE(gl.view()->saveFramePNG(env.writablePath() + "unbatched.png"));
  plain->removeFromParent();

  // Room for 4 makes the atlas grow while the twelve are added.
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 4);
  ASSERT_NE(batch, nullptr);
  populate(batch, sheet);
  scene->addChild(batch);
  EXPECT_EQ(frame(), 1u);
  const std::vector<unsigned char> batched = frameRGBA();
  ASSERT_TRUE(gl.view()->saveFramePNG(env.writablePath() + "batched.png"));
  // The hidden sprite keeps its quad, so the count is 12 where 11 were drawn.
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 12u);
  EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 12u);

  ASSERT_EQ(batched.size(), unbatched.size());
  size_t differing = 0, lit = 0;
  // Channels may differ by 1 for rounding. lit counts colour bytes only, since alpha can be set on
  // an empty frame; 64 x 64 x 4 is 16384 bytes, so more than 2048 must be lit.
  for (size_t i = 0; i < batched.size(); ++i) {
    if (std::abs(batched[i] - unbatched[i]) > 1) ++differing;
    if (i % 4 != 3 && unbatched[i] > 0) ++lit;
  }
  EXPECT_EQ(differing, 0u);
  // The scene covers much of the frame, so equal frames are no accident of drawing nothing.
  EXPECT_GT(lit, batched.size() / 8);

  // Moving a sprite moves its quad at the next frame.
  auto* first = static_cast<Sprite*>(batch->getChildren()->objectAtIndex(0));
  // i = 0 started at x 8 and is 8 points wide, so a quad that was not rewritten stays far below
  // 60.
  first->setPosition(60, 60);
  frame();
  EXPECT_GT(batch->getTextureAtlas()->getQuads()[first->getAtlasIndex()].tr.x, 60.f);
}

// Two overlapping sprites, a red and a green one, plus two more; which colour shows at the overlap
// tells the atlas order, the indices tell the rest.
TEST_F(BatchTest, AtlasIndicesFollowReorderingAndRemoval) {
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 2);
  scene->addChild(batch);
  Sprite* red = Sprite::createWithTexture(sheet, Rect(0, 0, 2, 2));
  Sprite* green = Sprite::createWithTexture(sheet, Rect(2, 0, 2, 2));
  Sprite* blue = Sprite::createWithTexture(sheet, Rect(0, 2, 2, 2));
  Sprite* white = Sprite::createWithTexture(sheet, Rect(2, 2, 2, 2));
  for (Sprite* s : {red, green, blue, white}) {
    s->setScale(8.f);
    batch->addChild(s);
  }
  // Overlapping where both sample inside their own texels.
  red->setPosition(30, 32);
  // At scale 8 each sprite is 16 points wide: red covers x 22 to 38 and green 26 to 42, so x 32
  // lies in both and x 40 in green alone.
  green->setPosition(34, 32);
  blue->setPosition(8, 8);
  white->setPosition(56, 56);
  frame();
  // Listed in the order red, green, blue, white, so {3, 0, 1, 2} puts red last in the atlas and
  // thus on top.
  auto indices = [&] {
    return std::vector<unsigned int>{red->getAtlasIndex(), green->getAtlasIndex(), blue->getAtlasIndex(),
                                     white->getAtlasIndex()};
  };
  EXPECT_EQ(indices(), (std::vector<unsigned int>{0, 1, 2, 3}));
  EXPECT_TRUE(near(pixel(32, 32), kGreen));

  batch->reorderChild(red, 5);
  frame();
  EXPECT_EQ(indices(), (std::vector<unsigned int>{3, 0, 1, 2}));
  EXPECT_TRUE(near(pixel(32, 32), kRed));

  // green is already first, so z -1 changes no index; blue at -2 then moves ahead of it.
  green->setZOrder(-1);
  frame();
  EXPECT_EQ(indices(), (std::vector<unsigned int>{3, 0, 1, 2}));
  blue->setZOrder(-2);
  frame();
  EXPECT_EQ(indices(), (std::vector<unsigned int>{3, 1, 0, 2}));

  // The batch gives up its reference on removal; this one keeps green readable for the checks.
  green->retain();
  batch->removeChild(green, true);
  EXPECT_EQ(green->getBatchNode(), nullptr);
  EXPECT_EQ(green->getAtlasIndex(), engine::kSpriteIndexNotInitialized);
  green->release();
  // The gap closes at once, before any frame: blue, green, white, red becomes blue, white, red.
  EXPECT_EQ(blue->getAtlasIndex(), 0u);
  EXPECT_EQ(white->getAtlasIndex(), 1u);
  EXPECT_EQ(red->getAtlasIndex(), 2u);
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
  EXPECT_EQ(frame(), 1u);
  EXPECT_TRUE(near(pixel(30, 32), kRed));
  // This spot was covered by green alone and now shows the background.
  EXPECT_TRUE(near(pixel(40, 32), {0, 0, 0, 255}));
  EXPECT_TRUE(near(pixel(8, 8), kBlue));
  EXPECT_TRUE(near(pixel(56, 56), kWhite));

  red->retain();
  batch->removeAllChildrenWithCleanup(true);
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
  EXPECT_EQ(red->getBatchNode(), nullptr);
  red->release();
  EXPECT_EQ(frame(), 0u);
}

TEST_F(BatchTest, WhatTheBatchCannotDrawIsRefusedWithOneLogLine) {
  Picture other(2, 2);
  engine::Texture2D* otherTexture = texture(other, "other");
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 4);
  Sprite* withChild = Sprite::createWithTexture(sheet);
  // The child is attached before joining, so the refusal comes from the batch.
  withChild->addChild(Sprite::createWithTexture(sheet));
  const struct {
    const char* name;
    engine::Node* child;
    const char* line;
  } cases[] = {
      {"other texture", Sprite::createWithTexture(otherTexture), "SpriteBatchNode: a sprite of texture"},
      {"empty sprite", Sprite::create(), "SpriteBatchNode: a sprite of texture 0 refused"},
      {"plain node", engine::Node::create(), "SpriteBatchNode: only sprites can join a batch"},
      {"sprite with children", withChild, "SpriteBatchNode: a sprite with children refused"},
  };
  for (const auto& c : cases) {
    log.clear();
    batch->addChild(c.child);
    EXPECT_EQ(batch->getChildrenCount(), 0u) << c.name;
    EXPECT_EQ(c.child->getParent(), nullptr) << c.name;
    EXPECT_EQ(log.lines().size(), 1u) << c.name << ": " << ::testing::PrintToString(log.texts());
    EXPECT_TRUE(log.contains(c.line)) << c.name << ": " << ::testing::PrintToString(log.texts());
  }
  EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);

  // Once batched, a sprite keeps the batch's texture and takes no children.
  Sprite* batched = Sprite::createWithTexture(sheet);
  batch->addChild(batched);
  // Setting a foreign texture and adding a child are each ignored with one line, two in all.
  log.clear();
  batched->setTexture(otherTexture);
  EXPECT_EQ(batched->getTexture(), sheet);
  batched->addChild(Sprite::createWithTexture(sheet));
  EXPECT_EQ(batched->getChildrenCount(), 0u);
  EXPECT_EQ(log.lines().size(), 2u) << ::testing::PrintToString(log.texts());

  log.clear();
  EXPECT_EQ(SpriteBatchNode::create("no/such/sheet.png"), nullptr);
  EXPECT_TRUE(log.contains("Image: cannot read no/such/sheet.png"));
}

TEST_F(BatchTest, SpritesOutliveTheirBatchSafely) {
  Sprite* kept = Sprite::createWithTexture(sheet);
  kept->retain();
  {
    SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 1);
    // Creation leaves a reference with the autorelease pool, so the batch dies at the drain below,
    // not at release. kept has its own reference and survives.
    batch->retain();
    batch->addChild(kept);
    EXPECT_EQ(kept->getBatchNode(), batch);
    batch->release();
  }
  engine::PoolManager::sharedPoolManager()->drain();
  // Pointers to the destroyed batch and its atlas must be gone, or the next draw would follow
  // them.
  EXPECT_EQ(kept->getBatchNode(), nullptr);
  EXPECT_EQ(kept->getTextureAtlas(), nullptr);
  // Alone again it draws itself.
  kept->setPosition(32, 32);
  scene->addChild(kept);
  EXPECT_EQ(frame(), 1u);
  kept->release();
}

// A node's own program draws it, alone and batched, with the node's uniform values.
TEST_F(BatchTest, SpritesAndBatchesDrawWithTheirOwnProgram) {
  auto* tint = new engine::GLProgram();
  ASSERT_TRUE(tint->initWithVertexShaderByteArray(
      engine::kShaderPositionTextureColorVert,
      "precision mediump float; varying vec4 v_fragmentColor; varying vec2 v_texCoord; uniform sampler2D u_texture;"
      "uniform vec4 u_tint; void main() { gl_FragColor = u_tint * texture2D(u_texture, v_texCoord).a; }"));
  // Attribute locations take effect at link, so they are bound before it; uniform locations exist
  // only after it.
  tint->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
  tint->addAttribute(engine::GLProgram::kAttributeNameColor, engine::kVertexAttribColor);
  tint->addAttribute(engine::GLProgram::kAttributeNameTexCoord, engine::kVertexAttribTexCoords);
  ASSERT_TRUE(tint->link());
  tint->updateUniforms();
  // The shader uses the texture's alpha alone, so the red quadrant shows as pure yellow or cyan.
  const float yellow[4] = {1, 1, 0, 1}, cyan[4] = {0, 1, 1, 1};

  Sprite* alone = Sprite::createWithTexture(sheet, Rect(0, 0, 2, 2));
  alone->setScale(8.f);
  alone->setPosition(16, 32);
  alone->setShaderProgram(tint);
  ASSERT_TRUE(alone->setShaderUniform("u_tint", yellow, 4));
  scene->addChild(alone);
  SpriteBatchNode* batch = SpriteBatchNode::createWithTexture(sheet, 1);
  batch->setShaderProgram(tint);
  // Both nodes share one program, so each node's own u_tint has to be in place when it draws.
  ASSERT_TRUE(batch->setShaderUniform("u_tint", cyan, 4));
  Sprite* batched = Sprite::createWithTexture(sheet, Rect(0, 0, 2, 2));
  batched->setScale(8.f);
  batched->setPosition(48, 32);
  batch->addChild(batched);
  scene->addChild(batch);
  // Keeps the default program, to show that the tint does not carry over to other sprites.
  Sprite* plain = Sprite::createWithTexture(sheet, Rect(0, 0, 2, 2));
  plain->setScale(4.f);
  plain->setPosition(32, 8);
  scene->addChild(plain);
  // Drops the test's reference before drawing; the two nodes must hold their own.
  tint->release();

  EXPECT_EQ(frame(), 3u);
  EXPECT_TRUE(near(pixel(16, 32), {255, 255, 0, 255}));
  EXPECT_TRUE(near(pixel(48, 32), {0, 255, 255, 255}));
  EXPECT_TRUE(near(pixel(32, 8), kRed));
}

// Quads are told apart by their x.
engine::V3F_C4B_T2F_Quad quadAt(float x) {
  engine::V3F_C4B_T2F_Quad q;
  q.bl.x = x;
  return q;
}

// Reads the used quads, not the spare capacity.
std::vector<float> xs(const TextureAtlas* atlas) {
  std::vector<float> out;
  for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) out.push_back(atlas->getQuads()[i].bl.x);
  return out;
}

TEST_F(BatchTest, AtlasInsertsRemovesMovesAndGrows) {
  TextureAtlas* atlas = TextureAtlas::createWithTexture(sheet, 1);
  ASSERT_NE(atlas, nullptr);
  // The steps run in turn on one atlas, so each want builds on the one before. An index equal to
  // the count appends, as 1 does with one quad, but one beyond it is refused: 5 with four quads.
  // Moving 0 to 3 turns {0, 5, 1, 2} into {5, 1, 2, 0}, since the quads between shift by one. A
  // refused step leaves the quads unchanged.
  const struct {
    const char* name;
    std::function<bool()> step;
    bool ok;
    std::vector<float> want;
  } steps[] = {
      {"insert into empty", [&] { return atlas->insertQuad(quadAt(1), 0); }, true, {1}},
      {"append grows", [&] { return atlas->insertQuad(quadAt(2), 1); }, true, {1, 2}},
      {"insert at front", [&] { return atlas->insertQuad(quadAt(0), 0); }, true, {0, 1, 2}},
      {"insert in the middle", [&] { return atlas->insertQuad(quadAt(5), 1); }, true, {0, 5, 1, 2}},
      {"insert past the end", [&] { return atlas->insertQuad(quadAt(9), 5); }, false, {0, 5, 1, 2}},
      {"move forward", [&] { return atlas->insertQuadFromIndex(0, 3); }, true, {5, 1, 2, 0}},
      {"move back", [&] { return atlas->insertQuadFromIndex(2, 0); }, true, {2, 5, 1, 0}},
      {"move out of range", [&] { return atlas->insertQuadFromIndex(4, 0); }, false, {2, 5, 1, 0}},
      {"update", [&] { return atlas->updateQuad(quadAt(7), 1); }, true, {2, 7, 1, 0}},
      {"update out of range", [&] { return atlas->updateQuad(quadAt(7), 4); }, false, {2, 7, 1, 0}},
      {"remove", [&] { return atlas->removeQuadAtIndex(1); }, true, {2, 1, 0}},
      {"remove out of range", [&] { return atlas->removeQuadAtIndex(3); }, false, {2, 1, 0}},
      {"shrink below the quads", [&] { return atlas->resizeCapacity(2); }, false, {2, 1, 0}},
      {"resize", [&] { return atlas->resizeCapacity(40); }, true, {2, 1, 0}},
  };
  for (const auto& s : steps) {
    log.clear();
    EXPECT_EQ(s.step(), s.ok) << s.name;
    EXPECT_EQ(xs(atlas), s.want) << s.name;
    EXPECT_GE(atlas->getCapacity(), atlas->getTotalQuads()) << s.name;
    EXPECT_EQ(log.lines().size(), s.ok ? 0u : 1u) << s.name << ": " << ::testing::PrintToString(log.texts());
  }
  EXPECT_EQ(atlas->getCapacity(), 40u);
  EXPECT_EQ(TextureAtlas::createWithTexture(nullptr, 4), nullptr);
}

}  // namespace
