// Clipping and draw nodes built from a script: what shows on the frame, and script mistakes as errors.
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

// Holds a Lua state, a 64 x 64 headless frame and a running empty scene for each test. Scripts
// change the scene, and nothing shows in pixel() until the next mainLoop() has drawn it.
class ScriptShapes : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    // A failure here skips the remaining setup and the test body; TearDown runs all the same.
    ASSERT_TRUE(gl.open(64, 64));
    engine::Director::getInstance()->setOpenGLView(gl.view());
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    // Makes the new scene the running one before a script asks for it.
    engine::Director::getInstance()->mainLoop(0.f);
  }
  void TearDown() override {
    // Lua is closed while the nodes it may still refer to exist; the director and the pool follow.
    // The GL context in gl outlasts all three steps, since members are destroyed after TearDown.
    LuaFixture::TearDown();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // y counts from the bottom, so y 16 reads row 47; both coordinates must stay within 0 to 63.
  Pixel pixel(int x, int y) const { return gl.pixelAt(x, 63 - y); }

  kvtest::EngineEnv env;
  kvtest::GLContext gl;
};

TEST_F(ScriptShapes, AStencilFromAScriptClipsItsChildren) {
  run("local stencil = LayerColor:create(Color4B(255, 255, 255, 255), 32, 64)\n"
      "clip = ClippingNode:create(stencil)\n"
      "clip:addChild(LayerColor:create(Color4B(0, 255, 0, 255), 64, 64))\n"
      "clip:setAlphaThreshold(2)\n"
      "Director:getInstance():getRunningScene():addChild(clip)");
  // Checks the untouched default (not inverted), the threshold limited from 2 to 1, and the
  // stencil given to create.
  EXPECT_EQ(eval("tostring(clip:isInverted()) .. clip:getAlphaThreshold() .. tostring(clip:getStencil() ~= nil)"),
            "false1true");
  engine::Director::getInstance()->mainLoop(0.f);
  // x 16 lies inside the 32-wide stencil and x 48 outside it; after setInverted the same two
  // probes trade results.
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 0, 0, 255}));
  run("clip:setInverted(true)");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(ScriptShapes, DrawNodeShapesFromAScript) {
  // The three results are globals so that eval can read them after the chunk. drawPolygon takes a
  // count, here 3 of the 4 points, whereas drawPolygonWithArray uses the whole table.
  run("local n = DrawNode:create()\n"
      "square = n:drawPolygonWithArray({Point(0, 0), Point(32, 0), Point(32, 32), Point(0, 32)},\n"
      "                                Color4F(0, 0, 1, 1), 0, Color4F(0, 0, 0, 0))\n"
      "counted = n:drawPolygon({Point(40, 40), Point(60, 40), Point(60, 60), Point(99, 99)}, 3,\n"
      "                        Color4F(1, 0, 0, 1), 0, Color4F(0, 0, 0, 0))\n"
      "tooFew = n:drawPolygonWithArray({Point(0, 0), Point(1, 1)}, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1))\n"
      "local b = n:getBlendFunc(); b.src = 1; b.dst = 1; n:setBlendFunc(b)\n"
      "n:drawDot(Point(16, 48), 6, Color4F(0, 1, 0, 1))\n"
      "Director:getInstance():getRunningScene():addChild(n)");
  EXPECT_EQ(eval("tostring(square) .. tostring(counted) .. tostring(tooFew)"), "truetruefalse");
  EXPECT_EQ(eval("Color4F(0.25, 0.5, 0.75, 1).b"), "0.75");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 16), (Pixel{0, 0, 255, 255}));
  // The triangle (40, 40), (60, 40), (60, 60) lies below the diagonal, where x is greater than y:
  // 55 > 45 is inside, 45 < 55 is not.
  EXPECT_EQ(pixel(55, 45), (Pixel{255, 0, 0, 255}));  // in the first three corners' triangle
  EXPECT_EQ(pixel(45, 55), (Pixel{0, 0, 0, 255}));    // outside it (the fourth corner is left out)
  EXPECT_EQ(pixel(16, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_TRUE(log_.contains("DrawNode: drawPolygon with 2 corners refused"));
}

TEST_F(ScriptShapes, ScriptMistakesAreErrorsNamingTheFunction) {
  // names is a part of the expected message, not all of it, so the wording around it may change.
  // The entries cover a wrong or nil self, a wrong argument type, a bad element inside a table,
  // and a count of 4 for 3 points.
  const struct {
    const char* code;
    const char* names;
  } cases[] = {
      {"ClippingNode.setInverted(Node:create(), true)", "function 'setInverted'"},
      {"ClippingNode:create():setStencil(Color4B(1, 2, 3, 4))", "function 'setStencil'"},
      {"ClippingNode.getStencil(nil)", "function 'getStencil'"},
      {"DrawNode.drawPolygonWithArray(Node:create(), {}, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1))",
       "invalid 'self' in function 'drawPolygonWithArray'"},
      {"DrawNode:create():drawPolygonWithArray(nil, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1))",
       "function 'drawPolygonWithArray'"},
      {"DrawNode:create():drawPolygonWithArray({Point(0, 0), 'x', Point(1, 1)}, Color4F(1, 1, 1, 1), 0,"
       " Color4F(1, 1, 1, 1))",
       "point 2 is not a Point"},
      {"DrawNode:create():drawPolygonWithArray({}, Color4B(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1))",
       "function 'drawPolygonWithArray'"},
      {"DrawNode:create():drawPolygon({Point(0, 0), Point(1, 0), Point(0, 1)}, 4, Color4F(1, 1, 1, 1), 0,"
       " Color4F(1, 1, 1, 1))",
       "count 4 for a table of 3 points"},
      {"DrawNode:create():drawDot(Point(0, 0), 1, Color3B(1, 1, 1))", "function 'drawDot'"},
  };
  for (const auto& c : cases) {
    // Without this, a line left by an earlier case that names the same function could make a later
    // case pass.
    log_.clear();
    EXPECT_NE(tryRun(c.code), 0) << c.code;
    bool named = false;
    // Searches all the lines logged by the chunk, so other messages before or after the error do
    // no harm.
    for (const std::string& line : log_.texts()) named = named || line.find(c.names) != std::string::npos;
    EXPECT_TRUE(named) << c.code << "\n" << ::testing::PrintToString(log_.texts());
  }
}

}  // namespace
