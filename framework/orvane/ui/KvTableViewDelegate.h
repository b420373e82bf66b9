// What a table view tells its native listener beyond scrolling: taps on cells, highlighting while a
// finger rests on one, and cells going to the recycling queue.
#pragma once

#include "engine/extensions/ScrollViewDelegate.h"
#include "engine/math/Geometry.h"

class KvTableView;
class KvTableViewCell;

class KvTableViewDelegate : public engine::ScrollViewDelegate {
 public:
  virtual void tableCellTouched(KvTableView* table, KvTableViewCell* cell) { (void)table, (void)cell; }
  // point: the touch in the cell's space.
  virtual void tableCellTouched(KvTableView* table, KvTableViewCell* cell, const engine::Point& point) {
    (void)table, (void)cell, (void)point;
  }
  virtual void tableCellHighlight(KvTableView* table, KvTableViewCell* cell) { (void)table, (void)cell; }
  virtual void tableCellUnhighlight(KvTableView* table, KvTableViewCell* cell) { (void)table, (void)cell; }
  virtual void tableCellWillRecycle(KvTableView* table, KvTableViewCell* cell) { (void)table, (void)cell; }
};
