// Clipping nodes built from a script: what shows on the frame, and script mistakes as errors.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/GLContext.h"
#include "tests/support/LuaFixture.h"

namespace {

using Pixel = kvtest::GLContext::Pixel;

// Runs Lua chunks against an empty scene on a 64 x 64 headless frame. Globals set by one run()
// stay visible to later run() and eval() calls in the same test.
class ScriptClipping : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    ASSERT_TRUE(gl.open(64, 64));
    engine::Director::getInstance()->setOpenGLView(gl.view());
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    // One step before the test body makes the scene the running one, which the scripts fetch with
    // getRunningScene().
    engine::Director::getInstance()->mainLoop(0.f);
  }
  void TearDown() override {
    // Lua closes first, while the director and the pool still exist; the members env and gl are
    // destroyed only after TearDown.
    LuaFixture::TearDown();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // Turns y over so that tests count from the bottom as scripts do: y 0 reads row 63. It fits only
  // a frame 64 high.
  Pixel pixel(int x, int y) const { return gl.pixelAt(x, 63 - y); }

  kvtest::EngineEnv env;
  kvtest::GLContext gl;
};

TEST_F(ScriptClipping, AStencilFromAScriptClipsItsChildren) {
  run("local stencil = LayerColor:create(Color4B(255, 255, 255, 255), 32, 64)\n"
      "clip = ClippingNode:create(stencil)\n"
      "clip:addChild(LayerColor:create(Color4B(0, 255, 0, 255), 64, 64))\n"
      "clip:setAlphaThreshold(2)\n"
      "Director:getInstance():getRunningScene():addChild(clip)");
  // The threshold was set to 2 and reads back as 1, the top of its range.
  EXPECT_EQ(eval("tostring(clip:isInverted()) .. clip:getAlphaThreshold() .. tostring(clip:getStencil() ~= nil)"),
            "false1true");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 0, 0, 255}));
  run("clip:setInverted(true)");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(ScriptClipping, WrongSelfOrStencilIsAnErrorNamingTheFunction) {
  const struct {
    const char* code;
    const char* names;
  } cases[] = {
      {"ClippingNode.setInverted(Node:create(), true)", "function 'setInverted'"},
      {"ClippingNode:create():setStencil(Color4B(1, 2, 3, 4))", "function 'setStencil'"},
      {"ClippingNode.getStencil(nil)", "function 'getStencil'"},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so an earlier error line cannot satisfy this one.
    log_.clear();
    EXPECT_NE(tryRun(c.code), 0) << c.code;
    bool named = false;
    for (const std::string& line : log_.texts()) named = named || line.find(c.names) != std::string::npos;
    EXPECT_TRUE(named) << c.code << "\n" << ::testing::PrintToString(log_.texts());
  }
}

}  // namespace
