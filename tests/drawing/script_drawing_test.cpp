/*
 * Runs Lua chunks against the engine's script bindings and checks values, drawn pixels and error
 * messages. A test builds nodes with run(), steps the director's main loop once to draw them, then
 * reads the frame through pixel() or script values through eval(). Chunks share one Lua state, so
 * whatever a later chunk or eval needs is left in a global, while locals end with their chunk.
 * Mistakes go through errorOf(), which expects the chunk to fail and returns its logged message.
 */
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

// Scripts against a running scene on a 64 x 64 headless frame.
class ScriptDrawing : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    // If the context cannot open, the rest of SetUp and the test body are skipped, but TearDown
    // still runs.
    ASSERT_TRUE(gl.open(64, 64));
    engine::Director::getInstance()->setOpenGLView(gl.view());
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    // The scene has to be running before the body starts, because the scripts add their nodes to
    // getRunningScene().
    engine::Director::getInstance()->mainLoop(0.f);
  }
  void TearDown() override {
    // The order matters for what scripts still hold: Lua goes first, then the director with its
    // scene, and the pool last.
    LuaFixture::TearDown();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // Tests give y from the bottom, as the nodes do, and row 63 is the bottom one: y 48 reads row
  // 15. The 63 is tied to the frame height opened in SetUp.
  Pixel pixel(int x, int y) const { return gl.pixelAt(x, 63 - y); }
  // Runs a chunk that must fail; its error message.
  std::string errorOf(const std::string& code) {
    // The log is cleared first so that the line found belongs to this chunk. It stays filled
    // afterwards, and the callers print it when a check fails.
    log_.clear();
    EXPECT_NE(tryRun(code), 0) << code;
    for (const std::string& line : log_.texts())
      if (line.rfind("test chunk failed: ", 0) == 0) return line;
    // With no such line the caller's find() on the empty string gives npos, so its own check fails
    // too.
    return "";
  }

  kvtest::EngineEnv env;
  kvtest::GLContext gl;
};

TEST_F(ScriptDrawing, ValuesObjectsAndColourNodes) {
  // Each entry is one expression for eval, so cases that need statements wrap them in a function
  // called on the spot. In the transform case a 10 x 20 node anchored at its middle sits at (100,
  // 50): its corner is at (100 - 5, 50 - 10) = (95, 40), and the point (100, 50) is (5, 10) inside
  // it. The joined constants pin each value and its order, since scripts may pass them as numbers.
  const struct {
    const char* expression;
    const char* want;
  } cases[] = {
      {"Color3B(1, 2, 3).g", "2"},
      {"Color4B(1, 2, 3, 4).a", "4"},
      {"kVertexAttribPosition .. kVertexAttribColor .. kVertexAttribTexCoords .. kVertexAttribCount", "0123"},
      {"kUniformPMatrix .. kUniformMVMatrix .. kUniformMVPMatrix .. kUniformTime .. kUniformSinTime", "01234"},
      {"kUniformCosTime .. kUniformRandom .. kUniformSampler .. kUniformSampler1 .. kUniformCount", "56789"},
      {"kTexture2DPixelFormatRGB565", "1"},
      {"Node:create():isSingleReference()", "true"},
      {"(function() local n = Node:create(); return n:isEqual(n) end)()", "true"},
      {"Node:create():isEqual(Node:create())", "false"},
      {"Node:create():copy()", "nil"},
      {"(function() local r = NodeRGBA:create(); r:setOpacity(128); return r:getOpacity() end)()", "128"},
      {"(function() local r = NodeRGBA:create(); r:setColor(Color3B(10, 20, 30)); return r:getColor().g end)()",
       "20"},
      {"(function() local r = NodeRGBA:create(); r:setOpacity(77); return r.__RGBAProtocol__:getOpacity() end)()",
       "77"},
      {"(function() local r = NodeRGBA:create(); r:setCascadeOpacityEnabled(true);"
       " return r:isCascadeOpacityEnabled() end)()",
       "true"},
      {"(function() local n = Node:create(); n:setContentSize(Size(10, 20)); return n:getContentSize().height end)()",
       "20"},
      {"(function() local n = Node:create(); n:setContentSize(Size(10, 20)); n:setAnchorPoint(Point(0.5, 0.5));"
       " n:setPosition(100, 50); local w = n:convertToWorldSpace(Point(0, 0));"
       " local b = n:convertToNodeSpace(Point(100, 50)); local r = n:boundingBox();"
       " return table.concat({w.x, w.y, b.x, b.y, r.origin.x, r.origin.y, r.size.width}, ',') end)()",
       "95,40,5,10,95,40,10"},
      {"(function() local n = Node:create(); return n:getShaderProgram() end)()", "nil"},
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expression), c.want) << c.expression;
  // Logged by the Node copy() case above, which gives nil and does not raise an error.
  EXPECT_TRUE(log_.has("Object: this object cannot be copied"));
}

TEST_F(ScriptDrawing, RenderTextureAndProgramsDrawFromAScript) {
  // Attribute locations are bound before link() because a binding takes effect only at the next
  // link, and uniform locations can be looked up only afterwards. The cache keeps its own
  // reference, so the program is still found by key after p:release(). The script calls endDraw
  // because end is a reserved word in Lua.
  run("local scene = Director:getInstance():getRunningScene()\n"
      "local rt = RenderTexture:create(16, 16, kTexture2DPixelFormatRGB565)\n"
      "rt:beginWithClear(1, 0, 0, 1)\n"
      "drawingInside = rt:isDrawing()\n"
      "rt:endDraw()\n"
      "rt:setPosition(16, 16)\n"
      "scene:addChild(rt)\n"
      "hasSprite = rt:getSprite() ~= nil\n"
      "local p = GLProgram:new()\n"
      "p:initWithVertexShaderByteArray(\n"
      "  'attribute vec4 a_position; uniform mat4 u_MVPMatrix;'\n"
      "  .. 'void main() { gl_Position = u_MVPMatrix * a_position; }',\n"
      "  'precision mediump float; uniform vec4 u_tint; void main() { gl_FragColor = u_tint; }')\n"
      "p:addAttribute('a_position', kVertexAttribPosition)\n"
      "linked = p:link()\n"
      "p:updateUniforms()\n"
      "p:setUniformLocationWith4fv(p:getUniformLocationForName('u_tint'), {0, 0, 1, 1})\n"
      "ShaderCache:sharedShaderCache():addProgram(p, 'ScriptTint')\n"
      "p:release()\n"
      "local layer = LayerColor:create(Color4B(255, 255, 255, 255), 16, 16)\n"
      "layer:setPosition(40, 40)\n"
      "layer:setShaderProgram(ShaderCache:sharedShaderCache():programForKey('ScriptTint'))\n"
      "scene:addChild(layer)");
  EXPECT_EQ(eval("tostring(drawingInside) .. tostring(hasSprite) .. tostring(linked)"), "truetruetrue");
  engine::Director::getInstance()->mainLoop(0.f);
  // The texture is centred on its position and covers 8 to 24 on both axes. The layer grows from
  // its lower left corner and covers 40 to 56, blue from u_tint although the layer itself is
  // white. (32, 32) lies in neither.
  EXPECT_EQ(pixel(16, 16), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(48, 48), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(32, 32), (Pixel{0, 0, 0, 255}));
  // One draw for the texture's sprite and one for the layer; the clear inside the texture adds
  // none.
  EXPECT_EQ(eval("Director:getInstance():getDrawCalls()"), "2");
  EXPECT_EQ(eval("Director:getInstance():getStateChanges() > 0"), "true");
  EXPECT_EQ(eval("Director:getInstance():getTexturesResident() >= 1"), "true");
}

TEST_F(ScriptDrawing, ScriptMistakesAreErrorsNamingTheFunction) {
  // Both are globals because the cases use them in later chunks. The retain keeps n alive between
  // chunks, and the last line of the test gives back both objects.
  run("p = GLProgram:new(); n = Node:create(); n:retain()");
  // The values are checked before they could reach GL, so p needs no shaders here. Without a count
  // one value is expected: {1, 2} is short of the 4 numbers of a 4fv. A count of 2 for 3fv needs 6
  // numbers and the table holds 3; a count of 0 is refused as well.
  const struct {
    const char* code;
    const char* names;
  } cases[] = {
      {"p:setUniformLocationWith4fv(0, {1, 2})",
       "GLProgram:setUniformLocationWith4fv: 1 values of 4 numbers needed, the table holds 2 numbers"},
      {"p:setUniformLocationWith2iv(0, {1, 'x'})", "GLProgram:setUniformLocationWith2iv: value 2 is not a number"},
      {"p:setUniformLocationWithMatrix4fv(0)", "GLProgram:setUniformLocationWithMatrix4fv(location, values[, count])"},
      {"p:setUniformLocationWith3fv(0, {1, 2, 3}, 0)", "GLProgram:setUniformLocationWith3fv: 0 values of 3 numbers"},
      {"p:setUniformLocationWith3fv(0, {1, 2, 3}, 2)", "GLProgram:setUniformLocationWith3fv: 2 values of 3 numbers"},
      {"GLProgram.setUniformsForBuiltins(n)", "invalid 'self' in function 'GLProgram:setUniformsForBuiltins'"},
      {"GLProgram.setUniformLocationWith2fv(n, 0, {1, 2})",
       "invalid 'self' in function 'GLProgram:setUniformLocationWith2fv'"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(errorOf(c.code).find(c.names), std::string::npos)
        << c.code << "\n" << ::testing::PrintToString(log_.texts());
  }
  // A refused size is no script error: create gives nil and the reason goes to the log.
  EXPECT_EQ(eval("RenderTexture:create(0, 8)"), "nil");
  EXPECT_TRUE(log_.contains("RenderTexture: 0x8 refused"));
  run("n:release(); p:delete()");
}

// Clipping and draw nodes built from a script.
TEST_F(ScriptDrawing, AStencilFromAScriptClipsItsChildren) {
  run("local stencil = LayerColor:create(Color4B(255, 255, 255, 255), 32, 64)\n"
      "clip = ClippingNode:create(stencil)\n"
      "clip:addChild(LayerColor:create(Color4B(0, 255, 0, 255), 64, 64))\n"
      "clip:setAlphaThreshold(2)\n"
      "Director:getInstance():getRunningScene():addChild(clip)");
  // clip is a global for this call and for the inversion below. The threshold of 2 comes back as
  // 1.
  EXPECT_EQ(eval("tostring(clip:isInverted()) .. clip:getAlphaThreshold() .. tostring(clip:getStencil() ~= nil)"),
            "false1true");
  engine::Director::getInstance()->mainLoop(0.f);
  // The stencil covers x 0 to 32, so the 64-wide green child shows at x 16 and is cut at x 48.
  // Inverting swaps the two from the next frame on.
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 0, 0, 255}));
  run("clip:setInverted(true)");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 32), (Pixel{0, 0, 0, 255}));
  EXPECT_EQ(pixel(48, 32), (Pixel{0, 255, 0, 255}));
}

TEST_F(ScriptDrawing, DrawNodeShapesFromAScript) {
  // Blend factors 1 and 1 are GL_ONE, so colours add up. The shapes do not overlap and the
  // background is black, so each keeps its own colour: the square ends at y 32 and the dot of
  // radius 6 around (16, 48) starts at y 42.
  run("local n = DrawNode:create()\n"
      "square = n:drawPolygonWithArray({Point(0, 0), Point(32, 0), Point(32, 32), Point(0, 32)},\n"
      "                                Color4F(0, 0, 1, 1), 0, Color4F(0, 0, 0, 0))\n"
      "counted = n:drawPolygon({Point(40, 40), Point(60, 40), Point(60, 60), Point(99, 99)}, 3,\n"
      "                        Color4F(1, 0, 0, 1), 0, Color4F(0, 0, 0, 0))\n"
      "tooFew = n:drawPolygonWithArray({Point(0, 0), Point(1, 1)}, Color4F(1, 1, 1, 1), 0, Color4F(1, 1, 1, 1))\n"
      "local b = n:getBlendFunc(); b.src = 1; b.dst = 1; n:setBlendFunc(b)\n"
      "n:drawDot(Point(16, 48), 6, Color4F(0, 1, 0, 1))\n"
      "Director:getInstance():getRunningScene():addChild(n)");
  // Two points make no polygon, but that is not a script error: the call returns false and logs
  // the refusal.
  EXPECT_EQ(eval("tostring(square) .. tostring(counted) .. tostring(tooFew)"), "truetruefalse");
  EXPECT_EQ(eval("Color4F(0.25, 0.5, 0.75, 1).b"), "0.75");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 16), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(55, 45), (Pixel{255, 0, 0, 255}));  // in the first three corners' triangle
  EXPECT_EQ(pixel(45, 55), (Pixel{0, 0, 0, 255}));    // outside it (the fourth corner is left out)
  EXPECT_EQ(pixel(16, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_TRUE(log_.contains("DrawNode: drawPolygon with 2 corners refused"));
}

// A script's own draw node (new, new_local, the call form) draws as one from create does; delete
// gives back only what the script made; the clipping node's hooks carry its stencil along.
TEST_F(ScriptDrawing, ScriptMadeNodesAndTheClippingHooks) {
  // Adding clip at order -1 draws it before the dots; its blue covers the whole left half and
  // would otherwise hide the red dot at (16, 16). The stencil is passed to init() after create()
  // made the node without one.
  run("d = DrawNode:new()\n"
      "d:drawDot(Point(16, 16), 8, Color4F(1, 0, 0, 1))\n"
      "local scene = Director:getInstance():getRunningScene()\n"
      "scene:addChild(d)\n"
      "local called, locally = DrawNode(), DrawNode:new_local()\n"
      "called:drawDot(Point(48, 48), 8, Color4F(0, 1, 0, 1)); scene:addChild(called)\n"
      "made = tostring(locally:init()) .. locally:getBlendFunc().src .. ' ' .. locally:getBlendFunc().dst\n"
      "stencil = LayerColor:create(Color4B(255, 255, 255, 255), 32, 64)\n"
      "clip = ClippingNode:create()\n"
      "clip:addChild(LayerColor:create(Color4B(0, 0, 255, 255), 64, 64))\n"
      "inited = clip:init(stencil)\n"
      "scene:addChild(clip, -1)");
  // 1 and 771 are GL_ONE and GL_ONE_MINUS_SRC_ALPHA, the blend a new draw node starts with. The
  // stencil is running although it was never added to the scene: it entered along with clip.
  EXPECT_EQ(eval("made .. ' ' .. tostring(inited) .. tostring(stencil:isRunning())"), "true1 771 truetrue");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 16), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(48, 48), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(20, 40), (Pixel{0, 0, 255, 255}));  // inside the stencil
  EXPECT_EQ(pixel(48, 20), (Pixel{0, 0, 0, 255}));    // outside it
  // The hooks are called by hand while clip stays in the scene, and the enter pair below sets both
  // nodes running again.
  run("clip:onExitTransitionDidStart(); clip:onExit()");
  EXPECT_EQ(eval("tostring(clip:isRunning()) .. tostring(stencil:isRunning())"), "falsefalse");
  run("clip:onEnter(); clip:onEnterTransitionDidFinish()");
  EXPECT_EQ(eval("tostring(clip:isRunning()) .. tostring(stencil:isRunning())"), "truetrue");
  // The scene still holds what the script deletes: it keeps drawing until it leaves the scene.
  run("d:delete()");
  engine::Director::getInstance()->mainLoop(0.f);
  EXPECT_EQ(pixel(16, 16), (Pixel{255, 0, 0, 255}));
  // The first delete gave back the script's hold on d, so a second one is an error even though the
  // scene still keeps the node alive.
  EXPECT_NE(errorOf("d:delete()").find("'delete'"), std::string::npos);
  // A node from create() belongs to the autorelease pool and not to the script, so delete refuses
  // it.
  EXPECT_NE(errorOf("ClippingNode:create():delete()").find("a script deletes only what it made"), std::string::npos);
  EXPECT_NE(errorOf("DrawNode.draw(Node:create())").find("function 'draw'"), std::string::npos);
  EXPECT_NE(errorOf("ClippingNode.visit(nil)").find("function 'visit'"), std::string::npos);
}

TEST_F(ScriptDrawing, ShapeNodeMistakesAreErrorsNamingTheFunction) {
  // Point numbers in messages count from 1, as Lua tables do. A count above the table's length is
  // an error, while a smaller one, such as 3 of 4 points in DrawNodeShapesFromAScript, just leaves
  // the rest out. Calls written with a dot pass self explicitly, which lets a case hand over a
  // wrong one.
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
    EXPECT_NE(errorOf(c.code).find(c.names), std::string::npos)
        << c.code << "\n" << ::testing::PrintToString(log_.texts());
  }
}

}  // namespace
