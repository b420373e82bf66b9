// The text classes as scripts use them: labels and rich labels made and changed from Lua, a link
// handler that is a script function (called with the link's data, freed with its label), and
// wrong calls that are Lua errors naming the function.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include <string>

#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaBindingSupport.h"
#include "engine/text/FontLibrary.h"
#include "framework/orvane/ui/KvSharedFontManager.h"
#include "framework/orvane/ui/VisibleRect.h"
#include "tests/sprites/SpriteFixture.h"
#include "tests/support/Bindings.h"

namespace {

// Gives each case its own Lua engine with the UI bindings, on top of the sprite fixture's scene
// and context, so that scripts and C++ can work on the same nodes.
class LuaText : public spritetest::SpriteTest {
 protected:
  void SetUp() override {
    // Comes before defaultEngine() is asked for below, so that the chunks find the UI classes.
    kvtest::openBindings({kvlua_open_orvane_ui_lua});
    SpriteTest::SetUp();
    VisibleRect::purgeCache();
    engine_ = engine::LuaEngine::defaultEngine();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
  }
  void TearDown() override {
    // The engine is taken out of the manager before it is purged, so the manager is not left
    // pointing at a destroyed one. Both happen while the fonts, the scene and the context still
    // exist, as script values may refer to nodes.
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    engine::LuaEngine::purgeDefaultEngine();
    KvSharedFontManager::destroyKvSharedFontManager();
    engine::FontLibrary::destroyInstance();
    VisibleRect::purgeCache();
    SpriteTest::TearDown();
  }
  // Borrowed from engine_, so it is good only until TearDown purges the engine.
  lua_State* L() const { return engine_->getLuaStack()->getLuaState(); }
  // Runs a chunk; its error text, or "" when it ran.
  std::string run(const std::string& code) {
    // A non-zero result leaves the error value on top of the stack. It is copied into a string
    // before the pop, because Lua may free the text once it is off the stack. An error that is not
    // text or a number gives "?", which keeps it apart from the "" of success.
    if (luaL_dostring(L(), code.c_str()) == 0) return "";
    std::string error = lua_tostring(L(), -1) ? lua_tostring(L(), -1) : "?";
    lua_pop(L(), 1);
    return error;
  }
  // Wraps the expression in tostring, so numbers, booleans and nil come back as text that can be
  // compared. A chunk that fails gives "error", so expected values should not be that word.
  std::string eval(const std::string& expr) {
    if (luaL_dostring(L(), ("return tostring(" + expr + ")").c_str()) != 0) return "error";
    std::string v = lua_tostring(L(), -1);
    lua_pop(L(), 1);
    return v;
  }
  engine::LuaEngine* engine_ = nullptr;
};

TEST_F(LuaText, LabelsFromScripts) {
  // The three labels are globals on purpose: later chunks can reach them, and the collector does
  // not take them in between.
  ASSERT_EQ(run("label = KvLabel:create('abc', 'Arial')\n"
                "tex = KvLabelTex:create('x', 'Arial', 20)\n"
                "ttf = LabelTTF:create('ttf', 'Arial', 20)\n"),
            "");
  EXPECT_EQ(eval("label:getString()"), "abc");
  EXPECT_EQ(eval("label:getFontSize()"), std::to_string(VisibleRect::autoFontSize(24)));
  EXPECT_EQ(eval("label:getContentSize().width > 0"), "true");
  EXPECT_EQ(run("label:setString(''); w = label:getContentSize().width"), "");
  EXPECT_EQ(eval("w"), "0");
  EXPECT_EQ(eval("tex:getFontSize()"), "20");
  EXPECT_EQ(eval("ttf:getString()"), "ttf");
  EXPECT_EQ(eval("VisibleRect:autoFontSize(24)"), std::to_string(VisibleRect::autoFontSize(24)));
  // Covers constants reached in two ways, as plain globals and as a field of a class table.
  EXPECT_EQ(eval("LAYOUT_CENTER_Y .. ',' .. VisibleRect.eScaleMax .. ',' .. kKvVerticalTextAlignmentBottom"), "1024,2,2");
}

TEST_F(LuaText, LinkHandlersAreScriptFunctions) {
  ASSERT_EQ(run("hits = {}\n"
                "rich = KvRichLabel:create()\n"
                "rich:setAnchorPoint(Point(0, 0))\n"
                "rich:setEventHandler(function(data, touch) hits[#hits + 1] = data end)\n"
                "rich:appendFormatText(\"<a data='shop'>W</a>\")\n"),
            "");
  lua_getglobal(L(), "rich");
  // Fetches the C++ object behind the script's global, or null if the value is no userdata. The
  // pop below removes just the stack slot; the global still refers to the label.
  auto* rich = static_cast<engine::Node*>(tolua_tousertype(L(), -1, nullptr));
  lua_pop(L(), 1);
  ASSERT_NE(rich, nullptr);
  scene->addChild(rich);
  frame();
  auto* touches = engine::Director::getInstance()->getTouchDispatcher();
  // With anchor (0, 0) and no position set, the W starts at the scene's origin, so (3, 5) falls on
  // it. Began has to be claimed, and after the end there is one hit in all, carrying the link's
  // data text.
  EXPECT_TRUE(touches->handleTouch(engine::TouchPhase::Began, 1, 3, 5));
  touches->handleTouch(engine::TouchPhase::Ended, 1, 3, 5);
  EXPECT_EQ(eval("#hits .. ' ' .. tostring(hits[1])"), "1 shop");
}

TEST_F(LuaText, WrongCallsAreLuaErrors) {
  // The dot calls pass the receiver by hand: nil, a number in its place, or an object of another
  // class. The relativePosition case has a proper receiver but a string where a node belongs.
  const struct {
    const char* code;
    const char* function;
  } cases[] = {
      {"KvRichLabel.appendFormatText(nil, 'x')", "appendFormatText"},
      {"KvRichLabel:create().setGaps(3)", "setGaps"},
      {"KvLabel.setString(Sprite:create(), 'x')", "setString"},
      {"VisibleRect:relativePosition(KvRichLabel:create(), 'not a node')", "relativePosition"},
      {"KvSharedFontManager.getSpriteList(Node:create(), 'Arial', 12, 'x')", "getSpriteList"},
      {"LabelTTF.setString(nil, 'x')", "setString"},
  };
  // run() returns "" for a chunk that succeeds, and no function name can be found in that, so a
  // wrong call that is accepted fails the case as well.
  for (const auto& c : cases) {
    const std::string error = run(c.code);
    EXPECT_NE(error.find(c.function), std::string::npos) << c.code << ": " << error;
  }
  // Lax numbers and strings as everywhere: an absent size is 0, which the atlas clamps.
  EXPECT_EQ(run("local l = KvSharedFontManager:sharedKvSharedFontManager():getSpriteList('Arial', nil, 'ab')\n"
                "count = l:count()"),
            "");
  // One sprite for each of the two letters, so the clamped size still yields glyphs.
  EXPECT_EQ(eval("count"), "2");
}

}  // namespace
