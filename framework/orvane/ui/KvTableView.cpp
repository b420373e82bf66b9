/*
 * Turns the scroll offset into a range of rows and keeps cells placed for just those. Each change
 * runs inside guarded(), which counts nesting; a reload or scroll asked for meanwhile only sets a
 * flag that the outermost call works off. Row count and cell size are read first, then the content
 * size, then the positions, since top-down positions depend on the content height. A cell is held
 * either by the sorted in-use list or by the recycling queue, and indices_ mirrors the rows of the
 * former.
 */
#include "framework/orvane/ui/KvTableView.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/extensions/ScrollMath.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/ui/KvTableData.h"

using engine::Node;
using engine::Point;
using engine::Size;

namespace {

bool byRow(const KvTableViewCell* a, const KvTableViewCell* b) { return a->getIdx() < b->getIdx(); }

}  // namespace

KvTableView* KvTableView::create(KvTableViewDataSource* dataSource, Size size) {
  return create(dataSource, size, nullptr);
}

// A script can attach its data handler only after this returns, so a table made with a null
// dataSource needs a reloadData() then to read its rows.
KvTableView* KvTableView::create(KvTableViewDataSource* dataSource, Size size, Node* container) {
  auto* table = new KvTableView();
  if (!table->initWithViewSize(size, container)) {
    table->release();
    return nullptr;
  }
  table->autorelease();
  table->setDataSource(dataSource);
  table->_updateCellPositions();
  table->_updateContentSize();
  return table;
}

KvTableView::KvTableView() = default;

KvTableView::~KvTableView() {
  for (KvTableViewCell* cell : cellsUsed_) cell->release();
  for (KvTableViewCell* cell : cellsFreed_) cell->release();
  if (touchedCell_) touchedCell_->release();
}

bool KvTableView::initWithViewSize(Size size, Node* container) {
  if (!ScrollView::initWithViewSize(size, container)) return false;
  fillOrder_ = kKvTableViewFillTopDown;
  setDirection(engine::kScrollViewDirectionVertical);
  // The table listens to its own scroll view, so offset changes come back through
  // scrollViewDidScroll(). The call is qualified because KvTableView::setDelegate() hides it and
  // sets the separate table delegate.
  ScrollView::setDelegate(this);
  setTouchEnabled(true);
  return true;
}

// ---- asking the data source or the script

int KvTableView::callDataHandler(int event, int index, KvTableData* data) {
  engine::LuaEngine* scripts = dataHandler_.engine();
  if (!scripts) return 0;
  // The handler may drop the last outside reference to the table or the data, so both are held
  // until the answer is back.
  retain();
  if (data) data->retain();
  const int answer = scripts->executeTableViewDataSourceEvent(dataHandler_.get(), event, this,
                                                              static_cast<unsigned>(index), data);
  if (data) data->release();
  release();
  return answer;
}

int KvTableView::askRowCount() {
  unsigned count = 0;
  if (dataSource_) {
    count = dataSource_->numberOfCellsInTableView(this);
  } else {
    KvTableData* data = KvTableData::create();
    // A handler that answers 0 leaves the table without rows, whatever it wrote into the data.
    if (!callDataHandler(3, 1, data)) return 0;
    // Cut at 0 before the cast: -1 would otherwise become a huge unsigned count and end up as
    // kMaxRows.
    count = static_cast<unsigned>(std::max(0, data->getIndex()));
  }
  if (count > kMaxRows) {
    engine::logWithPriority(engine::LogPriority::Error, "KvTableView: %u rows, at most %u are shown", count, kMaxRows);
    return kMaxRows;
  }
  return static_cast<int>(count);
}

Size KvTableView::askCellSize() {
  Size size;
  if (dataSource_) {
    size = dataSource_->cellSizeForTable(this);
  } else {
    KvTableData* data = KvTableData::create();
    callDataHandler(1, 1, data);
    size = data->getSize();
  }
  // A negative side becomes 0. With 0.f as the first argument of std::max, a NaN does too, as the
  // comparison with it is false.
  return Size(std::max(0.f, size.width), std::max(0.f, size.height));
}

KvTableViewCell* KvTableView::askCell(int row) {
  if (dataSource_) return dataSource_->tableCellAtIndex(this, static_cast<unsigned>(row));
  KvTableData* data = KvTableData::create();
  if (!callDataHandler(2, row, data) || !data->getCell()) return nullptr;
  KvTableViewCell* cell = data->getCell();
  cell->retain();  // the data may go before the cell is placed
  cell->autorelease();
  return cell;
}

// ---- re-entry

template <class Work>
void KvTableView::guarded(Work work) {
  // Calls may nest: a callback inside work can enter here again, and only the return to depth 0
  // runs the deferred requests. The retain spans those too, so the table outlives its own
  // callbacks.
  retain();
  ++depth_;
  work();
  --depth_;
  if (depth_ == 0) runDeferred();
  release();
}

void KvTableView::runDeferred() {
  // Once right away; what the deferred work asks again waits for the next frame, so a callback that
  // always reloads or scrolls cannot hold the frame.
  if (reloadPending_ || scrollPending_) {
    // Keeps depth_ above 0, so requests made by the deferred work set the flags again instead of
    // recursing.
    ++depth_;
    // The reload goes first because it can move the offset; a scroll flagged by it is then laid
    // out in the same pass.
    if (reloadPending_) {
      reloadPending_ = false;
      reloadNow();
    }
    if (scrollPending_) {
      scrollPending_ = false;
      layoutVisibleRows();
    }
    --depth_;
  }
  if (reloadPending_ || scrollPending_) scheduleOnce(schedule_selector(KvTableView::runDeferredLater), 0);
}

void KvTableView::runDeferredLater(float) {
  // Empty work is enough: leaving guarded() at depth 0 runs whatever is still pending.
  guarded([] {});
}

// ---- rows and offsets

void KvTableView::_updateCellPositions() {
  // The answers are fetched before rowCount_ changes, so a callback made while asking still sees
  // the old count.
  const int n = askRowCount();
  cellSize_ = askCellSize();
  rowCount_ = n;
  rowStep_ = vertical() ? cellSize_.height : cellSize_.width;
}

float KvTableView::rowStart(int row) const { return rowStep_ * static_cast<float>(row); }

void KvTableView::_updateContentSize() {
  if (!getContainer()) return;
  const int n = numberOfRows();
  const float length = n > 0 ? rowStart(n) : 0.f;
  const Size view = getViewSize();
  setContentSize(vertical() ? Size(view.width, length) : Size(length, view.height));
  const float height = getContentSize().height;
  // When the content grows from 200 to 240 with cells 40 high, row 0 moves from y 160 to 200, so
  // the cells in use must be placed again.
  if (topDown() && height != laidOutHeight_) replaceCells();  // top-down rows hang from the top edge
  laidOutHeight_ = height;
  // Moves to the starting offset after a change of direction, and after reloadNow(), which sets
  // oldDirection_ to -1 to get here.
  if (getDirection() != oldDirection_) {
    setContentOffset(vertical() ? Point(0, minContainerOffset().y) : Point(0, 0), false);
    oldDirection_ = getDirection();
  }
}

Point KvTableView::__offsetFromIndex(int index) const {
  const int n = numberOfRows();
  // The row count itself is allowed and gives the end of the last row; anything outside 0 to n is
  // pulled in.
  const float at = rowStart(std::clamp(index, 0, n));
  return vertical() ? Point(0, at) : Point(at, 0);
}

Point KvTableView::_offsetFromIndex(int index) const {
  Point offset = __offsetFromIndex(index);
  // Rows count down from the top while y grows upwards. With content 200 high and cells of 40, row
  // 0 sits at 160 and row 4 at 0.
  if (topDown()) offset.y = getContentSize().height - offset.y - cellSize_.height;
  return offset;
}

// Binary search over equal steps, both edges of a row included. With 5 rows of 40, 100 is found in
// row 2 (80 to 120). A value before the first row gives 0, and one past the end, such as 250,
// gives -1. An offset on a shared edge belongs to the row probed first: 80 gives row 2, but 40
// gives row 0.
int KvTableView::__indexFromOffset(Point offset) const {
  const float search = vertical() ? offset.y : offset.x;
  int low = 0;
  int high = numberOfRows() - 1;
  while (high >= low) {
    const int mid = low + (high - low) / 2;
    const float start = rowStart(mid);
    const float end = rowStart(mid + 1);
    if (start <= search && search <= end) return mid;
    if (search < start) {
      high = mid - 1;
    } else {
      low = mid + 1;
    }
  }
  return low <= 0 ? 0 : -1;
}

int KvTableView::_indexFromOffset(Point offset) const {
  if (topDown()) offset.y = getContentSize().height - offset.y;
  const int index = __indexFromOffset(offset);
  // An empty table makes the search return 0, which is past the last row (-1) and so becomes -1
  // here.
  return index > numberOfRows() - 1 ? -1 : index;
}

// ---- cells

KvTableViewCell* KvTableView::cellAtIndex(int index) const {
  // The row set rules out rows without a cell before the list is walked.
  if (!indices_.count(index)) return nullptr;
  for (KvTableViewCell* cell : cellsUsed_) {
    if (cell->getIdx() == index) return cell;
  }
  return nullptr;
}

KvTableViewCell* KvTableView::dequeueCell(int index) {
  // Takes the oldest match. The row compared is the one _moveCellOutOfSight() stored with
  // setIndex(), not the idx of a cell in use.
  auto found = std::find_if(cellsFreed_.begin(), cellsFreed_.end(),
                            [index](KvTableViewCell* cell) { return index == -1 || cell->getIndex() == index; });
  if (found == cellsFreed_.end()) return nullptr;
  KvTableViewCell* cell = *found;
  cellsFreed_.erase(found);
  cell->autorelease();  // the queue's reference goes to the caller's frame
  return cell;
}

void KvTableView::_setIndexForCell(int index, KvTableViewCell* cell) {
  if (!cell) return;
  cell->setAnchorPoint(Point(0, 0));
  cell->setPosition(_offsetFromIndex(index));
  cell->setIdx(index);
}

// Drops the list's reference, so a caller that goes on using the cell must hold one of its own.
void KvTableView::forgetInUse(KvTableViewCell* cell) {
  auto found = std::find(cellsUsed_.begin(), cellsUsed_.end(), cell);
  if (found == cellsUsed_.end()) return;
  cellsUsed_.erase(found);
  rebuildIndices();
  cell->release();
}

void KvTableView::rebuildIndices() {
  indices_.clear();
  for (KvTableViewCell* cell : cellsUsed_) indices_.insert(cell->getIdx());
}

// The row must be set on the cell beforehand, as it decides the place in the sorted list.
void KvTableView::_addCellIfNecessary(KvTableViewCell* cell) {
  Node* container = getContainer();
  if (!cell || !container) return;
  // Taken first, so that releasing the queue's or the list's reference below cannot destroy the
  // cell.
  cell->retain();
  // A script may hand back a queued cell without dequeuing it, or a cell still showing a row.
  auto queued = std::find(cellsFreed_.begin(), cellsFreed_.end(), cell);
  if (queued != cellsFreed_.end()) {
    cellsFreed_.erase(queued);
    cell->release();
  }
  forgetInUse(cell);
  if (cell->getParent() != container) {
    if (cell->getParent()) cell->removeFromParentAndCleanup(false);
    container->addChild(cell);
  }
  cellsUsed_.insert(std::upper_bound(cellsUsed_.begin(), cellsUsed_.end(), cell, byRow), cell);  // takes the retain
  indices_.insert(cell->getIdx());
  // This high-water mark limits the recycling queue in queueFreed() and never shrinks.
  maxCellsInUse_ = std::max(maxCellsInUse_, static_cast<int>(cellsUsed_.size()));
}

void KvTableView::queueFreed(KvTableViewCell* cell) {
  cell->retain();
  cellsFreed_.push_back(cell);
  // Keeps no more spare cells than were ever in use together: with a mark of 3, a fourth queued
  // cell pushes out the oldest.
  while (static_cast<int>(cellsFreed_.size()) > maxCellsInUse_) {
    cellsFreed_.front()->release();
    cellsFreed_.pop_front();
  }
}

void KvTableView::_moveCellOutOfSight(KvTableViewCell* cell) {
  if (!cell) return;
  // Holds the cell through the delegate call, the release in forgetInUse() and a possible trim of
  // the queue.
  cell->retain();
  if (tableDelegate_) tableDelegate_->tableCellWillRecycle(this, cell);
  // Remembers the row for dequeueCell(index) before reset() runs.
  cell->setIndex(cell->getIdx());
  forgetInUse(cell);
  queueFreed(cell);
  cell->reset();
  if (getContainer() && cell->getParent() == getContainer()) cell->removeFromParentAndCleanup(true);
  cell->release();
}

// Needed after row numbers or the content height change: sorts by row, computes each position anew
// and brings indices_ back in line.
void KvTableView::replaceCells() {
  std::stable_sort(cellsUsed_.begin(), cellsUsed_.end(), byRow);
  for (KvTableViewCell* cell : cellsUsed_) _setIndexForCell(cell->getIdx(), cell);
  rebuildIndices();
}

// ---- layout passes

void KvTableView::layoutVisibleRows() {
  Node* container = getContainer();
  const int n = numberOfRows();
  if (!container || n <= 0) return;
  // Called before the offset is read, so a delegate that moves the table here is followed in this
  // same pass.
  if (tableDelegate_) tableDelegate_->scrollViewDidScroll(this);
  const Size view = getViewSize();
  const float viewY = view.height / container->getScaleY();
  const float viewX = view.width / container->getScaleX();
  // The negated container offset is the view's lower left corner in content coordinates. At scale
  // 1, with a view 100 high, content 200, top-down rows of 40 and offset -100, p.y starts at 100.
  // The upper edge 200 gives start 0, the lower edge 100 gives end 2, and rows 0 to 2 are shown.
  Point p = Point(0, 0) - getContentOffset();
  if (topDown()) p.y += viewY;
  int start = _indexFromOffset(p);
  // Past the last row, the last row stands in, so the range is not empty.
  if (start == -1) start = n - 1;
  p.y += topDown() ? -viewY : viewY;
  p.x += viewX;
  int end = _indexFromOffset(p);
  if (end == -1) end = n - 1;

  // Bounded by the cells there were: a recycle callback may add cells.
  for (size_t left = cellsUsed_.size(); left > 0 && !cellsUsed_.empty() && cellsUsed_.front()->getIdx() < start; --left) {
    _moveCellOutOfSight(cellsUsed_.front());
  }
  for (size_t left = cellsUsed_.size(); left > 0 && !cellsUsed_.empty() && cellsUsed_.back()->getIdx() > end; --left) {
    _moveCellOutOfSight(cellsUsed_.back());
  }
  // The row count is read again each turn, because asking for a cell may remove rows.
  for (int row = start; row <= end && row < numberOfRows(); ++row) {
    if (!indices_.count(row)) updateCellNow(row);
  }
}

void KvTableView::updateCellNow(int index) {
  if (index < 0 || index >= numberOfRows()) return;
  // The old cell is queued before the new one is asked for, so the data source can dequeue it by
  // this row and fill it again.
  if (KvTableViewCell* old = cellAtIndex(index)) _moveCellOutOfSight(old);
  KvTableViewCell* cell = askCell(index);
  // The callback may have removed rows, so the index is checked again. Without a cell the row
  // stays empty, and the next layout that covers it asks again.
  if (!cell || index >= numberOfRows()) return;
  _setIndexForCell(index, cell);
  _addCellIfNecessary(cell);
}

void KvTableView::reloadNow() {
  const Point oldOffset = getContentOffset();
  const Point oldMin = minContainerOffset();
  const bool wasTopDown = topDown();
  oldDirection_ = -1;
  // Cells already waiting are dropped; the ones in use then go to the queue, where the data source
  // can take them back.
  for (KvTableViewCell* cell : cellsFreed_) cell->release();
  cellsFreed_.clear();
  const std::vector<KvTableViewCell*> used = cellsUsed_;  // the recycle callback may change the list
  for (KvTableViewCell* cell : used) cell->retain();
  for (KvTableViewCell* cell : used) _moveCellOutOfSight(cell);
  for (KvTableViewCell* cell : used) cell->release();
  _updateCellPositions();
  _updateContentSize();

  // Keep the place in the list: for top-down rows that is the distance from the top.
  const Size view = getViewSize();
  const Size content = getContentSize();
  const Point lo = minContainerOffset();
  if (vertical() && content.height > view.height && oldOffset.y <= 0) {
    // Example: oldOffset.y -70 with oldMin.y -100 is 30 from the top. If lo.y is now -300, y
    // becomes -270, again 30 from the top. Other vertical cases keep the plain offset. The clamp
    // covers a list that became shorter.
    const float y = wasTopDown && topDown() ? oldOffset.y - oldMin.y + lo.y : oldOffset.y;
    setContentOffset(Point(oldOffset.x, engine::scroll::clampAxis(y, lo.y, 0.f)), false);
  } else if (!vertical() && content.width > view.width && oldOffset.x <= 0) {
    setContentOffset(Point(engine::scroll::clampAxis(oldOffset.x, lo.x, 0.f), oldOffset.y), false);
  }
}

void KvTableView::insertNow(int index) {
  if (index < 0) return;
  const int before = numberOfRows();
  _updateCellPositions();
  if (index >= numberOfRows() || numberOfRows() <= before) {
    // Not a new row after all: leave the cells as they were placed.
    if (numberOfRows() != before) scrollPending_ = true;
    return;
  }
  // Makes room by raising the row numbers: inserting at 2 turns rows 2 and 3 into 3 and 4. The
  // positions set here still use the old content height, so replaceCells() must follow
  // _updateContentSize().
  for (KvTableViewCell* cell : std::vector<KvTableViewCell*>(cellsUsed_)) {
    if (cell->getIdx() >= index) _setIndexForCell(cell->getIdx() + 1, cell);
  }
  rebuildIndices();
  if (KvTableViewCell* cell = askCell(index)) {
    _setIndexForCell(index, cell);
    _addCellIfNecessary(cell);
  }
  _updateContentSize();
  replaceCells();
  scrollPending_ = true;  // the rows in view fill up and the ones pushed out go
}

void KvTableView::removeNow(int index) {
  if (index < 0 || index >= numberOfRows()) return;
  // Must come before the shift, while the cell can still be found under the old row number.
  if (KvTableViewCell* cell = cellAtIndex(index)) _moveCellOutOfSight(cell);
  _updateCellPositions();
  for (KvTableViewCell* cell : std::vector<KvTableViewCell*>(cellsUsed_)) {
    // Closes the gap: after row 2 is removed, rows 3 and 4 become 2 and 3.
    if (cell->getIdx() > index) _setIndexForCell(cell->getIdx() - 1, cell);
  }
  _updateContentSize();
  replaceCells();
  scrollPending_ = true;
}

// ---- public operations

void KvTableView::updateCellAtIndex(int index) {
  guarded([&] { updateCellNow(index); });
}

// Runs at once even from a callback, as removal and update do; only reloads and scrolls wait for
// the outermost call.
void KvTableView::insertCellAtIndex(int index) {
  guarded([&] { insertNow(index); });
}

void KvTableView::removeCellAtIndex(int index) {
  guarded([&] { removeNow(index); });
}

void KvTableView::reloadData() {
  if (depth_ > 0) {
    reloadPending_ = true;
    return;
  }
  guarded([&] { reloadNow(); });
}

void KvTableView::scrollViewDidScroll(engine::ScrollView*) {
  if (depth_ > 0) {
    scrollPending_ = true;
    return;
  }
  guarded([&] { layoutVisibleRows(); });
}

void KvTableView::scrollViewDidZoom(engine::ScrollView*) {
  if (tableDelegate_) tableDelegate_->scrollViewDidZoom(this);
}

void KvTableView::setVerticalFillOrder(int order) {
  if (order != kKvTableViewFillTopDown && order != kKvTableViewFillBottomUp) {
    engine::logWithPriority(engine::LogPriority::Error, "KvTableView::setVerticalFillOrder: %d is not a fill order",
                            order);
    return;
  }
  if (order == fillOrder_) return;
  fillOrder_ = order;
  // Without cells nothing stands in the old order, so no reload is needed.
  if (!cellsUsed_.empty()) reloadData();
}

void KvTableView::scroll2Cell(int index, bool animated) {
  const Size view = getViewSize();
  const Size content = getContentSize();
  // Brings the top edge of a top-down row to the top of the view. With view 100, content 200 and
  // cells of 40, row 1 gives 100 - (200 - 40) = -60. Row 4 would give 60 and is cut to 0, the end
  // of the list. Content shorter than the view keeps its positive offset and so stays at the top.
  Point offset(0, view.height - (content.height - static_cast<float>(index) * cellSize_.height));
  if (content.height > view.height && offset.y > 0) offset.y = 0;
  setContentOffset(offset, animated);
}

void KvTableView::stoppedAnimatedScroll() {
  // The script handler runs before the base class finishes, so the table must survive it.
  retain();
  callDataHandler(8, -1, nullptr);
  ScrollView::stoppedAnimatedScroll();
  release();
}

// ---- touches

void KvTableView::setTouchedCell(KvTableViewCell* cell) {
  // Retained before the release, so passing the cell already held is harmless.
  if (cell) cell->retain();
  if (touchedCell_) touchedCell_->release();
  touchedCell_ = cell;
}

void KvTableView::unhighlightTouchedCell() {
  KvTableViewCell* cell = touchedCell_;
  if (!cell) return;
  cell->retain();
  // Cleared before the delegate hears of it, so a call back into here finds nothing left to
  // unhighlight; the local retain keeps the cell for the delegate.
  setTouchedCell(nullptr);
  if (tableDelegate_) tableDelegate_->tableCellUnhighlight(this, cell);
  cell->release();
}

bool KvTableView::ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) {
  if (!isVisible() || !touch) return false;
  if (!ScrollView::ccTouchBegan(touch, event)) return false;
  retain();
  // Only a single finger can pick a cell; a further one takes the highlight back, and with it the
  // tap.
  if (heldTouchCount() == 1) {
    KvTableViewCell* cell = nullptr;
    if (Node* container = getContainer()) {
      const Point p = container->convertToNodeSpace(touch->getLocation());
      const Size rows = container->getContentSize();
      // Needed because the row search answers 0 for a place before the first row, which would
      // highlight row 0 for a touch beside the rows.
      const bool onRows = p.x >= 0 && p.y >= 0 && p.x <= rows.width && p.y <= rows.height;  // not below a short list
      const int row = onRows ? _indexFromOffset(p) : -1;
      cell = row >= 0 ? cellAtIndex(row) : nullptr;
    }
    setTouchedCell(cell);
    if (cell && tableDelegate_) tableDelegate_->tableCellHighlight(this, cell);
  } else {
    unhighlightTouchedCell();
  }
  callDataHandler(4, -1, nullptr);
  release();
  return true;
}

void KvTableView::ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) {
  retain();
  ScrollView::ccTouchMoved(touch, event);
  // A finger that has begun to drag gives up its cell, so lifting it later is no tap.
  if (isTouchMoved()) unhighlightTouchedCell();
  callDataHandler(5, -1, nullptr);
  release();
}

void KvTableView::ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) {
  retain();
  ScrollView::ccTouchCancelled(touch, event);
  unhighlightTouchedCell();
  callDataHandler(7, -1, nullptr);
  release();
}

void KvTableView::ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) {
  retain();
  if (isVisible() && touch) {
    KvTableViewCell* cell = touchedCell_;
    // Keeps the cell through the callbacks below, which may recycle it or reload the table.
    if (cell) cell->retain();
    setTouchedCell(nullptr);
    // A cell recycled while the finger rested on it shows another row now: no tap.
    const bool stillShown = cell && std::find(cellsUsed_.begin(), cellsUsed_.end(), cell) != cellsUsed_.end();
    if (stillShown) {
      engine::Rect box = boundingBox();
      if (getParent()) box.origin = getParent()->convertToWorldSpace(box.origin);
      const Point location = touch->getLocation();
      // Compared in world coordinates, so a finger lifted outside the table's box is no tap even
      // if its cell reaches beyond the view.
      if (box.containsPoint(location)) {
        const Point inCell = cell->convertToNodeSpace(location);
        // The delegate takes precedence over the script handler. Only its path records
        // selectedCellIndex_; a tap given to the script leaves it unchanged.
        if (tableDelegate_) {
          tableDelegate_->tableCellUnhighlight(this, cell);
          tableDelegate_->tableCellTouched(this, cell);
          tableDelegate_->tableCellTouched(this, cell, inCell);
          selectedCellIndex_ = cell->getIdx();
        } else if (engine::LuaEngine* scripts = touchHandler_.engine()) {
          scripts->executeTableViewTouchEvent(touchHandler_.get(), this, cell, inCell.x, inCell.y);
        }
      }
    }
    if (cell) cell->release();
    callDataHandler(6, -1, nullptr);
  }
  ScrollView::ccTouchEnded(touch, event);  // lets the held touch go even when hidden
  release();
}
