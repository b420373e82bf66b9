#include <gtest/gtest.h>

#include "engine/actions/ActionInterval.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLView.h"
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
  EXPECT_EQ(pixel(16, 20), (Pixel{0, 0, 0, 255}));
}

TEST_F(LayerColorDrawTest, DisplayedOpacityBlendsOverWhatIsBelow) {
  scene->addChild(LayerColor::create(Color4B(0, 0, 255, 255)));
  LayerColor* top = LayerColor::create(Color4B(255, 0, 0, 255));
  scene->addChild(top, 1);
  top->runAction(engine::FadeTo::create(1.f, 0));
  Director::getInstance()->mainLoop(0.f);
  Director::getInstance()->mainLoop(0.5f);  // half faded: about half red over blue
  Pixel p = pixel(32, 32);
  EXPECT_NEAR(p[0], 128, 2);
  EXPECT_EQ(p[1], 0);
  EXPECT_NEAR(p[2], 127, 2);
}

TEST_F(LayerColorDrawTest, DesignResolutionScalesTheScene) {
  gl.view()->setDesignResolutionSize(128, 128, engine::ResolutionPolicy::ExactFit);
  EXPECT_EQ(Director::getInstance()->getWinSize(), engine::Size(128, 128));
  LayerColor* layer = LayerColor::create(Color4B(0, 255, 0, 255), 64, 64);  // the upper-right quarter
  layer->setPosition(64, 64);
  scene->addChild(layer);
  Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(48, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(16, 16), (Pixel{0, 0, 0, 255}));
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
  Director::purgeDirector();
  engine::PoolManager::purgePoolManager();
  GLView::purgeSharedOpenGLView();
}

}  // namespace
