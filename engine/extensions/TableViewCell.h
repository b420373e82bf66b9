// A row of a table view: a node that remembers which row it shows (-1 for none, as after reset, so a
// reused cell is never taken for its old row) and an object id the table sorts its cells by.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class TableViewCell : public Node {
 public:
  static constexpr int kInvalidIndex = -1;

  static TableViewCell* create();

  int getIdx() const { return idx_; }
  void setIdx(int idx) { idx_ = idx; }
  // Forgets the row, ready for reuse.
  void reset() { idx_ = kInvalidIndex; }
  unsigned int getObjectID() const { return objectID_; }
  void setObjectID(unsigned int id) { objectID_ = id; }

 private:
  int idx_ = kInvalidIndex;
  unsigned int objectID_ = 0;
};

}  // namespace engine
