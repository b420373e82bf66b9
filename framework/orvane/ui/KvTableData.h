// What a script data source of a table view fills in: a row count, the cell size or a cell.
#pragma once

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

class KvTableViewCell;

class KvTableData : public engine::Object {
 public:
  static KvTableData* create();
  ~KvTableData() override;

  void setIndex(int count) { index_ = count; }
  int getIndex() const { return index_; }
  void setSize(const engine::Size& size) { size_ = size; }
  const engine::Size& getSize() const { return size_; }
  // Retained until replaced or the data goes.
  void setCell(KvTableViewCell* cell);
  KvTableViewCell* getCell() const { return cell_; }

 private:
  int index_ = 0;
  engine::Size size_;
  KvTableViewCell* cell_ = nullptr;
};
