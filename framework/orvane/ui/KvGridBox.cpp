/*
 * Lays out numbered cells from the top left, row by row, and turns raw touches into item gestures.
 * A reload asks the data source for a node per index and keeps each one as a child tagged with
 * that index, so the tag is how a cell is found again. A touch first selects a cell through
 * isTouchInside(); the tap count, the frame count and the released flag then decide between click,
 * double click and long press. Calls out to delegates and scripts are wrapped in retain() and
 * release(), since they may remove the grid.
 */
#include "framework/orvane/ui/KvGridBox.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Touch.h"
#include "engine/script/LuaEngine.h"

using engine::Node;
using engine::Point;
using engine::Size;

KvGridBox* KvGridBox::create(int columns, Size cellSize) {
  return engine::createInitializedWith<KvGridBox>([&](KvGridBox* grid) { return grid->init(columns, cellSize); });
}

bool KvGridBox::init(int columns, Size cellSize) {
  // rows(), place() and the hit test divide by the column count or take a remainder by it, so zero
  // must not get past here.
  if (columns < 1) {
    engine::logWithPriority(engine::LogPriority::Error, "KvGridBox::init: %d columns (at least 1)", columns);
    return false;
  }
  columns_ = columns;
  cellSize_ = Size(std::max(0.f, cellSize.width), std::max(0.f, cellSize.height));
  selIndex_ = -1;
  count_ = 0;
  widthMargin_ = heightMargin_ = 10;
  tapCount_ = frameCount_ = 0;
  if (!KvBaseControl::init()) return false;
  setSwallowsTouches(false);  // the scroll view under an inventory still drags
  setTouchEnabled(true);
  setContentSize(getSize());
  return true;
}

// Margins lie between cells and not around them, hence one margin is taken off each way. Six cells
// of 80 by 80 in 3 columns with margin 10 give 90 * 3 - 10 = 260 by 90 * 2 - 10 = 170. An empty
// grid keeps the height of one row.
Size KvGridBox::getSize() const {
  const int r = rows() > 0 ? rows() : 1;
  const int width = static_cast<int>((widthMargin_ + cellSize_.width) * columns_ - widthMargin_);
  const int height = static_cast<int>((heightMargin_ + cellSize_.height) * r - heightMargin_);
  return Size(static_cast<float>(width), static_cast<float>(height));
}

bool KvGridBox::setSelIndex(int index) {
  if (index < 0 || index >= count_) return false;
  selIndex_ = index;
  return true;
}

void KvGridBox::onEnter() {
  KvBaseControl::onEnter();
  // reloadGridBox() does nothing until this is set, so addGrid() on a grid outside the scene
  // changes the count but builds no cells.
  entered_ = true;
}

void KvGridBox::onExit() {
  stopGesture();  // a half-made gesture must not fire after the grid left the screen
  entered_ = false;
  KvBaseControl::onExit();
}

// ---- cells

Node* KvGridBox::cellFor(int index) {
  if (dataSource_) return dataSource_->cellFromGrid(this, index, cellSize_);
  engine::LuaEngine* scripts = dataSourceHandler_.engine();
  if (!scripts) return nullptr;
  Node* node = Node::create();
  // This reference is the one handed to the caller, as with a native data source; it is dropped
  // below when the script declines the cell.
  node->retain();
  retain();
  const int answer = scripts->executeGridBoxDataSourceEvent(dataSourceHandler_.get(), this, index, cellSize_.width,
                                                            cellSize_.height, node);
  release();
  if (answer) return node;
  node->release();
  return nullptr;
}

// Rows count from the top while Y grows upwards, so the row is flipped. With 6 cells of 80 by 80,
// 3 columns and margin 10, index 4 is column 1 of the bottom row and lands at (130, 40), while
// index 0 lands at (40, 130). The half size added is the node's own, which suits a node anchored
// at its centre.
void KvGridBox::place(Node* cell, int index) const {
  const Size size = cell->getContentSize();
  cell->setTag(index);
  cell->setPosition(Point((widthMargin_ + cellSize_.width) * static_cast<float>(index % columns_) + size.width * 0.5f,
                          (heightMargin_ + cellSize_.height) * static_cast<float>(rows() - index / columns_ - 1) +
                              size.height * 0.5f));
}

void KvGridBox::reloadGridBox() {
  if (!entered_ || (!dataSource_ && !dataSourceHandler_)) return;
  retain();  // a data source may remove the grid
  setContentSize(getSize());
  for (int i = 0; i < count_; ++i) {  // the count is read again: a data source may change it
    Node* cell = cellFor(i);
    if (!cell) {
      removeChildByTag(i, true);
      continue;
    }
    place(cell, i);
    // A data source may hand back the node that is already shown; it then stays a child and is
    // just placed again. Any other node replaces the child with this tag, and leaves its former
    // parent first.
    if (cell->getParent() != this) {
      removeChildByTag(i, true);
      if (cell->getParent()) cell->removeFromParentAndCleanup(false);
      addChild(cell, 0, i);
    }
    // Drops the reference from cellFor(); from here the grid holds the cell as its child.
    cell->release();
  }
  release();
}

void KvGridBox::reloadCellWithIndex(int index) {
  if (index < 0 || index >= count_) return;
  Node* cell = cellFor(index);
  if (!cell) return;
  if (!cell->getParent()) {
    place(cell, index);
    removeChildByTag(index, true);
    addChild(cell, 0, index);
  }
  cell->release();
}

void KvGridBox::addGrid(int n) {
  if (n < 0) {
    engine::logWithPriority(engine::LogPriority::Error, "KvGridBox::addGrid: %d cells", n);
    return;
  }
  count_ += n;
  reloadGridBox();
}

bool KvGridBox::removeGrid(int n) {
  if (n < 0 || n >= count_) return false;
  const int before = count_;
  count_ -= n;
  if (selIndex_ >= count_) selIndex_ = -1;
  // The reload visits indexes below the new count, so the cells past it have to be removed here.
  for (int i = count_; i < before; ++i) removeChildByTag(i, true);
  reloadGridBox();
  return true;
}

// ---- touches and gestures

bool KvGridBox::isTouchInside(engine::Touch* touch) {
  if (!touch || !getParent()) return false;
  if (!boundingBox().containsPoint(getParent()->convertToNodeSpace(touch->getLocation()))) return false;
  const Point p = convertToNodeSpace(touch->getLocation());
  const int column = static_cast<int>(p.x / (widthMargin_ + cellSize_.width));
  if (p.x < 0 || column >= columns_) return false;
  const int row = static_cast<int>(static_cast<float>(rows()) - p.y / (cellSize_.height + heightMargin_));
  if (row < 0 || row > rows()) return false;
  return setSelIndex(column + columns_ * row);
}

int KvGridBox::sendToHandler(int event, int index, engine::Touch* touch) {
  engine::LuaEngine* scripts = delegateHandler_.engine();
  if (!scripts) return 0;
  if (touch) touch->retain();
  const int answer = scripts->executeGirdBoxTouchEvent(delegateHandler_.get(), event, this, index, touch);
  if (touch) touch->release();
  return answer;
}

void KvGridBox::stopGesture() {
  tapCount_ = 0;
  frameCount_ = 0;
  unschedule(schedule_selector(KvGridBox::tick));
}

void KvGridBox::tick(float) {
  // Lets 36 ticks pass and decides on the next one. A click is therefore reported only once the
  // window has closed, because until then a second tap could still make it a double click.
  if (frameCount_++ < kGestureFrames) return;
  retain();
  const bool click = released_;
  const bool longPress = !released_ && tapCount_ == 1;
  // The state is cleared before the callback, so a handler that starts or removes something finds
  // no gesture running, and a finger lifted after a long press does not count as a click.
  stopGesture();
  const int index = selIndex_;
  if (click) {
    if (delegate_) {
      delegate_->didClickItem(this, index);
    } else {
      sendToHandler(kDidClickItem, index, nullptr);
    }
  } else if (longPress) {
    if (delegate_) {
      delegate_->didLongPressItem(this, index);
    } else {
      sendToHandler(kDidLongPressItem, index, nullptr);
    }
  }
  release();
}

bool KvGridBox::ccTouchBegan(engine::Touch* touch, engine::TouchEvent*) {
  if (!touch) return false;
  retain();
  // The script is asked before the hit test, with 0 in place of an index, so a touch it refuses
  // leaves the selection as it was.
  bool accepted = !(delegateHandler_ && !sendToHandler(kDidTouchBegin, 0, touch)) && isTouchInside(touch);
  if (accepted) {
    // The window starts at the first tap; a second tap joins it and does not restart the count.
    if (tapCount_ == 0) schedule(schedule_selector(KvGridBox::tick));
    released_ = false;
    ++tapCount_;
  }
  release();
  return accepted;
}

void KvGridBox::ccTouchMoved(engine::Touch* touch, engine::TouchEvent* event) {
  retain();
  // The native delegate gets the index selected so far. With a script handler set, the hit test
  // then moves the selection to the cell now under the finger.
  if (delegate_) delegate_->didMoveItem(this, selIndex_, touch, event);
  if (delegateHandler_ && isTouchInside(touch)) sendToHandler(kDidMoveItem, selIndex_, touch);
  release();
}

void KvGridBox::released(engine::Touch* touch, engine::TouchEvent* event) {
  retain();
  released_ = true;
  // A second tap is settled at its release, without waiting for the window to close.
  if (tapCount_ > 1) {
    stopGesture();
    if (delegate_) {
      delegate_->didDoubleClickItem(this, selIndex_);
    } else {
      sendToHandler(kDidDoubleClickItem, selIndex_, nullptr);
    }
  } else if (frameCount_ >= kGestureFrames) {
    stopGesture();
  }
  if (delegate_) delegate_->didTouchEndItem(this, selIndex_, touch, event);
  if (delegateHandler_ && isTouchInside(touch)) sendToHandler(kDidTouchEndItem, selIndex_, touch);
  release();
}

void KvGridBox::ccTouchEnded(engine::Touch* touch, engine::TouchEvent* event) { released(touch, event); }

void KvGridBox::ccTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) { released(touch, event); }
