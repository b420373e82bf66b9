// The facade as scripts see it: the service and its map, constants, touches handed to a handler
// (an event kept past the call is refused), and wrong selves reported as Lua errors.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/KvMapService.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/GLContext.h"
#include "tests/support/LuaFixture.h"

void kvlua_open_orvane_render_lua(lua_State* L);

namespace {

class FacadeScripts : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.open(64, 64));
        engine::Director::getInstance()->setOpenGLView(gl.view());
        kvtest::openBindings({kvlua_open_orvane_map_lua, kvlua_open_orvane_render_lua, kvlua_open_orvane_utils_lua});
        KvScriptManager::shareScriptManager();
        LuaFixture::SetUp();
    }
    void TearDown() override {
        LuaFixture::TearDown();
        delete KvMapService::instance();
        engine::Director::purgeDirector();
        engine::PoolManager::sharedPoolManager()->drain();
        cmap::GlMapFactory::Destroy();
    }
    kvtest::EngineEnv env;
    kvtest::GLContext gl;
};

TEST_F(FacadeScripts, TheServiceHandsOutItsOneMap) {
    env.writeBundle("index.csv", "@type,name\n");
    run("service = KvMapService:instance()\n"
        "started = service:startUp('index.csv')\n"
        "map = service:getShareMap()\n"
        "scene = map:getRenderScene()");
    EXPECT_EQ(eval("started"), "true");
    EXPECT_EQ(eval("tolua.type(map)"), "KvMap");
    EXPECT_EQ(eval("tolua.type(scene)"), "RenderScene");
    EXPECT_EQ(eval("map == KvMapService:instance():getShareMap()"), "true");
    EXPECT_EQ(eval("map:getViewSizeW() .. 'x' .. map:getViewSizeH()"), "64x64");
    EXPECT_EQ(eval("tolua.type(scene:getMap())"), "Map");
    // Natively held: a script cannot delete it.
    EXPECT_NE(tryRun("map:delete()"), 0);
    EXPECT_EQ(eval("map:getMapWidth()"), "0");
}

TEST_F(FacadeScripts, ConstantsHaveTheirValues) {
    EXPECT_EQ(eval("eRenderLayer_Sprite .. eRenderLayer_SpriteBackground .. eRenderLayer_Effect"), "012");
    EXPECT_EQ(eval("eMapTouchEventBegin .. eMapTouchEventMove .. eMapTouchEventEnd"), "012");
    EXPECT_EQ(eval("eMapRenderDelMode_NPC .. eMapRenderDelMode_Monster .. eMapRenderDelMode_Player .. "
                   "eMapRenderDelMode_Effect .. eMapRenderDelMode_Normal"),
              "01234");
}

TEST_F(FacadeScripts, TouchesReachTheHandlerInMapPixelsForTheCallOnly) {
    run("map = KvMap:new()\n"
        "map:init()\n"
        "touches = {}\n"
        "map:setScriptHandler(function(event, kind)\n"
        "  local e = tolua.cast(event, 'KvTouchEvent')\n"
        "  touches[#touches + 1] = string.format('%d %d,%d %d,%d %d,%d', kind, e:getScreenX(), e:getScreenY(),\n"
        "    e:getMapX(), e:getMapY(), e:getMapCellX(), e:getMapCellY())\n"
        "  kept = e\n"
        "end)\n"
        "began = map:injectTouchBegin(40, 20)\n"
        "ended = map:injectTouchEnd(5, 6)");
    EXPECT_EQ(eval("began and ended"), "true");
    EXPECT_EQ(eval("touches[1]"), "0 40,20 40,20 2,1");  // an empty map: view begin (0, 0)
    EXPECT_EQ(eval("touches[2]"), "2 5,6 5,6 0,0");
    EXPECT_NE(tryRun("return kept:getMapX()"), 0);
    EXPECT_TRUE(log_.contains("invalid 'self' in function 'getMapX'"));
    run("map:delete()");
}

TEST_F(FacadeScripts, AReplacedTouchHandlerIsFreed) {
    KvMap map;
    expectReplacementFrees([&](engine::ScriptHandler handler) { map.setScriptHandler(std::move(handler)); });
}

TEST_F(FacadeScripts, ScriptMadeEventsAndWrongSelves) {
    run("event = KvTouchEvent:new_local()");
    EXPECT_EQ(eval("event:getMapX() + event:getScreenY() + event:getMapCellX()"), "0");
    const struct {
        const char* code;
        const char* function;
    } calls[] = {
        {"KvMap.getMapWidth(nil)", "getMapWidth"},
        {"KvMap.enterMap(KvTouchEvent:new_local(), nil, 0, false)", "enterMap"},
        {"KvTouchEvent.getMapY(nil)", "getMapY"},
        {"RenderScene.setViewCenter({}, 1, 2)", "setViewCenter"},
        {"KvMapService.getShareMap(42)", "getShareMap"},
    };
    for (const auto& c : calls) {
        EXPECT_NE(tryRun(c.code), 0) << c.code;
        EXPECT_TRUE(log_.contains(c.function)) << c.code;
    }
}

}  // namespace
