// The facade as scripts see it: the service and its map, constants, touches handed to a handler
// (an event kept past the call is refused), and wrong selves reported as Lua errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/KvMapService.h"
#include "framework/orvane/render/RenderScene.h"
#include "framework/orvane/render/RenderSceneLayerBase.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/GLContext.h"
#include "tests/support/LuaFixture.h"
#include "tests/support/TempDir.h"

void kvlua_open_orvane_render_lua(lua_State* L);

namespace {

class FacadeScripts : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        // The director needs this view, so it is opened first. Its 64 x 64 pixels are also the
        // view size the shared map reports later.
        ASSERT_TRUE(gl.open(64, 64));
        engine::Director::getInstance()->setOpenGLView(gl.view());
        kvtest::openBindings({kvlua_open_orvane_map_lua, kvlua_open_orvane_render_lua, kvlua_open_orvane_utils_lua});
        KvScriptManager::shareScriptManager();
        LuaFixture::SetUp();
    }
    void TearDown() override {
        // The Lua side goes first, then the service with its map, then the director, the pool and
        // the factory.
        LuaFixture::TearDown();
        delete KvMapService::instance();
        engine::Director::purgeDirector();
        engine::PoolManager::sharedPoolManager()->drain();
        cmap::GlMapFactory::Destroy();
    }
    // The sample's map 1001 with its index, tables and pictures, as loose files of the bundle.
    void bundleSampleMap() {
        // The tables come from the sample's source folder, where they lie under base/; the bundle
        // keeps the names without it.
        for (const char* file : {"config/mapIndex.csv", "config/static.csv"})
            env.writeBundle(file, kvtest::readFile(std::string(KV_SAMPLE_SOURCE_DIR) + "/base/" + file));
        std::vector<std::string> built = {"maps/1001.cm"};
        // These must cover every picture needed by the cells around the tested view, or fewer
        // cells would count as loaded than as built.
        for (const char* picture : {"ground/00001", "ground/00002", "ground/00003", "ground/00004", "trees/00001",
                                    "trees/00002", "trees/00003", "trees/00010"})
            built.push_back(std::string("map/") + picture + ".png");
        // The map and pictures come from the sample's build folder, and one relative name serves
        // both for reading and for the bundle.
        for (const std::string& file : built) env.writeBundle(file, kvtest::readFile(std::string(KV_SAMPLE_DIR) + "/" + file));
    }
    // Frames until the script's flag is set (or a generous number of them passed).
    bool framesUntil(const std::string& flag) {
        engine::Director* director = engine::Director::getInstance();
        director->startAnimation();
        // The flag is checked before each frame, so none is run if it is already set. 600 frames
        // of 0.016 seconds bound the wait at 9.6 seconds of game time.
        for (int frame = 0; frame < 600 && eval(flag) != "true"; ++frame) director->mainLoop(0.016f);
        // Asked once more, because the loop also ends when the frames run out, and the last frame
        // may have set the flag.
        return eval(flag) == "true";
    }
    kvtest::EngineEnv env;
    kvtest::GLContext gl;
};

TEST_F(FacadeScripts, MapPicturesLoadAroundTheViewAndTheScriptIsToldOnce) {
    bundleSampleMap();
    // The handler is set before the map is loaded, so no notice can be missed. It counts its calls
    // instead of setting a flag, which lets the test tell one call from several.
    run("service = KvMapService:instance()\n"
        "assert(service:startUp('config/mapIndex.csv'))\n"
        "loaded = 0\n"
        "service:setScriptHandler(function() loaded = loaded + 1 end)\n"
        "map = service:getShareMap()\n"
        "assert(map:loadMap(1001))\n"
        "map:setViewCenter(640, 384)\n"  // cell (2, 1), a 64 x 64 view
        "map:OnMapDataLoaded()\n"
        "scene = map:getRenderScene()\n"
        "done = function() return loaded > 0 end");
    ASSERT_TRUE(framesUntil("done()"));
    // The wait ends at the first call, so a higher number here means that the handler ran more
    // than once within that frame.
    EXPECT_EQ(eval("loaded"), "1");
    core::RenderScene* scene = KvMapService::instance()->getShareMap()->getRenderScene();
    const int built = scene->getBuiltCellCount();
    // Without this, the comparison below would also hold for zero cells built and zero loaded.
    EXPECT_GT(built, 0);
    EXPECT_EQ(scene->getLoadedCellCount(), built);  // every built cell of this map has a picture
    EXPECT_TRUE(scene->isCellBuilt(2, 1));
    // A cell far from the view stays unbuilt: only the surroundings of the view are made.
    EXPECT_FALSE(scene->isCellBuilt(7, 4));
    // The same answers have to come through the script bindings.
    EXPECT_EQ(eval("scene:getBuiltCellCount() == " + std::to_string(built) + " and scene:isCellBuilt(2, 1)"), "true");
}

TEST_F(FacadeScripts, NodesPlacedByCellShowWhileTheirCellIsBuilt) {
    bundleSampleMap();
    // Cells are built as the map is drawn.
    run("service = KvMapService:instance()\n"
        "assert(service:startUp('config/mapIndex.csv'))\n"
        "map = service:getShareMap()\n"
        "assert(map:loadMap(1001))\n"
        "function look(x, y) map:setViewCenter(x, y); map:getRenderScene():visit() end\n"
        "look(1700, 1100)\n"
        "node = Node:create()\n"
        "node:setPosition(600, 300)\n"  // cell (2, 1), far from the view
        "placed = map:enterMap(node, eRenderLayer_Effect, true)\n"
        "outside = Node:create()\n"
        "outside:setPosition(5000, 5000)\n"
        "refused = not map:enterMap(outside, eRenderLayer_Effect, true)");
    // With true as the last argument the node is tied to the cell under its position, so the
    // position is set before enterMap. A node over no tile layer cell is refused and the place
    // logged.
    EXPECT_EQ(eval("placed and refused"), "true");
    EXPECT_TRUE(log_.contains("no tile layer cell at 5000,5000"));
    KvMap* map = KvMapService::instance()->getShareMap();
    // enterMap has accepted the node, but its cell is not built yet, so it has no parent.
    EXPECT_EQ(eval("node:getParent() == nil"), "true");
    // Moving the view and visiting the scene builds cell (2, 1), and the waiting node is added to
    // its layer. The visit stands in for a director frame.
    run("look(640, 384)");
    // In Lua this gives the tag when there is a parent and false when there is none, so "2" proves
    // both the placing and the effect layer.
    EXPECT_EQ(eval("node:getParent() ~= nil and node:getTag()"), "2");
    EXPECT_EQ(map->getLayer(eRenderLayer_Effect)->getChildrenCount(), 1u);
    run("look(1700, 1100)");
    // Once the view has moved away the node is taken out of its layer again, though the script
    // still holds it.
    EXPECT_EQ(eval("node:getParent() == nil"), "true");
}

TEST_F(FacadeScripts, TheServiceHandsOutItsOneMap) {
    // An index with only its column row is valid and starts the service with no map directory and
    // no tables.
    env.writeBundle("index.csv", "@type,name\n");
    run("service = KvMapService:instance()\n"
        "started = service:startUp('index.csv')\n"
        "map = service:getShareMap()\n"
        "scene = map:getRenderScene()");
    EXPECT_EQ(eval("started"), "true");
    EXPECT_EQ(eval("tolua.type(map)"), "KvMap");
    EXPECT_EQ(eval("tolua.type(scene)"), "RenderScene");
    // Asking again must give the same map, which scripts can compare with ==.
    EXPECT_EQ(eval("map == KvMapService:instance():getShareMap()"), "true");
    EXPECT_EQ(eval("map:getViewSizeW() .. 'x' .. map:getViewSizeH()"), "64x64");
    EXPECT_EQ(eval("tolua.type(scene:getMap())"), "Map");
    // Natively held: a script cannot delete it.
    EXPECT_NE(tryRun("map:delete()"), 0);
    // The refused delete has left the map usable; its width is 0 because nothing was loaded.
    EXPECT_EQ(eval("map:getMapWidth()"), "0");
}

TEST_F(FacadeScripts, ConstantsHaveTheirValues) {
    // Joining the numbers checks all three at once. A constant that was not registered would be
    // nil, and joining nil is a Lua error.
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
    // The text holds the kind, then screen, map and cell positions. With the view at the origin,
    // map and screen pixels agree, and the cell is 40 / 16 = 2, 20 / 16 = 1.
    EXPECT_EQ(eval("began and ended"), "true");
    EXPECT_EQ(eval("touches[1]"), "0 40,20 40,20 2,1");  // an empty map: view begin (0, 0)
    EXPECT_EQ(eval("touches[2]"), "2 5,6 5,6 0,0");
    // The script kept the event in a global, but it is valid only during the handler call, so
    // using it now must raise an error instead of reading a dead object.
    EXPECT_NE(tryRun("return kept:getMapX()"), 0);
    EXPECT_TRUE(log_.contains("invalid 'self' in function 'getMapX'"));
    // This map was made by the script with new, so the script has to delete it, unlike the
    // service's shared one.
    run("map:delete()");
}

TEST_F(FacadeScripts, AReplacedTouchHandlerIsFreed) {
    KvMap map;
    // The handler is moved into the map, so the lambda keeps no reference that could hold a
    // replaced function alive.
    expectReplacementFrees([&](engine::ScriptHandler handler) { map.setScriptHandler(std::move(handler)); });
}

TEST_F(FacadeScripts, ScriptMadeEventsAndWrongSelves) {
    // An object from new_local belongs to Lua's garbage collector, so there is no delete to match
    // it.
    run("event = KvTouchEvent:new_local()");
    EXPECT_EQ(eval("event:getMapX() + event:getScreenY() + event:getMapCellX()"), "0");
    const struct {
        // Calling with a dot passes the first argument as self, which lets each row give a wrong
        // one: nil, another class, a plain table or a number.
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
        // A wrong self has to end as a Lua error that names the function, not as a call on a bad
        // pointer.
        EXPECT_NE(tryRun(c.code), 0) << c.code;
        EXPECT_TRUE(log_.contains(c.function)) << c.code;
    }
}

}  // namespace
