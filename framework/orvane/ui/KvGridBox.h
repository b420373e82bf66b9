// A fixed number of equally sized cells in rows and columns (an inventory or skill grid) that turns
// touches into item gestures: click, double click and long press told apart by a 36-frame window,
// move and touch end. Cells come from a native data source or a script handler; gestures go to a
// native delegate or a script handler. Callbacks may remove or reload the grid. Engine thread only.
#pragma once

#include "engine/script/ScriptHandler.h"
#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/KvGridBoxDataSource.h"
#include "framework/orvane/ui/KvGridBoxDelegate.h"

// The script delegate handler's events.
enum {
  kDidTouchBegin = 0,
  kDidClickItem = 1,
  kDidDoubleClickItem = 2,
  kDidLongPressItem = 3,
  kDidMoveItem = 4,
  kDidTouchEndItem = 5,
};

class KvGridBox : public KvBaseControl {
 public:
  static constexpr int kGestureFrames = 36;

  // Fewer than one column is refused (null and a log line).
  static KvGridBox* create(int columns, engine::Size cellSize);
  bool init(int columns, engine::Size cellSize);

  engine::Size getSize() const;
  void addGrid(int n);
  // False, and nothing changes, for n < 0, n >= the count.
  bool removeGrid(int n);
  int getSelIndex() const { return selIndex_; }
  // Only 0 <= index < count is a cell; anything else is refused (false).
  bool setSelIndex(int index);
  void setAllMargin(int margin) { widthMargin_ = heightMargin_ = margin; }
  void setHeightMargin(int margin) { heightMargin_ = margin; }
  void setWidthMargin(int margin) { widthMargin_ = margin; }
  engine::Size getGridSize() const { return cellSize_; }
  int getGridCount() const { return count_; }
  void reloadGridBox();
  void reloadCellWithIndex(int index);

  void onEnter() override;
  void onExit() override;

  // Not owned: the owner clears them before it goes.
  void setDelegate(KvGridBoxDelegate* delegate) { delegate_ = delegate; }
  void setDataSource(KvGridBoxDataSource* source) { dataSource_ = source; }
  // handler(event, grid, index, touch); a false answer to event 0 refuses the touch.
  void setDelegateHandler(engine::ScriptHandler handler) { delegateHandler_ = std::move(handler); }
  // handler(grid, index, cell width, cell height, node): a true answer makes the filled node the cell.
  void setDataSourceHandler(engine::ScriptHandler handler) { dataSourceHandler_ = std::move(handler); }

  // Inside a cell of the grid; selects that cell.
  bool isTouchInside(engine::Touch* touch);

  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;

 private:
  int rows() const { return count_ / columns_; }
  // The cell of index with one reference for the caller, or null.
  engine::Node* cellFor(int index);
  void place(engine::Node* cell, int index) const;
  int sendToHandler(int event, int index, engine::Touch* touch);
  void tick(float dt);
  void stopGesture();
  void released(engine::Touch* touch, engine::TouchEvent* event);

  int columns_ = 1;
  engine::Size cellSize_;
  int count_ = 0;
  int widthMargin_ = 10;
  int heightMargin_ = 10;
  int selIndex_ = -1;
  bool entered_ = false;
  int tapCount_ = 0;
  int frameCount_ = 0;
  bool released_ = false;
  KvGridBoxDataSource* dataSource_ = nullptr;
  KvGridBoxDelegate* delegate_ = nullptr;
  engine::ScriptHandler dataSourceHandler_;
  engine::ScriptHandler delegateHandler_;
};
