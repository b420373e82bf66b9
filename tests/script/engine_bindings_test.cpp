/*
 * Drives the bound engine classes from Lua chunks and checks what comes back. Each test runs a
 * chunk that leaves its results in Lua globals, since locals end with the chunk, and eval then
 * reads those globals as strings. Timers advance as a test calls mainLoop with a chosen delta.
 * TearDown runs the Lua fixture's teardown first and purges the director after it.
 */
#include <gtest/gtest.h>

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

namespace {

class EngineScripts : public kvtest::LuaFixture {
 protected:
  void TearDown() override {
    LuaFixture::TearDown();
    engine::Director::purgeDirector();
  }
  // A member, so it outlives TearDown and is destroyed before the LuaFixture base.
  kvtest::EngineEnv env_;
};

TEST_F(EngineScripts, NodesBuildATree) {
  // root never joins the running scene, so isRunning is false; the retain is paired with the
  // release at the chunk's end.
  run("root = Node:create(); root:retain()\n"
      "local child = Layer:create(); child:setTag(7); child:setZOrder(3); child:setPosition(10, 20)\n"
      "root:addChild(child)\n"
      "found = root:getChildByTag(7)\n"
      "summary = table.concat({root:getChildrenCount(), found:getZOrder(), found:getPositionX(),\n"
      "  found:getPositionY(), tostring(found:isVisible()), tostring(found:isRunning())}, ',')\n"
      "found:removeFromParentAndCleanup(true)\n"
      "after = root:getChildrenCount(); root:release()");
  EXPECT_EQ(eval("summary"), "1,3,10,20,true,false");
  EXPECT_EQ(eval("after"), "0");
}

TEST_F(EngineScripts, SchedulerTimersRunEachFrameUntilUnscheduled) {
  run("ticks, sum = 0, 0\n"
      "id = Director:getInstance():getScheduler():scheduleScriptFunc(function(dt) ticks = ticks + 1; sum = sum + dt end, 0, false)");
  EXPECT_GT(std::stoi(eval("id")), 0);
  engine::Director* director = engine::Director::getInstance();
  // Interval 0 fires on each frame: deltas 0.5 and 0.25 give two ticks and a sum of exactly 0.75.
  director->mainLoop(0.5f);
  director->mainLoop(0.25f);
  EXPECT_EQ(eval("ticks .. ':' .. sum"), "2:0.75");
  run("Director:getInstance():getScheduler():unscheduleScriptEntry(id)");
  director->mainLoop(0.5f);
  EXPECT_EQ(eval("ticks"), "2");
}

TEST_F(EngineScripts, SettingsAndFilesReachTheEngine) {
  // b.txt is never written, hence 'truefalse' below.
  env_.writeBundle("data/a.txt", "x");
  run("local u = UserDefault:getInstance(); u:setStringForKey('k', 'v'); ok = u:flush()\n"
      "value = u:getStringForKey('k'); missing = u:getStringForKey('none', 'dflt')\n"
      "local f = FileUtils:getInstance()\n"
      "paths = table.concat(f:getSearchPaths(), '|')\n"
      "exists = tostring(f:isFileExist('data/a.txt')) .. tostring(f:isFileExist('data/b.txt'))\n"
      "writable = f:getWritablePath()");
  EXPECT_EQ(eval("ok"), "true");
  EXPECT_EQ(eval("value .. missing"), "vdflt");
  EXPECT_EQ(eval("paths"), "assets/");
  EXPECT_EQ(eval("exists"), "truefalse");
  EXPECT_EQ(eval("writable"), env_.writablePath());
}

TEST_F(EngineScripts, SizesAndPointsReadAsFields) {
  run("local s = Director:getInstance():getWinSize(); local o = Director:getInstance():getVisibleOrigin()\n"
      "dims = s.width .. 'x' .. s.height .. '@' .. o.x .. ',' .. o.y");
  EXPECT_EQ(eval("dims"), "960x640@0,0");
}

}  // namespace
