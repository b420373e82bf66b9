// The table view under a native data source and under scripts: which rows have cells at which
// offsets, recycling, inserting, removing and reloading with every cell at its row, taps, and
// callbacks that reload, scroll or remove the table while it works.
#include <gtest/gtest.h>

#include "tests/extensions/ScriptStage.h"
#include "tests/support/LogCapture.h"
#include "tests/ui_lists/ListFixture.h"

// Checks a table view's row geometry, cell reuse, touch reports and re-entrant calls, first
// through C++ sources and a recording delegate, then through Lua handlers. Most tests use rows of
// 40 points in a view 400 high, filled from the top. With n rows, row r then spans n*40 - 40*(r+1)
// to n*40 - 40*r in the content, and an offset of -y shows content y to y+400. Tests change the
// source first, then tell the table, then compare the cells in use with the source's labels.
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

using engine::Point;
using engine::Size;
using engine::TouchPhase;
using kvtest::LabelSource;
using kvtest::range;
using kvtest::rowsInUse;

class TableTest : public kvtest::StageTest {
 protected:
  // Puts the table at the stage's origin, so touch coordinates in the tests are also view
  // coordinates. The stage holds the table; the source stays with the test.
  KvTableView* makeTable(KvTableViewDataSource* source, Size view = Size(300, 400)) {
    KvTableView* table = KvTableView::create(source, view);
    stage()->addChild(table);
    return table;
  }
};

TEST_F(TableTest, FirstScreenOfATopDownTable) {
  LabelSource source(100);
  KvTableView* table = makeTable(&source);
  EXPECT_EQ(table->getContentSize(), Size(300, 4000));
  // 400 points of view minus 4000 of content gives -3600, the offset that shows the top of the
  // list.
  EXPECT_EQ(table->getContentOffset(), Point(0, -3600));
  // Row 0 ends at 4000 and so begins at 3960. The second function does not flip for the fill
  // order: 100 rows of 40 points are simply 4000.
  EXPECT_EQ(table->_offsetFromIndex(0), Point(0, 3960));
  EXPECT_EQ(table->__offsetFromIndex(100), Point(0, 4000));
  kvtest::expectCellsInPlace(table, source, 0, 9);
  EXPECT_EQ(source.sizeAsked, 1) << "one cell size per update";
}

TEST_F(TableTest, ScrollingRecyclesRowsLeavingAndAsksForRowsComing) {
  // At -3540 the view shows content 3540..3940: row 0 (3960..4000) is out and row 11 (3520..3560)
  // is partly in. At -3560 it shows 3560..3960, so row 0 touches the top edge and row 11 the
  // bottom edge, and both are in use.
  const struct {
    float offsetY;
    std::vector<int> inUse, requested;
  } cases[] = {
      {-3540, range(1, 11), {10, 11}},  // one and a half rows: row 0 goes first, its cell comes back
      {-3560, range(0, 11), {10, 11}},  // exactly one row: boundaries count on both sides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offsetY);
    LabelSource source(100);
    KvTableView* table = makeTable(&source);
    // Forgets the requests of the first screen, so the comparison sees just those the scroll
    // causes.
    source.requested.clear();
    table->setContentOffset(Point(0, c.offsetY), false);
    EXPECT_EQ(source.requested, c.requested);
    kvtest::expectCellsInPlace(table, source, c.inUse.front(), c.inUse.back());
    // The source ends with this iteration, so its table leaves the stage first.
    table->removeFromParent();
  }
}

TEST_F(TableTest, DequeueFindsTheCellThatLastShowedARow) {
  LabelSource source(100);
  source.recycle = false;
  KvTableView* table = makeTable(&source);
  // Offset -1610 shows content 1610..2010, which is rows 49 to 59. None of the rows 0..9 remains
  // in use, so their ten cells wait in the queue.
  table->setContentOffset(Point(0, -1610), false);  // far away: the first screen's cells are queued
  KvTableViewCell* five = table->dequeueCell(5);
  ASSERT_NE(five, nullptr);
  // A queued cell keeps the index it last showed; that is what the lookup by row goes by.
  EXPECT_EQ(five->getIndex(), 5);
  EXPECT_EQ(table->dequeueCell(5), nullptr) << "taken already";
  EXPECT_EQ(table->dequeueCell(50), nullptr) << "row 50 is on screen, no queued cell showed it";
  // With -1 the row does not matter: any of the cells still queued will do.
  EXPECT_NE(table->dequeueCell(-1), nullptr);
}

TEST_F(TableTest, TheQueueKeepsNoMoreCellsThanWereEverInUse) {
  LabelSource source(1000);
  KvTableView* table = makeTable(&source);
  // A step of 7 points against rows of 40 moves the row edges through many alignments, aligned
  // ones included. The last offset is -1, as -39600 + 7 * 5657 = -1, so the view ends on content
  // 1..401 and row 989 (400..440) still shows by one point.
  for (float y = -39600; y <= 0; y += 7) table->setContentOffset(Point(0, y), false);
  EXPECT_LE(table->freedCellCount(), table->maxCellsInUse());
  // Ten whole rows fill the view, and one more can touch each edge.
  EXPECT_LE(table->maxCellsInUse(), 12);
  EXPECT_EQ(source.created, table->maxCellsInUse()) << "every other request got a queued cell";
  kvtest::expectCellsInPlace(table, source, 989, 999);  // row edges count on both sides
}

TEST_F(TableTest, InsertAndRemoveKeepEveryCellAtItsRow) {
  const struct {
    const char* name;
    float offsetY;  // where the table is scrolled first
    bool insert;
    int row;
  } cases[] = {
      {"insert mid-screen", -3600, true, 3},      {"insert at the top", -3600, true, 0},
      {"insert below the screen", -3600, true, 50}, {"insert above the screen", -1810, true, 2},
      {"remove mid-screen", -3600, false, 3},     {"remove the first row", -3600, false, 0},
      {"remove the last row on screen", -3600, false, 9}, {"remove below the screen", -3600, false, 50},
      {"remove above the screen", -1810, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LabelSource source(100);
    KvTableView* table = makeTable(&source);
    table->setContentOffset(Point(0, c.offsetY), false);
    // Offsets count from the bottom, so a changed row count moves the same rows to another offset;
    // the distance from the top is what stays. From -1810 with a minimum of -3600 it is 1790.
    // After an insertion the minimum is -3640 and the place -1850; after a removal they are -3560
    // and -1770.
    const float fromTop = table->getContentOffset().y - table->minContainerOffset().y;
    if (c.insert) {
      // The label goes in before the call, because the table takes the new row count from the
      // source and index c.row must already be valid there.
      source.labels.insert(source.labels.begin() + c.row, "new");
      table->insertCellAtIndex(c.row);
    } else {
      source.labels.erase(source.labels.begin() + c.row);
      table->removeCellAtIndex(c.row);
    }
    EXPECT_EQ(table->getContentSize().height, 40.f * static_cast<float>(source.labels.size()));
    // The same place from the top, then what a table built afresh over the new rows shows there.
    const Point place(0, table->minContainerOffset().y + fromTop);
    table->setContentOffset(place, false);
    LabelSource fresh(0);
    fresh.labels = source.labels;
    // A second table over a copy of the labels tells which rows belong on screen at this offset,
    // so the cases need no row ranges of their own.
    KvTableView* oracle = makeTable(&fresh);
    oracle->setContentOffset(place, false);
    const std::vector<int> shown = rowsInUse(oracle);
    ASSERT_FALSE(shown.empty());
    kvtest::expectCellsInPlace(table, source, shown.front(), shown.back());
    table->removeFromParent();
    oracle->removeFromParent();
  }
}

TEST_F(TableTest, InsertBeyondTheCountDoesNothing) {
  LabelSource source(100);
  KvTableView* table = makeTable(&source);
  source.requested.clear();
  // The source has not grown, so its rows still run 0..99 and index 100 is out of range for
  // inserting as well as for removing.
  table->insertCellAtIndex(100);
  table->insertCellAtIndex(-1);
  table->removeCellAtIndex(100);
  EXPECT_TRUE(source.requested.empty());
  kvtest::expectCellsInPlace(table, source, 0, 9);
}

TEST_F(TableTest, ReloadKeepsThePlaceAndShowsTheEndWhenTheListShrank) {
  LabelSource source(100);
  KvTableView* table = makeTable(&source);
  table->setContentOffset(Point(0, -1800), false);
  const std::vector<int> before = rowsInUse(table);
  table->reloadData();
  EXPECT_EQ(table->getContentOffset(), Point(0, -1800));
  EXPECT_EQ(rowsInUse(table), before);

  // Twenty rows are 800 points high, so offsets run from -400 to 0. The old place was 1800 points
  // from the top, more than the 400 left to scroll, so the table settles on 0, the end of the
  // list. Row 19 then lies at 0..40 and row 9 begins at 400, on the view's top edge.
  source.labels.resize(20);
  table->reloadData();
  EXPECT_EQ(table->getContentOffset(), Point(0, 0));
  kvtest::expectCellsInPlace(table, source, 9, 19);

  source.labels.clear();
  table->reloadData();
  EXPECT_TRUE(table->cellsInUse().empty());
  EXPECT_EQ(table->getContentSize(), Size(300, 0));
}

TEST_F(TableTest, BottomUpAndHorizontalTablesPlaceRowsFromTheOrigin) {
  LabelSource source(100);
  KvTableView* table = makeTable(&source);
  table->setVerticalFillOrder(kKvTableViewFillBottomUp);
  // Filled from the bottom, row 3 begins at 3 * 40 = 120 with no flip against the content height.
  EXPECT_EQ(table->_offsetFromIndex(3), Point(0, 120));
  table->setContentOffset(Point(0, 0), false);
  kvtest::expectCellsInPlace(table, source, 0, 9);

  LabelSource wide(50, Size(60, 400));
  KvTableView* row = KvTableView::create(&wide, Size(300, 400), nullptr);
  row->setDirection(engine::kScrollViewDirectionHorizontal);
  // The reload lays the rows out again along x after the change of direction.
  row->reloadData();
  stage()->addChild(row);
  // 50 rows of 60 points make 3000, and row 2 begins at 2 * 60 = 120. Row 5 begins at 300, exactly
  // on the view's right edge, and is expected in use too.
  EXPECT_EQ(row->getContentSize(), Size(3000, 400));
  EXPECT_EQ(row->_offsetFromIndex(2), Point(120, 0));
  kvtest::expectCellsInPlace(row, wide, 0, 5);
}

// A delegate that records what the table says and does what a test asks on the way.
struct Listener : KvTableViewDelegate {
  void tableCellTouched(KvTableView* table, KvTableViewCell* cell) override {
    // The index is noted before the hook runs, since the hook may reload the table or take it off
    // the stage.
    touched.push_back(cell->getIdx());
    if (onTouched) onTouched(table);
  }
  void tableCellTouched(KvTableView*, KvTableViewCell*, const Point& point) override { points.push_back(point); }
  void tableCellHighlight(KvTableView*, KvTableViewCell* cell) override { highlighted.push_back(cell->getIdx()); }
  void tableCellUnhighlight(KvTableView*, KvTableViewCell* cell) override { unhighlighted.push_back(cell->getIdx()); }
  void scrollViewDidScroll(engine::ScrollView* view) override {
    ++scrolls;
    // The cast holds because the tests install this listener on tables alone.
    if (onScroll) onScroll(static_cast<KvTableView*>(view));
  }
  std::vector<int> touched, highlighted, unhighlighted;
  std::vector<Point> points;
  int scrolls = 0;
  std::function<void(KvTableView*)> onTouched, onScroll;
};

TEST_F(TableTest, ATapTouchesTheCellUnderTheFingerOnlyWhenReleasedOverTheTable) {
  LabelSource source(100);
  Listener listener;
  KvTableView* table = makeTable(&source);
  table->setDelegate(&listener);
  // Row 0 is at the top: y 360..400 in the view.
  touch(TouchPhase::Began, 50, 390);
  touch(TouchPhase::Ended, 50, 390);
  EXPECT_EQ(listener.highlighted, std::vector<int>{0});
  EXPECT_EQ(listener.touched, std::vector<int>{0});
  ASSERT_EQ(listener.points.size(), 1u);
  // The point is relative to the cell: row 0 begins at y 360 in the view, so a touch at 390 is 30
  // points into it.
  EXPECT_EQ(listener.points[0], Point(50, 30));
  EXPECT_EQ(table->getSelectedCellIndex(), 0);

  touch(TouchPhase::Began, 50, 10);  // row 9
  // The view is 300 wide, so x 350 is beside it. The press has already highlighted row 9, but the
  // release reports no touch.
  touch(TouchPhase::Ended, 350, 10);  // lifted beside the table, no movement in between
  EXPECT_EQ(listener.touched, std::vector<int>{0});
  EXPECT_EQ(listener.highlighted, (std::vector<int>{0, 9}));

  // Row 7 covers y 80..120 in the view, so it is the one highlighted here and unhighlighted once
  // the drag begins.
  touch(TouchPhase::Began, 50, 100);
  touch(TouchPhase::Moved, 50, 130);  // a drag is no tap
  touch(TouchPhase::Ended, 50, 130);
  EXPECT_EQ(listener.touched, std::vector<int>{0});
  EXPECT_EQ(listener.unhighlighted.back(), 7);
  // The listener is a local of this test while the table stays on the stage, so the table must let
  // go of it first.
  table->setDelegate(nullptr);
}

TEST_F(TableTest, TheCellUnderTheFingerOutlivesAReloadThatDropsIt) {
  LabelSource source(100);
  Listener listener;
  KvTableView* table = makeTable(&source);
  table->setDelegate(&listener);
  touch(TouchPhase::Began, 50, 390);
  ASSERT_EQ(listener.highlighted, std::vector<int>{0});
  source.labels.clear();
  table->reloadData();
  // Takes the queued cells out until none is left, so the queue no longer holds the pressed cell.
  // After the next frame nothing but the table's own hold on it can keep it alive for the release.
  while (table->dequeueCell(-1)) {
  }
  frame();  // the autorelease pool lets the dropped cells go
  touch(TouchPhase::Ended, 50, 390);
  EXPECT_TRUE(listener.touched.empty()) << "the row is gone";
  table->setDelegate(nullptr);
}

TEST_F(TableTest, ATapBelowAShortListTouchesNoCell) {
  LabelSource source(3);
  Listener listener;
  KvTableView* table = makeTable(&source);
  table->setDelegate(&listener);
  // Three rows are 120 points high and hang from the top of the view at y 280..400, so y 20 is
  // over empty space.
  touch(TouchPhase::Began, 50, 20);
  touch(TouchPhase::Ended, 50, 20);
  EXPECT_TRUE(listener.highlighted.empty());
  EXPECT_TRUE(listener.touched.empty());
  table->setDelegate(nullptr);
}

TEST_F(TableTest, CallbacksMayReloadScrollOrRemoveTheTable) {
  LabelSource source(100);
  Listener listener;
  KvTableView* table = makeTable(&source);
  table->setDelegate(&listener);

  // Reloading and scrolling from inside the scroll report run once the report is done.
  int reloads = 0;
  listener.onScroll = [&](KvTableView* t) {
    // The scroll asked for here causes further reports, so the count limits the nested calls to
    // the first three.
    if (reloads++ < 3) {
      const std::vector<int> before = rowsInUse(t);
      t->reloadData();
      t->setContentOffset(Point(0, -3000), false);
      EXPECT_EQ(rowsInUse(t), before) << "not from inside the report";
    }
  };
  table->setContentOffset(Point(0, -3500), false);
  // Gives the postponed reloads and scrolls time to run. At -3000 the view shows content
  // 3000..3400: row 24 lies at its bottom and row 14 begins at its top edge.
  frame();
  frame();
  kvtest::expectCellsInPlace(table, source, 14, 24);

  // A report that always scrolls does not hold the frame: it runs again on later frames.
  listener.onScroll = [](KvTableView* t) { t->setContentOffset(t->getContentOffset() + Point(0, -1), false); };
  table->setContentOffset(Point(0, -2000), false);
  // Returning from this call is the check: each report asks for one more scroll, so running them
  // all within one frame would never end.
  frame();
  listener.onScroll = nullptr;
  frame();

  // The tap's listener takes the table off the stage: the tap finishes on a live table.
  listener.onTouched = [](KvTableView* t) { t->removeFromParent(); };
  // Scrolls back to the top so that row 0 is under the touch at y 390.
  table->setContentOffset(Point(0, -3600), false);
  touch(TouchPhase::Began, 50, 390);
  touch(TouchPhase::Ended, 50, 390);
  EXPECT_EQ(listener.touched.back(), 0);
  // The stage has dropped its reference by now, so the table pointer must not be used from here
  // on, not even to clear the delegate.
  frame();
}

TEST_F(TableTest, AnAbsurdRowCountIsCutWithOneLogLine) {
  struct Endless : KvTableViewDataSource {
    Size cellSizeForTable(KvTableView*) override { return Size(300, 40); }
    // The largest unsigned count; taken as an int without a limit it would turn into -1.
    unsigned int numberOfCellsInTableView(KvTableView*) override { return 0xffffffffu; }
    KvTableViewCell* tableCellAtIndex(KvTableView*, unsigned int) override { return KvTableViewCell::create(); }
  } endless;
  kvtest::LogCapture log;
  KvTableView* table = makeTable(&endless);
  EXPECT_EQ(table->numberOfRows(), static_cast<int>(KvTableView::kMaxRows));
  EXPECT_TRUE(log.has("KvTableView: 4294967295 rows, at most 16777216 are shown"));
  EXPECT_EQ(rowsInUse(table), range(0, 9));
}

// A table made but never initialised (as a factory hands it out) does nothing harmful.
TEST_F(TableTest, AnUninitialisedTableIsHarmless) {
  LabelSource source(100);
  // Made with plain new, so the test owns one reference. The stage adds its own in addChild and
  // drops it on removal, and the release at the end gives back the test's.
  auto* table = new KvTableView();
  table->setDataSource(&source);
  table->reloadData();
  table->insertCellAtIndex(3);
  table->removeCellAtIndex(3);
  table->updateCellAtIndex(0);
  table->scroll2Cell(5, false);
  table->setContentOffset(Point(0, -100), false);
  EXPECT_EQ(table->dequeueCell(-1), nullptr);
  EXPECT_EQ(table->cellAtIndex(0), nullptr);
  stage()->addChild(table);
  EXPECT_FALSE(touch(TouchPhase::Began, 10, 10));
  frame();
  table->removeFromParent();
  table->release();
}

// ---- scripts

class TableScriptTest : public kvtest::ScriptStage {
 protected:
  void SetUp() override {
    ScriptStage::SetUp();
    // The base class has to run first, because it provides the Lua state the bindings are
    // registered in.
    kvlua_open_orvane_ui_lua(L());
    lua_settop(L(), 0);
  }
};

// A script list of `rows` rows of 40 points that recycles with dequeueCell(-1).
const char* kScriptList = R"(
rows, made, asked = %d, 0, {}
function source(event, tablePtr, index, dataPtr)
  local data = tolua.cast(dataPtr, "KvTableData")
  local table = tolua.cast(tablePtr, "KvTableView")
  if event == 1 then data:setSize(Size(300, 40)) return true end
  if event == 3 then data:setIndex(rows) return true end
  if event == 2 then
    asked[#asked + 1] = index
    local cell = table:dequeueCell(-1)
    if not cell then cell = KvTableViewCell:create(); made = made + 1 end
    cell:setIdentify("row" .. index)
    data:setCell(cell)
    return true
  end
  return false
end
list = KvTableView:create(nil, Size(300, 400))
list:setDataHandler(source)
list:reloadData()
stage:addChild(list)
)";

// The script is a printf format: a percent sign added to it must be doubled, and text beyond the
// 2048 byte buffer would be cut off.
std::string scriptList(int rows) {
  char code[2048];
  std::snprintf(code, sizeof code, kScriptList, rows);
  return code;
}

TEST_F(TableScriptTest, AScriptDataHandlerFillsAndRecyclesCells) {
  run(scriptList(100));
  EXPECT_EQ(eval("#asked"), "10");
  EXPECT_EQ(eval("list:getContentOffset().y"), "-3600");
  EXPECT_EQ(eval("list:cellAtIndex(9):getIdentify()"), "row9");
  // The last offset reached is -1605, which shows content 1605..2005, so row 50 (1960..2000) is in
  // view.
  run("for y = -3600, -1600, 7 do list:setContentOffset(Point(0, y)) end");
  EXPECT_EQ(eval("made <= 12"), "true") << "at most the rows of one screen, edges included";
  EXPECT_EQ(eval("list:cellAtIndex(50):getIdentify()"), "row50");
}

TEST_F(TableScriptTest, AHandlerThatAnswersNoCountLeavesTheTableEmpty) {
  // The handler answers the size request alone. With no row count set the table takes it as zero,
  // which gives no height and no cells.
  run(R"(
    empty = KvTableView:create(nil, Size(300, 400))
    empty:setDataHandler(function(event, t, i, d) if event == 1 then tolua.cast(d, "KvTableData"):setSize(Size(10, 10)) end end)
    empty:reloadData()
    stage:addChild(empty)
  )");
  EXPECT_EQ(eval("empty:getContentSize().height"), "0");
  EXPECT_EQ(eval("empty:cellAtIndex(0)"), "nil");
}

TEST_F(TableScriptTest, TouchEventsAndTapsReachTheScript) {
  run(scriptList(100));
  // The new handler notes touch events and passes each event on to the old one, which still
  // supplies sizes, counts and cells. The tap handler also reloads the table in the middle of its
  // own tap.
  run(R"(
    events, taps = {}, {}
    local inner = source
    list:setDataHandler(function(event, t, i, d)
      if event >= 4 then events[#events + 1] = event end
      return inner(event, t, i, d)
    end)
    list:setTableViewHandler(function(t, c, x, y)
      taps[#taps + 1] = tolua.cast(c, "KvTableViewCell"):getIdentify() .. "@" .. x .. "," .. y
      tolua.cast(t, "KvTableView"):reloadData()
    end)
  )");
  touch(TouchPhase::Began, 20, 385);
  touch(TouchPhase::Ended, 20, 385);
  EXPECT_EQ(eval("table.concat(events, ' ')"), "4 6");
  // Row 0 begins at y 360 in the view, so the touch at 385 arrives as 25 within the cell.
  EXPECT_EQ(eval("table.concat(taps, ' ')"), "row0@20,25");
}

TEST_F(TableScriptTest, AScriptThatReloadsFromEveryCellRequestDoesNotHang) {
  run(scriptList(100));
  // Each cell request asks for a reload, a removal and an insertion, any of which could cause new
  // requests. Finishing the three frames shows that they do not chase each other without end.
  run(R"(
    local inner = source
    list:setDataHandler(function(event, t, i, d)
      if event == 2 then list:reloadData() list:removeCellAtIndex(0) list:insertCellAtIndex(0) end
      return inner(event, t, i, d)
    end)
    list:setContentOffset(Point(0, -3000))
  )");
  for (int i = 0; i < 3; ++i) frame();
  // Drops the table from the stage and from Lua right after those requests, then runs one more
  // frame in case any postponed work still refers to it.
  run("list:removeFromParentAndCleanup(true) list = nil collectgarbage()");
  frame();
}

TEST_F(TableScriptTest, TheTableIsAlsoItsScrollDelegate) {
  run(scriptList(100));
  EXPECT_EQ(eval("tolua.type(list.__ScrollViewDelegate__)"), "ScrollViewDelegate");
  // The two constants are joined as text, so \"13\" stands for 1 followed by 3.
  EXPECT_EQ(eval("kKvTableViewFillBottomUp .. kDidLongPressItem"), "13");
  run("list:setVerticalFillOrder(kKvTableViewFillBottomUp) list:setContentOffset(Point(0, 0))");
  EXPECT_EQ(eval("list:cellAtIndex(0):getIdentify()"), "row0");
  // Filled from the bottom, row 0 sits at the content's origin.
  EXPECT_EQ(eval("list:cellAtIndex(0):getPositionY()"), "0");
}

TEST_F(TableScriptTest, WrongSelfIsAScriptError) {
  // Self is tried as nil and as an object of another class; each must end in a Lua error that
  // names the method, not in a call on a bad pointer.
  EXPECT_NE(tryRun("KvTableView.reloadData(nil)").find("reloadData"), std::string::npos);
  EXPECT_NE(tryRun("KvTableView.dequeueCell(Node:create(), 1)").find("dequeueCell"), std::string::npos);
  EXPECT_NE(tryRun("KvTableData.setIndex(nil, 3)").find("setIndex"), std::string::npos);
}

}  // namespace
