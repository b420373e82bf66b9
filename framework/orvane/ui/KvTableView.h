// A long list of equally sized cells in the engine's scroll view that keeps only the visible rows
// alive: rows leaving the view go to a recycling queue and rows coming in are asked of a native data
// source or a script data handler, which may take queued cells back. Engine thread only.
//
// Callbacks (data source, delegate, script handlers) may reload, scroll, insert into or remove the
// table: the table stays alive across each call, and a reload or scroll asked for while the table is
// laying out runs once that layout is done.
#pragma once

#include <deque>
#include <set>
#include <vector>

#include "engine/extensions/ScrollView.h"
#include "engine/script/ScriptHandler.h"
#include "framework/orvane/ui/KvTableViewCell.h"
#include "framework/orvane/ui/KvTableViewDataSource.h"
#include "framework/orvane/ui/KvTableViewDelegate.h"

enum {
  kKvTableViewFillTopDown = 0,
  kKvTableViewFillBottomUp = 1,
};

class KvTableData;

class KvTableView : public engine::ScrollView, public engine::ScrollViewDelegate {
 public:
  // Beyond this a row count is taken as a mistake (one log line) and cut to it.
  static constexpr unsigned kMaxRows = 1u << 24;

  static KvTableView* create(KvTableViewDataSource* dataSource, engine::Size size);
  static KvTableView* create(KvTableViewDataSource* dataSource, engine::Size size, engine::Node* container);
  KvTableView();
  ~KvTableView() override;
  bool initWithViewSize(engine::Size size, engine::Node* container);

  KvTableViewDataSource* getDataSource() const { return dataSource_; }
  // Not owned. Asked before the data handler whenever it is set.
  void setDataSource(KvTableViewDataSource* source) { dataSource_ = source; }
  // handler(event, table, index, data): 1 cell size, 2 cell of a row, 3 row count, 4..7 touch
  // began/moved/ended/cancelled, 8 animated scroll stopped.
  void setDataHandler(engine::ScriptHandler handler) { dataHandler_ = std::move(handler); }
  // handler(table, cell, x, y) for a tap on a cell, when there is no native delegate.
  void setTableViewHandler(engine::ScriptHandler handler) { touchHandler_ = std::move(handler); }
  KvTableViewDelegate* getDelegate() const { return tableDelegate_; }
  // Not owned: the owner clears it before it goes.
  void setDelegate(KvTableViewDelegate* delegate) { tableDelegate_ = delegate; }
  void setVerticalFillOrder(int order);
  int getVerticalFillOrder() const { return fillOrder_; }

  void updateCellAtIndex(int index);
  // The data source counts the new row already.
  void insertCellAtIndex(int index);
  // The data source no longer counts the removed row.
  void removeCellAtIndex(int index);
  void reloadData();
  // A queued cell that last showed the row (-1: any queued cell), out of the queue and autoreleased;
  // null when there is none.
  KvTableViewCell* dequeueCell(int index);
  KvTableViewCell* dequeueCell() { return dequeueCell(-1); }
  KvTableViewCell* cellAtIndex(int index) const;
  void scroll2Cell(int index, bool animated = true);

  void scrollViewDidScroll(engine::ScrollView* view) override;
  void scrollViewDidZoom(engine::ScrollView* view) override;

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;

  int getSelectedCellIndex() const { return selectedCellIndex_; }
  void setSelectedCellIndex(int index) { selectedCellIndex_ = index; }

  void _updateContentSize();
  void _updateCellPositions();
  engine::Point _offsetFromIndex(int index) const;
  engine::Point __offsetFromIndex(int index) const;
  int _indexFromOffset(engine::Point offset) const;
  int __indexFromOffset(engine::Point offset) const;
  void _setIndexForCell(int index, KvTableViewCell* cell);
  void _addCellIfNecessary(KvTableViewCell* cell);
  void _moveCellOutOfSight(KvTableViewCell* cell);

  // What the table holds now, for callers that check it.
  int numberOfRows() const { return rowCount_; }
  const std::vector<KvTableViewCell*>& cellsInUse() const { return cellsUsed_; }
  int freedCellCount() const { return static_cast<int>(cellsFreed_.size()); }
  int maxCellsInUse() const { return maxCellsInUse_; }

 protected:
  void stoppedAnimatedScroll() override;

 private:
  bool vertical() const { return getDirection() != engine::kScrollViewDirectionHorizontal; }
  bool topDown() const { return vertical() && fillOrder_ == kKvTableViewFillTopDown; }
  int askRowCount();
  engine::Size askCellSize();
  KvTableViewCell* askCell(int row);
  int callDataHandler(int event, int index, KvTableData* data);
  float rowStart(int row) const;

  // Runs work with the table alive, then what callbacks asked for meanwhile.
  template <class Work>
  void guarded(Work work);
  void runDeferred();
  void runDeferredLater(float dt);
  void layoutVisibleRows();
  void reloadNow();
  void insertNow(int index);
  void removeNow(int index);
  void updateCellNow(int index);
  // Every in-use cell at its row's place, and the row set rebuilt from the cells.
  void replaceCells();
  void rebuildIndices();
  void forgetInUse(KvTableViewCell* cell);
  void queueFreed(KvTableViewCell* cell);
  void setTouchedCell(KvTableViewCell* cell);
  void unhighlightTouchedCell();

  std::vector<KvTableViewCell*> cellsUsed_;   // retained, sorted by row
  std::deque<KvTableViewCell*> cellsFreed_;   // retained, oldest first
  std::set<int> indices_;
  // Every row has the cell size: row i starts at i steps along the scrolling axis.
  int rowCount_ = 0;
  float rowStep_ = 0;
  engine::Size cellSize_;
  int fillOrder_ = kKvTableViewFillTopDown;
  KvTableViewCell* touchedCell_ = nullptr;  // retained
  int oldDirection_ = -1;
  float laidOutHeight_ = 0;
  int maxCellsInUse_ = 0;
  KvTableViewDataSource* dataSource_ = nullptr;
  KvTableViewDelegate* tableDelegate_ = nullptr;
  engine::ScriptHandler dataHandler_;
  engine::ScriptHandler touchHandler_;
  int selectedCellIndex_ = -1;
  int depth_ = 0;
  bool reloadPending_ = false;
  bool scrollPending_ = false;
};
