// The sprite classes as scripts meet them: sprites from files, textures and sheet frames, batches and
// their children, the texture formats, and nil for what cannot be had.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Texture2D.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

namespace {

using spritetest::near;

// Runs Lua scripts against the real sprite classes and checks, from C++, what the scripts saw and
// what reached the screen. Each test body leaves its results in Lua globals, which eval reads back
// as strings, so values the script declares local are out of reach afterwards. The picture and
// sheet are written once per test, and scripts find them through the globals sheetPng and
// sheetPlist.
class SpriteScripts : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gl.open(64, 64));
    engine::Director::getInstance()->setOpenGLView(gl.view());
    engine::Director::getInstance()->runWithScene(engine::Scene::create());
    engine::Director::getInstance()->mainLoop(0.f);
    const std::vector<unsigned char> png = spritetest::quadrantSheet().png();
    sheetPng = env.writeWritable("ui/quadrants.png", std::string(png.begin(), png.end()));
    // The metadata names no texture, so the cache looks for a .png with the sheet's own stem
    // beside it. The two files must keep the same name, or turned.png cannot be loaded.
    sheetPlist = env.writeWritable(
        "ui/quadrants.plist",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
        "<key>turned.png</key><dict><key>frame</key><string>{{4,0},{4,4}}</string><key>rotated</key><true/></dict>"
        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>");
    // The Lua state has to exist before the paths can be set as globals in it, so the base set-up
    // comes before run. The paths go in between single quotes without escaping.
    LuaFixture::SetUp();
    run("sheetPng = '" + sheetPng + "'; sheetPlist = '" + sheetPlist + "'");
  }
  // Scripts go first, then the shared frame cache, the director and the pools, all while the GL
  // context member is still alive. The default pixel format is static state: a script that fails
  // between changing and restoring it would otherwise pass RGB565 on to later tests.
  void TearDown() override {
    LuaFixture::TearDown();
    engine::SpriteFrameCache::purgeSharedSpriteFrameCache();
    engine::Texture2D::setDefaultAlphaPixelFormat(engine::kTexture2DPixelFormatRGBA8888);
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  // Counters are reset just before the turn of the main loop, so the result covers this one frame
  // and not the set-up or earlier frames.
  unsigned int frame() {
    engine::GLStateCache::resetCounters();
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    return engine::GLStateCache::getDrawCalls();
  }

  kvtest::EngineEnv env;
  kvtest::GLContext gl;
  std::string sheetPng, sheetPlist;
};

// The global same shows that loading the path through the cache and through Sprite:create ends in
// one GL texture. The summary reads 8 by 4 for the texture, 2 for the sub-rectangle's width, true
// for the turned frame and nil for the texture of an empty sprite. The three failures are joined
// without a separator, hence nilnilnil.
TEST_F(SpriteScripts, SpritesComeFromFilesTexturesAndSheetFrames) {
  run("local cache = TextureCache:sharedTextureCache()\n"
      "local tex = cache:addImage(sheetPng)\n"
      "local a = Sprite:create(sheetPng)\n"
      "local b = Sprite:createWithTexture(tex, Rect(2, 0, 2, 2))\n"
      "SpriteFrameCache:sharedSpriteFrameCache():addSpriteFramesWithFile(sheetPlist)\n"
      "local c = Sprite:createWithSpriteFrameName('turned.png')\n"
      "local size = tex:getContentSize()\n"
      "same = a:getTexture():getName() == tex:getName() and tex:getName() > 0\n"
      "summary = table.concat({size.width, size.height, b:getTextureRect().size.width,\n"
      "  tostring(c:isTextureRectRotated()), tostring(Sprite:create():getTexture())}, ',')\n"
      "missing = tostring(Sprite:create('ui/none.png')) .. tostring(Sprite:createWithSpriteFrameName('none'))\n"
      "  .. tostring(Sprite:createWithTexture(nil))");
  EXPECT_EQ(eval("same"), "true");
  EXPECT_EQ(eval("summary"), "8,4,2,true,nil");
  EXPECT_EQ(eval("missing"), "nilnilnil");
}

// The batch is created with 2 but takes four children. They sit at x 8, 24, 40 and 56, and each 2
// x 2 rectangle scaled by 4 covers 8 pixels, the first one 4..12, so they do not touch.
TEST_F(SpriteScripts, ABatchDrawsItsChildrenInOneCall) {
  run("batch = SpriteBatchNode:create(sheetPng, 2)\n"
      "for i = 0, 3 do\n"
      "  local s = Sprite:createWithTexture(batch:getTexture(), Rect(0, 0, 2, 2))\n"
      "  s:setPosition(8 + i * 16, 32); s:setScale(4)\n"
      "  if i == 3 then s:setColor(Color3B(0, 0, 0)) elseif i == 2 then s:setOpacity(0) end\n"
      "  batch:addChild(s)\n"
      "end\n"
      "Director:getInstance():getRunningScene():addChild(batch)\n"
      "local children = batch:getChildren()\n"
      "count = children:count()\n"
      "first = tolua.cast(children:objectAtIndex(0), 'Sprite'):getAtlasIndex()\n"
      "beyond = tostring(children:objectAtIndex(99))");
  EXPECT_EQ(eval("count"), "4");
  EXPECT_EQ(eval("first"), "0");
  EXPECT_EQ(eval("beyond"), "nil");
  // All four children go out in one draw call, including the one with opacity 0.
  EXPECT_EQ(frame(), 1u);
  // The last two are tinted black and fully transparent.
  const spritetest::Pixel black{0, 0, 0, 255};
  for (int x : {8, 24}) EXPECT_TRUE(near(gl.pixelAt(x, 31), spritetest::kRed, 2)) << x;
  for (int x : {40, 56}) EXPECT_TRUE(near(gl.pixelAt(x, 31), black, 2)) << x;
}

// The default is set back before the format is read, so the first 1 shows that the texture keeps
// the format it was loaded with. The other two values pin the constants as scripts see them.
TEST_F(SpriteScripts, TheDefaultFormatPicksRgb565) {
  run("Texture2D:setDefaultAlphaPixelFormat(kTexture2DPixelFormatRGB565)\n"
      "local tex = TextureCache:sharedTextureCache():addImage(sheetPng)\n"
      "Texture2D:setDefaultAlphaPixelFormat(kTexture2DPixelFormatRGBA8888)\n"
      "formats = tex:getPixelFormat() .. ',' .. kTexture2DPixelFormatRGB565 .. ',' .. kTexture2DPixelFormatRGBA8888");
  EXPECT_EQ(eval("formats"), "1,1,0");
}

}  // namespace
