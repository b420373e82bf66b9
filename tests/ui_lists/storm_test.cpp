// A seeded storm of touches over a scroll view, a script-fed table and a grid box whose script
// handlers reload, resize, scroll and remove their own control at random; the controls are made
// again as they go. Nothing may crash or leak (the sanitizers watch), and the table that is left
// has every cell at its row.
#include <gtest/gtest.h>

#include <tolua++.h>

#include <random>

#include "tests/extensions/ScriptStage.h"
#include "tests/ui_lists/ListFixture.h"

// Plays random touches from three fingers against controls written in Lua and then checks the
// state they leave. The script keeps each control in a global that its handler sets to nil when it
// removes the control, and rebuild() makes again whichever globals are nil. Touches, frames and
// rebuilds are mixed in one loop, so a handler can change its control while other fingers are
// still down. The script's row count outlives any single table, and the final check compares the
// surviving table with it.
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

using engine::TouchPhase;

// Both random sources have fixed seeds, one here and one in the test body. In the table's handler
// event 1 asks for a size, 3 for the row count and 2 for a cell; only events from 4 up may change
// the table. The row count changes before the table is told: from 200 rows a removal sets 199 and
// picks 0..199, valid under the old count, while an insertion sets 201 and picks 0..200, valid
// under the new one.
const char* kControls = R"(
math.randomseed(7)
rows = 200
heard = {list = 0, grid = 0, scroll = 0, removed = 0}
local function chance(p) return math.random() < p end

function makeTable()
  list = KvTableView:create(nil, Size(300, 200))
  list:setPosition(0, 0)
  list:setDataHandler(function(event, t, index, d)
    local data = d and tolua.cast(d, "KvTableData")
    local view = tolua.cast(t, "KvTableView")
    if event == 1 then data:setSize(Size(300, 40)) return true end
    if event == 3 then data:setIndex(rows) return true end
    if event == 2 then
      local cell = view:dequeueCell(-1) or KvTableViewCell:create()
      cell:setIdentify("row" .. index)
      data:setCell(cell)
      return true
    end
    if event >= 4 then heard.list = heard.list + 1 end
    if event >= 4 and chance(0.2) then
      local pick = math.random(4)
      if pick == 1 then view:reloadData()
      elseif pick == 2 and rows > 0 then rows = rows - 1 view:removeCellAtIndex(math.random(0, rows))
      elseif pick == 3 then rows = rows + 1 view:insertCellAtIndex(math.random(0, rows - 1))
      else view:setContentOffset(Point(0, -math.random(0, 8000))) end
    end
    return false
  end)
  list:setTableViewHandler(function(t, c, x, y)
    if chance(0.3) then
      tolua.cast(t, "KvTableView"):removeFromParentAndCleanup(true)
      list = nil
      heard.removed = heard.removed + 1
    end
  end)
  stage:addChild(list)
end

function makeGrid()
  grid = KvGridBox:create(3, Size(60, 60))
  grid:setAnchorPoint(Point(0, 0))
  grid:setPosition(320, 0)
  grid:setDataSourceHandler(function(g, index, w, h, node) return index % 4 ~= 1 end)
  grid:setDelegateHandler(function(event, g, index, touch)
    local box = tolua.cast(g, "KvGridBox")
    heard.grid = heard.grid + 1
    if event > 0 and chance(0.2) then
      local pick = math.random(3)
      if pick == 1 then box:addGrid(math.random(0, 3))
      elseif pick == 2 then box:removeGrid(math.random(-1, box:getGridCount()))
      else box:removeFromParentAndCleanup(true) grid = nil heard.removed = heard.removed + 1 end
    end
    return true
  end)
  stage:addChild(grid)
  grid:addGrid(9)
end

function makeScroll()
  scroll = KvScrollView:create(Size(200, 200))
  scroll:setPosition(0, 220)
  scroll:setContentSize(Size(600, 600))
  scroll:setPageEnable(math.random(2) == 1)
  scroll:setHandler(function(v, event, x, y)
    local view = tolua.cast(v, "KvScrollView")
    heard.scroll = heard.scroll + 1
    if chance(0.1) then view:setContentOffset(Point(-x, -y), chance(0.5))
    elseif chance(0.05) then view:removeFromParentAndCleanup(true) scroll = nil heard.removed = heard.removed + 1 end
  end)
  stage:addChild(scroll)
end

function rebuild()
  if not list then makeTable() end
  if not grid then makeGrid() end
  if not scroll then makeScroll() end
  collectgarbage()
end
rebuild()
)";

class Storm : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    ScriptStage::SetUp();
    kvlua_open_orvane_ui_lua(L());
    // Registering the bindings may leave values on the Lua stack; the script starts from an empty
    // one.
    lua_settop(L(), 0);
    run(kControls);
  }
};

TEST_F(Storm, HandlersThatRemoveAndReloadTheirControlsUnderRandomTouches) {
  std::mt19937 random(20261226);
  // The three controls lie within 0..500 by 0..420, so the 20 points around them give touches that
  // miss or slide off an edge.
  std::uniform_real_distribution<float> x(-20, 520), y(-20, 440);
  // Indexed by touch id 1..3, slot 0 stays unused. An id begins only while it is up and moves or
  // ends only while it is down, so each finger's sequence stays well formed.
  bool held[4] = {false, false, false, false};
  for (int step = 0; step < 3000; ++step) {
    const int id = 1 + static_cast<int>(random() % 3);
    const float px = x(random), py = y(random);
    if (!held[id]) {
      touch(TouchPhase::Began, px, py, id);
      held[id] = true;
    } else {
      // Four of the six values move the finger, which makes drags last several steps before they
      // end or are cancelled.
      switch (random() % 6) {
        case 0: touch(TouchPhase::Ended, px, py, id); held[id] = false; break;
        case 1: touch(TouchPhase::Cancelled, px, py, id); held[id] = false; break;
        default: touch(TouchPhase::Moved, px, py, id); break;
      }
    }
    if (random() % 3 == 0) frame();
    // A removed control stays away for up to 50 steps, so touches also land where it used to be.
    if (step % 50 == 0) run("rebuild()");
  }
  // Lifts the fingers still down, so that no drag is open during the closing frames.
  for (int id = 1; id <= 3; ++id) {
    if (held[id]) touch(TouchPhase::Ended, 0, 0, id);
  }
  for (int i = 0; i < 60; ++i) frame();
  // The storm reached every control, and handlers did take their controls away.
  EXPECT_EQ(eval("heard.list > 100 and heard.grid > 100 and heard.scroll > 100 and heard.removed > 5"), "true")
      << eval("heard.list .. ' ' .. heard.grid .. ' ' .. heard.scroll .. ' ' .. heard.removed");
  // Cells are named after their row number at the time of the request, so names can lag behind
  // after insertions and removals; a reload brings them back in step. A table made just now by
  // rebuild() also needs it to fill.
  run("rebuild() list:reloadData()");

  lua_getglobal(L(), "list");
  auto* table = static_cast<KvTableView*>(tolua_tousertype(L(), -1, nullptr));
  lua_settop(L(), 0);
  ASSERT_NE(table, nullptr);
  // The expected labels number as many as the script's rows, whatever count the storm ended on.
  kvtest::LabelSource labels(std::stoi(eval("rows")));
  const std::vector<int> rows = kvtest::rowsInUse(table);
  // front() and back() below need at least one row in use.
  ASSERT_FALSE(rows.empty());
  kvtest::expectCellsInPlace(table, labels, rows.front(), rows.back());
}

}  // namespace
