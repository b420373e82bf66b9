// Where a native table view data source answers from: the row count, one size for every cell, and
// the cell of a row (autoreleased or held elsewhere; the table keeps its own reference).
#pragma once

#include "engine/math/Geometry.h"

class KvTableView;
class KvTableViewCell;

class KvTableViewDataSource {
 public:
  virtual ~KvTableViewDataSource() = default;
  // Not asked by the table (every row has the size of cellSizeForTable).
  virtual engine::Size tableCellSizeForIndex(KvTableView* table, unsigned int index) {
    (void)index;
    return cellSizeForTable(table);
  }
  virtual engine::Size cellSizeForTable(KvTableView* table) = 0;
  virtual KvTableViewCell* tableCellAtIndex(KvTableView* table, unsigned int index) = 0;
  virtual unsigned int numberOfCellsInTableView(KvTableView* table) = 0;
};
