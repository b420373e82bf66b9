// A running stage for the list controls plus the pieces their tests share: a native table data
// source over a list of labels that records what the table asks, and a check that every cell of a
// table sits at its row and shows that row's label.
#pragma once

#include <string>
#include <vector>

#include "framework/orvane/ui/KvTableView.h"
#include "tests/extensions/StageFixture.h"

namespace kvtest {

class LabelSource : public KvTableViewDataSource {
 public:
  explicit LabelSource(int rows, engine::Size cell = engine::Size(300, 40)) : cell_(cell) {
    for (int i = 0; i < rows; ++i) labels.push_back("row" + std::to_string(i));
  }
  engine::Size cellSizeForTable(KvTableView*) override {
    ++sizeAsked;
    return cell_;
  }
  unsigned int numberOfCellsInTableView(KvTableView*) override { return static_cast<unsigned>(labels.size()); }
  KvTableViewCell* tableCellAtIndex(KvTableView* table, unsigned int index) override {
    requested.push_back(static_cast<int>(index));
    KvTableViewCell* cell = recycle ? table->dequeueCell() : nullptr;
    if (!cell) {
      cell = KvTableViewCell::create();
      cell->setContentSize(cell_);
      ++created;
    }
    cell->setIdentify(labels[index].c_str());
    return cell;
  }

  std::vector<std::string> labels;
  std::vector<int> requested;
  bool recycle = true;  // false: every request makes a new cell
  int created = 0;
  int sizeAsked = 0;

 private:
  engine::Size cell_;
};

// Rows of the cells in use, in the table's order.
inline std::vector<int> rowsInUse(const KvTableView* table) {
  std::vector<int> rows;
  for (const KvTableViewCell* cell : table->cellsInUse()) rows.push_back(cell->getIdx());
  return rows;
}

inline std::vector<int> range(int from, int to) {
  std::vector<int> rows;
  for (int i = from; i <= to; ++i) rows.push_back(i);
  return rows;
}

// Every cell at its row's place, showing its row's label, in the container, no row twice, and
// every row in view has a cell.
inline void expectCellsInPlace(KvTableView* table, const LabelSource& source, int firstRow, int lastRow) {
  SCOPED_TRACE("cells in place");
  EXPECT_EQ(rowsInUse(table), range(firstRow, lastRow));
  for (KvTableViewCell* cell : table->cellsInUse()) {
    const int row = cell->getIdx();
    EXPECT_EQ(cell->getParent(), table->getContainer()) << row;
    EXPECT_EQ(cell->getPosition(), table->_offsetFromIndex(row)) << row;
    ASSERT_LT(row, static_cast<int>(source.labels.size()));
    EXPECT_STREQ(cell->getIdentify(), source.labels[row].c_str()) << row;
    EXPECT_EQ(table->cellAtIndex(row), cell) << row;
  }
  EXPECT_EQ(table->getContainer()->getChildrenCount(), table->cellsInUse().size());
}

}  // namespace kvtest
