/*
 * Hands out autoreleased data objects whose cell is retained before the old one goes, so setting
 * it again is harmless.
 */
#include "framework/orvane/ui/KvTableData.h"

#include "framework/orvane/ui/KvTableViewCell.h"

KvTableData* KvTableData::create() {
  auto* data = new KvTableData();
  data->autorelease();
  return data;
}

KvTableData::~KvTableData() { setCell(nullptr); }

void KvTableData::setCell(KvTableViewCell* cell) {
  if (cell) cell->retain();
  if (cell_) cell_->release();
  cell_ = cell;
}
