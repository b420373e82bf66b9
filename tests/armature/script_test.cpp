// The armature as game scripts meet it: the event constants, a Lua listener called from updates
// and freed with its armature, and wrong arguments that are Lua errors naming the function.
#include <gtest/gtest.h>

#include "engine/armature/ArmatureDataManager.h"
#include "tests/extensions/ScriptStage.h"

// Declared outside the unnamed namespace on purpose: inside it, this would name a different
// function with internal linkage and fail to link.
void kvlua_open_kvengine_armature_lua(lua_State* L);

namespace {

// At 60 frames a second each frame() advances one animation frame, so hit completes in its second
// update. The bone has a single display slot, 0.
const char* kSkeleton = R"({"skeleton": 1, "frameRate": 60,
  "bones": [{"name": "body", "displays": [{"frame": ""}]}],
  "animations": [{"name": "walk", "frames": 2, "loop": true}, {"name": "hit", "frames": 2, "loop": false}]})";

class ArmatureScripts : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    ScriptStage::SetUp();
    // Needs the Lua state that the base SetUp makes. Clearing the stack afterwards drops whatever
    // registration left there.
    kvlua_open_kvengine_armature_lua(L());
    lua_settop(L(), 0);
    const std::string path = env.writeWritable("chars/hero.ExportJson", kSkeleton);
    run("path = '" + path + "'");
  }
  void TearDown() override {
    ScriptStage::TearDown();
    // The manager outlives a single test, so without this the next one would find hero already
    // added.
    engine::ArmatureDataManager::destroyInstance();
  }
};

TEST_F(ArmatureScripts, EventConstantsAreGlobals) {
  EXPECT_EQ(eval("kMovementEventStart"), "0");
  EXPECT_EQ(eval("kMovementEventComplete"), "1");
  EXPECT_EQ(eval("kMovementEventLoopComplete"), "2");
}

// The held table has weak keys, so it can tell whether the listener is still alive without keeping
// it so. The script's own names for it are locals that end with the chunk, which leaves the
// armature's handler as the holder.
TEST_F(ArmatureScripts, AListenerHearsUpdatesMayRemoveItsArmatureAndGoesWithIt) {
  run(R"(
    assert(ArmatureDataManager:getInstance():addFile(path))
    assert(Armature:create("nobody") == nil)
    got = {}
    held = setmetatable({}, {__mode = "k"})
    local hero = Armature:create("hero")
    stage:addChild(hero)
    local listener = function(armature, type, name)
      got[#got + 1] = armature:getName() .. ":" .. type .. ":" .. name
      if type == kMovementEventComplete then armature:removeFromParentAndCleanup(true) end
    end
    held[listener] = true
    hero:getAnimation():setMovementEventHandler(listener)
    hero:getAnimation():play("hit")
    assert(#got == 0)
  )");
  // START comes in the first update and COMPLETE in the second, where the listener removes the
  // armature. The two extra updates show that nothing more is sent.
  for (int i = 0; i < 4; ++i) frame();  // 60 frames a second: one frame an update
  EXPECT_EQ(eval("table.concat(got, ',')"), "hero:0:hit,hero:1:hit");
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
  // A weak entry disappears only when the collector runs, so it has to run before the count.
  run("collectgarbage('collect'); n = 0; for _ in pairs(held) do n = n + 1 end");
  EXPECT_EQ(eval("n"), "0") << "the armature's handler was freed with it";
}

TEST_F(ArmatureScripts, WrongSelfOrArgumentsAreErrorsNamingTheFunction) {
  run(R"(
    ArmatureDataManager:getInstance():addFile(path)
    hero = Armature:create("hero")
    anim = hero:getAnimation()
    body = hero:getBone("body")
  )");
  const struct {
    const char* code;
    const char* function;
  } cases[] = {
      {"Armature.getBone(nil, 'body')", "'getBone'"},
      {"Armature.getAnimation(Sprite:create())", "'getAnimation'"},
      {"ArmatureAnimation.play(hero, 'walk')", "'play'"},
      {"Bone.setDisplayIndex(hero, 0)", "'setDisplayIndex'"},
      {"body:setDisplay(0, 'x')", "'setDisplay'"},
      {"ArmatureDataManager.addFile(nil, path)", "'addFile'"},
      {"ArmatureAnimation.setMovementEventHandler(body, print)", "'setMovementEventHandler'"},
  };
  for (const auto& c : cases) {
    // A call that wrongly succeeds gives no text with the function's name, so it fails here too.
    const std::string error = tryRun(c.code);
    EXPECT_NE(error.find(c.function), std::string::npos) << c.code << ": " << error;
  }
  // Other arguments convert the lax way: a result, no crash.
  EXPECT_EQ(eval("anim:playByIndex(5)"), "false");
  EXPECT_EQ(eval("hero:getBone({})"), "nil");
  EXPECT_EQ(eval("Skin:createWithSpriteFrameName(nil)"), "nil");
  EXPECT_EQ(eval("body:setDisplayIndex(-1)"), "true");
  EXPECT_EQ(eval("body:getDisplayCount()"), "1");

  // The script still holds user data for the destroyed manager. Using it must be a Lua error, and
  // the next getInstance() makes a fresh manager that knows no files.
  run("old = ArmatureDataManager:getInstance(); ArmatureDataManager:destroyInstance()");
  EXPECT_NE(tryRun("old:addFile(path)").find("'addFile'"), std::string::npos);
  EXPECT_EQ(eval("ArmatureDataManager:getInstance():isFileAdded(path)"), "false");
}

// The sprite is removed through the general node call, not through the bone, so the bone is not
// asked to empty its slot. Selecting, replacing and fading afterwards would touch a freed sprite
// if the bone held no reference of its own.
TEST_F(ArmatureScripts, ADisplayTakenOutOfItsBoneLeavesNothingDangling) {
  run(R"(
    ArmatureDataManager:getInstance():addFile(path)
    hero = Armature:create("hero")
    stage:addChild(hero)
    body = hero:getBone("body")
    assert(body:setDisplay(0, Sprite:create()))
    body:getDisplay(0):removeFromParentAndCleanup(true)
  )");
  frame();  // the pool lets go of the sprite; the bone still holds it
  run(R"(
    collectgarbage("collect")
    assert(body:setDisplayIndex(0))
    assert(body:setDisplay(0, Sprite:create()))
    hero:setOpacity(100)
  )");
  frame();
  // The replacement is attached to the bone, although the sprite before it had been detached.
  EXPECT_EQ(eval("body:getDisplay(0):getParent() == body"), "true");
}

}  // namespace
