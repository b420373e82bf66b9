// The grid box: where cells go, counting cells up and down, which cell a touch selects, and the
// gestures told apart frame by frame (click, double click, long press), natively and from scripts.
#include <gtest/gtest.h>

#include <string>

#include "framework/orvane/ui/KvGridBox.h"
#include "tests/extensions/ScriptStage.h"
#include "tests/support/LogCapture.h"

// Builds a grid on a test stage, taps it at points and steps frames, then compares the gestures it
// reports as one log string. The native fixture hands the grid a source that makes its cells and a
// delegate that appends to that log, so order counts as much as content. Time passes only through
// frame calls, so the number of frames between two touches decides which gesture is recognised.
// The second fixture repeats the main paths through Lua handlers, which report events by number
// into a Lua table.
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

using engine::Node;
using engine::Point;
using engine::Size;
using engine::TouchPhase;

// Cells of 80 x 80 with their centre as anchor, so a cell's position is its centre.
struct Cells : KvGridBoxDataSource {
  Node* cellFromGrid(KvGridBox*, int index, const Size& size) override {
    ++asked;
    if (index == skip) return nullptr;
    Node* cell = Node::create();
    cell->setContentSize(size);
    cell->setAnchorPoint(Point(0.5f, 0.5f));
    cell->retain();  // the grid takes this reference over
    return cell;
  }
  int asked = 0;
  // No index equals -1, so by default every request gets a cell; a test sets a real index to make
  // that one request fail.
  int skip = -1;
};

// Each entry ends with a space, so a whole gesture compares as one string such as "end4 click4 ".
struct Gestures : KvGridBoxDelegate {
  void didClickItem(KvGridBox*, int index) override { log += "click" + std::to_string(index) + " "; }
  void didDoubleClickItem(KvGridBox*, int index) override { log += "double" + std::to_string(index) + " "; }
  void didLongPressItem(KvGridBox*, int index) override { log += "long" + std::to_string(index) + " "; }
  void didTouchEndItem(KvGridBox*, int index, engine::Touch*, engine::TouchEvent*) override {
    log += "end" + std::to_string(index) + " ";
  }
  std::string log;
};

class GridTest : public kvtest::StageTest {
 protected:
  // 3 columns of 80 x 80 cells with the default margins of 10, its lower-left corner at the origin.
  KvGridBox* makeGrid(int cells) {
    // The source is set before addGrid, which needs it to fill the cells.
    KvGridBox* grid = KvGridBox::create(3, Size(80, 80));
    grid->setAnchorPoint(Point(0, 0));
    grid->setDataSource(&source);
    grid->setDelegate(&gestures);
    stage()->addChild(grid);
    grid->addGrid(cells);
    return grid;
  }
  // Grids leave the stage while the source and delegate they point to still exist, and before the
  // base fixture takes the stage down.
  void TearDown() override {
    stage()->removeAllChildrenWithCleanup(true);
    StageTest::TearDown();
  }
  Cells source;
  Gestures gestures;
};

TEST_F(GridTest, CellsInRowsFromTheTop) {
  KvGridBox* grid = makeGrid(9);
  // Three cells and the two gaps between them give 3 * 80 + 2 * 10 = 260 on each side.
  EXPECT_EQ(grid->getSize(), Size(260, 260));
  EXPECT_EQ(grid->getContentSize(), Size(260, 260));
  EXPECT_EQ(grid->getChildByTag(0)->getPosition(), Point(40, 220));
  // Cell 4 is column 1 of row 1: x is 90 + 40 = 130, and y counts down from the top, 260 - 90 - 40
  // = 130.
  EXPECT_EQ(grid->getChildByTag(4)->getPosition(), Point(130, 130));
  EXPECT_EQ(grid->getChildByTag(8)->getPosition(), Point(220, 40));
  // An incomplete last row counts no row: the tenth cell hangs below the box.
  grid->addGrid(1);
  EXPECT_EQ(grid->getChildByTag(9)->getPosition(), Point(40, -50));
}

TEST_F(GridTest, InitNeedsAColumn) {
  kvtest::LogCapture log;
  // With no column there is no way to place a cell, so create gives back null and logs the reason
  // instead of returning an empty grid.
  EXPECT_EQ(KvGridBox::create(0, Size(80, 80)), nullptr);
  EXPECT_TRUE(log.has("KvGridBox::init: 0 columns (at least 1)"));
}

TEST_F(GridTest, RemovingCellsTakesTheirNodesAway) {
  KvGridBox* grid = makeGrid(9);
  const struct {
    int n;
    bool removed;
    int countAfter;
  } cases[] = {{-1, false, 9}, {10, false, 9}, {9, false, 9}, {3, true, 6}, {0, true, 6}};
  // The cases run on one grid, so each count builds on the one before. Removing all 9 is refused
  // just like -1 and 10, while removing 0 succeeds and leaves 6.
  for (const auto& c : cases) {
    EXPECT_EQ(grid->removeGrid(c.n), c.removed) << c.n;
    EXPECT_EQ(grid->getGridCount(), c.countAfter) << c.n;
  }
  // Tags are cell indexes, so tags 0 to 5 surviving shows that cells are taken from the end.
  for (int tag = 0; tag < 9; ++tag) EXPECT_EQ(grid->getChildByTag(tag) != nullptr, tag < 6) << tag;
  EXPECT_EQ(grid->getChildrenCount(), 6u);
}

TEST_F(GridTest, AMissingCellLeavesItsPlaceEmpty) {
  KvGridBox* grid = makeGrid(9);
  // The grid was built with all 9 cells; the skip takes effect only when the reload asks the
  // source again.
  source.skip = 4;
  grid->reloadGridBox();
  EXPECT_EQ(grid->getChildByTag(4), nullptr);
  EXPECT_EQ(grid->getChildrenCount(), 8u);
}

TEST_F(GridTest, SelectionStaysOnCells) {
  KvGridBox* grid = makeGrid(9);
  const struct {
    int index;
    bool accepted;
    int selected;
  } cases[] = {{4, true, 4}, {-1, false, 4}, {9, false, 4}, {0, true, 0}, {8, true, 8}};
  // A refused index keeps the earlier selection: after 4 is accepted, -1 and 9 both leave 4
  // selected.
  for (const auto& c : cases) {
    EXPECT_EQ(grid->setSelIndex(c.index), c.accepted) << c.index;
    EXPECT_EQ(grid->getSelIndex(), c.selected) << c.index;
  }
}

TEST_F(GridTest, TouchesSelectTheCellUnderTheFinger) {
  makeGrid(9);
  const struct {
    Point at;
    bool accepted;
  } cases[] = {{{40, 220}, true}, {{220, 40}, true}, {{130, 130}, true}, {{300, 40}, false}, {{40, 300}, false}};
  // The last two points lie at 300, beyond the 260-point box on one axis each, so the press is
  // refused and nothing is logged for them.
  for (const auto& c : cases) {
    EXPECT_EQ(touch(TouchPhase::Began, c.at.x, c.at.y), c.accepted) << c.at.x << "," << c.at.y;
    touch(TouchPhase::Ended, c.at.x, c.at.y);
    // Lets the pending click come out before the next tap, which could otherwise be taken as the
    // second half of a double click.
    for (int i = 0; i < 40; ++i) frame();
  }
  EXPECT_EQ(gestures.log, "end0 click0 end8 click8 end4 click4 ");
}

TEST_F(GridTest, GesturesAreToldApartByFrames) {
  const struct {
    const char* name;
    // Moved is never sent as a touch here: it marks a step that only runs frames, so that a late
    // click has time to show up.
    std::vector<std::pair<int, TouchPhase>> steps;  // frames to run, then the phase at cell 4
    std::string expected;
  } cases[] = {
      {"click", {{0, TouchPhase::Began}, {0, TouchPhase::Ended}, {40, TouchPhase::Moved}}, "end4 click4 "},
      {"double click",
       {{0, TouchPhase::Began}, {3, TouchPhase::Ended}, {3, TouchPhase::Began}, {3, TouchPhase::Ended},
        {40, TouchPhase::Moved}},
       "end4 double4 end4 "},
      {"long press", {{0, TouchPhase::Began}, {40, TouchPhase::Ended}, {40, TouchPhase::Moved}}, "long4 end4 "},
      {"cancel ends like a release", {{0, TouchPhase::Began}, {2, TouchPhase::Cancelled}, {40, TouchPhase::Moved}},
       "end4 click4 "},
  };
  // The expected logs show when each gesture fires. A double click is reported at the second
  // press, hence before the second end; a long press is reported while the finger is still down,
  // and its release then brings an end but no click.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KvGridBox* grid = makeGrid(9);
    gestures.log.clear();
    for (const auto& [frames, phase] : c.steps) {
      for (int i = 0; i < frames; ++i) frame();
      if (phase != TouchPhase::Moved) touch(phase, 130, 130);
    }
    EXPECT_EQ(gestures.log, c.expected);
    // Without this the grid of the previous case would still lie under the same point when the
    // next one is pressed.
    grid->removeFromParent();
  }
}

TEST_F(GridTest, TheClickComes37FramesAfterThePress) {
  makeGrid(9);
  touch(TouchPhase::Began, 130, 130);
  touch(TouchPhase::Ended, 130, 130);
  // The release has already logged its end; clearing it makes the loop stop at the click and at
  // nothing earlier.
  gestures.log.clear();
  int frames = 0;
  // The limit of 100 ends the loop with a failed expectation if no click ever comes.
  while (gestures.log.empty() && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_EQ(frames, 37);
  EXPECT_EQ(gestures.log, "click4 ");
}

TEST_F(GridTest, LeavingTheScreenDropsAHalfMadeGesture) {
  KvGridBox* grid = makeGrid(9);
  // Keeps the grid alive after it leaves the stage, so the silence comes from the dropped gesture
  // and not from the grid being destroyed.
  grid->retain();
  touch(TouchPhase::Began, 130, 130);
  touch(TouchPhase::Ended, 130, 130);
  grid->removeFromParent();
  gestures.log.clear();
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(gestures.log, "");
  grid->release();
}

// ---- scripts

class GridScriptTest : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    ScriptStage::SetUp();
    kvlua_open_orvane_ui_lua(L());
    // Clears whatever opening the bindings left on the Lua stack, so each test starts from an
    // empty one.
    lua_settop(L(), 0);
    run(R"(
      events = {}
      grid = KvGridBox:create(3, Size(80, 80))
      grid:setAnchorPoint(Point(0, 0))
      grid:setDataSourceHandler(function(g, index, w, h, nodePtr)
        local node = tolua.cast(nodePtr, "Node")
        node:setContentSize(Size(w, h))
        return index ~= 2
      end)
      stage:addChild(grid)
      grid:addGrid(6)
    )");
  }
};

TEST_F(GridScriptTest, AScriptFillsCellsAndHearsGestures) {
  // The source handler returns false for index 2, so 6 places hold 5 children and tag 2 finds
  // nothing.
  EXPECT_EQ(eval("grid:getChildrenCount()"), "5");
  EXPECT_EQ(eval("grid:getChildByTag(2)"), "nil");
  run(R"(
    grid:setDelegateHandler(function(event, g, index, touch)
      events[#events + 1] = event .. ":" .. index
      return true
    end)
  )");
  // Cell 4: column 1 of the lower row.
  touch(TouchPhase::Began, 130, 40);
  touch(TouchPhase::Ended, 130, 40);
  for (int i = 0; i < 40; ++i) frame();
  // The press arrives as event 0 with index 0 although the finger is on cell 4; the release (5)
  // and the click (1) carry the real index.
  EXPECT_EQ(eval("table.concat(events, ' ')"), "0:0 5:4 1:4");
}

TEST_F(GridScriptTest, AHandlerThatRefusesTheTouchIsLeftAlone) {
  run(R"(
    grid:setDelegateHandler(function(event, g, index, touch)
      events[#events + 1] = event
      return false
    end)
  )");
  // The handler's false becomes the answer to the press, so the release is not delivered, no click
  // follows and no cell gets selected.
  EXPECT_FALSE(touch(TouchPhase::Began, 130, 40));
  touch(TouchPhase::Ended, 130, 40);
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(eval("table.concat(events, ' ')"), "0");
  EXPECT_EQ(eval("grid:getSelIndex()"), "-1");
}

TEST_F(GridScriptTest, HandlersMayRemoveTheGrid) {
  run(R"(
    grid:setDelegateHandler(function(event, g, index, touch)
      events[#events + 1] = event
      if event == 5 then tolua.cast(g, "KvGridBox"):removeFromParentAndCleanup(true) grid = nil collectgarbage() end
      return true
    end)
  )");
  // The handler removes the grid during event 5 and drops the script's own reference as well. The
  // release must still return cleanly to its caller, and the click that was due must not arrive,
  // so the log stops at "0 5".
  touch(TouchPhase::Began, 130, 40);
  touch(TouchPhase::Ended, 130, 40);
  for (int i = 0; i < 40; ++i) frame();
  EXPECT_EQ(eval("table.concat(events, ' ')"), "0 5");
}

TEST_F(GridScriptTest, WrongSelfIsAScriptError) {
  // A nil self and a node of another class must both end in a script error that names the method,
  // not in a call on a wrong object.
  EXPECT_NE(tryRun("KvGridBox.addGrid(nil, 3)").find("addGrid"), std::string::npos);
  EXPECT_NE(tryRun("KvGridBox.removeGrid(Node:create(), 1)").find("removeGrid"), std::string::npos);
}

}  // namespace
