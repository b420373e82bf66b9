// Characters as scripts drive them: handlers told about movement events that remove or release the
// character they belong to, the notification scripts receive, and the facing constants.
#include <gtest/gtest.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/support/AppModules.h"

namespace {

class CharacterScripts : public kvtest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
        kvtest::openAppModules();
        lua = engine::LuaEngine::defaultEngine();
        engine::Director::getInstance()->setOpenGLView(gl.view());
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::Director::getInstance()->mainLoop(0.f);
    }
    void TearDown() override {
        engine::LuaEngine::purgeDefaultEngine();
        engine::Director::purgeDirector();
        CharacterTest::TearDown();
    }
    void run(const std::string& code) {
        if (lua->executeString(code.c_str()) == 0) return;
        ADD_FAILURE() << code;
        for (const std::string& line : log.texts()) ADD_FAILURE() << line;
    }
    std::string eval(const std::string& expression) {
        run("result = tostring(" + expression + ")");
        lua_State* L = lua->getLuaStack()->getLuaState();
        lua_getglobal(L, "result");
        const char* text = lua_tostring(L, -1);
        const std::string value = text ? text : "";
        lua_pop(L, 1);
        run("result = nil");
        return value;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.f / 16.f);
    }
    engine::LuaEngine* lua = nullptr;
};

TEST_F(CharacterScripts, AnActionHandlerMayRemoveItsCharacter) {
    run("events = {}\n"
        "local scene = Director:getInstance():getRunningScene()\n"
        "hero = RpgSprite:create()\n"
        "hero:load(12, 0)\n"
        "scene:addChild(hero)\n"
        "hero:changeActionCallback(3, 1.0, false, function(action, kind)\n"
        "  events[#events + 1] = action .. ':' .. kind\n"
        "  hero:removeFromParentAndCleanup(true)\n"
        "  hero = nil\n"
        "end)\n");
    frames(3);
    EXPECT_EQ(eval("table.concat(events, ',')"), "3:" + std::to_string(0));
    EXPECT_EQ(eval("Director:getInstance():getRunningScene():getChildrenCount()"), "0");
}

TEST_F(CharacterScripts, TheNotifyHandlerReceivesSpriteActionAndEventType) {
    run("seen = {}\n"
        "local scene = Director:getInstance():getRunningScene()\n"
        "hero = RpgSprite:create()\n"
        "hero:load(12, 0)\n"
        "scene:addChild(hero)\n"
        "hero:setAnimNotifyScriptHandler(function(event)\n"
        "  seen[#seen + 1] = event:getCurAction() .. ':' .. event:getNotify() .. ':' ..\n"
        "    tostring(event:getSprite() == hero)\n"
        "  kept = event\n"
        "  if event:getNotify() == kMovementEventLoopComplete then hero:removeFromParentAndCleanup(true) end\n"
        "end)\n"
        "hero:changeAction(9, 1.0, true)\n");
    frames(4);  // two frames of animation at 16 frames a second: one loop
    EXPECT_EQ(eval("seen[1]"), "9:0:true");
    EXPECT_EQ(eval("seen[#seen]"), "9:2:true");
    EXPECT_EQ(eval("Director:getInstance():getRunningScene():getChildrenCount()"), "0");
    // A notification kept past its frame still reads, and so does the sprite it holds.
    EXPECT_EQ(eval("kept:getNotify() .. ':' .. kept:getSprite():getActionId()"), "2:9");
}

TEST_F(CharacterScripts, AQueuedCharacterReachesItsHandlerWithItsLayerTag) {
    run("map = KvMap:new(); map:init()\n"
        "got = ''\n"
        "local hero = RpgSprite:create(); hero:load(12, 0)\n"
        "map:enterMapAsyn(hero, function(node, tag)\n"
        "  got = tostring(tag)\n"
        "  map:enterMap(node, tag, false)\n"
        "end, eRenderLayer_Effect, false)\n"
        "local marker = Node:create()\n"
        "map:enterMapAsyn(marker, nil, eRenderLayer_SpriteBackground, false)\n"
        "layers = map:getRenderScene()\n");
    EXPECT_EQ(eval("layers:getChildByTag(eRenderLayer_SpriteBackground):getChildrenCount()"), "1");
    EXPECT_EQ(eval("got"), "");
    frames(2);
    EXPECT_EQ(eval("got"), "2");
    EXPECT_EQ(eval("layers:getChildByTag(eRenderLayer_Effect):getChildrenCount()"), "1");
    run("map:delete()");
}

TEST_F(CharacterScripts, FacingsAndTheirCodes) {
    EXPECT_EQ(eval("eDir_Up .. eDir_LeftUp .. eDir_Left .. eDir_LeftDown .. eDir_Down .. eDir_RightDown"
                   " .. eDir_Right .. eDir_RightUp .. eDir_UnKnow"),
              "012345678");
    EXPECT_EQ(eval("RenderSprite:angleOfDir(eDir_Right) .. RenderSprite:dirOfAngle(2)"), "26");
    run("hero = RpgSprite:create(); hero:load(12, 0); hero:changeAction(0, 1, true)\n"
        "hero:setAngle(RenderSprite:angleOfDir(eDir_LeftDown))");
    EXPECT_EQ(eval("hero:getAngle()"), "5");
    EXPECT_EQ(eval("hero:getRenderSprite():getScale()"), "-1");
}

}  // namespace
