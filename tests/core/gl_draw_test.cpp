/*
 * Renders coloured layers into a 64 x 64 frame and reads pixels back to show that transforms,
 * projections, cameras, blending and per-node uniforms reach the screen. The fixture's tests add
 * layers to the running scene, step the director with mainLoop, and then probe pixels or read the
 * director's counters. Scene and layers are autoreleased, so once a frame has drained the pool
 * they live on through the director and the scene tree. The last test uses the shared view without
 * a ready context and checks that actions still advance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/GLView.h"
#include "engine/gl/Shaders.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Scene.h"
#include "tests/support/GLContext.h"

namespace {

using engine::Color4B;
using engine::Director;
using engine::GLView;
using engine::LayerColor;
using engine::Scene;
using Pixel = kvtest::GLContext::Pixel;

// A running scene on a 64 x 64 headless frame.
class LayerColorDrawTest : public kvtest::GLTest {
 protected:
  // The view goes to the director first, because a scene takes its size from the win size when it
  // is created.
  void SetUp() override {
    GLTest::SetUp();
    Director::getInstance()->setOpenGLView(gl.view());
    scene = Scene::create();
    Director::getInstance()->runWithScene(scene);
  }
  void TearDown() override {
    // The director lets go of the view before the context goes.
    Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // y counted from the bottom, like the scene's points.
  Pixel pixel(int x, int y) const { return gl.pixelAt(x, static_cast<int>(kHeight) - 1 - y); }
  Scene* scene = nullptr;
};

TEST_F(LayerColorDrawTest, FilledRectangleLandsWhereItsTransformPutsIt) {
  LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 16, 16);
  layer->setPosition(8, 40);
  scene->addChild(layer);
  Director::getInstance()->mainLoop(1.f / 60.f);
  EXPECT_EQ(pixel(16, 48), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(4, 48), (Pixel{0, 0, 0, 255}));
  // The layer covers x 8 to 24 and y 40 to 56. This probe would be red if the picture were upside
  // down, since the flipped layer would span y 8 to 24.
  EXPECT_EQ(pixel(16, 20), (Pixel{0, 0, 0, 255}));
}

TEST_F(LayerColorDrawTest, DisplayedOpacityBlendsOverWhatIsBelow) {
  scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
  LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255));
  scene->addChild(top, 1);
  top->runAction(engine::FadeTo::create(1.f, 0));
  // The first frame brings the scene in so that the fade has started; the next takes opacity from
  // 255 to about 127, and blending leaves red and blue near half. The tolerance of 2 absorbs
  // rounding.
  Director::getInstance()->mainLoop(0.f);
  Director::getInstance()->mainLoop(0.5f);  // half faded: about half red over blue
  Pixel p = pixel(32, 32);
  EXPECT_NEAR(p[0], 128, 2);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 127, 2);
}

TEST_F(LayerColorDrawTest, DesignResolutionScalesTheScene) {
  // 128 design units on 64 pixels halve the lengths: the layer's units 64 to 128 become pixels 32
  // to 64.
  gl.view()->setDesignResolutionSize(128, 128, engine::ResolutionPolicy::ExactFit);
  EXPECT_EQ(Director::getInstance()->getWinSize(), engine::Size(128, 128));
  LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 64, 64);  // the upper-right quarter
  layer->setPosition(64, 64);
  scene->addChild(layer);
  Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(48, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(16, 16), (Pixel{0, 0, 0, 255}));
}

struct Probe {
  int x, y;  // from the bottom
  Pixel want;
};
const Pixel kRed{255, 0, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

TEST_F(LayerColorDrawTest, ThreeDProjectionPutsZeroDepthWhereTwoDDoes) {
  Director* director = Director::getInstance();
  director->setProjection(Director::kProjection3D);
  // 32 / tan(30 degrees) is about 55.43. From that distance a 60 degree view spans exactly the 64
  // units of height at z = 0, so that plane matches the 2D picture.
  EXPECT_NEAR(director->getZEye(), 64.f / (2.f * std::tan(3.14159265f / 6.f)), 1e-4f);
  const struct {
    const char* name;
    float x, y, w, h, rotation;
    std::vector<Probe> probes;
  } cases[] = {
      {"corner", 0, 0, 8, 8, 0, {{1, 1, kRed}, {6, 6, kRed}, {9, 1, kBlack}, {1, 9, kBlack}}},
      {"far corner", 56, 56, 8, 8, 0, {{62, 62, kRed}, {57, 57, kRed}, {54, 62, kBlack}, {62, 54, kBlack}}},
      {"off centre", 8, 40, 16, 16, 0, {{9, 41, kRed}, {22, 54, kRed}, {6, 48, kBlack}, {26, 48, kBlack}}},
      // Anchored at its centre (32, 32), a 32 x 8 bar turned a quarter stands upright.
      {"turned", 16, 28, 32, 8, 90, {{32, 46, kRed}, {32, 18, kRed}, {20, 32, kBlack}, {32, 50, kBlack}}},
  };
  for (Director::Projection projection : {Director::kProjection2D, Director::kProjection3D}) {
    director->setProjection(projection);
    for (const auto& c : cases) {
      LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), c.w, c.h);
      layer->setPosition(c.x, c.y);
      layer->setRotation(c.rotation);
      // Position then means the lower left corner, so the pivot is (16 + 16, 28 + 4) = (32, 32),
      // and the turned bar covers x 28 to 36 and y 16 to 48.
      if (c.rotation != 0.f) layer->ignoreAnchorPointForPosition(true);
      scene->addChild(layer);
      director->mainLoop(0.f);
      for (const Probe& p : c.probes)
        EXPECT_EQ(pixel(p.x, p.y), p.want) << c.name << " at " << p.x << "," << p.y << " projection " << projection;
      // Leaves the scene empty, so the next case's black probes do not hit this layer.
      layer->removeFromParent();
    }
  }
  EXPECT_EQ(director->getProjection(), Director::kProjection3D);
}

TEST_F(LayerColorDrawTest, NodeCameraAtDefaultsChangesNothing) {
  LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 16, 16);
  layer->setPosition(24, 24);
  scene->addChild(layer);
  // The default camera sits at the origin, looks down -z and has +y up.
  const float origin[3] = {0, 0, 0}, ahead[3] = {0, 0, -1}, up[3] = {0, 1, 0};
  // Eye and target shift together, which keeps the view direction: the layer's x 24 to 40 shows at
  // 16 to 32.
  const float eyeRight[3] = {8, 0, 0}, aheadRight[3] = {8, 0, -1};
  const struct {
    const char* name;
    const float *eye, *centre;
    bool isDefault;
    std::vector<Probe> probes;
  } cases[] = {
      {"defaults", origin, ahead, true, {{24, 24, kRed}, {39, 39, kRed}, {23, 30, kBlack}, {40, 30, kBlack}}},
      // Looking from 8 points further right moves the picture 8 points left.
      {"eye moved right", eyeRight, aheadRight, false,
       {{16, 24, kRed}, {31, 39, kRed}, {15, 30, kBlack}, {32, 30, kBlack}}},
      {"back to defaults", origin, ahead, true, {{24, 24, kRed}, {39, 39, kRed}, {23, 30, kBlack}, {40, 30, kBlack}}},
  };
  for (Director::Projection projection : {Director::kProjection2D, Director::kProjection3D}) {
    Director::getInstance()->setProjection(projection);
    for (const auto& c : cases) {
      // The same layer goes through the cases, so the last one shows that default values undo the
      // moved eye.
      layer->setCamera(c.eye, c.centre, up);
      EXPECT_EQ(layer->isCameraDefault(), c.isDefault) << c.name;
      Director::getInstance()->mainLoop(0.f);
      for (const Probe& p : c.probes)
        EXPECT_EQ(pixel(p.x, p.y), p.want) << c.name << " at " << p.x << "," << p.y << " projection " << projection;
    }
  }
}

TEST_F(LayerColorDrawTest, NodesSharingAProgramDrawWithTheirOwnUniforms) {
  auto* tint = new engine::GLProgram();
  ASSERT_TRUE(tint->initWithVertexShaderByteArray(
      engine::kShaderPositionColorVert,
      "precision mediump float; varying vec4 v_fragmentColor; uniform vec4 u_tint;"
      "void main() { gl_FragColor = u_tint; }"));
  // Attribute locations take effect at link time, so they are bound before link(); uniform
  // locations exist only after it, hence updateUniforms() last.
  tint->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
  tint->addAttribute(engine::GLProgram::kAttributeNameColor, engine::kVertexAttribColor);
  ASSERT_TRUE(tint->link());
  tint->updateUniforms();
  const struct {
    float x;
    bool tinted;
    float tintValue[4];
    Pixel want;
  } cases[] = {
      {0, true, {0, 1, 0, 1}, {0, 255, 0, 255}},
      {16, true, {0, 0, 1, 1}, {0, 0, 255, 255}},
      {32, false, {}, {255, 0, 0, 255}},  // no program: its own colour through the built-in one
      {48, true, {1, 1, 0, 1}, {255, 255, 0, 255}},
  };
  for (const auto& c : cases) {
    LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 16, 16);
    layer->setPosition(c.x, 0);
    if (c.tinted) {
      layer->setShaderProgram(tint);
      // The values are set before anything is drawn. If they went straight into the shared
      // program, the last one set would colour all the tinted layers; here each node must bring
      // its own when it draws.
      EXPECT_TRUE(layer->setShaderUniform("u_tint", c.tintValue, 4));
    }
    scene->addChild(layer);
  }
  // One from new plus three tinted layers; the release below leaves the program to the layers.
  EXPECT_EQ(tint->retainCount(), 4u);
  tint->release();
  Director::getInstance()->mainLoop(0.f);
  for (const auto& c : cases) EXPECT_EQ(pixel(static_cast<int>(c.x) + 8, 8), c.want) << c.x;

  LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 16, 16);
  const float five[5] = {};
  // A refused uniform returns false: five floats fit no accepted size, and an empty name is turned
  // down too.
  EXPECT_FALSE(layer->setShaderUniform("u_tint", five, 5));
  EXPECT_TRUE(log.has("Node: uniform 'u_tint' refused: 5 floats (1 to 4, or 16)"));
  EXPECT_FALSE(layer->setShaderUniformInt("", 1));
}

TEST_F(LayerColorDrawTest, DirectorKeepsTheLastFrameStepsFigures) {
  Director* director = Director::getInstance();
  LayerColor* layers[3];
  for (LayerColor*& layer : layers) {
    layer = LayerColor::create(Color4B(255, 0, 0, 128), 8, 8);
    scene->addChild(layer);
  }
  director->mainLoop(0.f);
  EXPECT_EQ(director->getDrawCalls(), 3u);
  EXPECT_GT(director->getStateChanges(), 0u);
  director->mainLoop(0.f);
  EXPECT_EQ(director->getDrawCalls(), 3u) << "one frame's, not a running total";
  // Taken from the second frame, since the first may include state that is set once and then
  // cached.
  const unsigned int steadyChanges = director->getStateChanges();
  director->mainLoop(0.f);
  EXPECT_EQ(director->getStateChanges(), steadyChanges);

  layers[0]->removeFromParent();
  // GL drawn directly, outside any node, during the frame step.
  const unsigned int entry =
      director->getScheduler()->scheduleScriptFunc([](float) { engine::GLStateCache::addDrawCalls(5); }, 0, false);
  // Two layers left plus the 5 calls reported by the scheduled function make 7.
  director->mainLoop(0.f);
  EXPECT_EQ(director->getDrawCalls(), 7u);
  director->getScheduler()->unscheduleScriptEntry(entry);

  const unsigned int resident = director->getTexturesResident();
  const GLuint texture = engine::GLStateCache::genTexture();
  EXPECT_EQ(director->getTexturesResident(), resident + 1) << "counted now, not at the last frame";
  engine::GLStateCache::deleteTexture(texture);
  EXPECT_EQ(director->getTexturesResident(), resident);
}

// Without a ready context the frame still runs: scheduler, actions, transforms, pool.
TEST(DirectorWithoutContextTest, FramesRunAndNothingIsDrawn) {
  GLView* view = GLView::sharedOpenGLView();
  ASSERT_FALSE(view->isContextReady());
  Director* director = Director::getInstance();
  director->setOpenGLView(view);
  EXPECT_FALSE(director->isContextReady());
  EXPECT_EQ(director->getWinSize(), view->getDesignResolutionSize());
  Scene* scene = Scene::create();
  director->runWithScene(scene);
  LayerColor* layer = LayerColor::create(Color4B(255, 0, 0, 255), 10, 10);
  scene->addChild(layer);
  layer->runAction(engine::MoveTo::create(1.f, engine::Point(20, 0)));
  director->mainLoop(0.f);
  director->mainLoop(0.5f);
  EXPECT_FLOAT_EQ(layer->getPositionX(), 10.f);
  // The director goes first because it holds the view that is purged last.
  Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
  GLView::purgeSharedOpenGLView();
}

}  // namespace
