// Characters as scripts drive them: handlers told about movement events that remove or release the
// character they belong to, the notification scripts receive, and the facing constants.
#include <gtest/gtest.h>

#include <string>

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/map/KvMapService.h"
#include "tests/characters/CharacterFixture.h"
#include "tests/support/AppModules.h"

namespace {

// State passes from one chunk to the next through Lua globals such as hero, events and map. A Lua
// local ends with its chunk, so anything a later run, frame or eval needs must be global.
class CharacterScripts : public kvtest::CharacterTest {
protected:
    // Scripts ask for getRunningScene straight away, so a scene is started here and one frame is
    // run for it. That frame's zero delta adds no time to the animations or clocks the tests
    // count.
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
        kvtest::openAppModules();
        lua = engine::LuaEngine::defaultEngine();
        engine::Director::getInstance()->setOpenGLView(gl.view());
        engine::Director::getInstance()->runWithScene(engine::Scene::create());
        engine::Director::getInstance()->mainLoop(0.f);
    }
    // The Lua engine is purged while the director still exists, then the director. The base
    // fixture, set up first, goes last.
    void TearDown() override {
        engine::LuaEngine::purgeDefaultEngine();
        engine::Director::purgeDirector();
        CharacterTest::TearDown();
    }
    // A chunk that fails to load or run adds non-fatal failures, the code itself and then every
    // line logged so far, and the test goes on.
    void run(const std::string& code) {
        if (lua->executeString(code.c_str()) == 0) return;
        ADD_FAILURE() << code;
        for (const std::string& line : log.texts()) ADD_FAILURE() << line;
    }
    // Wraps the expression in tostring, so numbers, booleans and nil all come back as text:
    // eval("got") runs "result = tostring(got)". If the chunk fails, result is still nil and the
    // answer is an empty string.
    std::string eval(const std::string& expression) {
        run("result = tostring(" + expression + ")");
        lua_State* L = lua->getLuaStack()->getLuaState();
        lua_getglobal(L, "result");
        const char* text = lua_tostring(L, -1);
        // Copied before the pop, because Lua keeps the text valid only while the value is on the
        // stack.
        const std::string value = text ? text : "";
        lua_pop(L, 1);
        // Cleared so that a later eval whose chunk fails can't return this value again.
        run("result = nil");
        return value;
    }
    // Each frame lasts 62.5 ms, one animation frame at 16 a second and an exact binary fraction,
    // so the steps add up without rounding.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::Director::getInstance()->mainLoop(1.f / 16.f);
    }
    engine::LuaEngine* lua = nullptr;
};

TEST_F(CharacterScripts, AnActionHandlerMayRemoveItsCharacter) {
    // The handler gives up both the scene's hold and the Lua global while the character is still
    // calling it. The events table is a separate global, so the record outlives the character.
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
    // A single entry shows that the handler ran once in three frames; a second call would add
    // another after the comma.
    EXPECT_EQ(eval("table.concat(events, ',')"), "3:" + std::to_string(0));
    EXPECT_EQ(eval("Director:getInstance():getRunningScene():getChildrenCount()"), "0");
}

TEST_F(CharacterScripts, TheNotifyHandlerReceivesSpriteActionAndEventType) {
    // Here hero stays set, so each event's sprite can be compared with it, and kept ends up
    // holding the last event received.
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
    // The first and last entries are checked, not how many lie between them: type 0 opens the
    // action and type 2, the completed loop, comes last.
    EXPECT_EQ(eval("seen[#seen]"), "9:2:true");
    EXPECT_EQ(eval("Director:getInstance():getRunningScene():getChildrenCount()"), "0");
    // A notification kept past its frame still reads, and so does the sprite it holds.
    EXPECT_EQ(eval("kept:getNotify() .. ':' .. kept:getSprite():getActionId()"), "2:9");
}

TEST_F(CharacterScripts, AQueuedCharacterReachesItsHandlerWithItsLayerTag) {
    // The handler has to enter the node into the map itself, using the tag it's given. The marker
    // is queued with no handler, to compare the two routes.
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
    // Checked before any frame runs: the marker is already in its layer, while the hero's handler
    // is still to be called and got is empty.
    EXPECT_EQ(eval("layers:getChildByTag(eRenderLayer_SpriteBackground):getChildrenCount()"), "1");
    EXPECT_EQ(eval("got"), "");
    frames(2);
    EXPECT_EQ(eval("got"), "2");
    EXPECT_EQ(eval("layers:getChildByTag(eRenderLayer_Effect):getChildrenCount()"), "1");
    // The script made the map with KvMap:new, so it also deletes it, while the engine and director
    // are still up.
    run("map:delete()");
}

// A script walks a character as games do: each frame the mover's Tick, setPosition, setAngle, walk
// while moving, stand on arrival. Positions run one frame behind the movement clock, which the render
// scene advances by whole milliseconds: at speed 12 a cell (16 pixels) takes 83 1/3 ms.
TEST_F(CharacterScripts, AWalkFollowsTheRouteTimingFrameByFrame) {
    // The map is 4 x 2 tiles of 64 pixels, 256 x 128, which the walk layer covers with 16 x 8
    // cells of 16.
    env.writeBundle("maps/1001.cm",
                    kvtest::mapFile("map id=1001 name=\"corridor\"\nsize columns=4 rows=2 tile_width=64 tile_height=64\n"
                                    "meta_layer id=4 name=walk kind=1 cell_width=16 cell_height=16 columns=16 rows=8\n"
                                    "legend color=0x00FF00 value=0\nfill value=0\n"));
    env.writeBundle("index.csv", "@type,name\n0,maps\n");
    // The route runs along y 40 from x 24 to 184, both cell centres: ten cells, 160 pixels. The
    // mover is retained across frames and released on arrival; the nil check then turns later
    // calls away. The last argument of changeAction skips an action already playing, so the walk
    // isn't restarted each frame.
    run("local service = KvMapService:instance()\n"
        "service:startUp('index.csv')\n"
        "map = service:getShareMap()\n"
        "assert(map:loadMap(1001))\n"
        "map:attach(Director:getInstance():getRunningScene())\n"
        "hero = RpgSprite:create(); hero:load(12, 0); hero:changeAction(0, 1, true)\n"
        "hero:setPosition(24, 40)\n"
        "map:enterMap(hero, eRenderLayer_Sprite, false)\n"
        "mover = SpriteMove:create(); mover:retain()\n"
        "assert(mover:CreatePath(24, 40, 0, 184, 40))\n"
        "steps = {}\n"
        "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
        "  if not mover then return end\n"
        "  local arrived, x, y, dir = mover:Tick(hero:getPositionX(), hero:getPositionY(), hero:getAngle())\n"
        "  hero:setPosition(x, y); hero:setAngle(dir)\n"
        "  hero:changeAction(arrived and 0 or 1, 1, true)\n"
        "  steps[#steps + 1] = x .. ',' .. y .. ',' .. dir .. ',' .. hero:getActionId()\n"
        "  if arrived then mover:release(); mover = nil end\n"
        "end, 0, false)\n");
    // Six frames more than the walk needs, so a step recorded after arrival would show up in the
    // comparison.
    for (int i = 0; i < 60; ++i) engine::Director::getInstance()->mainLoop(1.f / 60.f);
    // 19200 pixels per 100000 ms on the axis; the frame clock gains 16 ms a frame; 160 pixels arrive
    // once the previous tick's time has passed 833 ms, in frame 54.
    std::string expected;
    for (int frame = 1; frame <= 54; ++frame) {
        // Frame 2 uses 16 ms: 3.072 pixels, cut to 3, give x 27. Frame 53 uses 832 ms and gives
        // 183; frame 54 uses 848 ms, past the 833, and lands on 184.
        const int x = frame < 54 ? 24 + static_cast<int>(19200.f * static_cast<float>(16 * (frame - 1)) / 100000.f) : 184;
        expected += (frame > 1 ? " " : "") + std::to_string(x) + ",40,2," + (frame < 54 ? "1" : "0");
    }
    EXPECT_EQ(eval("table.concat(steps, ' ')"), expected);
    run("map:dettach()");
    delete KvMapService::instance();
}

TEST_F(CharacterScripts, FacingsAndTheirCodes) {
    // Each code is one digit, so the joined string checks all nine values at once.
    EXPECT_EQ(eval("eDir_Up .. eDir_LeftUp .. eDir_Left .. eDir_LeftDown .. eDir_Down .. eDir_RightDown"
                   " .. eDir_Right .. eDir_RightUp .. eDir_UnKnow"),
              "012345678");
    // Two answers side by side: code 6 becomes angle 2, and angle 2 becomes code 6.
    EXPECT_EQ(eval("RenderSprite:angleOfDir(eDir_Right) .. RenderSprite:dirOfAngle(2)"), "26");
    run("hero = RpgSprite:create(); hero:load(12, 0); hero:changeAction(0, 1, true)\n"
        "hero:setAngle(RenderSprite:angleOfDir(eDir_LeftDown))");
    EXPECT_EQ(eval("hero:getAngle()"), "5");
    // Angle 5 is one of the mirrored facings, which shows as a negative scale on the body.
    EXPECT_EQ(eval("hero:getRenderSprite():getScale()"), "-1");
}

}  // namespace
