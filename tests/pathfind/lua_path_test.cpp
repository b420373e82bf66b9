// The movers, finders, points and direction constants as scripts see them.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "framework/orvane/map/LogicPath.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

using cmap::SpriteMove;

namespace {

// The process-wide grid, finder, clock and lock are reset around every test. grid(rows) loads a
// packed grid stream written by the script itself ('.' free, anything else blocked).
class PathScripts : public kvtest::LuaFixture {
 protected:
  // The autorelease pool is pushed before anything else and popped last in TearDown, so objects
  // released in between have a pool to go to. SpriteMove::Init provides the shared grid that the
  // script's grid() then fills through BlockChanged.
  void SetUp() override {
    engine::PoolManager::sharedPoolManager()->push();
    SpriteMove::scurrenttime = 0;
    SpriteMove::Init();
    kvtest::openBindings({kvlua_open_orvane_map_lua, kvlua_open_orvane_stream_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    // grid writes the width, the height, the byte count and then the cells row by row: two rows of
    // three become 3, 2, 6 and six bytes. Writing leaves the stream at its end, so Seek puts it
    // back for BlockChanged. joined counts with select('#'), so a nil among several results is
    // printed and not lost.
    run("function grid(rows)\n"
        "  local s = MemoryStream:new_local(); s:SetAccessMode(iStream.ReadWriteAccess); s:Open()\n"
        "  local w = BinaryWriter:new_local(); w:SetStream(s, false); w:Open()\n"
        "  w:WriteInt(#rows[1]); w:WriteInt(#rows); w:WriteInt(#rows[1] * #rows)\n"
        "  for _, row in ipairs(rows) do\n"
        "    for i = 1, #row do w:WriteUChar(row:sub(i, i) == '.' and 0 or 1) end\n"
        "  end\n"
        "  w:Close(); s:Seek(0, iStream.Begin)\n"
        "  SpriteMove:BlockChanged(s)\n"
        "end\n"
        "function joined(...)\n"
        "  local t = {}\n"
        "  for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end\n"
        "  return table.concat(t, ',')\n"
        "end\n"
        "function cells(points)\n"
        "  local t = {}\n"
        "  for _, p in ipairs(points) do t[#t + 1] = p:getX() .. ',' .. p:getY() end\n"
        "  return table.concat(t, ' ')\n"
        "end");
  }
  // Undoes SetUp with the script side first. m_bLock is static, so without the reset a lock would
  // carry over into the next test.
  void TearDown() override {
    LuaFixture::TearDown();
    SpriteMove::End();
    cmap::LogicPath::m_bLock = false;
    engine::PoolManager::sharedPoolManager()->pop();
  }
};

TEST_F(PathScripts, ConstantsEventsAndPoints) {
  struct Case {
    const char* expr;
    const char* expected;
  } cases[] = {
      {"DIR_S .. Dir_U .. Dir_RU .. Dir_R .. Dir_RD .. Dir_D .. Dir_LD .. Dir_L .. Dir_LU", "012345678"},
      {"Dir_RESERVED .. ',' .. Dir_Count", "9,10"},
      {"(function() local e = KvSpriteMovementEvent:new_local(3.7, -2.9)\n"
       "  return e:getMapX() .. ',' .. e:getMapY() .. ',' .. tostring(e:isBeginGo()) .. ',' .. tostring(e:isBeginStop())"
       " end)()",
       "3,-2,false,false"},
      {"(function() local e = KvSpriteMovementEvent(); return e:getMapX() .. ',' .. e:getMapY() end)()", "0,0"},
      {"(function() local p = pathPoint:create(4, 5):copy(); return p:getX() .. ',' .. p:getY() end)()", "4,5"},
      {"(function() local p = pathPoint:new_local(); return p:getX() .. ',' .. p:getY() end)()", "0,0"},
      {"PathPoint:create(1.5, -2.25):getX() .. ',' .. PathPoint:create(1.5, -2.25):getY()", "1.5,-2.25"},
  };
  // Results are compared as text. The event cuts 3.7 and -2.9 toward zero to 3 and -2, while
  // PathPoint keeps its fractions.
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr), c.expected) << c.expr;
}

TEST_F(PathScripts, MoverWalksARouteOnTheLoadedGrid) {
  // The mover works in pixels, with 16 to a cell and 8 more to reach its middle: cell (1,1) is
  // 24,24 and cell (4,3) is 72,56. The route bends at cell (4,1), which is 72,24.
  run("grid({'######', '#....#', '#.##.#', '#....#', '######'})\n"
      "mover = SpriteMove:create()\n"
      "made = mover:CreatePath(1 * 16 + 8, 1 * 16 + 8, 0, 4 * 16 + 8, 3 * 16 + 8)\n"
      "route = cells(mover:getMovePoints())");
  EXPECT_EQ(eval("SpriteMove:IsBlock(0, 0) and not SpriteMove:IsBlock(1, 1)"), "true");
  EXPECT_EQ(eval("SpriteMove:IsHaveBlock(1, 2, 4, 2)"), "true");
  EXPECT_EQ(eval("made"), "true");
  EXPECT_EQ(eval("route"), "24,24 72,24 72,56");
  EXPECT_EQ(eval("(function() local x, y = mover:GetEndXY(); return x .. ',' .. y .. ',' .. mover:getEndX() end)()"),
            "72,56,72");

  // The first Tick reports the start; later ones the position at the previous Tick's time.
  EXPECT_EQ(eval("joined(mover:Tick(0, 0, 0))"), "false,24,24,2");
  // The Tick at 125 gives the place for time 0. The next gives the one for 125, which is 24 pixels
  // on, and only the one after that gives the end, although the clock already stood at 10000.
  SpriteMove::scurrenttime = 125;
  EXPECT_EQ(eval("joined(mover:Tick(0, 0, 0))"), "false,24,24,2");
  SpriteMove::scurrenttime = 10000;
  EXPECT_EQ(eval("joined(mover:Tick(0, 0, 0))"), "false,48,24,2");
  // Down is 4 here, one less than Dir_D, as in the finder's steps.
  EXPECT_EQ(eval("joined(mover:Tick(0, 0, 0))"), "true,72,56,4");
  EXPECT_EQ(eval("mover:getX() .. ',' .. mover:getY() .. ',' .. mover:getDir()"), "72,56,4");
  // Idle: the inputs come back and the point list is empty.
  EXPECT_EQ(eval("joined(mover:Tick(7, 8, 9))"), "false,7,8,9");
  EXPECT_EQ(eval("#mover:getMovePoints()"), "0");

  run("mover:SetSpeed(0); before = mover:GetSpeed(); mover:SetSpeed(100000)");
  // A speed of 0 reads back as 12, and 100000 is held at 65535, the largest unsigned 16-bit value.
  EXPECT_EQ(eval("before .. ',' .. mover:GetSpeed()"), "12,65535");
}

TEST_F(PathScripts, FindersOfTheirOwnSearchTheSharedGrid) {
  // The first search fails because this finder has not been through ReLoad yet. Its points are
  // cells, not pixels as with the mover.
  run("finder = LogicFinder:new_local()\n"
      "unloaded = finder:findPath(1, 1, 4, 3)\n"
      "grid({'######', '#....#', '#.##.#', '#....#', '######'})\n"
      "loaded = finder:ReLoad()\n"
      "found = finder:findPath(1, 1, 4, 3)\n"
      "route = cells(finder:getPathPoints())\n"
      "stepped = joined(finder:GetPoint())");
  EXPECT_EQ(eval("unloaded"), "false");
  EXPECT_EQ(eval("loaded"), "true");
  EXPECT_EQ(eval("found"), "true");
  EXPECT_EQ(eval("route"), "1,1 4,1 4,3");
  EXPECT_EQ(eval("stepped"), "true,2,1");
  EXPECT_EQ(eval("finder:getPathPoints()[3]:getX()"), "4");
  // The or gives the point count only when findPath is false, so 0 shows both the failure and the
  // emptied route.
  EXPECT_EQ(eval("finder:findPath(1, 1, 1, 1) or #finder:getPathPoints()"), "0");
  EXPECT_EQ(eval("finder:GetPoint()"), "false");
  // Points a script kept outlive the route that made them, and are collected once.
  run("finder:findPath(1, 1, 4, 3)\n"
      "kept = finder:getPathPoints()[1]; again = finder:getPathPoints()[1]\n"
      "finder:findPath(1, 1, 4, 1); newer = #finder:getPathPoints()");
  // Draining drops the references the pool still holds, so from here on the script has to keep its
  // point alive itself.
  engine::PoolManager::sharedPoolManager()->drain();  // the end of the frame
  run("collectgarbage(); collectgarbage()");
  EXPECT_EQ(eval("kept:getX() .. ',' .. kept:getY() .. ',' .. tostring(kept == again)"), "1,1,true");
  run("kept, again = nil, nil; collectgarbage(); collectgarbage()");

  // Without the process-wide grid: nothing to load, no route to make.
  SpriteMove::End();
  EXPECT_EQ(eval("LogicFinder:new_local():ReLoad()"), "false");
  EXPECT_EQ(eval("SpriteMove:new_local():CreatePath(24, 24, 0, 72, 24)"), "false");
  // Cell (1,1) was free in the loaded grid; with no grid it counts as blocked.
  EXPECT_EQ(eval("SpriteMove:IsBlock(1, 1)"), "true");
  // A finder that loaded the freed grid fails instead of reading it.
  EXPECT_EQ(eval("finder:findPath(1, 1, 4, 3)"), "false");
}

}  // namespace
